#include "platform/rowfit.h"

namespace pricedesk {

namespace {

bool is_figure(std::string_view word) {
  bool digit = false;
  for (char c : word) {
    if (c >= '0' && c <= '9')
      digit = true;
    else if (c != '-' && c != '+' && c != '.' && c != ',' && c != '*' && c != '$')
      return false;
  }
  return digit;
}

size_t word_start(const std::string& row, size_t at) {
  while (at > 0 && row[at - 1] != ' ') --at;
  return at;
}

size_t word_end(const std::string& row, size_t at) {
  while (at < row.size() && row[at] != ' ') ++at;
  return at;
}

// The start of what lies at the edge and beyond: the word the edge cuts,
// or the first position past the edge.
size_t beyond_edge(const std::string& row, size_t room) {
  return row[room] == ' ' ? room : word_start(row, room);
}

// Whether a figure stands beyond the edge, whole or in part.
bool figure_crosses(const std::string& row, size_t room) {
  for (size_t at = beyond_edge(row, room); at < row.size();) {
    if (row[at] == ' ') {
      ++at;
      continue;
    }
    size_t end = word_end(row, at);
    if (is_figure(std::string_view(row).substr(at, end - at))) return true;
    at = end;
  }
  return false;
}

// Takes one blank out of the rightmost run of two or more; false if none.
bool narrow_rightmost_gap(std::string& row) {
  for (size_t i = row.size(); i >= 2; --i)
    if (row[i - 1] == ' ' && row[i - 2] == ' ') {
      row.erase(i - 1, 1);
      return true;
    }
  return false;
}

}  // namespace

std::string fit_row(std::string_view text, size_t room) {
  std::string row(text);
  while (row.size() > room && row.back() == ' ') row.pop_back();
  if (row.size() <= room) return row;
  if (figure_crosses(row, room))
    while (row.size() > room && narrow_rightmost_gap(row)) {
    }
  if (row.size() > room) {
    size_t start = beyond_edge(row, room);
    size_t end = word_end(row, start);
    if (start < room && is_figure(std::string_view(row).substr(start, end - start)))
      row.replace(start, room - start, room - start, '*');
    row.resize(room);
  }
  return row;
}

}  // namespace pricedesk
