/*
 * Carries out one step of a build on a price book and accounts for its result. apply_action_at
 * changes the record through the rules or by hand and, except for a style's typed price, reprices
 * the book. take_step wraps it: it notes the status before, listens to the rules' notices
 * meanwhile, and compares the status after to tell which rule turned the step down. refusal_reason
 * then puts that account into words. Steps are kept by code and number, so find_action_record has
 * to turn them back into a record index first.
 */
#include "engine/buildsteps.h"

#include <cstdio>
#include <cstring>

#include "engine/optionrules.h"
#include "pricebook/pricebook.h"
#include "shell/notices.h"

namespace pricedesk {

namespace {

// Ins, Del and Enter: what optsel makes of the step, and whether it took.
ActionOutcome select_step(bigbuf& b, int16_t xr, char kind) {
  option& rec = b.options[xr];
  if (rec.stat == status::kCaption || rec.stat == status::kNote) return ActionOutcome::not_a_step;
  // Enter is settled here from the status as it stands: on a chosen record it becomes 'D', on
  // another 'A'.
  char act = kind == 'T' ? (is_chosen(rec.stat) ? 'D' : 'A') : kind;
  const char before = rec.stat;
  b.seloptxr = xr;
  optsel(b, act, xr);
  // Judged before priceopt runs, so a record that the repricing drops still counts as taken here;
  // take_step notices that from the final status. Selecting a record already selected leaves its
  // status unchanged and counts as refused.
  bool took = act == 'A' ? rec.stat != before && is_chosen(rec.stat) : is_chosen(before);
  priceopt(b);
  return took ? ActionOutcome::done : ActionOutcome::refused;
}

}  // namespace

// The range is half open and is cut to the table at both ends. With records R7/1 and R7/2, a step
// for R7/2 finds the second, and one for R7/5 falls back to the first.
int16_t find_action_record(const bigbuf& b, const BuildAction& a, int16_t from, int16_t to) {
  int16_t first = -1;
  for (int16_t i = from < 0 ? int16_t{0} : from; i < to && i < kMaxRecords; ++i) {
    const option& rec = b.options[i];
    if (std::strncmp(rec.id, a.code, sizeof rec.id) != 0) continue;
    if (rec.ref == a.ref) return i;
    if (first < 0) first = i;
  }
  return first;
}

// xr must be a valid index, as it is not checked here. The code is cut to 7 characters to leave
// room for the terminator, and a null typed gives an empty text.
BuildAction make_action(const bigbuf& b, char kind, int16_t xr, const char* typed) {
  BuildAction a;
  a.kind = kind;
  const option& rec = b.options[xr];
  std::snprintf(a.code, sizeof a.code, "%.7s", rec.id);
  a.ref = rec.ref;
  std::snprintf(a.typed, sizeof a.typed, "%s", typed ? typed : "");
  return a;
}

// A missing record or an unknown kind returns no_record with the book unchanged.
ActionOutcome apply_action_at(bigbuf& b, int16_t xr, const BuildAction& a) {
  option* rec = record_in(b, static_cast<unsigned>(xr));
  if (!rec) return ActionOutcome::no_record;
  switch (a.kind) {
    case 'A': case 'D': case 'T':
      return select_step(b, xr, a.kind);
    case 'L':
      // The style list shows the new price without working anything out.
      apply_price_override('S', *rec, a.typed);
      return ActionOutcome::done;
    case 'P':
      apply_price_override('O', *rec, a.typed);
      rec->refline = kByHand;
      break;
    case 'e': case 'i': case 's':
      rec->stat = a.kind;
      rec->refline = kByHand;
      break;
    default:
      return ActionOutcome::no_record;
  }
  priceopt(b);
  return ActionOutcome::done;
}

namespace {

// Hears the rules' refusal of a requirement while a step is taken and
// passes every notice on, to the sink set before or to the boxes.
class StepNotices : public NoticeSink {
 public:
  // A later refusal in the same step overwrites an earlier one, so the last is reported.
  void take(const Notice& n) override {
    if (n.kind == NoticeKind::RequirementFailed) {
      heard_ = true;
      text_ = n.line1 ? n.line1 : "";
      required_ = n.required;
      required_code_ = n.required_code;
      required_class_ = n.required_class;
    }
    if (before_)
      before_->take(n);
    else
      show_notice(n);
  }
  bool heard() const { return heard_; }
  // The requirement last refused, into o.
  void fill(StepOutcome& o) const {
    o.requirement = text_;
    o.required = required_;
    // Drops the blanks that pad the code: "R7  " gives "R7", and a code of blanks only gives an
    // empty one.
    size_t end = required_code_.find_last_not_of(' ');
    o.required_code = end == std::string::npos ? "" : required_code_.substr(0, end + 1);
    o.required_class = required_class_;
  }

