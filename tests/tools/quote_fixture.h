// The fixture catalogue of tests/fixtures/tools/quote, opened as the
// pricing run opens it, up to the model list.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>

#include "catalogue/makefile.h"
#include "catalogue/modelload.h"
#include "catalogue/state.h"
#include "catalogue/univfile.h"
#include "pricebook/pricebook.h"
#include "shell/config.h"
#include "shell/state.h"

namespace pricedesk::test {

inline void open_quote_make_file() {
  build_conffile_name(config);
  DosFile* fp = dos_open(config.conffile, "r");
  ASSERT_NE(fp, nullptr);
  read_config(config, fp);
  dos_close(fp);
  ASSERT_TRUE(load_univfile(book, catalogue, config));
  ASSERT_TRUE(alloc_pricebooks(book));
  std::snprintf(catalogue.makefile, sizeof catalogue.makefile, "qt.93");
  ASSERT_EQ(makeinit(book, catalogue, config), 1);
}

}  // namespace pricedesk::test
