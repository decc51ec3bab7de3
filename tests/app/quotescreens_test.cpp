// The save dialog and the saved-quotes list, driven by keys on a build of
// the bundled Arden.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <utility>

#include "app/quotescreens.h"
#include "platform/mouse.h"
#include "quotes/replay.h"
#include "selection/screenengine.h"
#include "quotes/store.h"
#include "pricebook/pricebook.h"
#include "selection/buildlog.h"
#include "selection/optionscreen.h"
#include "support/quotes_fixture.h"
#include "support/store_reads.h"

namespace pricedesk::test {
namespace {

// The differences box is 70 wide: a longer difference goes on at lines of
// its own, indented by two, broken between words; a word too long for a
// line is cut, in the first line and in the lines that go on.
TEST(DifferenceLines, BreakBetweenWordsAndCutWhatHasNone) {
  using Lines = std::vector<std::string>;
  const std::string a(60, 'a'), b(20, 'b'), c(80, 'c'), d(75, 'd');
  struct Case { const char* name; std::string difference; Lines lines; };
  for (const Case& k : {Case{"fits", "Style price 19,500 is now 19,900", {"Style price 19,500 is now 19,900"}},
                        Case{"broken at a blank", a + " " + b, {a, "  " + b}},
                        Case{"a long word goes on", "word " + c, {"word", "  " + c.substr(0, 68), "  " + c.substr(68)}},
                        Case{"no blank at all", d, {d.substr(0, 70), "  " + d.substr(70)}}})
    EXPECT_EQ(difference_lines({k.difference}), k.lines) << k.name;
}

// Scripted keys that note row 23 (the message box's first line) each time
// the program waits for a key.
class WatchedKeys : public KeySource {
 public:
  explicit WatchedKeys(ScriptedKeys& keys) : keys_(keys) {}
  int next_key() override {
    rows.push_back(row_text(23));
    headings.push_back(row_text(1));
    screens.push_back(screen_dump());
    return keys_.next_key();
  }
  bool key_waiting() override { return keys_.key_waiting(); }
  void flush() override { keys_.flush(); }
  bool saw(const std::string& text) const {
    for (const std::string& r : rows)
      if (r.find(text) != std::string::npos) return true;
    return false;
  }
  std::vector<std::string> rows;
  std::vector<std::string> headings;  // row 1: the price summary's heading on the options screen
  std::vector<std::string> screens;   // the whole screen
  bool shown(const std::string& text) const {
    for (const std::string& s : screens)
      if (s.find(text) != std::string::npos) return true;
    return false;
  }

