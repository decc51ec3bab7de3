#include "platform/printer.h"

#include <cstdlib>
#include <string>

#include "support/harness.h"

namespace pricedesk::test {
namespace {

class Printer : public ProgramTest {
 protected:
  void print_to(const std::string& destination) {
    ::setenv("PRICEDESK_PRINTER", destination.c_str(), 1);
  }
  // One job with the text; returns what prn_close said (or -2: not opened).
  int job(const char* text) {
    FILE* f = prn_open();
    if (!f) return -2;
    std::fputs(text, f);
    return prn_close(f);
  }
};

TEST_F(Printer, FileDestinationGetsEveryJobAppendedInPrinterLineEnds) {
  print_to(dir() + "/out.prn");
  EXPECT_EQ(job("first\nline\n"), 0);
  EXPECT_EQ(job("second\f"), 0);
  EXPECT_EQ(read_file("out.prn"), "first\r\nline\r\nsecond\f");
}

TEST_F(Printer, AJobWithNothingInItIsNotSubmitted) {
  print_to(dir() + "/out.prn");
  EXPECT_EQ(job(""), 0);
  EXPECT_FALSE(file_exists("out.prn"));
  print_to("|cat > piped.prn");
  EXPECT_EQ(job(""), 0);
  EXPECT_FALSE(file_exists("piped.prn"));
}

TEST_F(Printer, CommandDestinationGetsTheJobOnItsInput) {
  print_to("|cat > piped.prn");
  EXPECT_EQ(job("to the pipe\n"), 0);
  EXPECT_EQ(read_file("piped.prn"), "to the pipe\r\n");
}

TEST_F(Printer, ACommandThatFailsIsAPrintError) {
  print_to("|sh -c 'cat > /dev/null; exit 3'");
  EXPECT_NE(job("text\n"), 0);
  // A command that stops reading must not take the program down either.
  print_to("|false");
  std::string big(200000, 'x');
  EXPECT_NE(job(big.c_str()), 0);
}

TEST_F(Printer, UnreachablePrintersDoNotOpen) {
  print_to("|no-such-print-command-here");
  EXPECT_EQ(prn_open(), nullptr);
  print_to("|");
  EXPECT_EQ(prn_open(), nullptr);
  print_to(dir() + "/no-such-folder/out.prn");
  EXPECT_EQ(prn_open(), nullptr);
  print_to(dir());  // a folder is no printer
  EXPECT_EQ(prn_open(), nullptr);
}

TEST_F(Printer, DefaultIsTheSpoolerCommand) {
  ::unsetenv("PRICEDESK_PRINTER");
  EXPECT_EQ(prn_destination(), "|lpr");
  ::setenv("PRICEDESK_PRINTER", "", 1);
  EXPECT_EQ(prn_destination(), "|lpr");
}

}  // namespace
}  // namespace pricedesk::test
