// The notices seam: what the readers and the rules have to tell the user
// goes out as a structured event.  The program's default sink shows each
// one as it always has (the message box on rows 23-24, or the display the
// event brings along) and waits for a key; the data tool and the tests set
// a sink of their own and take the events instead of reading the screen.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace pricedesk {

enum class NoticeKind : uint8_t {
  DataProblem,        // debug switch: a data line refused, left out or doubtful
  LoadFigures,        // debug or size switch: table sizes after a load
  FileUnreadable,     // a data file the program needs cannot be opened
  OutOfMemory,        // the price books or the universal texts cannot be had
  SelectionRefused,   // Del on an option that is not selected
  TableOverflow,      // a rule found more entries than its table holds
  RequirementFailed,  // Ins on an option whose requirement is not met
};

struct Notice {
  NoticeKind kind = NoticeKind::DataProblem;
  // The two lines of the message box, valid while the notice is handled;
  // a null line2 is the box's "Hit any key to continue.".
  const char* line1 = nullptr;
  const char* line2 = nullptr;
  // Where: the data file as the program opened it and the byte position
  // of the line concerned (-1: none).  Data problems carry the line the
  // reader took last; a sink works the line number out only if it needs it.
  std::string file;
  long pos = -1;
  // The record or option concerned (index from 0 and code), -1 when none.
  int16_t record = -1;
  std::string code;
  // A failed requirement: the record required (index from 0, -1 for a
  // class requirement) and its code, or the class letter ('n', '1', '2').
  int16_t required = -1;
  std::string required_code;
  char required_class = 0;
  // The figures of a LoadFigures notice, in the order of its text.
  std::vector<long> figures;
  // A notice shown by a display of its own instead of the message box;
  // what it returns is what notify returns.
  std::function<int16_t()> show;
};

class NoticeSink {
 public:
  virtual ~NoticeSink() = default;
  // Takes one notice instead of the screen; nothing of it outlives the
  // call unless copied.
  virtual void take(const Notice& notice) = 0;
};

// Routes every notice to sink (not owned); nullptr puts back the default
// sink (the boxes).
void set_notice_sink(NoticeSink* sink);
NoticeSink* notice_sink();  // the sink set, nullptr for the default

// Routes every notice to sink while it lives, then puts back the sink that
// was set before: a sink for one piece of work, whatever sink its caller set.
class ScopedNoticeSink {
 public:
  explicit ScopedNoticeSink(NoticeSink* sink) : before_(notice_sink()) { set_notice_sink(sink); }
  ~ScopedNoticeSink() { set_notice_sink(before_); }
  ScopedNoticeSink(const ScopedNoticeSink&) = delete;
  ScopedNoticeSink& operator=(const ScopedNoticeSink&) = delete;

 private:
  NoticeSink* before_;
};

// Drops every notice while it lives: for work with nobody to tell (a
// saved quote priced again, a build priced on the side), then puts back
// the sink set before.
class QuietNotices : public NoticeSink {
 public:
  void take(const Notice&) override {}

 private:
  ScopedNoticeSink routed_{this};
};

// The displays the default sink opens, both set by the program at start:
// the message box (the screens' dispmsg) for every notice, and for a
// RequirementFailed notice the options screen's requirement box (without
// one, the message box).  The notices sit below every screen, so the
// screens hand their boxes in; with no message box set, a notice the
// default sink takes is shown nowhere and taken as Enter.
using NoticeDisplay = int16_t (*)(const Notice& notice);
void set_message_display(NoticeDisplay display);
void set_requirement_display(NoticeDisplay display);

// Hands the notice to the sink.  Returns the key that dismissed the box,
// or Enter (13) when a sink of its own took it.
int16_t notify(const Notice& notice);
// The default sink's handling of one notice: the box or the display, and
// the wait.  A sink may pass on what it does not take itself.
int16_t show_notice(const Notice& notice);

// A data problem at the line the line reader returned last, about record
// (index and code) when one is named.
int16_t data_problem(const char* line1, const char* line2, int16_t record = -1,
                     const char* code = nullptr);
// Table sizes after a load: one message line, its figures alongside.
void load_figures(const char* text, std::vector<long> figures);
// A message box of the given kind about file; without one, about the line
// the line reader returned last.  record and code name the record
// concerned, when one is.
int16_t notice_box(NoticeKind kind, const char* text, const char* file = "", int16_t record = -1,
                   const char* code = nullptr);

// The notice of the option rules' errors: msgid 2 "Option not
// selected", 3 the relation/price-change table overflow; record and code
// name the option concerned in the notice (-1 and null: none).  Returns 0.
int16_t opterr(int16_t msgid, int16_t record = -1, const char* code = nullptr);

}  // namespace pricedesk
