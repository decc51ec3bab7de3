// quote --batch: JSON requests, one a line, answered in order on one line
// each; the engine keeps the models between them.
#include "lib/quote_batch.h"

#include <poll.h>

#include <cstdio>

#include "lib/commands.h"
#include "lib/session.h"

namespace pricedesk::tools {

namespace {

// Reads each request line as JSON, has the engine price it and turns the outcome into an answer.
// The field readers return false after filling a RequestProblem, and that passes up through
// read_field, read_json_request and read_request_line to become an error document in place of a
// price. The batch loop shares one engine and one line writer between its requests and gathers
// answers in a string before writing them. An answer must be built straight after its pricing,
// because the priced vehicle stands in the engine's working price book until the next request
// replaces it.
bool wrong(RequestProblem& p, const std::string& field, const std::string& message) {
  p = {field, message};
  return false;
}

// Longer than any name or code of a catalogue; a select list can name
// each record of a model once.
constexpr size_t kMaxText = 255;
constexpr size_t kMaxSelects = kMaxRecords;
// A request nests two levels (the object, its select list).
constexpr int kMaxDepth = 8;

// The catalogue's readers end a text at a NUL, so "C4D\u0000XYZ" would be
// priced as C4D: such a text is refused as the wrong value it is.
bool bad_text(const std::string& text, const std::string& field, RequestProblem& p) {
  if (text.find('\0') != std::string::npos) return !wrong(p, field, field + " must not contain a NUL character");
  if (text.size() > kMaxText)
    return !wrong(p, field, field + " must be at most " + std::to_string(kMaxText) + " characters");
  return false;
}

bool read_text(const Json& value, const char* field, std::string& out, RequestProblem& p) {
  if (!value.is_string()) return wrong(p, field, std::string(field) + " must be a string");
  out = value.get<std::string>();
  if (out.empty()) return wrong(p, field, std::string(field) + " must not be empty");
  return !bad_text(out, field, p);
}

bool read_flag(const Json& value, const char* field, bool& out, RequestProblem& p) {
  if (!value.is_boolean()) return wrong(p, field, std::string(field) + " must be true or false");
  out = value.get<bool>();
  return true;
}

bool read_make_file(const Json& value, QuoteEngine& engine, QuoteRequest& q, RequestProblem& p) {
  if (value.is_number_integer()) {
    q.make_file = value.get<int>();
    if (q.make_file < 1) return wrong(p, "make_file", "make_file must be a number from 1");
    return true;
  }
  if (!value.is_string()) return wrong(p, "make_file", "make_file must be a number or a title");
  if (bad_text(value.get<std::string>(), "make_file", p)) return false;
  q.make_file = engine.make_file_number(value.get<std::string>());
  if (q.make_file == 0)
    return wrong(p, "make_file", "no make file titled " + value.get<std::string>());
  return true;
}

bool read_codes(const Json& value, const std::string& field, std::vector<std::string>& codes, RequestProblem& p) {
  if (!value.is_array()) return wrong(p, field, field + " must be an array of codes");
  if (value.size() > kMaxSelects)
    return wrong(p, field, field + " takes at most " + std::to_string(kMaxSelects) + " codes");
  for (const Json& code : value) {
    if (!code.is_string()) return wrong(p, field, field + " must be an array of codes");
    if (bad_text(code.get<std::string>(), field, p)) return false;
    codes.push_back(code.get<std::string>());
  }
  return true;
}

bool read_format(const Json& value, QuoteRequest& q, RequestProblem& p) {
  // A value that is not a string compares unequal to both words, so it is refused here without a
  // type test of its own.
  if (value != "json" && value != "text")
    return wrong(p, "format", "format must be \"json\" or \"text\"");
  q.json = value == "json";
  return true;
}

bool read_form(const Json& value, QuoteRequest& q, RequestProblem& p) {
  // The range is tested at 64 bits before narrowing to int, so 4294967297 is refused instead of
  // becoming 1. The type test must stay first, as get throws on a string.
  if (!value.is_number_integer() || value.get<int64_t>() < 1 || value.get<int64_t>() > 3)
    return wrong(p, "form", "form must be 1, 2 or 3");
  q.form = value.get<int>();
  return true;
}

bool read_field(const std::string& key, const Json& value, QuoteEngine& engine, QuoteRequest& q,
                RequestProblem& p) {
  if (key == "make_file") return read_make_file(value, engine, q, p);
  if (key == "make") return read_text(value, "make", q.make, p);
  if (key == "model") return read_text(value, "model", q.model, p);
  if (key == "style") return read_text(value, "style", q.style, p);
  if (key == "select") return read_codes(value, "select", q.selects, p);
  if (key == "form") return read_form(value, q, p);
  if (key == "show_all") return read_flag(value, "show_all", q.show_all, p);
  if (key == "list_only") return read_flag(value, "list_only", q.list_only, p);
  if (key == "format") return read_format(value, q, p);
  if (key == "explain") return read_codes(value, "explain", q.explain, p);
  if (key == "reasons") return read_flag(value, "reasons", q.reasons, p);
  return wrong(p, key, "unknown key " + key);
}

}  // namespace

bool read_json_request(const Json& body, QuoteEngine& engine, QuoteRequest& q, RequestProblem& p) {
  if (!body.is_object()) return wrong(p, "", "a request is a JSON object");
  // Nothing from an earlier use of q may survive. JSON is the default for these requests, unlike
  // QuoteRequest's own default, and is set before the loop so that a format key can override it.
  q = QuoteRequest{};
  q.json = true;
  for (auto it = body.begin(); it != body.end(); ++it)
    if (!read_field(it.key(), it.value(), engine, q, p)) return false;
  // Required keys are checked after the values, so {"form": 9} is answered with the form problem
  // and not with the missing make_file.
  for (const char* field : {"make_file", "make", "model", "style"})
    if (!body.contains(field)) return wrong(p, field, std::string(field) + " is required");
  return true;
}

bool nests_too_deep(const std::string& text) {
  int depth = 0;
  bool in_string = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (in_string) {
      if (c == '\\') ++i;
      else if (c == '"') in_string = false;
    } else if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      if (++depth > kMaxDepth) return true;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return false;
}

std::string nesting_refusal() { return "a request nests at most " + std::to_string(kMaxDepth) + " levels"; }

namespace {

// Reads one request line; false, with outcome saying why, when it cannot
// be read.
bool read_request_line(const std::string& text, QuoteEngine& engine, QuoteRequest& q,
                       QuoteOutcome& outcome, RequestProblem& problem) {
  outcome = QuoteOutcome{};
  // A blank line is answered too, so that the answers pair with the lines.
  if (text.find_first_not_of(" \t\r\n") == std::string::npos) {
    problem = {"", "empty line"};
  } else if (nests_too_deep(text)) {
    problem = {"", nesting_refusal()};
  } else {
    Json body = Json::parse(text, nullptr, false);
    bool readable = !body.is_discarded() || (problem = {"", "not JSON"}, false);
    if (readable && read_json_request(body, engine, q, problem)) return true;
  }
  outcome.problem = QuoteOutcome::BadRequest;
  outcome.field = problem.field;
  outcome.error = problem.message;
  outcome.status = 2;
  return false;
}

// Answers are written in pieces of about this size while requests keep
// coming, with one system call for many lines.
constexpr size_t kAnswersWrittenAtOnce = size_t{1} << 18;

// Whether the next read finds input at once: a client that waits for each
// answer before it sends the next request must get it before we block.
bool more_input_waiting(FILE* in) {
  // A timeout of 0 makes poll return at once. It sees the descriptor, not lines already in the
  // FILE's buffer, so it may say no while some remain; that costs an extra write and loses
  // nothing. End of input on a pipe counts as waiting, since a read would not block.
  pollfd ready{fileno(in), POLLIN, 0};
  return poll(&ready, 1, 0) == 1;
}

// A request line holds one vehicle: one longer than this is answered with
// an error that names the limit, and read past without being kept, so that
// the batch's memory stays flat whatever comes in.
constexpr size_t kMaxRequestLine = size_t{64} << 10;

enum class LineRead { Line, TooLong, End };

// The next request line, its newline included, into text.
LineRead read_request_text(FILE* in, std::string& text) {
  text.clear();
  bool too_long = false;
  int c = EOF;
  ::flockfile(in);
  while ((c = getc_unlocked(in)) != EOF) {
    if (c != '\n' && text.size() >= kMaxRequestLine) {
      too_long = true;
      continue;
    }
    text += static_cast<char>(c);
    if (c == '\n') break;
  }
  ::funlockfile(in);
  if (too_long) return LineRead::TooLong;
  return c == EOF && text.empty() ? LineRead::End : LineRead::Line;
}

Json line_too_long() {
  return request_error("", "a request line is longer than " + std::to_string(kMaxRequestLine) + " bytes");
}

}  // namespace

Json answer_request(const std::string& text, QuoteEngine& engine, QuoteOutcome& outcome) {
  QuoteEngine::InUse use(engine);  // the answer reads what it priced
  RequestProblem problem;
  QuoteRequest q;
  if (!read_request_line(text, engine, q, outcome, problem))
    return request_error(problem.field, problem.message);
  outcome = engine.price(q);
  return q.json ? quote_document(engine.engine(), q, outcome) : quote_text_document(engine.engine(), q, outcome);
}

QuoteOutcome append_answer_line(const std::string& text, QuoteEngine& engine, QuoteLineWriter& writer,
                                std::string& out, Json* error) {
  QuoteEngine::InUse use(engine);  // the answer reads what it priced
  RequestProblem problem;
  QuoteRequest q;
  QuoteOutcome outcome;
  if (!read_request_line(text, engine, q, outcome, problem)) {
    Json refused = request_error(problem.field, problem.message);
    out += json_line(refused);
    if (error) *error = std::move(refused["error"]);
    return outcome;
  }
  outcome = engine.price(q);
  writer.append(engine.engine(), q, outcome, out);
  if (error && !outcome.priced()) *error = outcome_error(outcome);
  return outcome;
}

int run_quote_batch(const Args& args, FILE* in, FILE* out, FILE* err) {
  std::string dir = ".";
  for (const std::string& a : args) {
    if (a == "--batch") continue;
    if (!a.empty() && a[0] == '-') {
      std::fprintf(err, "pricedesk-data quote: --batch takes no option %s (see --help)\n", a.c_str());
      return 2;
    }
    dir = a;
  }
  if (Problem why = enter_data_dir(dir)) {
    std::fprintf(err, "pricedesk-data quote: %s\n", why->c_str());
    return 2;
  }
  start_headless();
  QuoteEngine engine;
  Problem why = engine.open();
  int status = why ? 2 : 0;
  if (why) std::fprintf(err, "pricedesk-data quote: %s\n", why->c_str());
  QuoteLineWriter writer;
  std::string text, answers;  // answers not written yet
  const auto write_answers = [&] {
    std::fwrite(answers.data(), 1, answers.size(), out);
    std::fflush(out);
    answers.clear();
  };
  // Once an answer cannot be written, the rest would not be either.
  for (LineRead read; status == 0 && !std::ferror(out) &&
                      (read = read_request_text(in, text)) != LineRead::End;) {
    if (read == LineRead::TooLong) {
      answers += json_line(line_too_long());
    } else {
      append_answer_line(text, engine, writer, answers);
    }
    answers += '\n';
    if (answers.size() >= kAnswersWrittenAtOnce || !more_input_waiting(in)) write_answers();
  }
  write_answers();
  engine.close();
  stop_headless();
  return status;
}

}  // namespace pricedesk::tools
