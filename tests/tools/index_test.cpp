// The index command: data positions written into a make file, and read
// back by the program's make file reader and model loader.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>

#include "catalogue/makefile.h"
#include "catalogue/modelload.h"
#include "catalogue/state.h"
#include "pricebook/pricebook.h"
#include "support/harness.h"
#include "tools/tool_run.h"

namespace pricedesk::test {

class IndexTest : public ProgramTest {
 protected:
  ToolResult index(const std::string& name) { return run_tool(tools::run_index, {name}); }

  // Loads model j of the make file and gives its first style's code.
  std::string first_style_of(int j) {
    if (!load_model(book, catalogue, config, static_cast<int16_t>(j))) return "(not loaded)";
    return std::string(book.base2->options[0].id, 7);
  }
};

TEST_F(IndexTest, PositionsAreThoseTheProgramLoadsFrom) {
  copy_fixture("tools/index/acme.93");
  std::string before = read_file("acme.93");
  ToolResult r = index("acme.93");
  ASSERT_EQ(r.status, 0) << r.err;
  std::string after = read_file("acme.93");

  // Every byte but the positions is kept: the lines after the lists are
  // unchanged, CR LF line ends and the scrambled model line included.
  size_t tail = before.find("*eof\r\n");
  EXPECT_EQ(after.substr(after.find("*eof\r\n")), before.substr(tail));
  EXPECT_NE(after.find(" Wagon;WAGON;15;0;\r\n"), std::string::npos);

  std::snprintf(catalogue.makefile, sizeof catalogue.makefile, "acme.93");
  ASSERT_EQ(makeinit(book, catalogue, config), 1);
  ASSERT_TRUE(alloc_pricebooks(book));
  for (const char* name : {"ROAD", "COUPE"}) {
    std::string marker = std::string("* data ") + name + "\r\n";
    long expected = static_cast<long>(after.find(marker) + marker.size());
    int j = std::strcmp(name, "ROAD") == 0 ? 0 : 1;
    EXPECT_EQ(catalogue.models[j].pricefp, expected) << name;
  }
  EXPECT_EQ(catalogue.models[1].aprox, '*');  // the scrambled line kept its mark
  EXPECT_EQ(first_style_of(0), "R2     ");
  EXPECT_EQ(first_style_of(1), "C2     ");
  EXPECT_EQ(std::string(book.stringpt + 1), "ACME COUPE");
}

TEST_F(IndexTest, ASecondRunChangesNothing) {
  copy_fixture("tools/index/acme.93");
  ASSERT_EQ(index("acme.93").status, 0);
  std::string once = read_file("acme.93");
  ToolResult r = index("acme.93");
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("(no change)"), std::string::npos);
  EXPECT_EQ(read_file("acme.93"), once);
}

TEST_F(IndexTest, BundledMakeFileIsIndexed) {
  std::ifstream in(std::string(PRICEDESK_DATA) + "/luxury.93", std::ios::binary);
  std::string bundled((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  write_file("luxury.93", bundled);
  ToolResult r = index("luxury.93");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "luxury.93: 3 models indexed (no change)\n");
}

TEST_F(IndexTest, LongerNumbersMoveTheBlocksAfterThem) {
  // Padding puts the second block past position 999 while its line still
  // says 0: the first line's number grows from one digit to three and the
  // second from one to four, and both positions must still be right.
  std::string pad;
  for (int i = 0; i < 40; ++i) pad += "* padding line to move the data blocks further on\n";
  write_file("grow.93", "ACME;\n A;AA;1;0;\n B;BB;1;0;\n*eof\n* data AA\n" + pad +
                            ">S\nA1; 1; 2;A style;\n*eof\n* data BB\n>S\nB1; 1; 2;B style;\n");
  ASSERT_EQ(index("grow.93").status, 0);
  std::string after = read_file("grow.93");
  long a = static_cast<long>(after.find("* data AA\n") + 10);
  long b = static_cast<long>(after.find("* data BB\n") + 10);
  EXPECT_NE(after.find(" A;AA;1;" + std::to_string(a) + ";\n"), std::string::npos) << after;
  EXPECT_NE(after.find(" B;BB;1;" + std::to_string(b) + ";\n"), std::string::npos) << after;
  EXPECT_GT(b, 999);
}

TEST_F(IndexTest, RefusalsLeaveTheFileUnchanged) {
  // A model line of 78 characters, the most the make file reader takes.
  std::string full_line = " Model;AA;1;0; ";
  full_line += std::string(78 - full_line.size(), '.');
  struct Case {
    const char* what;
    std::string content;
    const char* message;
  };
  const Case cases[] = {
      {"position without a marker", "ACME;\n A;AA;1;120;\n*eof\n", "no \"* data AA\" line"},
      {"marker without a model", "ACME;\n A;AA;1;0;\n*eof\n* data ZZ\n>S\n",
       "belongs to no model"},
      {"two markers", "ACME;\n A;AA;1;0;\n*eof\n* data AA\n>S\n*eof\n* data AA\n>S\n",
       "a second data block for AA"},
      {"two models of one list name", "ACME;\n A;AA;1;0;\n B;AA;1;0;\n*eof\n* data AA\n>S\n",
       "a second model with the list name AA"},
      {"a line that would grow too long",
       "ACME;\n" + full_line + "\n*eof\n* data AA\n>S\n", "longer than 78"},
  };
  for (const Case& c : cases) {
    write_file("bad.93", c.content);
    ToolResult r = index("bad.93");
    EXPECT_EQ(r.status, 1) << c.what;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.what << ": " << r.err;
    EXPECT_EQ(read_file("bad.93"), c.content) << c.what;
  }
}

}  // namespace pricedesk::test
