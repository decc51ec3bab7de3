#include <string>

#include "lib/commands.h"

namespace pricedesk::tools {

namespace {

const char kToolHelp[] =
    "usage: pricedesk-data COMMAND [ARGS]\n"
    "\n"
    "The data publisher's tool for a pricedesk catalogue.\n"
    "\n"
    "commands:\n"
    "  check [DIR]              load the whole catalogue as the program does and\n"
    "                           report every data problem with file and line\n"
    "  scramble FILE...         store lines in the program's scrambled form\n"
    "  unscramble FILE...       store scrambled lines as plain text\n"
    "  index MAKEFILE           write the data positions of the models whose data\n"
    "                           stands inside the make file\n"
    "  quote [DIR] ...          price one vehicle and print its price summary\n"
    "  quotes [DIR] ACTION      the saved quotes: list, show, delete, export,\n"
    "                           and reprice against the data as it is now\n"
    "\n"
    "'pricedesk-data COMMAND --help' describes each command.\n";

const char kCheckHelp[] =
    "usage: pricedesk-data check [DIR] [-v|--verbose]\n"
    "\n"
    "Enters DIR (default: the current directory) and loads its catalogue the\n"
    "way the program does with the debug switch on: the configuration file,\n"
    "the universal option file, every make file it names and every model of\n"
    "them.  Every report the debug switch would show (duplicates, codes not\n"
    "found, codes in the wrong section, invalid universal numbers, lines that\n"
    "cannot be processed, tables or text areas that are full) is printed as\n"
    "one line 'FILE:LINE: message'.  Models without price data, models without\n"
    "styles and descriptions naming a universal number the universal option\n"
    "file lacks are reported too.  --verbose also prints the load figures.\n"
    "\n"
    "exit status: 0 nothing reported, 1 something reported, 2 could not run.\n";

const char kScrambleHelp[] =
    "usage: pricedesk-data scramble [--lines LIST] FILE...\n"
    "\n"
    "Stores every plain line of each FILE (or only the lines of LIST, such as\n"
    "3,7-12) in the program's scrambled form: each byte combined by exclusive-\n"
    "or with a running key that starts at 0xE7 and decreases by one per byte.\n"
    "Empty and already scrambled lines are left as they are; line ends and\n"
    "the length of every line are kept, so data positions stay valid.\n"
    "\n"
    "A line is refused when it cannot be read back exactly: its first byte\n"
    "would not get its top bit set, a byte would become a newline, carriage\n"
    "return, Ctrl-Z or NUL, or it is longer than 78 characters (the shortest\n"
    "line any reader of the program takes whole).  A file with a refused line\n"
    "is left unchanged.  Files are rewritten through a temporary file.\n"
    "\n"
    "exit status: 0 done, 1 a line was refused, 2 a file could not be read or\n"
    "written.\n";

const char kUnscrambleHelp[] =
    "usage: pricedesk-data unscramble [--lines LIST] FILE...\n"
    "\n"
    "Stores every scrambled line of each FILE (or only the lines of LIST) as\n"
    "plain text, as the program's line reader reads it.  A line whose text\n"
    "would read differently when plain (its first byte has the top bit set,\n"
    "or it holds a carriage return, Ctrl-Z or NUL byte) is refused and its\n"
    "file left unchanged.\n"
    "\n"
    "exit status: 0 done, 1 a line was refused, 2 a file could not be read or\n"
    "written.\n";

const char kIndexHelp[] =
    "usage: pricedesk-data index MAKEFILE\n"
    "\n"
    "A model's price data may stand inside its make file, after the '*eof'\n"
    "line that ends the lists.  Each such block is marked by the comment line\n"
    "\n"
    "  * data LISTNAME\n"
    "\n"
    "right before it, LISTNAME being the model's list name (field 2 of its\n"
    "model line).  index writes the raw byte position of the byte after that\n"
    "marker line into field 4 of the model line and keeps every other byte.\n"
    "Writing a position can change a line's length and so move the blocks;\n"
    "index repeats until every position holds.  Scrambled model lines stay\n"
    "scrambled.\n"
    "\n"
    "Refused (file unchanged): a model with a data position but no marker,\n"
    "a marker for no model, two markers or two models for one list name, a\n"
    "model line that would grow beyond 78 characters or could no longer be\n"
    "scrambled.\n"
    "\n"
    "exit status: 0 done, 1 refused, 2 the file could not be read or written.\n";

const char kQuotesHelp[] =
    "usage: pricedesk-data quotes [DIR] list | show ID | delete ID | export [--json] | reprice\n"
    "\n"
    "The saved quotes of the data folder DIR (default: the current directory):\n"
    "the file quotes.db there, or the file the environment variable\n"
    "PRICEDESK_QUOTES names.\n"
    "\n"
    "  list          one line a quote: number, date, customer, vehicle, list total\n"
    "  show ID       the quote's fields, its steps and its saved printout\n"
    "  delete ID     deletes the quote\n"
    "  export        every quote, one tab-separated line each; with --json every\n"
    "                quote, its steps and its printout as one JSON document\n"
    "  reprice       prices every saved quote again on the data in DIR as it is\n"
    "                now, and prints each quote that changed: the customer, each\n"
    "                changed figure old -> new, and each step that no longer\n"
    "                applies and why\n"
    "\n"
    "Control characters in names and notes are shown as blanks.\n"
    "\n"
    "exit status: 0 done (reprice: nothing changed), 1 no such quote (reprice:\n"
    "something changed), 2 could not run.\n";

const char kQuoteHelp[] =
    "usage: pricedesk-data quote [DIR] --make-file N --make NAME --model NAME\n"
    "                            --style CODE [--select CODE]... [--form 1|2|3]\n"
    "                            [--show-all] [--list-only]\n"
    "\n"
    "Prices one vehicle of the catalogue in DIR without the screen: make file\n"
    "entry N of the configuration (from 1), the make and the model by name\n"
    "(the model also by list name; case does not matter), the style by code.\n"
    "The style is chosen as on the style list, then each --select is applied\n"
    "in order as Ins on the options screen applies it.  The price summary of\n"
    "print form 1 (selected options, the default), 2 (and standard equipment)\n"
    "or 3 (all options) is written to standard output as the printer would\n"
    "get it, with plain line ends.  --show-all prints unavailable records and\n"
    "captions too (Alt-L); --list-only prints list prices only.\n"
    "\n"
    "A code no record carries, or an option that is not selected (a failed\n"
    "requirement, or a status that cannot be selected), is reported on\n"
    "standard error with the reason; the summary is still printed.\n"
    "\n"
    "exit status: 0 priced, 1 something was not selected, 2 could not run.\n";

}  // namespace

const char* command_help(const std::string& command) {
  if (command.empty()) return kToolHelp;
  if (command == "check") return kCheckHelp;
  if (command == "scramble") return kScrambleHelp;
  if (command == "unscramble") return kUnscrambleHelp;
  if (command == "index") return kIndexHelp;
  if (command == "quote") return kQuoteHelp;
  if (command == "quotes") return kQuotesHelp;
  return nullptr;
}

bool wants_help(const Args& args) {
  for (const std::string& a : args)
    if (a == "--help" || a == "-h") return true;
  return false;
}

}  // namespace pricedesk::tools
