/*
 * Turns a style file, written from a string or copied from a fixture, into a loaded book by
 * running both passes over one open file.
 */
#include "book_fixture.h"

#include "pricebook/stylefile.h"

namespace pricedesk::test {

std::string BookTest::relations(int i) {
  std::string out;
  const option& r = rec(i);
  // The record's relations are the iecnt entries of ie from iexr on; a count of 0 gives an empty
  // string.
  for (int k = r.iexr; k < r.iexr + r.iecnt; ++k) {
    if (!out.empty()) out += ' ';
    out += b().ie[k].type;
    out += std::to_string(b().ie[k].ref);
  }
  return out;
}

void BookTest::load(const std::string& content, const std::string& name) {
  write_file(name, content);
  DosFile* fp = dos_open(name.c_str(), "r");
  // A failure here leaves only this helper, so the calling test goes on with an unloaded book.
  ASSERT_NE(fp, nullptr);
  pass1(book, fp, {});
  pass2(book, fp);
  dos_close(fp);
}

void BookTest::load_fixture(const std::string& fixture) {
  copy_fixture("pricebook/" + fixture, "FIXTURE");
  DosFile* fp = dos_open("FIXTURE", "r");
  ASSERT_NE(fp, nullptr);
  pass1(book, fp, {});
  pass2(book, fp);
  dos_close(fp);
}

}  // namespace pricedesk::test
