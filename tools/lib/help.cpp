/*
 * Holds the usage texts of the commands as constant strings, with the small helpers the commands
 * share for their arguments. command_help maps a command's name to its text, and wants_help tells
 * whether the arguments ask for it. For arguments it cannot accept, a command words the complaint
 * itself or through argument_not_taken and returns the result of usage_error, which prints one
 * form of message and yields exit status 2. Nothing here keeps state or reads the catalogue. The
 * texts describe behaviour implemented in the commands, so a changed option, limit or exit status
 * there needs its text changed here.
 */
#include <cstdio>
#include <string>

#include "lib/commands.h"

namespace pricedesk::tools {

namespace {

// A command needs a line in this list as well as its own text and its branch in command_help. The
// compiler joins adjacent literals with nothing between them, so each piece must end in its own
// newline or two lines of help run together. The --output rule rests on the exit statuses: 0 and 1
// both mean a complete run and replace FILE, while 2 leaves the old FILE in place.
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
    "                           (--json: as a JSON document; --batch: JSON\n"
    "                           requests from standard input, one a line)\n"
    "  export [DIR] --json      write the whole catalogue as one JSON document\n"
    "  diff OLD NEW [--json]    what changed between two catalogue folders\n"
    "  lint [DIR]               what a dealer can never order, and why\n"
    "  explain [DIR] ... CODE   why an option of a vehicle stands as it does, and\n"
    "                           the smallest changes that would let it be ordered\n"
    "  serve [DIR] [--listen ADDR:PORT] [--workers N] [--web DIR] ...\n"
    "                           answer quote requests over HTTP\n"
    "  deal [DIR] ...           work a deal: taxes, amount financed, loan payment\n"
    "                           and schedule, payment grid and lease\n"
    "  quotes [DIR] ACTION      the saved quotes: list, show, delete, export,\n"
    "                           reprice against the data as it is now, check,\n"
    "                           and copy between stores\n"
    "  users [DIR] ACTION       who may sign in to the web page's saved quotes:\n"
    "                           add NAME, remove NAME, list\n"
    "\n"
    "Every command but serve takes --output FILE: what it writes to standard\n"
    "output goes to a file beside FILE, which replaces FILE only when the\n"
    "command has run (exit status 0 or 1) and all of it was written.\n"
    "\n"
    "'pricedesk-data COMMAND --help' describes each command.\n";

// Status 1 means the check ran and found something, which a script must tell apart from 2, where
// there was no check to speak of. A report without a line number carries null in the JSON, so it
// cannot be confused with a real line.
const char kCheckHelp[] =
    "usage: pricedesk-data check [DIR] [-v|--verbose] [--json]\n"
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
    "--json writes one JSON document instead: {\"problems\": [...]}, each\n"
    "with file, line (null when the report names no line), kind and message.\n"
    "\n"
    "exit status: 0 nothing reported, 1 something reported, 2 could not run.\n";

// The key falls by one per byte, so 'AB' (0x41 0x42) is stored as 0xA6 0xA4: 0x41 with 0xE7, then
// 0x42 with 0xE6. A set top bit in the first byte marks a scrambled line; a plain line that
// already starts with such a byte is refused because the key would clear the bit. Within 78
// characters the key goes no lower than 0x9A, so ASCII text cannot turn into a newline or NUL.
// Bytes from 0x80 up can: 0xEC in second place gives 0x0A.
const char kScrambleHelp[] =
    "usage: pricedesk-data scramble [--lines LIST] FILE...\n"
    "\n"
    "Stores every plain line of each FILE (or only the lines of LIST, such as\n"
    "3,7-12; a range may run past the last line, but not start past it) in\n"
    "the program's scrambled form: each byte combined by exclusive-\n"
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

// The same exclusive-or undoes scrambling, since applying a key twice gives the byte back: 0xA6
// with 0xE7 is 0x41 again. A plain line whose first byte has the top bit set would be taken for a
// scrambled one at the next read, hence the refusal. One refused line holds back the other lines
// of its file too.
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

// The position stands ahead of the block it points to, so writing it can move its own target. Say
// field 4 holds 99 and the block starts at byte 100: writing 100 adds a digit and pushes the block
// to 101; the next pass writes 101 in the same width, and that holds. The 78-character limit is
// the one scramble keeps. A later edit that shifts a block calls for running index again.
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

// What status 1 means depends on the action, so a script has to know which one it ran: for reprice
// it signals a change, for check damage, for copy a refused number. Because copy keeps the numbers
// and skips what TO already has, an interrupted copy can be finished by running it again. The
// choice of store is described again in the texts of serve and users, and the three must agree.
const char kQuotesHelp[] =
    "usage: pricedesk-data quotes [--store WHERE] [DIR] list | show ID | delete ID |\n"
    "           export [--json] | reprice | check\n"
    "       pricedesk-data quotes copy FROM TO\n"
    "\n"
    "The saved quotes of the data folder DIR (default: the current directory):\n"
    "the file quotes.db there, or the store the environment variable\n"
    "PRICEDESK_QUOTES names, or the one --store names: a file, or a PostgreSQL\n"
    "database as a postgresql:// URL (its password in ~/.pgpass, a service file\n"
    "or PGPASSWORD, never in the URL).\n"
    "\n"
    "  list          one tab-separated line a quote: number, date, customer,\n"
    "                vehicle, list total, note\n"
    "  show ID       the quote's fields, its steps and its saved printout\n"
    "  delete ID     deletes the quote\n"
    "  export        every quote, one tab-separated line each; with --json every\n"
    "                quote, its steps, its printout and its deal (inputs and\n"
    "                figures) as one JSON document\n"
    "  reprice       prices every saved quote again on the data in DIR as it is\n"
    "                now, and prints each quote that changed: the customer, each\n"
    "                changed figure old -> new, each step that no longer\n"
    "                applies and why, and each refused step the data would now\n"
    "                let through (never added)\n"
    "  check         the store's full check; every quote read back whole\n"
    "  copy FROM TO  every quote, its steps and its deal from one store to\n"
    "                another (files or URLs), numbers kept, each checked by a\n"
    "                digest; run again, it copies only what is missing, and a\n"
    "                number TO gives to another quote is refused (exit 1)\n"
    "\n"
    "Control characters in names and notes are shown as blanks.\n"
    "\n"
    "exit status: 0 done (reprice: nothing changed), 1 no such quote (reprice:\n"
    "something changed; check: damage found; copy: a number refused), 2 could\n"
    "not run (DIR is no folder, the store cannot be used).\n";

// explain and deal take their vehicle as quote does, so a change to the vehicle options here
// concerns their texts too. Status 1 still comes with a summary, priced without something that was
// asked for; with 2 there is no price. In a batch, failures stay inside the answers: a bad, blank
// or overlong line gets its own answer line, so answer n belongs to input line n. The 64 KiB limit
// on a line equals the body limit of serve, which takes the same requests.
const char kQuoteHelp[] =
    "usage: pricedesk-data quote [DIR] --make-file N --make NAME --model NAME\n"
    "                            --style CODE [--select CODE]... [--form 1|2|3]\n"
    "                            [--show-all] [--list-only] [--json [--reasons]]\n"
    "       pricedesk-data quote [DIR] --batch\n"
    "\n"
    "Prices one vehicle of the catalogue in DIR without the screen: make file\n"
    "entry N of the configuration (from 1), the make and the model by name\n"
    "(the model also by list name), the style by code.  A code is taken as\n"
    "stored or as the lists show it (before its first \"-\", at most six\n"
    "characters) when that names one record; case does not matter in any\n"
    "name or code, and a near miss is offered.  The style is chosen as on\n"
    "the style list, then each --select is applied in order as Ins on the\n"
    "options screen applies it.  The price summary of\n"
    "print form 1 (selected options, the default), 2 (and standard equipment)\n"
    "or 3 (all options) is written to standard output as the printer would\n"
    "get it, with plain line ends.  --show-all prints unavailable records and\n"
    "captions too (Alt-L); --list-only prints list prices only.\n"
    "\n"
    "A code no record carries, an option that is not selected (a failed\n"
    "requirement, or a status that cannot be selected) and an option a later\n"
    "selection dropped are reported on standard error with the reason; the\n"
    "summary is still printed.\n"
    "\n"
    "--json writes one JSON document instead of the printout: the request,\n"
    "the vehicle, every record in list order (code as shown and as stored,\n"
    "description, status, REL, shown prices, approximate mark, printout\n"
    "section), the summary figures as the printout shows them (null where it\n"
    "leaves them blank), the notices (refused selections with the reason and\n"
    "the required code or class; options a later selection dropped) and the\n"
    "exit status.  A request that cannot be priced gives {\"error\": {\"field\",\n"
    "\"message\"}} in the same envelope.  --reasons gives every record its\n"
    "\"reason\" as explain reports it (see 'pricedesk-data explain --help').\n"
    "\n"
    "--batch reads JSON requests from standard input, one a line, and writes\n"
    "one JSON answer a line in the same order.  Keys: make_file (number or\n"
    "title), make, model, style, select (array of codes), form, show_all,\n"
    "list_only, format (\"json\", the default, or \"text\": the printout as\n"
    "\"text\"), reasons (true: as --reasons) and explain (array of codes:\n"
    "the answer gains \"explain\", explain's document for each, or {\"code\",\n"
    "\"error\"} for a code no option carries).  A bad request is answered with\n"
    "an error naming the field and the batch goes on; so is a line longer\n"
    "than 64 KiB, with the limit, and a blank line.  Every line gets one\n"
    "answer line.  Models are kept once read, as many as 64 MiB holds.\n"
    "\n"
    "exit status: 0 priced, 1 something was not selected, 2 could not run\n"
    "(no such make file, make, model or style among them)\n"
    "(--batch: 0 once the input ends, 2 when the catalogue cannot be read).\n";

// run_export skips over --json, so leaving it off gives the same document. There is no status 1,
// because an export has no findings to report: it is written or it could not run.
const char kExportHelp[] =
    "usage: pricedesk-data export [DIR] [--json]\n"
    "\n"
    "Loads the whole catalogue of DIR as the program does and writes it as one\n"
    "JSON document on standard output: the configuration (year, prefix, make\n"
    "files with their messages), every make and model with its figures, and\n"
    "for each model its heading, information lines, default percentage,\n"
    "destination charge, styles and options with codes, texts, prices, status\n"
    "as loaded, package and class memberships, relations and price changes.\n"
    "JSON is the only form.  Its schema is tools/catalogue.schema.json.\n"
    "\n"
    "exit status: 0 written, 2 could not run.\n";

// The repairs are ranked by number of changes before price: one change that raises the list total
// by 900 comes ahead of two that raise it by 100. If complete is false, the search met its bounds,
// and an empty list of repairs does not prove that none exists. With --list-only the invoice
// figures are null in the JSON and left out of the text. Status 1 also covers a code no option
// carries; then nothing goes to standard output and the message stands on standard error.
const char kExplainHelp[] =
    "usage: pricedesk-data explain [DIR] --make-file N --make MAKE --model MODEL\n"
    "                              --style CODE [--select CODE]... [--list-only]\n"
    "                              [--json] OPTION\n"
    "\n"
    "Prices the vehicle as quote does and says why the option OPTION stands as\n"
    "it does (chosen by you, included, excluded or selected with another\n"
    "option and which, set by the style, not available, package only, forced\n"
    "by hand, its price changed by another option and which), then up to three\n"
    "repairs: the smallest sets of changes to the vehicle's selections (remove\n"
    "these, select these, in this order) after which OPTION is on the vehicle\n"
    "and every rule holds, each with the invoice and list totals after it and\n"
    "their changes.  No repair contains another; fewer changes come first, then\n"
    "the smaller change to the list total, then to the invoice total.  A repair\n"
    "holds at most four changes.  Last, the styles of the model that offer\n"
    "OPTION at all.\n"
    "\n"
    "--json writes one JSON document: code, number, status, reason (kind,\n"
    "text, by, rule, price, needed_by), verdict, repairs (remove, unforce,\n"
    "add, invoice_total, list_total, invoice_change, list_change, text),\n"
    "complete and other_styles.\n"
    "\n"
    "exit status: 0 the option can be ordered (as the vehicle stands or with a\n"
    "repair), 1 it cannot be ordered in this style (or no option carries the\n"
    "code), 2 could not run.\n";

// Uses the repair search of explain with its limit of four changes, so a change to that limit
// touches both texts. An option that can be had only after five selections is reported although a
// dealer could reach it, which is why the text warns against reading a finding as proof.
const char kLintHelp[] =
    "usage: pricedesk-data lint [DIR]\n"
    "\n"
    "Works out with the program's own rules what a dealer can never order.\n"
    "For every model and style, the style is chosen as on the style list and\n"
    "every option looked for with the repair search of explain (up to four\n"
    "changes), so that \"can never be ordered\" here is \"no repair in any\n"
    "style\" there.  Reported, each as\n"
    "'FILE:LINE: finding' with the rules behind it indented below:\n"
    "\n"
    "  options that no style and no such sequence make selected or included\n"
    "  (not available in any style, a requirement nothing can meet or that\n"
    "  excludes the option, package-only with no package that brings it in);\n"
    "  one-of classes with no member, or whose members no style makes\n"
    "  available;\n"
    "  requirements pointing at captions or hidden records;\n"
    "  relations of options aimed at destination charges;\n"
    "  '&' and '|' price changes whose conditions can never hold together\n"
    "  (checked pairwise);\n"
    "  packages that, once selected, leave some of their own contents\n"
    "  excluded.\n"
    "\n"
    "Captions, hidden and print-hidden records are not orderable by design\n"
    "and are not reported for that.  The search follows only what the rules\n"
    "name and stops at four selections: a reported option may still be\n"
    "reachable by a longer or unrelated sequence, and one not reported may\n"
    "still be lost when other selections are made first.\n"
    "\n"
    "exit status: 0 nothing found, 1 findings, 2 could not run.\n";

// A refused selection is answered with 200 and a notice, where quote would exit with 1; 404 is for
// a name the catalogue lacks. The waits after failed sign-ins double from 2 seconds: the ninth is
// 512, and the tenth would be 1024 but stops at 900, the 15 minutes named. Behind a proxy each
// connection comes from the proxy's own address, so the last X-Forwarded-For address stands for
// the client; otherwise the wait per address would treat all visitors as one.
const char kServeHelp[] =
    "usage: pricedesk-data serve [DIR] [--listen ADDR:PORT] [--workers N] [--web DIR]\n"
    "           [--store WHERE] [--tls-cert FILE --tls-key FILE | --behind-tls-proxy]\n"
    "\n"
    "Answers the requests of quote --batch over HTTP, on 127.0.0.1:8093 unless\n"
    "--listen says otherwise (port 0: any free port, named on standard output),\n"
    "in N worker processes (default: one a core), each with its own engine.\n"
    "\n"
    "  POST /v1/quote      a batch request as the body; the batch's answer\n"
    "  GET  /v1/catalogue  make files, makes, models and style codes\n"
    "  GET  /v1/health     {\"status\": \"ok\", \"models_read\": N}\n"
    "  POST /v1/model      a model's styles with their prices and information text\n"
    "  POST /v1/deal       the deal worksheet of a vehicle, as deal --json\n"
    "  GET  /              the build-and-price page, from the web folder beside\n"
    "                      the program (or --web DIR), read once at start\n"
    "  POST /v1/login      {\"name\", \"password\"}: a session cookie and its CSRF token\n"
    "  POST /v1/logout     ends the session (X-CSRF-Token needed)\n"
    "  GET  /v1/session    who is signed in, and the session's CSRF token\n"
    "\n"
    "Prices need no sign-in; saved quotes need a user of the store (see\n"
    "'pricedesk-data users'): --store WHERE as quotes takes it, else DIR's\n"
    "quotes.db or PRICEDESK_QUOTES.  Sessions last 12 hours, 2 idle; a change\n"
    "needs the session's X-CSRF-Token and no other site's Origin (else 403);\n"
    "no valid session is 401.  After 5 failed sign-ins of one name or from one\n"
    "address each further try must wait 2, 4, 8, ... seconds, at most 15\n"
    "minutes (429 with Retry-After); a success starts the count again.\n"
    "--tls-cert and --tls-key (PEM) serve HTTPS, and cookies are Secure;\n"
    "--behind-tls-proxy: a proxy in front ends TLS, so cookies are Secure,\n"
    "the origin is https and the client is the last X-Forwarded-For address.\n"
    "\n"
    "Status codes: 200 priced (refused selections are notices), 400 a request\n"
    "that cannot be read (the error names the field), 404 an unknown make file,\n"
    "make, model or style, or path, 405 a wrong method, 408 a request not whole\n"
    "within 5 seconds, 413 a body over 64 KiB, 431 header fields over 16 KiB or\n"
    "more than 100, 500 data that cannot be read.  A connection that sends\n"
    "nothing for 5 seconds is closed; each worker takes 4096 connections, 512\n"
    "from one address, closing the one idle longest when full.  An address\n"
    "already in use is exit 2; one other machines can reach without TLS is\n"
    "warned about (see the README).\n"
    "SIGINT or SIGTERM ends the server.\n"
    "\n"
    "exit status: 0 ended by a signal, 2 could not start.\n";

// Entries are matched by their key, so an option whose code changed appears as one removed and one
// added, not as a change. The statuses follow the standard diff tool, so a script can test two
// folders for equality without reading the output.
const char kDiffHelp[] =
    "usage: pricedesk-data diff OLD NEW [--json]\n"
    "\n"
    "Loads the catalogues of the folders OLD and NEW and names what changed,\n"
    "keyed by make file, make, model, style and option code: added and\n"
    "removed make files, makes, models, styles and options; invoice and list\n"
    "changes (old -> new, and the difference); changed relations, price\n"
    "changes, status letters, texts, destination charges.  One change a line,\n"
    "or with --json one document {\"same\": bool, \"changes\": [...]}.\n"
    "\n"
    "exit status: 0 the same, 1 different, 2 could not run.\n";

// Money factor and lease APR express one value: 6 percent is 6 / 2400 = 0.0025, and the limit
// 0.041667 corresponds to 100 percent. Hence only one of the pair may be given, and likewise only
// one of the residual forms: 60 percent of a list total of 30,000.00 is the same as 18,000.00.
// Amounts in the JSON are strings so that a reader's floating-point numbers cannot alter the
// cents. A refused value gives status 1 here, unlike the 2 of usage_error.
const char kDealHelp[] =
    "usage: pricedesk-data deal [FIELD OPTIONS] [--schedule] [--json]\n"
    "       pricedesk-data deal [DIR] --make-file N --make NAME --model NAME\n"
    "                           --style CODE [--select CODE]... [FIELD OPTIONS] ...\n"
    "\n"
    "Works the deal worksheet of the options screen (Alt-D) and prints it: the\n"
    "sale (taxable amount, sales tax, amount financed), the loan (payment,\n"
    "number of payments, final payment, total of payments, finance charge and\n"
    "the APR worked back from the schedule), the payment grid (24 to 72 months\n"
    "by the cash down and 1,000.00 and 2,000.00 more) and the lease, in the\n"
    "order of the consumer-lease disclosure.  Given a vehicle as quote takes\n"
    "it, the price summary's box comes first and the selling price and the\n"
    "list total start at the vehicle's list TOTAL.\n"
    "\n"
    "field options (amounts in dollars with optional cents, rates in percent\n"
    "with up to three decimals):\n"
    "  --price --add-ons --doc-fee --fees       selling price, taxed add-ons and\n"
    "                                           documentation fee, untaxed fees\n"
    "  --trade --payoff --rebate --down         trade-in allowance and payoff,\n"
    "                                           rebate, cash down\n"
    "  --tax RATE                               sales tax rate\n"
    "  --trade-reduces-tax yes|no               (default yes)\n"
    "  --rebate-reduces-tax yes|no              (default no)\n"
    "  --apr RATE --term MONTHS                 the loan (term 1 to 96, default 60)\n"
    "  --lease MONTHS                           lease term (default 36)\n"
    "  --residual DOLLARS | --residual-percent RATE   (of the list total, at most\n"
    "                                           all of it; one of the two)\n"
    "  --money-factor MF | --lease-apr RATE     money factor = APR / 2400, at most\n"
    "                                           0.041667 (one of the two)\n"
    "  --acq-fee DOLLARS                        lease acquisition fee\n"
    "  --tax-upfront                            lease tax paid up front (capitalised)\n"
    "  --list-total DOLLARS                     list total without a vehicle\n"
    "                                           (default: the price)\n"
    "\n"
    "--schedule adds the amortisation schedule; --json prints the inputs and\n"
    "figures as JSON (amounts as exact strings with two decimals, no commas;\n"
    "null where the worksheet shows no figure).\n"
    "\n"
    "Money is integer cents, rounded half up wherever a figure is shown or\n"
    "carried; the payment is computed in 64-bit fixed point with a proven\n"
    "error bound and settled with exact integer arithmetic when it lies that\n"
    "close to a half cent.\n"
    "\n"
    "exit status: 0 done, 1 a value was refused (the message names the field)\n"
    "or a selection was not made, 2 could not run.\n";

}  // namespace

// A user exists only in the store it was added to, so --store or DIR must lead to the store serve
// uses. The password is kept off the command line because other processes can often see arguments
// and shells save them in their history. Removing a user ends their sessions as well; without
// that, a session already open could go on until it expired.
const char kUsersHelp[] =
    "usage: pricedesk-data users [--store WHERE] [DIR] add NAME | remove NAME | list\n"
    "\n"
    "The users who may sign in to the saved quotes of the page that serve\n"
    "answers, kept in the same store as the quotes (as for quotes: quotes.db\n"
    "in DIR, PRICEDESK_QUOTES, or --store's file or postgresql:// URL).\n"
    "\n"
    "  add NAME      adds a user; the password is read from the terminal without\n"
    "                echo (typed twice), or as one line of standard input when\n"
    "                that is not a terminal, never from the command line; it\n"
    "                needs at least 10 characters.  Only a salted Argon2id hash\n"
    "                of it is kept.\n"
    "  remove NAME   removes the user and signs out every session of theirs\n"
    "  list          one line a user: name, tab, when it was added (UTC)\n"
    "\n"
    "exit status: 0 done, 1 refused (a taken or unknown name, a short password),\n"
    "2 the store could not be opened or the arguments are wrong.\n";

// Compares the whole name, case included, so 'Quote' finds nothing. The result points to a
// constant array that lives as long as the program, so a caller may keep it and must not free it.
// A command without a branch here is answered like an unknown one.
const char* command_help(const std::string& command) {
  if (command.empty()) return kToolHelp;
  if (command == "check") return kCheckHelp;
  if (command == "scramble") return kScrambleHelp;
  if (command == "unscramble") return kUnscrambleHelp;
  if (command == "index") return kIndexHelp;
  if (command == "quote") return kQuoteHelp;
  if (command == "export") return kExportHelp;
  if (command == "diff") return kDiffHelp;
  if (command == "serve") return kServeHelp;
  if (command == "lint") return kLintHelp;
  if (command == "explain") return kExplainHelp;
  if (command == "deal") return kDealHelp;
  if (command == "quotes") return kQuotesHelp;
  if (command == "users") return kUsersHelp;
  // Null marks an unknown command; a caller has to test for it before printing, since formatting a
  // null string is undefined.
  return nullptr;
}

// Returns the status the help texts give for a command that could not run, so a caller can report
// and leave in one return statement. The message is an argument of the format, not the format
// itself, so a percent sign typed by the user prints as it stands. An unknown option --x of export
// gives 'pricedesk-data export: unknown option --x (see --help)'.
int usage_error(FILE* err, const char* command, const std::string& what) {
  std::fprintf(err, "pricedesk-data %s: %s (see --help)\n", command, what.c_str());
  return 2;
}

std::string argument_not_taken(const std::string& a) {
  // The parentheses are needed because + binds tighter than the conditional: without them the
  // argument would be joined to the second text only, and an unknown option would go unnamed. An
  // empty argument counts as unexpected.
  return (!a.empty() && a[0] == '-' ? "unknown option " : "unexpected argument ") + a;
}

// Matches whole arguments in any position, so help can be asked for after other options. It does
// not know which options take a value: the -h in '--select -h' counts too. An empty list gives
// false.
bool wants_help(const Args& args) {
  for (const std::string& a : args)
    if (a == "--help" || a == "-h") return true;
  return false;
}

}  // namespace pricedesk::tools
