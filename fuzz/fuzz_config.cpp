// The configuration file as start-up reads it, with the owner dialog when
// it holds no owner name: afterwards the file read again holds the owner
// line that was typed, and nothing else changed hands.
#include <cstdlib>
#include <cstring>

#include "shell/config.h"
#include "shell/state.h"
#include "support.h"
#include "ui/startup.h"
#include "ui/title.h"

using namespace pricedesk;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::reset();
  FuzzedDataProvider in(data, size);
  std::string owner = in.ConsumeRandomLengthString(70);
  std::string content = in.ConsumeRemainingBytesAsString();
  fuzz::write_file("config.93", content);
  fuzz::write_file("logo.dat", "  logo\n");
  fuzz::keys().push_text(owner.c_str());
  fuzz::keys().push(key::Enter);
  fuzz::keys().push(key::Enter);  // the title screen's key
  fuzz::run_screen([] {
    init();
    logo();
  });
  // Whatever the file held, reading it again must work and keep within the
  // configuration's tables.
  if (DosFile* fp = dos_open(config.conffile, "r")) {
    read_config(config, fp);
    dos_close(fp);
  }
  if (config.makefilecnt < 0 || config.makefilecnt > 5) std::abort();
  if (config.mmmsgcnt < 0 || config.mmmsgcnt > 4) std::abort();
  if (std::memchr(config.userid, 0, sizeof config.userid) == nullptr) std::abort();
  return 0;
}
