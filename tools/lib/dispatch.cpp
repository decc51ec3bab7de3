#include "lib/dispatch.h"

#include "platform/dosfile.h"

#include <fcntl.h>
#include <stdio_ext.h>  // __fpurge
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>
#include <functional>
#include <new>

namespace pricedesk::tools {

namespace {

// Where a command's stream goes, and the first failure of its writes.
struct CheckedSink {
  FILE* to;
  bool escape;     // bytes that are not printable ASCII become \xNN
  int error = 0;   // errno of the first write that failed
  bool by_line = false;  // each line reaches `to` at once (see checked_stream)
};

// Records the first failure of the sink's writes: errno, or EIO when the
// stream set none.
void note_failure(CheckedSink& sink) {
  if (sink.error == 0) sink.error = errno ? errno : EIO;
}

bool passes_unescaped(unsigned char c) { return c == '\n' || c == '\t' || (c >= 0x20 && c < 0x7f); }

bool put_escaped(FILE* to, const char* buf, size_t size) {
  for (size_t i = 0; i < size; ++i) {
    unsigned char c = static_cast<unsigned char>(buf[i]);
    bool put = passes_unescaped(c) ? std::fputc(c, to) != EOF : std::fprintf(to, "\\x%02x", c) == 4;
    if (!put) return false;
  }
  return true;
}

// Every write is checked as `to` takes it, so that the first failure is
// known with its reason; after it nothing more is written.  A line-buffered
// stream's lines reach `to`'s file at once, a document's when `to`'s buffer
// is full and at the end (close_checked).
ssize_t checked_write(void* cookie, const char* buf, size_t size) {
  auto* sink = static_cast<CheckedSink*>(cookie);
  if (sink->error == 0) {
    errno = 0;
    bool ok = sink->escape ? put_escaped(sink->to, buf, size)
                           : std::fwrite(buf, 1, size, sink->to) == size;
    if (!(ok && (!sink->by_line || std::fflush(sink->to) == 0))) note_failure(*sink);
  }
  if (sink->error != 0) {
    errno = sink->error;
    return -1;
  }
  return static_cast<ssize_t>(size);
}

int dispatch(const std::string& command, const Args& args, FILE* out, FILE* err) {
  if (command == "check") return run_check(args, out, err);
  if (command == "scramble") return run_scramble(args, out, err);
  if (command == "unscramble") return run_unscramble(args, out, err);
  if (command == "index") return run_index(args, out, err);
  if (command == "quotes") return run_quotes(args, out, err);
  if (command == "users") return run_users(args, out, err);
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

// The stream a command writes to: its bytes reach sink->to escaped or as
// they are, and every write is checked.  Reports and messages are
// line-buffered, so that what goes to out and to err still shows in the
// order it was written; a document goes to a file or a pipe in large
// pieces and to a terminal line by line.
FILE* checked_stream(CheckedSink& sink, bool owned) {
  cookie_io_functions_t io{};
  io.write = checked_write;
  if (owned) io.close = [](void* cookie) {
    delete static_cast<CheckedSink*>(cookie);
    return 0;
  };
  FILE* stream = ::fopencookie(&sink, "w", io);
  sink.by_line = sink.escape || ::isatty(::fileno(sink.to)) == 1;
  if (stream) std::setvbuf(stream, nullptr, sink.by_line ? _IOLBF : _IOFBF, 0);
  return stream;
}

// Where this run's output starts in out when out is a regular file: a
// failed run is cut back to it, so that a file the shell opened for the
// command is left as it was before, not holding part of a document.
struct OutputStart {
  int fd = -1;
  off_t at = 0;
};

OutputStart output_start(FILE* out) {
  std::fflush(out);
  OutputStart start;
  struct stat st{};
  int fd = ::fileno(out);
  if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return start;
  int flags = ::fcntl(fd, F_GETFL);
  off_t at = flags >= 0 && (flags & O_APPEND) ? st.st_size : ::lseek(fd, 0, SEEK_CUR);
  if (at < 0) return start;
  start.fd = fd;
  start.at = at;
  return start;
}

// Drops what out still holds unwritten and cuts its file back to where the
// run started, if it is a file.
void undo_output(FILE* out, const OutputStart& start) {
  __fpurge(out);
  if (start.fd < 0) return;
  if (::ftruncate(start.fd, start.at) == 0) ::fseeko(out, start.at, SEEK_SET);
}

// The message for output that could not be written: who names the tool
// and the command, as its other messages do.
void tell_unwritten(FILE* err, const std::string& who, int why) {
  std::fprintf(err, "%s: cannot write the output: %s\n", who.c_str(), std::strerror(why));
}

// Closes a command's stream and writes out what `to` still holds of it;
// false when something written to it was lost.
bool close_checked(FILE* stream, CheckedSink& sink) {
  std::fclose(stream);
  errno = 0;
  if (sink.error == 0 && std::fflush(sink.to) != 0) note_failure(sink);
  return sink.error == 0;
}

}  // namespace

FILE* escaping_stream(FILE* to) {
  auto* sink = new (std::nothrow) CheckedSink{to, true};
  FILE* stream = sink ? checked_stream(*sink, true) : nullptr;
  if (!stream) delete sink;
  return stream;
}

namespace {

int run_to(const std::string& command, const Args& args, FILE* out, FILE* err) {
  return run_guarded(
      command, args, [&](FILE* safe_out, FILE* safe_err) { return dispatch(command, args, safe_out, safe_err); },
      out, err);
}

// The command's output goes to a file beside path, which takes its place
// only when the command ran (status 0 or 1) and all of it was written: a
// run that fails leaves the file as it was, whole.
int run_into_file(const std::string& command, const Args& args, const std::string& path, FILE* err) {
  auto refuse = [&](const std::string& why) {
    std::fprintf(err, "pricedesk-data %s: %s: %s\n", command.c_str(), path.c_str(), why.c_str());
    return 2;
  };
  FileReplacement file;
  if (Problem why = file.begin(path)) return refuse(*why);
  int fd = ::dup(file.fd());
  FILE* out = fd >= 0 ? ::fdopen(fd, "w") : nullptr;
  if (!out) {
    std::string why = std::strerror(errno);
    if (fd >= 0) ::close(fd);
    return refuse(why);
  }
  int status = run_to(command, args, out, err);
  if (std::fclose(out) != 0) return refuse(std::strerror(errno));
  if (status == 2) return 2;
  if (Problem why = file.commit()) return refuse(*why);
  return status;
}

}  // namespace

int run_command(const std::string& command, const Args& args, FILE* out, FILE* err) {
  auto given = std::find(args.begin(), args.end(), "--output");
  // serve writes no document: its options are its own.
  if (given == args.end() || command == "serve") return run_to(command, args, out, err);
  if (given + 1 == args.end()) return usage_error(err, command.c_str(), "--output needs a file name");
  Args rest(args.begin(), given);
  rest.insert(rest.end(), given + 2, args.end());
  return run_into_file(command, rest, *(given + 1), err);
}

int run_guarded(const std::string& command, const Args& args, const CommandRun& run, FILE* out, FILE* err) {
  OutputStart start = output_start(out);
  CheckedSink out_sink{out, !writes_document(command, args)}, err_sink{err, true};
  FILE* safe_out = checked_stream(out_sink, false);
  FILE* safe_err = checked_stream(err_sink, false);
  if (!safe_out || !safe_err) {
    if (safe_out) std::fclose(safe_out);
    if (safe_err) std::fclose(safe_err);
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
  bool out_whole = close_checked(safe_out, out_sink);
  bool err_whole = close_checked(safe_err, err_sink);
  if (!out_whole) {
    undo_output(out, start);
    tell_unwritten(err, "pricedesk-data " + command, out_sink.error);
  }
  return out_whole && err_whole ? status : 2;
}

int close_output(FILE* out, FILE* err, int status) {
  bool told = std::ferror(out) != 0;
  if (std::fclose(out) == 0 && !told) return status;
  if (!told) tell_unwritten(err, "pricedesk-data", errno);
  return 2;
}

int write_help(const char* text, FILE* out, FILE* err, int status) {
  if (std::fputs(text, out) >= 0) return close_output(out, err, status);
  tell_unwritten(err, "pricedesk-data", errno);
  std::fclose(out);
  return 2;
}

}  // namespace pricedesk::tools
