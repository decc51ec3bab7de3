#include "engine/modelload.h"

#include <cstdio>

#include "engine/catalogue.h"
#include "pricebook/pricebook.h"
#include "pricebook/stylefile.h"
#include "shell/notices.h"
#include "shell/state.h"

namespace pricedesk {

void build_stylefile_name(const modellist& model, char* out, size_t size) {
  std::snprintf(out, size, "%.16s%.12sS", active_config().stylefilepfx, model.lstname);
}

bool load_model(int16_t modelxr) {
  if (modelxr < 0 || modelxr >= kMaxModels || !active_book().base || !active_book().base2) return false;
  const modellist& model = active_catalogue().models[modelxr];
  DosFileOwner own;
  if (model.pricefp == 0) {
    build_stylefile_name(model, active_catalogue().stylefile, sizeof active_catalogue().stylefile);
    own.reset(dos_open(active_catalogue().stylefile, "r"));
  }
  DosFile* fp = model.pricefp == 0 ? own.get() : active_catalogue().makesfp;
  if (!fp) {
    notice_box(NoticeKind::FileUnreadable, "NO INFORMATION FOR THIS MODEL",
               model.pricefp == 0 ? active_catalogue().stylefile : "");
    return false;
  }
  active_catalogue().modelxr = modelxr;
  pass1(fp, ModelData{model.pricefp, model.aprox == '*'});
  pass2(fp);
  swap_pricebooks();
  return true;
}

}  // namespace pricedesk