 private:
  bool heard_ = false;
  std::string text_, required_code_;
  int16_t required_ = -1;
  char required_class_ = 0;
  // Must stay declared before routed_: members are initialised in this order, and read after the
  // rerouting this would be the object itself, so take would call itself without end.
  NoticeSink* before_ = notice_sink();
  ScopedNoticeSink routed_{this};
};

}  // namespace

StepOutcome take_step(bigbuf& b, int16_t xr, const BuildAction& a) {
  StepOutcome o;
  const option* rec = record_in(b, static_cast<unsigned>(xr));
  if (!rec) {
    o.kind = StepOutcome::NoRecord;
    return o;
  }
  o.record = xr;
  o.status = rec->stat;
  // Worked out before the step, since what Enter asks for depends on the status the step is about
  // to change.
  const bool select = is_select(a, o.status);
  StepNotices heard;
  const ActionOutcome took = apply_action_at(b, xr, a);
  o.now = rec->stat;
  o.invoice = rec->discost;
  o.list = rec->dislist;
  if (took == ActionOutcome::no_record) {
    o.kind = StepOutcome::NoRecord;
    return o;
  }
  if (took == ActionOutcome::done && (!select || is_chosen(o.now))) return o;
  o.kind = StepOutcome::Refused;
  if (took == ActionOutcome::not_a_step) {
    o.rule = StepOutcome::Status;  // a caption or a note: no option at all
  } else if (!select) {
    o.rule = StepOutcome::NotSelected;
  } else if (took == ActionOutcome::done) {
    // The rules selected it, but the status read after repricing is no longer a chosen one.
    o.rule = StepOutcome::DroppedAgain;
  } else if (heard.heard() || is_selectable(o.status)) {
    // A selectable record refused without a notice also lands here; its requirement text stays
    // empty and refusal_reason uses a general wording.
    o.rule = StepOutcome::Requirement;
    if (heard.heard()) heard.fill(o);
  } else {
    o.rule = StepOutcome::Status;
  }
  return o;
}

// Code and number stay empty: the record is given by xr, and take_step does not look at them.
StepOutcome select_record(bigbuf& b, int16_t xr) {
  BuildAction a;
  a.kind = 'A';
  return take_step(b, xr, a);
}

// A step that was done has no rule and gives an empty text. A required class leaves required at
// -1, so no code follows in brackets.
std::string refusal_reason(const StepOutcome& o) {
  if (o.kind == StepOutcome::NoRecord) return "no option carries this code";
  switch (o.rule) {
    case StepOutcome::Requirement:
      if (o.requirement.empty()) return "its requirements are not met";
      if (o.required < 0) return "requirement: " + o.requirement;
      return "requirement: " + o.requirement + " (" + o.required_code + ")";
    case StepOutcome::Status:
      return std::string(status_meaning(o.status)) + " (status '" + o.status + "')";
    case StepOutcome::DroppedAgain:
      return std::string("the recomputation dropped it again (status '") + o.now + "')";
    case StepOutcome::NotSelected:
      return "Option not selected";  // the rules' own message
    case StepOutcome::None:
      break;
  }
  return "";
}

const char* status_meaning(char s) {
  switch (s) {
    case status::kSelected: return "it is already selected";
    case status::kSelectedWith: return "it is selected with another option";
    case status::kStandard: return "it is standard equipment";
    case status::kIncluded: return "it is included in a selected option";
    case status::kUnavailable: return "it is not available with this style";
    case status::kExcluded: return "it is excluded by a selected option";
    case status::kPackageOnly: return "it is available only in a package";
    case status::kDestination: return "it is the chosen destination charge";
    case status::kCaption: return "it is a caption";
    case status::kHidden: return "it is a hidden record";
    case status::kNote: return "it is a note, not an option";
    default: return "its status does not allow selecting it";
  }
}

// delpkgopt runs even when the style has no relations or price changes of its own.
void apply_style_rules(bigbuf& b, int16_t stxr) {
  const option& style = b.options[stxr];
  if (style.iecnt > 0) modstat(b, stxr);
  if (style.prcnt > 0) modprice(b, stxr);
  delpkgopt(b);
}

// The style is marked selected before its rules run, and pricing comes last so that it works on
// the statuses and prices they leave.
void select_style_headless(bigbuf& b, int16_t stxr) {
  option& style = b.options[stxr];
  b.selstyxr = stxr;
  style.orgstat = style.stat = status::kSelected;
  apply_style_rules(b, stxr);
  priceopt(b);
}

}  // namespace pricedesk
