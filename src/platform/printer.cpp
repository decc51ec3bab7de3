#include "platform/printer.h"

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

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

bool deliver_to_command(const std::string& command, const std::string& data) {
  // A command that ends without reading all of the job must not take the
  // program down with SIGPIPE.
  struct sigaction ignore{}, old{};
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGPIPE, &ignore, &old);
  FILE* pipe = ::popen(command.c_str(), "w");
  bool ok = pipe && std::fwrite(data.data(), 1, data.size(), pipe) == data.size();
  int status = pipe ? ::pclose(pipe) : -1;
  ::sigaction(SIGPIPE, &old, nullptr);
  return ok && status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool deliver_to_file(const std::string& path, const std::string& data) {
  FILE* out = std::fopen(path.c_str(), "ab");
  if (!out) return false;
  bool ok = std::fwrite(data.data(), 1, data.size(), out) == data.size();
  ok = (std::fclose(out) == 0) && ok;
  return ok;
}

// Whether a job could be appended to the file, without creating it: a job
// with nothing in it must leave no trace.
bool file_writable(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) == 0) return !S_ISDIR(st.st_mode) && access(path.c_str(), W_OK) == 0;
  size_t slash = path.find_last_of('/');
  std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  return ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) &&
         access(folder.c_str(), W_OK | X_OK) == 0;
}

int job_close(void* cookie) {
  Job* job = static_cast<Job*>(cookie);
  bool ok = true;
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

int prn_close(FILE* job) {
  if (!job) return EOF;
  return std::fclose(job);
}

}  // namespace pricedesk
