#include "platform/printer.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "platform/filetarget.h"

namespace pricedesk {

namespace {

struct Job {
  std::string destination;
  std::string data;
};

ssize_t job_write(void* cookie, const char* buf, size_t size) {
  Job* job = static_cast<Job*>(cookie);
  for (size_t i = 0; i < size; ++i) {
    if (buf[i] == '\n') job->data += '\r';
    job->data += buf[i];
  }
  return static_cast<ssize_t>(size);
}

bool command_available(const std::string& command) {
  // The first word of the command must name something the shell can run.
  size_t start = command.find_first_not_of(" \t");
  if (start == std::string::npos) return false;
  size_t end = command.find_first_of(" \t", start);
  std::string program = command.substr(start, end == std::string::npos ? std::string::npos : end - start);
  if (program.find('/') != std::string::npos) return access(program.c_str(), X_OK) == 0;
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  size_t pos = 0;
  while (pos <= dirs.size()) {
    size_t colon = dirs.find(':', pos);
    std::string dir = dirs.substr(pos, colon == std::string::npos ? std::string::npos : colon - pos);
    // An empty entry is the current directory.
    std::string candidate = (dir.empty() ? std::string(".") : dir) + "/" + program;
    if (access(candidate.c_str(), X_OK) == 0) return true;
    if (colon == std::string::npos) break;
    pos = colon + 1;
  }
  return false;
}

// The printer's state.
struct PrinterState {
  // How long delivering one job may keep the program from the user.
  std::chrono::milliseconds wait_limit{4000};
  std::string last_error;
  // Commands that took their job but were still running when the wait
  // ended: they finish on their own and are reaped at a later job.
  std::vector<pid_t> unfinished;
};
PrinterState printer;

void reap_unfinished() {
  std::erase_if(printer.unfinished, [](pid_t pid) { return ::waitpid(pid, nullptr, WNOHANG) != 0; });
}

using Clock = std::chrono::steady_clock;

int ms_until(Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  return left.count() < 0 ? 0 : static_cast<int>(left.count());
}

// A job that cannot be delivered must come back as an error, not as a
// signal: a reader that went away (SIGPIPE), a file-size limit (SIGXFSZ).
class QuietDelivery {
 public:
  QuietDelivery() {
    struct sigaction ignore{};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGPIPE, &ignore, &old_pipe_);
    ::sigaction(SIGXFSZ, &ignore, &old_fsize_);
  }
  ~QuietDelivery() {
    ::sigaction(SIGPIPE, &old_pipe_, nullptr);
    ::sigaction(SIGXFSZ, &old_fsize_, nullptr);
  }
  QuietDelivery(const QuietDelivery&) = delete;
  QuietDelivery& operator=(const QuietDelivery&) = delete;

 private:
  struct sigaction old_pipe_{}, old_fsize_{};
};

// Writes all of data to the non-blocking fd before the deadline.
bool write_before(int fd, const std::string& data, Clock::time_point deadline) {
  size_t done = 0;
  while (done < data.size()) {
    ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN) return false;
    struct pollfd p{fd, POLLOUT, 0};
    if (ms_until(deadline) == 0 || ::poll(&p, 1, ms_until(deadline)) == 0) return false;
  }
  return true;
}

// Waits until cond holds or the deadline passes, looking every few ms.
template <class Cond>
bool wait_for(Cond cond, Clock::time_point deadline) {
  for (;;) {
    if (cond()) return true;
    if (Clock::now() >= deadline) return false;
    ::usleep(5000);
  }
}

// The first line the command wrote, made safe for the message box.
std::string first_line_of(FILE* output) {
  char line[200] = {};
  std::rewind(output);
  if (!std::fgets(line, sizeof line, output)) return "";
  std::string text;
  for (char* p = line; *p && *p != '\n'; ++p)
    text += (static_cast<unsigned char>(*p) < 0x20 || *p == 0x7f) ? '?' : *p;
  return text.substr(0, 74);
}

// The child's side: the job on standard input, its own output collected
// instead of drawn over the screen, every signal as a fresh process has it
// (the program ignores some), and a session of its own: without the
// terminal it cannot write to it even through /dev/tty, and stopping its
// process group stops all of it.
[[noreturn]] void run_command(const char* command, int input, int output) {
  ::setsid();
  ::dup2(input, 0);
  ::dup2(output, 1);
  ::dup2(output, 2);
  struct sigaction fresh{};
  fresh.sa_handler = SIG_DFL;
  for (int sig = 1; sig < NSIG; ++sig) ::sigaction(sig, &fresh, nullptr);
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  ::execl("/bin/sh", "sh", "-c", command, static_cast<char*>(nullptr));
  ::_exit(127);
}

