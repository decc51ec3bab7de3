#include "lib/dispatch.h"

#include <algorithm>
#include <exception>
#include <functional>
#include <new>

namespace pricedesk::tools {

namespace {

bool passes_unescaped(unsigned char c) { return c == '\n' || c == '\t' || (c >= 0x20 && c < 0x7f); }

ssize_t escaping_write(void* cookie, const char* buf, size_t size) {
  FILE* to = static_cast<FILE*>(cookie);
  for (size_t i = 0; i < size; ++i) {
    unsigned char c = static_cast<unsigned char>(buf[i]);
    if (passes_unescaped(c))
      std::fputc(c, to);
    else
      std::fprintf(to, "\\x%02x", c);
  }
  return static_cast<ssize_t>(size);
}

int escaping_close(void* cookie) { return std::fflush(static_cast<FILE*>(cookie)); }

int dispatch(const std::string& command, const Args& args, FILE* out, FILE* err) {
  if (command == "check") return run_check(args, out, err);
  if (command == "scramble") return run_scramble(args, out, err);
  if (command == "unscramble") return run_unscramble(args, out, err);
  if (command == "index") return run_index(args, out, err);
  if (command == "quotes") return run_quotes(args, out, err);
  if (command == "deal") return run_deal(args, out, err);
  if (command == "export") return run_export(args, out, err);
  if (command == "diff") return run_diff(args, out, err);
  if (command == "serve") return exec_serve_program(args, err);
  if (command == "lint") return run_lint(args, out, err);
  if (command == "explain") return run_explain(args, out, err);
  if (std::find(args.begin(), args.end(), "--batch") != args.end())
    return run_quote_batch(args, stdin, out, err);
  return run_quote(args, out, err);
}

// What a command writes to out as a document of its own: the printout of
// quote, and JSON (whose strings carry their control characters escaped
// already, and whose UTF-8 must stay whole).  Reports and messages are
// escaped.
bool writes_document(const std::string& command, const Args& args) {
  if (command == "quote" || command == "export" || command == "deal" || command == "serve")
    return true;
  return std::find(args.begin(), args.end(), "--json") != args.end();
}

// Both streams are line-buffered, so that what goes to out and to err
// still shows in the order it was written.
FILE* line_buffered(FILE* stream) {
  if (stream) std::setvbuf(stream, nullptr, _IOLBF, 0);
  return stream;
}

}  // namespace

FILE* escaping_stream(FILE* to) {
  cookie_io_functions_t io{};
  io.write = escaping_write;
  io.close = escaping_close;
  return line_buffered(::fopencookie(to, "w", io));
}

int run_command(const std::string& command, const Args& args, FILE* out, FILE* err) {
  return run_guarded(
      command, args, [&](FILE* safe_out, FILE* safe_err) { return dispatch(command, args, safe_out, safe_err); },
      out, err);
}

int run_guarded(const std::string& command, const Args& args, const CommandRun& run, FILE* out, FILE* err) {
  FILE* safe_out = writes_document(command, args) ? out : escaping_stream(out);
  FILE* safe_err = escaping_stream(err);
  if (!safe_out || !safe_err) {
    std::fprintf(err, "pricedesk-data: out of memory\n");
    return 2;
  }
  int status = 2;
  try {
    status = run(safe_out, safe_err);
  } catch (const std::bad_alloc&) {
    std::fprintf(safe_err, "pricedesk-data %s: out of memory\n", command.c_str());
  } catch (const std::exception& e) {
    std::fprintf(safe_err, "pricedesk-data %s: %s\n", command.c_str(), e.what());
  } catch (...) {
    std::fprintf(safe_err, "pricedesk-data %s: unexpected failure\n", command.c_str());
  }
  if (safe_out != out) std::fclose(safe_out);
  std::fclose(safe_err);
  return status;
}

}  // namespace pricedesk::tools
