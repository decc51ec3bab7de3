/*
 * Fills a Notice from plain arguments and delivers it to the calling thread's sink or, with none
 * set, to a display. The reporting functions all end in notify, which turns to show_notice when
 * there is no sink. The sink is per thread, but the two display pointers are shared by all threads
 * and read without a lock, so they belong in start-up code.
 */
#include "shell/notices.h"

#include "shell/config.h"

namespace pricedesk {

namespace {
// Where notices go: the program's boxes while no sink is set.  Each
// thread's own: each thread's pricing reports to the sink it set.
struct NoticeState {
  NoticeSink* sink = nullptr;
};
thread_local NoticeState notices;
NoticeDisplay message_display = nullptr;
NoticeDisplay requirement_display = nullptr;
}  // namespace

void set_message_display(NoticeDisplay display) { message_display = display; }
void set_requirement_display(NoticeDisplay display) { requirement_display = display; }

void set_notice_sink(NoticeSink* s) { notices.sink = s; }
NoticeSink* notice_sink() { return notices.sink; }

int16_t show_notice(const Notice& n) {
  // The notice's own display wins over both registered ones. A failed requirement without its box
  // falls through to the message box, and without that 13 stands in for the key.
  if (n.show) return n.show();
  if (n.kind == NoticeKind::RequirementFailed && requirement_display) return requirement_display(n);
  return message_display ? message_display(n) : 13;
}

int16_t notify(const Notice& n) {
  if (!notices.sink) return show_notice(n);
  notices.sink->take(n);
  return 13;
}

namespace {
void at_last_line(Notice& n) {
  // With no line read yet, the notice keeps its empty file and pos -1.
  if (!fgetl_last.file) return;
  n.file = fgetl_last.name;
  n.pos = fgetl_last.pos;
}
}  // namespace

int16_t data_problem(const char* line1, const char* line2, int16_t record, const char* code) {
  Notice n;
  n.kind = NoticeKind::DataProblem;
  n.line1 = line1;
  n.line2 = line2;
  n.record = record;
  if (code) n.code = code;
  at_last_line(n);
  return notify(n);
}

void load_figures(const char* text, std::vector<long> figures) {
  Notice n;
  n.kind = NoticeKind::LoadFigures;
  n.line1 = text;
  n.figures = std::move(figures);
  notify(n);
}

int16_t notice_box(NoticeKind kind, const char* text, const char* file, int16_t record,
                   const char* code) {
  Notice n;
  n.kind = kind;
  n.line1 = text;
  n.record = record;
  if (code) n.code = code;
  // An empty name counts as none, which is how opterr's "" picks up the last line read. A named
  // file leaves pos at -1.
  if (file && *file)
    n.file = file;
  else
    at_last_line(n);
  return notify(n);
}

int16_t opterr(int16_t msgid, int16_t record, const char* code) {
  const char* text = nullptr;
  NoticeKind kind = NoticeKind::TableOverflow;
  switch (msgid) {
    case 2:
      text = "Option not selected";
      kind = NoticeKind::SelectionRefused;
      break;
    case 3: text = "Prog/data error.  Over max ie or pc entries."; break;
    default: break;
  }
  notice_box(kind, text, "", record, code);
  return 0;
}

}  // namespace pricedesk
