/*
 * Works out where a record's status and price come from and which requirements touch it, then puts
 * the answer into words. BuildFacts scans the relations, price changes and logged steps once, and
 * the functions that fill a Reason weigh those facts against the finished build and the model as
 * loaded. The causes are inferred from the state left behind, so the build, the loaded model and
 * the steps passed in must belong together. The build is only read here. reason_words needs the
 * same build the Reason was made from, because it looks up codes and prices by the record numbers
 * stored in it.
 */
#include "selection/explain.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <utility>

#include "output/codes.h"

namespace pricedesk {

namespace {

std::span<const pchange> price_changes(const bigbuf& b, int16_t xr) {
  return table_entries(b.pchg, b.options[xr].prxr, b.options[xr].prcnt);
}

// A letter's position here is its slot in BuildFacts::source: 'i' is 0, 's' is 1, 'e' is 2 and 'o'
// is 3. The arrays there have four entries, so a letter added here needs a wider array and one
// more -1 in its initial value.
constexpr char kSetting[] = "iseo";

// What the reasons of one build read, gathered in one pass over the
// relations and the steps: for each record, the last selected record whose
// relation of each setting type names it (the recomputation applies them
// in record order, so the last one stands), the last selected owner of a
// "$" change aimed at it, the chosen style's relation, the dealer's last
// forced status or typed price, and the selected records that require it.
struct BuildFacts {
  explicit BuildFacts(const bigbuf& b, std::span<const BuildAction> steps) {
    const int16_t cnt = records_in_use(b);
    const size_t n = static_cast<size_t>(cnt);
    // All four slots are set to -1 by hand, since a zero would name record 0 as the source.
    source.assign(n, {-1, -1, -1, -1});
    dollar_by.assign(n, -1);
    style_rule.assign(n, 0);
    hand.assign(n, 0);
    needs.resize(n);
    // Records below stylecnt are styles, so the scan for selected owners starts after them; the
    // chosen style's relations are read separately below.
    for (int16_t q = b.stylecnt; q < cnt; ++q) {
      const option& rec = b.options[q];
      if (rec.stat != status::kSelected) continue;
      for (const iedata& r : relations(b, q)) {
        // The reference becomes an index into vectors of cnt entries, so one past the records in
        // use is dropped.
        if (r.ref >= cnt) continue;
        // strchr also finds the terminating zero, so r.type is tested as well; without that a zero
        // type would give slot 4, past the end of the array. A selected owner whose own status is
        // held by hand is not credited with setting others, but its requirements are still
        // gathered.
        if (const char* p = std::strchr(kSetting, r.type); r.type && p && !is_by_hand(rec.refline))
          source[r.ref][static_cast<size_t>(p - kSetting)] = q;
        else if (is_requirement(r.type))
          needs[r.ref].push_back({q, r.type});
      }
      // A later owner overwrites an earlier one: if records 12 and 25 both aim a "$" at record 20,
      // dollar_by[20] ends as 25.
      for (const pchange& p : price_changes(b, q))
        if (p.type == '$' && p.ref < cnt) dollar_by[p.ref] = q;
    }
    const option& style = b.options[b.selstyxr];
    for (const iedata& rel : table_entries(b.ie, style.iexr, style.iecnt))
      if (rel.ref < cnt && is_style_status(rel.type)) style_rule[rel.ref] = rel.type;
    for (const BuildAction& a : steps) {
      if (!sets_by_hand(a.kind)) continue;
      // A step whose record is not found among the options gives a negative index and is ignored.
      // Later steps overwrite earlier ones, so hand keeps the last by-hand step of each record.
      int16_t xr = find_action_record(b, a, b.stylecnt, cnt);
      if (xr >= 0) hand[static_cast<size_t>(xr)] = a.kind;
    }
  }
  std::vector<std::array<int16_t, 4>> source;
  std::vector<int16_t> dollar_by;
  // Zero in either means that no such rule or step was found for the record.
  std::vector<char> style_rule, hand;
  // Indexed by the record that is needed; each pair holds the selected record that needs it and
  // the relation letter.
  std::vector<std::vector<std::pair<int16_t, char>>> needs;
};

// The selected record whose relation of type `rule` set record xr.
int16_t relation_source(const bigbuf& b, const BuildFacts& f, int16_t xr, char rule) {
  const char* p = std::strchr(kSetting, rule);
  int16_t source = rule && p ? f.source[static_cast<size_t>(xr)][static_cast<size_t>(p - kSetting)] : -1;
  // When the scan found no owner, refline is the fallback. It counts from one here, so a refline
  // of 5 names record 4, and zero or less names none.
  if (source < 0 && b.options[xr].refline > 0 && b.options[xr].refline <= records_in_use(b))
    source = static_cast<int16_t>(b.options[xr].refline - 1);
  return source;
}

bool present_in(const bigbuf& b, uint8_t xr) {
  return xr < records_in_use(b) && is_present(b.options[xr].stat);
}

// Tells whether a conditional price change holds as the build stands. "|" needs one named record
// present, and the other types need all of them: with 12 present and 15 absent, present is 1 and
// absent is 1, so "|" holds and "&" does not. Empty slots are not counted, so a change that names
// nobody holds unless it is "|". A reference past the records in use counts as absent.
bool change_applies(const bigbuf& b, const pchange& p) {
  int present = 0, absent = 0;
  for (uint8_t ref : {p.ref, p.ref1, p.ref2}) {
    if (ref == kNoRecord) continue;
    (present_in(b, ref) ? present : absent)++;
  }
  return p.type == '|' ? present > 0 : absent == 0;
}

// Leaves r.price at its default, base, when none of the tests below finds a cause.
void price_reason(const bigbuf& b, const bigbuf& loaded, const BuildFacts& f, Reason& r) {
  const int16_t xr = r.record;
  const option& rec = b.options[xr];
  // Both tests are needed: the mark says the record is held by hand, and the last hand step says
  // that a price was what was typed.
  if (is_by_hand(rec.refline) && f.hand[static_cast<size_t>(xr)] == 'P') {
    r.price = PriceKind::typed;
    return;
  }
  // The recomputation applies price changes in record order: the last
  // writer is the one in force.  The record's own changes run at its own
  // place in that order.
  bool own = false;
  for (const pchange& p : price_changes(b, xr)) {
    // A "$" change prices the record it points at and not its owner, so it is no reason for the
    // owner's own price.
    if (p.type == '$' || !change_applies(b, p)) continue;
    own = true;
    r.price_rule = p.type;
    // Each change that applies replaces the one before it, so the conditions of an earlier one
    // must not stay in the list.
    r.conditions.clear();
    for (uint8_t ref : {p.ref, p.ref1, p.ref2})
      if (ref != kNoRecord && present_in(b, ref)) r.conditions.push_back(ref);
  }
  const int16_t dollar = f.dollar_by[static_cast<size_t>(xr)];
  // Places in record order decide between the two. If record 20 has a change of its own that
  // applies, a "$" from record 25 runs after it and wins, while one from record 12 runs before it
  // and is overwritten.
  if (dollar >= 0 && (!own || dollar > xr)) {
    r.price = PriceKind::set_by;
    r.price_by = dollar;
    r.price_rule = '$';
    r.conditions.clear();
  } else if (own) {
    // The rule letter and the conditions were already filled in by the loop above.
    r.price = PriceKind::conditions;
  } else if (rec.cost != loaded.options[xr].cost || rec.list != loaded.options[xr].list) {
    // Reached by elimination: the price differs from the loaded one, and neither a typed price, a
    // selected record nor a change of its own accounts for it.
    r.price = PriceKind::by_style;
    r.price_by = b.selstyxr;
    r.price_rule = '$';
  }
}

// The tests run from the most specific cause to the plainest and the first match returns, so their
// order is part of the result. Moving the test for the data line up would hide the others.
void status_reason(const bigbuf& b, const bigbuf& loaded, const BuildFacts& f, Reason& r) {
  const int16_t xr = r.record;
  const option& rec = b.options[xr];
  if (xr < b.stylecnt) {
    r.kind = xr == b.selstyxr ? ReasonKind::chosen_style : ReasonKind::other_style;
    return;
  }
  if (is_by_hand(rec.refline)) {
    char hand = f.hand[static_cast<size_t>(xr)];
    // The logged step alone is not enough: the record must still have the status that was forced,
    // or the later tests decide.
    if (is_force(hand) && rec.stat == hand) {
      r.kind = ReasonKind::forced;
      r.rule = hand;
      return;
    }
    // A record held by hand that is selected, or is the destination charge, goes on to the test
    // below, because its status is the dealer's choice and not something merely kept.
    if (rec.stat != status::kSelected && rec.stat != status::kDestination) {
      r.kind = ReasonKind::kept_by_hand;
      return;
    }
  }
  // A destination charge counts as chosen only when orgstat differs; if it was in force from the
  // start, a later test explains it.
  if (rec.stat == status::kSelected || (rec.stat == status::kDestination && rec.orgstat != status::kDestination)) {
    r.kind = ReasonKind::chosen;
    return;
  }
  // If the status equals orgstat, no selected record's relation is needed to explain it, even when
  // the letter is one that relations can set.
  if (is_set_by_relation(rec.stat) && rec.stat != rec.orgstat) {
    r.kind = ReasonKind::by_relation;
    r.rule = rec.stat;
    r.by = relation_source(b, f, xr, rec.stat);
    return;
  }
  // The style's relation is compared with orgstat and not stat, since orgstat is the record's
  // status before the selections act on it.
  if (char rule = f.style_rule[static_cast<size_t>(xr)]; rule && rule == rec.orgstat) {
    r.kind = ReasonKind::by_style;
    r.by = b.selstyxr;
    r.rule = rule;
    return;
  }
  r.kind = ReasonKind::from_line;
  // The package clean-up turns a package-only record that nothing can bring
  // in into an unavailable one; package-only it was by its line or by the
  // style.
  const char style_rule = f.style_rule[static_cast<size_t>(xr)];
  // The style's rule outranks the loaded line. A style rule of package only counts whatever the
  // line said; with no style rule, the loaded orgstat must be package only; any other style rule
  // rules this reason out.
  if (rec.orgstat == status::kUnavailable &&
      (style_rule == status::kPackageOnly || (!style_rule && loaded.options[xr].orgstat == status::kPackageOnly))) {
    r.kind = ReasonKind::no_package;
    // When the line is the cause, r.by stays -1, and reason_words picks its wording by that.
    if (style_rule) {
      r.by = b.selstyxr;
      r.rule = style_rule;
    }
  }
}

void needs_of(const bigbuf& b, const BuildFacts& f, Reason& r) {
  for (auto [q, type] : f.needs[static_cast<size_t>(r.record)]) {
    // A record's requirement on itself is not reported as a need.
    if (q == r.record) continue;
    Need n{q, type, -1};
    // An "N" names this very record, so nothing else can meet it. For a class, the owner's
    // relations are searched for another present member with the same letter, and the last one
    // found is kept. A met_by of -1 means that no other member is present.
    if (type != 'N')
      for (const iedata& other : relations(b, q))
        if (other.type == type && other.ref != r.record && present_in(b, other.ref)) n.met_by = other.ref;
    r.needed_by.push_back(n);
  }
}

// What selecting the record would find missing, as the requirement check
// walks its relations: the first "N" that fails ends the walk; of the
// classes, the last failing one in the order n, 1, 2 is named.
void missing_of(const bigbuf& b, Reason& r) {
  const option& rec = b.options[r.record];
  if (!is_selectable(rec.stat)) return;
  const char* letters = "n12";
  // One state for each class letter: 0 when no member that counts has been seen, -1 when the ones
  // seen fail, and 1 once a member is present. A class at 1 is not looked at again.
  int8_t cls[3] = {0, 0, 0};
  for (const iedata& rel : relations(b, r.record)) {
    if (rel.ref >= records_in_use(b)) continue;
    const option& t = b.options[rel.ref];
    if (rel.type == 'N') {
      // A record excluded by the one being examined is no obstacle. The refline there is
      // one-based, so for record 7 a refline of 8 means that it did the excluding itself.
      bool fails = t.stat == status::kExcluded ? t.refline - 1 != r.record : is_unchosen(t.stat);
      if (fails) {
        r.missing = rel.ref;
        // Leaving here keeps missing_class at zero, so a Reason names a missing record or a
        // missing class, not both.
        return;
      }
    } else if (const char* p = std::strchr(letters, rel.type); rel.type && p && cls[p - letters] < 1) {
      int slot = static_cast<int>(p - letters);
      // An unavailable member leaves the state as it was, so a class with only unavailable members
      // is not reported as missing. Members that are unavailable, then absent but available, then
      // present take the state through 0, -1 and 1.
      cls[slot] = is_present(t.stat) ? 1 : t.stat != status::kUnavailable ? -1 : cls[slot];
    }
  }
  // A later slot overwrites an earlier one: if n and 2 both fail, 2 is the class named.
  for (int slot = 0; slot < 3; ++slot)
    if (cls[slot] == -1) r.missing_class = letters[slot];
  if (!r.missing_class) return;
  // The list takes in every member of the class within the records in use, the unavailable ones
  // too.
  for (const iedata& rel : relations(b, r.record))
    if (rel.type == r.missing_class && rel.ref < records_in_use(b)) r.class_members.push_back(rel.ref);
}

const char* status_name(char s) {
  switch (s) {
    case status::kSelected: return "selected";
    case status::kSelectedWith: return "selected with another option";
    case status::kStandard: return "standard";
    case status::kIncluded: return "included";
    case status::kOptional: return "optional";
    case status::kOptionalWith: return "made optional";
    case status::kUnavailable: return "not available";
    case status::kExcluded: return "excluded";
    case status::kPackageOnly: return "package only";
    case status::kDestination: return "the destination charge in force";
    case status::kDestinationFree: return "a destination charge to choose";
    case status::kCaption: return "a caption";
    case status::kHidden: return "hidden";
    case status::kNote: return "a note";
    default: return "not an option";
  }
}

std::string relation_words(char rule, const std::string& by) {
  switch (rule) {
    case 'i': return "included by " + by + " (its relation i)";
    case 'e': return "excluded by " + by + " (its relation e)";
    case 's': return "selected with " + by + " (its relation s)";
    case 'o': return "made optional by " + by + " (its relation o)";
    default: return std::string("set by ") + by;
  }
}

std::string list_of(const bigbuf& b, const std::vector<int16_t>& xs) {
  std::string s;
  for (int16_t x : xs) s += (s.empty() ? "" : ", ") + record_code(b.options[x]);
  return s;
}

}  // namespace

std::string record_code(const option& rec) {
  // The code may fill its whole field with no terminating zero, so its length is bounded by the
  // field size.
  std::string code(rec.id, strnlen(rec.id, sizeof rec.id));
  while (!code.empty() && code.back() == ' ') code.pop_back();
  return code.empty() ? "#" + std::to_string(rec.ref) : code;
}

namespace {

Reason reason_with(const bigbuf& b, const bigbuf& loaded, const BuildFacts& f, int16_t xr) {
  Reason r;
  r.record = xr;
  r.status = b.options[xr].stat;
  status_reason(b, loaded, f, r);
  // A style gets only a status reason; its price and requirement fields keep their defaults.
  if (xr >= b.stylecnt) {
    price_reason(b, loaded, f, r);
    needs_of(b, f, r);
    missing_of(b, r);
  }
  return r;
}

}  // namespace

// Gathers the facts of the whole build for a single record. For many records build_reasons is the
// cheaper way, as it gathers them once and shares them.
Reason reason_of(const bigbuf& b, const bigbuf& loaded, std::span<const BuildAction> steps, int16_t xr) {
  return reason_with(b, loaded, BuildFacts(b, steps), xr);
}

std::vector<Reason> build_reasons(const bigbuf& b, const bigbuf& loaded, std::span<const BuildAction> steps) {
  const BuildFacts facts(b, steps);
  std::vector<Reason> out;
  out.reserve(static_cast<size_t>(records_in_use(b)));
  for (int16_t i = 0; i < records_in_use(b); ++i) out.push_back(reason_with(b, loaded, facts, i));
  return out;
}

const char* reason_kind_name(ReasonKind k) {
  switch (k) {
    case ReasonKind::chosen_style: return "chosen_style";
    case ReasonKind::other_style: return "other_style";
    case ReasonKind::chosen: return "chosen";
    case ReasonKind::forced: return "forced";
    case ReasonKind::kept_by_hand: return "kept_by_hand";
    case ReasonKind::by_relation: return "relation";
    case ReasonKind::by_style: return "style";
    case ReasonKind::no_package: return "no_package";
    case ReasonKind::from_line: return "data_line";
  }
  return "";
}

const char* price_kind_name(PriceKind k) {
  switch (k) {
    case PriceKind::base: return "base";
    case PriceKind::typed: return "typed";
    case PriceKind::set_by: return "set_by";
    case PriceKind::conditions: return "conditions";
    case PriceKind::by_style: return "style";
  }
  return "";
}

// Builds one sentence in a fixed order: the status, the price if it is not the base one, what
// selecting the record would miss, then who needs it. Each part after the first brings its own
// leading semicolon.
std::string reason_words(const Reason& r, const bigbuf& b, bool list_only) {
  const option& rec = b.options[r.record];
  const std::string by = r.by >= 0 ? record_code(b.options[r.by]) : "";
  std::string w;
  switch (r.kind) {
    case ReasonKind::chosen_style: w = "the style you chose"; break;
    case ReasonKind::other_style: w = "a style you did not choose"; break;
    case ReasonKind::chosen:
      w = rec.stat == status::kDestination ? "the destination charge you chose" : "chosen by you";
      break;
    case ReasonKind::forced:
      // Turns the lower-case status letter into the key's capital: 'e' gives "forced to 'e' by you
      // (Alt-E)".
      w = std::string("forced to '") + r.rule + "' by you (Alt-" + static_cast<char>(r.rule - 'a' + 'A') + ")";
      break;
    case ReasonKind::kept_by_hand:
      w = std::string(status_name(rec.stat)) + ", kept as it stood when you typed its price";
      break;
    case ReasonKind::by_relation:
      w = relation_words(r.rule, by);
      // The words are added only while the owner is itself selected, because relation_source can
      // also return a record found through refline.
      if (r.by >= 0 && b.options[r.by].stat == status::kSelected) w += ", which you chose";
      break;
    case ReasonKind::by_style:
      w = std::string(status_name(rec.stat)) + ": the style " + by + " makes it so (its relation " + r.rule + ")";
      break;
    case ReasonKind::no_package:
      w = r.by >= 0 ? "not available: the style " + by + " makes it package only (its relation p), and"
                    : std::string("not available: it comes only in a package, and");
      w += " no option available in this style brings it in";
      break;
    case ReasonKind::from_line:
      // The words describe the present status, while the quoted letter is orgstat.
      w = std::string(status_name(rec.stat)) + " (status '" + rec.orgstat + "' of its line in the data)";
      break;
  }
  // In the list-prices-only mode no invoice figure is shown anywhere.
  char money[64];
  if (list_only)
    std::snprintf(money, sizeof money, "%ld", static_cast<long>(rec.dislist));
  else
    std::snprintf(money, sizeof money, "%ld/%ld", static_cast<long>(rec.discost), static_cast<long>(rec.dislist));
  switch (r.price) {
    case PriceKind::base: break;
    case PriceKind::typed: w += std::string("; price ") + money + " typed by you (Alt-P)"; break;
    case PriceKind::set_by:
      w += std::string("; price ") + money + " set by " + record_code(b.options[r.price_by]) + " (its price change $)";
      break;
    case PriceKind::conditions:
      // The verb follows the number of records: one gives "is", two or more give "are". A change
      // with no present record to name is worded as the record's own price change.
      w += std::string("; price ") + money + (r.conditions.empty() ? " by its own price change " : " because " + list_of(b, r.conditions) + (r.conditions.size() == 1 ? " is" : " are") + " on the vehicle (its price change ") + r.price_rule + ")";
      break;
    case PriceKind::by_style: w += std::string("; price ") + money + " set by the style " + record_code(b.options[r.price_by]) + " (its price change $)"; break;
  }
  if (r.missing >= 0)
    w += "; selecting it needs " + record_code(b.options[r.missing]) + " (its relation N)";
  if (r.missing_class)
    w += "; selecting it needs one of " + list_of(b, r.class_members) + " (its class '" + r.missing_class + "')";
  for (const Need& n : r.needed_by) {
    std::string who = record_code(b.options[n.by]);
    if (n.rule == 'N')
      w += "; required by " + who + ", which you chose";
    else if (n.met_by >= 0)
      w += "; one of class '" + std::string(1, n.rule) + "' of " + who + ", which " + record_code(b.options[n.met_by]) + " already meets";
    else
      w += "; one of class '" + std::string(1, n.rule) + "' of " + who + ", which you chose";
  }
  return w;
}

}  // namespace pricedesk
