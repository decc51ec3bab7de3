/*
 * Loads one model's price data: it picks the source by pricefp, runs pass1 and then pass2 over the
 * same file, and exchanges the two price books.
 */
#include "engine/modelload.h"

#include <cstdio>

#include "engine/catalogue.h"
#include "pricebook/pricebook.h"
#include "pricebook/stylefile.h"
#include "shell/notices.h"
#include "shell/state.h"

namespace pricedesk {

void build_stylefile_name(const Config& cfg, const modellist& model, char* out, size_t size) {
  std::snprintf(out, size, "%.16s%.12sS", cfg.stylefilepfx, model.lstname);
}

bool load_model(PriceBookState& bk, CatalogueState& cat, const Config& cfg, int16_t modelxr) {
  if (modelxr < 0 || modelxr >= kMaxModels || !bk.base || !bk.base2) return false;
  const modellist& model = cat.models[modelxr];
  DosFileOwner own;
  if (model.pricefp == 0) {
    build_stylefile_name(cfg, model, cat.stylefile, sizeof cat.stylefile);
    own.reset(dos_open(cat.stylefile, "r"));
  }
  // A nonzero pricefp means the data lies in the make file that cat already holds open; that
  // handle is only borrowed, so own stays empty for it.
  DosFile* fp = model.pricefp == 0 ? own.get() : cat.makesfp;
  if (!fp) {
    notice_box(NoticeKind::FileUnreadable, "NO INFORMATION FOR THIS MODEL", model.pricefp == 0 ? cat.stylefile : "");
    return false;
  }
  cat.modelxr = modelxr;
  pass1(bk, fp, ModelData{model.pricefp, model.aprox == '*'});
  pass2(bk, fp);
  swap_pricebooks(bk);
  return true;
}

}  // namespace pricedesk
