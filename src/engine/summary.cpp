/*
 * Writes the price summary as fixed-width text, reading the price book without changing it.
 * print_summary prints the box, then makes one printopt pass over the options for each section the
 * form asks for; print_summary_box prints the box alone. The option and shipping totals are taken
 * ready-made from the book, so priceopt has to run before. In list-prices-only mode blanks replace
 * the invoice figures and the columns keep their width.
 */
#include "engine/summary.h"

#include "engine/codes.h"
#include "shell/state.h"

namespace pricedesk {

namespace {

constexpr const char* stars = "***************************************";
constexpr const char* blanks = "     ";
constexpr const char* dashs = "----------";

// One invoice figure of the summary box, or blanks in list-prices-only mode.
struct Figure {
  // Returned by value, so each figure has its own buffer, valid until the fprintf call that uses
  // it ends.
  char text[24];
};

Figure invoice_figure(const PriceBookState& bk, long value, char mark) {
  Figure f;
  if (list_prices_only(bk))
    snprintf(f.text, sizeof f.text, "%s", blanks);
  else
    snprintf(f.text, sizeof f.text, "%6ld%c", value, mark);
  return f;
}

// No mark follows a shipping charge, so its row has "%6s" and three blanks where the others have
// "%7s" and two: 9 columns both ways.
Figure shipping_figure(const PriceBookState& bk, int16_t value) {
  Figure f;
  if (list_prices_only(bk))
    snprintf(f.text, sizeof f.text, "%s", blanks);
  else
    snprintf(f.text, sizeof f.text, "%6d", value);
  return f;
}

// print_box indexes options with selstyxr unchecked, so its callers have to pass this test first.
bool summary_ready(const PriceBookState& bk) {
  return bk.base && bk.base->selstyxr >= 0 && bk.base->selstyxr < kMaxRecords;
}

void print_box(const PriceBookState& bk, FILE* out) {
  const bigbuf& pb = *bk.base;
  const option& style = pb.options[pb.selstyxr];
  const char* invoice_head = list_prices_only(bk) ? blanks : "INVOICE";
  char code[8];
  shown_code(style.id, "?", 7, blanks, code);
  // Built on the style's base cost, not discost: 15000 with 500 shipping and 1200 options gives
  // 16700.
  long total_cost = static_cast<long>(style.cost) + pb.shcost + pb.optcost;
  long total_list = static_cast<long>(style.list) + pb.shlist + pb.optlist;

  // Two 39-column fields make a 78-column border. The row formats below add up to 78 as well; a
  // figure wider than its field pushes the right edge out.
  fprintf(out, "\n\n%39s%39s\n", stars, stars);
  fprintf(out, "* %28s   PRICE SUMMARY  %29s*\n", blanks, blanks);
  fprintf(out, "*   %-72s *\n", model_heading(bk));
  fprintf(out, "* %-10s  %-45s %7s  %6s  *\n", "CODE", "DESCRIPTION", invoice_head, "LIST");
  fprintf(out, "* %-10s %-46s %7s  %6ld  *\n", code, datatext(bk, style.descriptxr),
          invoice_figure(bk, style.cost, style.aprox).text, static_cast<long>(style.list));
  fprintf(out, "*  %35s SHIPPING %10s  %6s   %6d  *\n", blanks, blanks,
          shipping_figure(bk, pb.shcost).text, pb.shlist);
  fprintf(out, "*  %35s OPTIONS  %10s  %7s  %6ld  *\n", blanks, blanks,
          invoice_figure(bk, pb.optcost, style.aprox).text, static_cast<long>(pb.optlist));
  fprintf(out, "*  %30s TOTAL %18s  %7s  %6ld  *\n", blanks, blanks,
          invoice_figure(bk, total_cost, style.aprox).text, total_list);
  fprintf(out, "%39s%39s\n", stars, stars);
  fputs("\n\n", out);
}

void print_option_heading(const PriceBookState& bk, FILE* out) {
  fprintf(out, "  CODE    %-50s  %7s  LIST\n", "DESCRIPTION", list_prices_only(bk) ? blanks : "INVOICE");
}

// With show_all, form 3 prints such a record three times, once per section, and without notes.
bool shown_in_every_section(char stat, bool show_all) {
  return show_all &&
         (stat == status::kCaption || stat == status::kNote || stat == status::kUnavailable);
}

void print_option_line(const PriceBookState& bk, FILE* out, const option& rec, char srchtype) {
  char code[8];
  shown_code(rec.id, "#i?", 6, blanks, code);
  char invoice[24], list[24];
  // Section 'I' blanks both figures, list-prices-only mode just this one. Otherwise 450 with mark
  // '*' becomes "  450*", which fills the "%6s" column exactly.
  if (srchtype == 'I' || list_prices_only(bk))
    snprintf(invoice, sizeof invoice, "%s", blanks);
  else
    snprintf(invoice, sizeof invoice, "%5ld%c", static_cast<long>(rec.discost), rec.aprox);
  if (srchtype == 'I')
    snprintf(list, sizeof list, "%s", blanks);
  else
    snprintf(list, sizeof list, "%5ld", static_cast<long>(rec.dislist));
  fprintf(out, "  %-6s  %-52s %6s %5s\n", code, datatext(bk, rec.descriptxr), invoice, list);
}

void print_notes(const PriceBookState& bk, FILE* out, const option& rec, char srchtype) {
  if (rec.iecnt <= 0) return;
  inclpr(bk, out, rec, 'i', "Incl");
  if (srchtype == 'O') inclpr(bk, out, rec, 'N', "Req ");
  // "n", "1" and "2" are classes of which one present member is enough for checkreq, hence "Req
  // 1"; each class gets its own heading.
  inclpr(bk, out, rec, 'n', "Req 1");
  inclpr(bk, out, rec, '1', "Req 1");
  inclpr(bk, out, rec, '2', "Req 1");
}

// Standard equipment gets no notes in any form, and optional records get them whatever outtype is.
bool notes_wanted(char srchtype, int16_t outtype) {
  if (srchtype == 'S') return outtype == 2 || outtype == 3;
  return srchtype == 'O';
}

}  // namespace

// Where a record is printed, by its status: 0 in no section.
char section_of(char stat) {
  switch (stat) {
    case status::kSelected: case status::kSelectedWith: return status::kSelected;
    case status::kStandard: return status::kStandard;
    case status::kOptional: case status::kOptionalWith: return status::kOptional;
    // A chosen destination ends up here too: it has no option line and shows through the SHIPPING
    // row of the box.
    default: return 0;
  }
}

void inclpr(const PriceBookState& bk, FILE* prn, const option& opt, int16_t statcode, const char* comment) {
  const bigbuf& pb = *bk.base;
  bool first = true;
  for (int j = opt.iexr; j < opt.iexr + opt.iecnt && j < kMaxRelations; ++j) {
    if (j < 0 || pb.ie[j].type != statcode) continue;
    unsigned target = pb.ie[j].ref;
    if (target >= static_cast<unsigned>(pb.optcnt)) continue;
    const option& rec = pb.options[target];
    if (rec.stat == status::kUnavailable || rec.stat == status::kExcluded) continue;
    const char* text = datatext(bk, rec.descriptxr);
    // first is cleared only after a line is printed, so when the first target is skipped the next
    // one printed still gets the heading. Both formats start the text after 21 columns: 12 + 1 + 6
    // + 2 and 20 + 1.
    if (first)
      fprintf(prn, "%-12s %-6s: %-40s \n", blanks, comment, text);
    else
      fprintf(prn, "%-20s %-40s \n", blanks, text);
    first = false;
  }
}

void printopt(const PriceBookState& bk, char srchtype, int16_t outtype, FILE* prn, bool show_all) {
  const bigbuf& pb = *bk.base;
  for (int i = pb.stylecnt; i < pb.optcnt && i < kMaxRecords; ++i) {
    const option& rec = pb.options[i];
    if (shown_in_every_section(rec.stat, show_all)) {
      print_option_line(bk, prn, rec, srchtype);
    } else if (section_of(rec.stat) == srchtype) {
      print_option_line(bk, prn, rec, srchtype);
      if (notes_wanted(srchtype, outtype)) print_notes(bk, prn, rec, srchtype);
    }
  }
}

void print_summary_box(const PriceBookState& bk, FILE* out) {
  if (summary_ready(bk)) print_box(bk, out);
}

void print_summary(const PriceBookState& bk, FILE* out, int16_t form, bool show_all) {
  if (!summary_ready(bk)) return;
  print_box(bk, out);
  print_option_heading(bk, out);
  fprintf(out, "\n%20s %10s SELECTED OPTIONS %s \n", blanks, dashs, dashs);
  printopt(bk, 'S', form, out, show_all);
  if (form == 2 || form == 3) {
    fprintf(out, "\n%20s %10s STANDARD EQUIPMENT %10s\n", blanks, dashs, dashs);
    printopt(bk, 'I', form, out, show_all);
  }
  if (form == 3) {
    fprintf(out, "\n%25s %10s OPTIONS %10s \n", blanks, dashs, dashs);
    printopt(bk, 'O', form, out, show_all);
  }
  fputs("\n     QOR SOFTWARE ASSUMES NO RESPONSIBILITY FOR ERRORS OR OMISSIONS.\n", out);
  fputs("        PRICES OR INFORMATION SHOULD NOT BE CONSIDERED OFFICIAL.\n", out);
  // Character 12 is the ASCII form feed, which ends the printed page.
  fputc(12, out);
}

long summary_list_total(const PriceBookState& bk, int16_t stxr) {
  const bigbuf& b = *bk.base;
  const option& style = b.options[stxr];
  // For the selected style redoopt sets dislist from list, the field print_box adds up, so run it
  // before comparing the two totals. stxr is not checked here and must be a valid record index.
  long style_list = list_prices_only(bk) ? style.list : style.dislist;
  return style_list + b.shlist + static_cast<long>(b.optlist);
}

}  // namespace pricedesk
