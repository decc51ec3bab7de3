// Data files as the publisher's tool handles them: raw bytes split into
// lines that keep their own line ends, each line's text as the program's
// line reader sees it, and the scrambling of one line.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "lib/commands.h"
#include "platform/dosfile.h"

namespace pricedesk::tools {

// The largest file the tool reads whole, the program's own bound.  Published
// data files are a few hundred kilobytes at most; a file far beyond that is
// a mistake (a wrong name, a device), and reading it would only exhaust the
// memory.
constexpr long kMaxDataFileBytes = static_cast<long>(kDosFileMaxBytes);

// Reads the whole file into out, or says why not, naming the file: it
// cannot be opened or read, it is no regular file, or it is larger than
// kMaxDataFileBytes (out is then empty).
Problem read_data_file(const std::string& path, std::string& out);

// The bytes a scrambled line must never hold once scrambled: they would
// end the line or the file (newline, carriage return, Ctrl-Z) or the text
// (NUL) for the line reader.
bool unsafe_scrambled_byte(unsigned char b);

// The longest line text (without its line end) that may be scrambled: the
// shortest limit of the program's readers, so that every reader gets a
// scrambled line whole.
constexpr size_t kMaxScrambledText = 78;

// Why text cannot be stored scrambled, or nullopt when it can; on success
// out holds the scrambled bytes.
Problem scramble_text(const std::string& text, std::string& out);
// Why a scrambled line's text cannot be stored plain, or nullopt when it can.
Problem plain_problem(const std::string& text);

struct DataLine {
  std::string body;  // raw bytes before the line end
  std::string eol;   // "\n", "\r\n" or "" (last line without a line end)
  long start = 0;    // raw byte position of the line's first byte

  // First byte with its top bit set: the reader unscrambles the line.
  bool scrambled() const;
  // The line's text as the reader returns it, without its line end:
  // carriage returns dropped, unscrambled when scrambled.
  std::string text() const;
};

// Splits raw file bytes into lines.  A Ctrl-Z ends what the program reads;
// the bytes from it on are kept in tail, untouched.
struct DataFile {
  std::vector<DataLine> lines;
  std::string tail;
  std::string bytes() const;  // the file again, byte for byte
};
DataFile split_lines(const std::string& raw);

// True for a line the line reader stops at: one whose text starts "*eof".
bool ends_data(const std::string& text);

// A place in a file as the tool's reports name it: "path:line", line
// counted from 1.
std::string file_line(const std::string& path, size_t line);

// replace_file (whole or not at all) in the tool's convention.
Problem replace_data_file(const std::string& path, const std::string& bytes);

// Replaces a line's text, keeping its form: scrambled lines stay scrambled.
// Returns why it cannot, or nullopt on success.
Problem set_text(DataLine& line, const std::string& text);

}  // namespace pricedesk::tools