// Whether the command has read everything written to its input.
bool input_drained(int fd) {
  int pending = 0;
  return ::ioctl(fd, FIONREAD, &pending) == 0 && pending == 0;
}

bool deliver_to_command(const std::string& command, const std::string& data) {
  QuietDelivery quiet;
  reap_unfinished();
  auto deadline = Clock::now() + printer.wait_limit;
  FILE* output = std::tmpfile();
  int in[2];
  if (!output || ::pipe2(in, O_CLOEXEC) != 0) {
    if (output) std::fclose(output);
    return false;
  }
  pid_t pid = ::fork();
  if (pid == 0) run_command(command.c_str(), in[0], fileno(output));
  ::close(in[0]);
  if (pid < 0) {
    ::close(in[1]);
    std::fclose(output);
    return false;
  }
  ::fcntl(in[1], F_SETFL, O_NONBLOCK);
  int status = 0;
  bool ended = false;
  auto has_ended = [&] { return ended || (ended = ::waitpid(pid, &status, WNOHANG) == pid); };
  // The job is taken once the command has read all of it.
  bool taken = write_before(in[1], data, deadline) &&
               wait_for([&] { return input_drained(in[1]) || has_ended(); }, deadline) &&
               input_drained(in[1]);
  ::close(in[1]);
  wait_for(has_ended, deadline);
  if (!ended) {
    if (!taken) ::kill(-pid, SIGKILL);
    printer.unfinished.push_back(pid);
  }
  bool ok = taken && (!ended || (WIFEXITED(status) && WEXITSTATUS(status) == 0));
  if (!ok)
    printer.last_error = ended ? first_line_of(output) : "the printer command did not take the job";
  std::fclose(output);
  return ok;
}

// A FIFO without a reader or a device that is not ready fails at once
// instead of holding the program; a job that cannot be written whole is
// taken back out of a file, so no half job is left in it.
bool deliver_to_file(const std::string& path, const std::string& data) {
  QuietDelivery quiet;
  int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC,
                  0666);
  if (fd < 0) {
    printer.last_error = std::strerror(errno);
    return false;
  }
  struct stat st{};
  bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  bool ok = write_before(fd, data, Clock::now() + printer.wait_limit);
  if (!ok) printer.last_error = std::strerror(errno);
  if (!ok && regular) ::ftruncate(fd, st.st_size);
  if (::close(fd) != 0 && ok) {
    printer.last_error = std::strerror(errno);
    ok = false;
  }
  return ok;
}

// Whether a job could be appended to the file, without creating it: a job
// with nothing in it must leave no trace.
bool file_writable(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) == 0) return !S_ISDIR(st.st_mode) && access(path.c_str(), W_OK) == 0;
  std::string folder = folder_of(path);
  return ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) &&
         access(folder.c_str(), W_OK | X_OK) == 0;
}

int job_close(void* cookie) {
  Job* job = static_cast<Job*>(cookie);
  bool ok = true;
  printer.last_error.clear();
  if (!job->data.empty()) {
    if (job->destination[0] == '|')
      ok = deliver_to_command(job->destination.substr(1), job->data);
    else
      ok = deliver_to_file(job->destination, job->data);
  }
  delete job;
  return ok ? 0 : EOF;
}

}  // namespace

std::string prn_destination() {
  const char* setting = std::getenv("PRICEDESK_PRINTER");
  if (!setting || !*setting) return "|lpr";
  return setting;
}

FILE* prn_open() {
  std::string destination = prn_destination();
  if (destination[0] == '|') {
    if (!command_available(destination.substr(1))) return nullptr;
  } else if (!file_writable(destination)) {
    return nullptr;
  }
  Job* job = new Job{destination, {}};
  cookie_io_functions_t io{};
  io.write = job_write;
  io.close = job_close;
  FILE* stream = ::fopencookie(job, "w", io);
  if (!stream) {
    delete job;
    return nullptr;
  }
  return stream;
}

std::string prn_last_error() { return printer.last_error; }

void prn_reset() {
  reap_unfinished();
  std::vector<pid_t> running = std::move(printer.unfinished);
  printer = PrinterState{};
  printer.unfinished = std::move(running);
}

std::chrono::milliseconds prn_set_wait_limit(std::chrono::milliseconds limit) {
  return std::exchange(printer.wait_limit, limit);
}

int prn_close(FILE* job) {
  if (!job) return EOF;
  return std::fclose(job);
}

}  // namespace pricedesk
