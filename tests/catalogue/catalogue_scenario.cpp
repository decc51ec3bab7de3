/*
 * Puts the fixture catalogue into the test directory, copies a variant config.93 over its own when
 * one is named, and reads it into config.
 */
#include "catalogue/catalogue_scenario.h"

#include "platform/dosfile.h"
#include "shell/config.h"

namespace pricedesk::test {

void CatalogueScenario::use_catalogue(const char* config_variant) {
  copy_fixture("catalogue/data", ".");
  if (config_variant) copy_fixture(std::string("catalogue/") + config_variant + "/config.93", "config.93");
  DosFile* fp = dos_open("config.93", "r");
  ASSERT_NE(fp, nullptr);
  read_config(config, fp);
  dos_close(fp);
}

}  // namespace pricedesk::test