 private:
  ScriptedKeys& keys_;
};

class QuoteScreensTest : public QuotesTest {
 protected:
  void SetUp() override {
    QuotesTest::SetUp();
    open_and_build_arden();
    keyboard_set_source(&watched_);
  }
  std::vector<SavedQuote> stored() {
    return list_of(*quote_store());
  }
  // Two quotes on the list: the last unsaved build, then Ann's.
  void keep_a_build_and_save_one_for_ann() {
    keep_unsaved_build();
    type("Ann");
    keys({key::Enter, key::Enter, ' '});
    save_quote_dialog();
    ASSERT_EQ(stored().size(), 2u);
  }
  // A fresh store holding the build saved for Alice, and nothing else: her
  // quote's number.
  int64_t save_alone_for_alice() {
    quotes_ui = QuotesUi{};
    for (const char* f : {"quotes.db", "quotes.db-wal", "quotes.db-shm"}) std::remove(f);
    buildlog.kept_as = 0;
    type("Alice Adams");
    keys({key::Enter});
    type("alice note");
    keys({key::Enter, ' '});
    save_quote_dialog();
    const std::vector<SavedQuote> kept = stored();
    EXPECT_EQ(kept.size(), 1u);
    return kept.empty() ? 0 : kept[0].id;
  }
  WatchedKeys watched_{keys_};
};

TEST_F(QuoteScreensTest, SaveAsksACustomerAndANoteThenF7UpdatesTheSameQuote) {
  keys({key::Enter});  // no customer yet: the dialog stays and says why
  type("Zo\xeb");
  keys({key::Enter});
  type("555-0147");
  keys({key::Enter, ' '});
  save_quote_dialog();
  ASSERT_EQ(stored().size(), 1u);
  EXPECT_EQ(stored()[0].customer, "Zo\xeb");
  EXPECT_EQ(stored()[0].note, "555-0147");
  EXPECT_TRUE(watched_.saw("Quote saved for Zo\xeb"));
  EXPECT_TRUE(watched_.shown("Type the customer's name"));
  EXPECT_EQ(buildlog.kept_as, stored()[0].id);
  EXPECT_FALSE(buildlog.unsaved);

  keys({key::Backspace});  // the saved name is there to keep or change
  type("e");
  keys({key::Enter, key::Enter, ' '});
  save_quote_dialog();
  ASSERT_EQ(stored().size(), 1u);
  EXPECT_EQ(stored()[0].customer, "Zoe");
  EXPECT_EQ(stored()[0].note, "555-0147");
  EXPECT_EQ(keys_left(), 0u);
}

TEST_F(QuoteScreensTest, EscInEitherFieldSavesNothing) {
  type("Bob");
  keys({key::Esc});
  save_quote_dialog();
  type("Bob");
  keys({key::Enter});
  type("call");
  keys({key::Esc});
  save_quote_dialog();
  EXPECT_TRUE(stored().empty());
  EXPECT_EQ(buildlog.kept_as, 0);
}

TEST_F(QuoteScreensTest, TheListDeletesOnYesOnlyAndPrintsTheSavedPrintout) {
  ASSERT_NO_FATAL_FAILURE(keep_a_build_and_save_one_for_ann());
  const std::string printout = read_quote(*quote_store(), stored()[1].id)->printout;

  // Down to Ann; F8; Del, N; Del, Y; Esc.
  keys({key::Down, key::F8, key::Del, Flush, 'n', key::Del, Flush, 'y', key::Esc});
  saved_quotes_screen();
  ASSERT_EQ(stored().size(), 1u);
  EXPECT_TRUE(stored()[0].unsaved_build);
  std::string crlf;
  for (char c : printout) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  EXPECT_EQ(printed(), crlf);
}

TEST_F(QuoteScreensTest, TheMouseHighlightsAQuoteOnTheList) {
  ASSERT_NO_FATAL_FAILURE(keep_a_build_and_save_one_for_ann());
  std::string printouts[2];
  for (size_t i = 0; i < 2; ++i) {
    const std::string printout = read_quote(*quote_store(), stored()[i].id)->printout;
    for (char c : printout) printouts[i] += c == '\n' ? std::string("\r\n") : std::string(1, c);
  }
  using mouse::Action;
  struct Case {
    const char* what;
    int input;
    size_t printed;  // the quote F8 prints afterwards
  } cases[] = {
      {"a click on the second row", mouse::code(Action::Click, 5, 30), 1},
      {"a click below the last quote", mouse::code(Action::Click, 6, 30), 0},
      {"a click on the heading", mouse::code(Action::Click, 3, 30), 0},
      {"the wheel, not past the end", mouse::code(Action::WheelDown, 0, 0), 1},
  };
  for (const Case& c : cases) {
    clear_printed();
    keys({c.input, key::F8, key::Esc});
    saved_quotes_screen();
    EXPECT_EQ(printed(), printouts[c.printed]) << c.what;
  }
}

// Every F7 says that saved quotes are off (and tries the file again); the
// Esc that keeps a build says nothing after the first time.
TEST_F(QuoteScreensTest, AFileThatIsNotOursIsSaidAtEveryF7AndNothingIsSaved) {
  write_file("quotes.db", "a spreadsheet, not quotes\n");
  keys({' ', ' ', ' '});
  save_quote_dialog();
  save_quote_dialog();
  keep_unsaved_build();
  saved_quotes_screen();
  EXPECT_EQ(keys_left(), 0u);
  EXPECT_EQ(watched_.rows.size(), 3u);
  for (const std::string& row : watched_.rows)
    EXPECT_NE(row.find("quotes.db: is not a database; saved quotes are off"), std::string::npos) << row;
  EXPECT_EQ(read_file("quotes.db"), "a spreadsheet, not quotes\n");
}

TEST_F(QuoteScreensTest, AFileDeletedWhileInUseIsSaidAndStartedAnew) {
  type("Ann");
  keys({key::Enter, key::Enter, ' '});
  save_quote_dialog();
  std::remove("quotes.db");
  std::remove("quotes.db-wal");
  std::remove("quotes.db-shm");
  // Said; Ann's quote is not in the new file, so F7 offers a new one.
  keys({' ', ' ', Flush, 'y', key::Enter, key::Enter, ' '});
  save_quote_dialog();
  EXPECT_EQ(keys_left(), 0u);
  EXPECT_TRUE(watched_.saw("quotes.db was deleted or replaced; it is started anew"));
  EXPECT_TRUE(watched_.saw("was deleted since you opened it"));
  ASSERT_EQ(stored().size(), 1u);
  EXPECT_EQ(stored()[0].customer, "Ann");
  EXPECT_TRUE(file_exists("quotes.db"));
}

// Another copy of the program saves a quote for Bob Brown in the file at
// path: quote `update` changed to Bob's, or else a new one.
void save_for_bob_elsewhere(const char* path, std::optional<int64_t> update) {
  auto other = open_store(path);
  ASSERT_TRUE(other);
  std::optional<SavedQuote> q = update ? read_quote(*other, *update) : capture_build(screen_engine(), buildlog);
  ASSERT_TRUE(q);
  q->customer = "Bob Brown";
  q->note = "bob note";
  ASSERT_EQ(other->save(*q), std::nullopt);
}

// Another copy of the program (or the data tool) works on the same file
// while this one has a saved quote on screen: F7 updates that quote only
// while it is still the one this copy saved, as it saved it.  Otherwise it
// says what happened and offers a new quote, which keeps this build's
// customer; the other's quote is never touched.
TEST_F(QuoteScreensTest, F7NeverOverwritesAQuoteAnotherCopyChangedOrDeleted) {
  struct Case {
    const char* what;
    std::function<void(int64_t alice)> meddle;
    const char* said;
  } cases[] = {
      {"deleted by the tool, the number taken by another copy",
       [](int64_t alice) {
         std::string cmd = std::string(PRICEDESK_DATA_TOOL) + " quotes . delete " +
                           std::to_string(alice) + " >/dev/null 2>&1";
         ASSERT_EQ(std::system(cmd.c_str()), 0);
         save_for_bob_elsewhere("quotes.db", std::nullopt);
       },
       "was deleted since you opened it"},
      {"changed by another copy", [](int64_t alice) { save_for_bob_elsewhere("quotes.db", alice); },
       "was changed by someone else since you opened it"},
      {"the file replaced by another holding the same number",
       [](int64_t) {
         save_for_bob_elsewhere("restored.db", std::nullopt);
         // A copy of the file alone, as a restore from a backup puts it back.
         std::remove("quotes.db-wal");
         std::remove("quotes.db-shm");
         ASSERT_EQ(std::rename("restored.db", "quotes.db"), 0);
       },
       "was deleted since you opened it"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int64_t alice = save_alone_for_alice();
    ASSERT_NE(alice, 0);
    ASSERT_NO_FATAL_FAILURE(c.meddle(alice));
    auto others = [&] {
      std::vector<std::string> rows;
      for (const SavedQuote& q : stored()) rows.push_back(q.customer + "/" + q.note);
      return rows;
    };
    watched_.rows.clear();
    keys({' ', ' ', Flush, 'n'});  // a replaced file is said first; then the quote; no new one
    save_quote_dialog();
    keys_.flush();
    EXPECT_TRUE(watched_.saw(c.said));
    const std::vector<std::string> after_meddling = others();
    EXPECT_EQ(after_meddling, std::vector<std::string>{"Bob Brown/bob note"});

    keys({' ', Flush, 'y', key::Enter, key::Enter, ' '});  // this time as a new quote
    save_quote_dialog();
    EXPECT_EQ(keys_left(), 0u);
    std::vector<std::string> now = others();
    std::sort(now.begin(), now.end());
    EXPECT_EQ(now, (std::vector<std::string>{"Alice Adams/alice note", "Bob Brown/bob note"}));
    EXPECT_NE(buildlog.kept_as, alice);
  }
}

// Keys that let another copy of the program act once, just before the first
// key is read: while a dialog is already open.
class MeddlingKeys : public KeySource {
 public:
  MeddlingKeys(KeySource& keys, std::function<void()> meddle) : keys_(keys), meddle_(std::move(meddle)) {}
  int next_key() override {
    if (meddle_) std::exchange(meddle_, nullptr)();
    return keys_.next_key();
  }
  bool key_waiting() override { return keys_.key_waiting(); }
  void flush() override { keys_.flush(); }

 private:
  KeySource& keys_;
  std::function<void()> meddle_;
};

// The quote is changed or deleted elsewhere while the save dialog is open:
// the save is refused, says which, and the build can still be kept as a
// new quote; the other's quote is not touched.
TEST_F(QuoteScreensTest, AQuoteChangedOrDeletedWhileItsDialogIsOpenIsNotOverwritten) {
  struct Case {
    const char* what;
    bool deleted;
    const char* said;
    std::vector<std::string> kept;  // the customers of the quotes afterwards
  };
  for (const Case& c : {Case{"changed", false, "was changed by someone else since you opened it",
                             {"Alice Adams", "Bob Brown"}},
                        Case{"deleted", true, "was deleted since you opened it", {"Alice Adams"}}}) {
    SCOPED_TRACE(c.what);
    const int64_t alice = save_alone_for_alice();
    ASSERT_NE(alice, 0);
    MeddlingKeys meddling(watched_, [&] {
      if (c.deleted)
        ASSERT_EQ(quote_store()->remove(alice), std::nullopt);
      else
        save_for_bob_elsewhere("quotes.db", alice);
    });
    keyboard_set_source(&meddling);
    watched_.rows.clear();
    keys({key::Enter, key::Enter, ' ', Flush, 'y', ' '});  // keep both fields; then as a new quote
    save_quote_dialog();
    keyboard_set_source(&watched_);
    EXPECT_EQ(keys_left(), 0u);
    EXPECT_TRUE(watched_.saw(c.said));
    EXPECT_TRUE(watched_.saw("Quote saved for Alice Adams"));
    std::vector<std::string> now;
    for (const SavedQuote& q : stored()) now.push_back(q.customer);
    std::sort(now.begin(), now.end());
    EXPECT_EQ(now, c.kept);
    EXPECT_NE(buildlog.kept_as, alice);
  }
}

// Alt-D on the options screen works the deal that F7 saves with the quote;
// reopening the quote gives the options screen that deal back.
TEST_F(QuoteScreensTest, TheWorksheetOfTheVisitIsSavedAndReopenedWithTheQuote) {
  install_quote_hooks();
  keys({key::AltD, Flush});  // the worksheet flushes the keyboard as it opens
  for (int k = 0; k < 7; ++k) keys({key::Down});  // to the cash down
  type("2345");
  keys({key::Enter, key::Esc, key::F7});
  type("Ann");
  keys({key::Enter, key::Enter, ' ', key::Esc});
  resume_options(book.base->selstyxr);
  ASSERT_EQ(stored().size(), 1u);
  std::optional<SavedQuote> q = read_quote(*quote_store(), stored()[0].id);
  ASSERT_TRUE(q && q->deal);
  EXPECT_EQ(q->deal->inputs.down, 234'500);
  EXPECT_FALSE(q->deal->price_typed);
  EXPECT_EQ(q->deal->inputs.price, q->figures.total_list * 100);

  end_run();
  buildlog.deal = {};
  keys({key::Enter, key::Esc, key::Esc});  // reopen, leave the options screen and the list
  saved_quotes_screen();
  EXPECT_EQ(keys_left(), 0u);
  EXPECT_TRUE(buildlog.deal.opened);
  EXPECT_EQ(deal_inputs_text(buildlog.deal.inputs), deal_inputs_text(q->deal->inputs));
}

// Ins on a caption line (the options screen starts on one) does nothing,
// and the build keeps no step of it.
TEST_F(QuoteScreensTest, InsOnACaptionLineKeepsNoStep) {
  const size_t steps = buildlog.actions.size();
  const int16_t first = book.base->stylecnt;
  ASSERT_EQ(book.base->options[first].stat, status::kCaption) << "the fixture starts on a caption";
  keys({key::Ins, key::Esc});
  resume_options(book.base->selstyxr);
  EXPECT_EQ(keys_left(), 0u);
  EXPECT_EQ(buildlog.actions.size(), steps);
}

// A quote reopened from the list names its customer on the options
// screen and on the printed deal sheet.
TEST_F(QuoteScreensTest, AReopenedQuoteNamesItsCustomer) {
  install_quote_hooks();
  type("Ann Archer");
  keys({key::Enter, key::Enter, ' '});
  save_quote_dialog();
  ASSERT_EQ(stored().size(), 1u);
  end_run();
  start_build_log();
  watched_.headings.clear();
  // Reopen; Alt-D, print the deal sheet, leave the worksheet, the options and the list.
  keys({key::Enter, key::AltD, Flush, key::F8, key::Esc, key::Esc, key::Esc});
  saved_quotes_screen();
  EXPECT_EQ(keys_left(), 0u);
  bool named = false;
  for (const std::string& h : watched_.headings)
    named = named || h.find("Customer: Ann Archer") != std::string::npos;
  EXPECT_TRUE(named);
  EXPECT_NE(printed().find("  Customer: Ann Archer\r\n"), std::string::npos) << printed();
}

// A list longer than the pages it is read in: End reaches the oldest,
// PgDn goes on past the first page, a filter reads only what matches.
TEST_F(QuoteScreensTest, ALongListIsReadAsItIsScrolled) {
  SavedQuote q = capture_build(screen_engine(), buildlog);
  for (int k = 0; k < 150; ++k) {
    char name[32];
    std::snprintf(name, sizeof name, "Customer %03d", k);
    q.id = 0;
    q.customer = name;
    q.changed.clear();
    ASSERT_EQ(quote_store()->save(q), std::nullopt);
  }
  watched_.screens.clear();
  keys({key::End, key::Home});
  for (int k = 0; k < 4; ++k) keys({key::PgDn});
  type("ustomer 12");
  keys({key::Esc});
  saved_quotes_screen();
  EXPECT_EQ(keys_left(), 0u);
  ASSERT_EQ(watched_.screens.size(), 17u);  // before each of the 17 keys
  auto shows = [](const std::string& screen, const char* name) { return screen.find(name) != std::string::npos; };
  EXPECT_TRUE(shows(watched_.screens[1], "Customer 000")) << "End shows the oldest";
  EXPECT_TRUE(shows(watched_.screens[6], "Customer 069")) << watched_.screens[6];
  EXPECT_TRUE(shows(watched_.screens.back(), "Customer 129"));
  EXPECT_FALSE(shows(watched_.screens.back(), "Customer 130"));
}

TEST_F(QuoteScreensTest, ALastUnsavedBuildSavedForACustomerLeavesTheList) {
  install_quote_hooks();
  keep_unsaved_build();
  ASSERT_EQ(stored().size(), 1u);
  end_run();
  keys({key::Enter, key::F7});  // reopen the last unsaved build, save it
  type("Cy");
  keys({key::Enter, key::Enter, ' ', key::Esc, key::Esc});
  saved_quotes_screen();
  EXPECT_EQ(keys_left(), 0u);
  ASSERT_EQ(stored().size(), 1u);
  EXPECT_FALSE(stored()[0].unsaved_build);
  EXPECT_EQ(stored()[0].customer, "Cy");
}

TEST_F(QuoteScreensTest, WorksheetEditsAloneAreKeptAsTheLastUnsavedBuild) {
  install_quote_hooks();
  buildlog.unsaved = false;  // as right after a save
  keys({key::AltD, Flush, key::Esc, key::Esc});  // looked at, nothing changed
  resume_options(book.base->selstyxr);
  EXPECT_TRUE(stored().empty());

  keys({key::AltD, Flush});
  for (int k = 0; k < 7; ++k) keys({key::Down});  // to the cash down
  type("2345");
  keys({key::Enter, key::Esc, key::Esc});
  resume_options(book.base->selstyxr);
  ASSERT_EQ(stored().size(), 1u);
  EXPECT_TRUE(stored()[0].unsaved_build);
  std::optional<SavedQuote> q = read_quote(*quote_store(), stored()[0].id);
  ASSERT_TRUE(q && q->deal);
  EXPECT_EQ(q->deal->inputs.down, 234'500);
}

}  // namespace
}  // namespace pricedesk::test
