// Data files as published for DOS: names that may carry upper case and
// backslashes, text-mode reading (carriage returns dropped, Ctrl-Z ends the
// file) and positions that are raw byte offsets of the file.
#pragma once

#include <sys/types.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "platform/problem.h"

namespace pricedesk {

// A file opened for reading is read whole at open, and its lines, positions
// and seeks are served from memory: what happens to the file on disk after
// that is never seen.  Data files are a few kilobytes; one larger than this
// is refused like a file that is not there (errno EFBIG), and so is anything
// but a regular file (a FIFO, a device, a socket: EINVAL; a folder: EISDIR),
// without waiting for it to open.
constexpr size_t kDosFileMaxBytes = size_t{16} << 20;

// Where the last search of a file's bytes for one byte value started and
// what it found (the size of the bytes when nothing): it answers for every
// position from its start up to what it found.
struct ByteSearch {
  size_t from = 0, at = 0;
  bool done = false;
};

// A data file's bytes as read at open.  The block is not cleared before
// the read fills it: a model is read twice over, and clearing its file
// first would cost as much as one reading of it.
class FileBytes {
 public:
  // Bytes past the end that may be read (they are zero): a search may take
  // the bytes sixteen at a time up to the end.
  static constexpr size_t kPadding = 16;
  const char* data() const { return block_ ? block_.get() : ""; }
  size_t size() const { return size_; }
  char operator[](size_t i) const { return block_[i]; }
  operator std::string_view() const { return {data(), size_}; }
  FileBytes& operator=(std::string_view bytes);
  // Room for n bytes in all, those there kept (the rest unset): its start.
  char* resize_for_overwrite(size_t n);

 private:
  std::unique_ptr<char[]> block_;
  size_t size_ = 0, room_ = 0;
};

// The first newline among the limit bytes at p, or nullptr.  The bytes are
// taken sixteen at a time, up to 15 past the limit: p + limit must leave
// FileBytes::kPadding bytes that may be read.
inline const char* find_newline(const char* p, size_t limit) {
#ifdef __SSE2__
  const __m128i nl = _mm_set1_epi8('\n');
  for (size_t i = 0; i < limit; i += 16) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    if (unsigned found = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, nl)))) {
      size_t at = i + static_cast<size_t>(__builtin_ctz(found));
      return at < limit ? p + at : nullptr;
    }
  }
  return nullptr;
#else
  return static_cast<const char*>(std::memchr(p, '\n', limit));
#endif
}

// Tells apart two files that are opened one after the other at the same
// address (from any thread).
inline uint64_t new_file_serial() {
  static std::atomic<uint64_t> last{0};
  return ++last;
}

struct DosFile {
  FILE* fp = nullptr;  // files opened for writing only
  bool ctrlz = false;  // a Ctrl-Z was met: the file has ended
  std::string name;    // as given to dos_open, for diagnostics
  FileBytes bytes;     // a file opened for reading, as it was at open
  long pos = 0;        // the reading position, a raw offset into bytes
  bool reading = false;
  // The next carriage return and Ctrl-Z, so that a line is searched for
  // them only when the last search did not already reach past it.
  ByteSearch next_cr, next_ctrlz, next_nul, next_lone_cr;
  // A stretch of the bytes that holds no Ctrl-Z, no zero byte and no
  // carriage return but one right before a newline: a line within it is
  // read in place with no look at its bytes but the search for its newline.
  size_t plain_from = 0, plain_until = 0;
  uint64_t serial = new_file_serial();
};

// The name as it is to be opened: backslashes become '/', and when the exact
// path does not exist, a path whose components differ only in case is used.
std::string dos_resolve(const char* name);

// mode "r" reads text; "a"/"w" etc. are passed to fopen after name resolution.
DosFile* dos_open(const char* name, const char* mode);
void dos_close(DosFile* file);  // closes and frees; nullptr is ignored
// An open file's owner: closes it when it goes, also when a screen that
// holds it is left by an exception.
struct DosFileCloser {
  void operator()(DosFile* file) const { dos_close(file); }
};
using DosFileOwner = std::unique_ptr<DosFile, DosFileCloser>;
// The line reader's parts: the usual line is served inline, since every
// data line of every file comes this way.
namespace dosfile_lines {

constexpr char kCtrlZ = 26;

// The position of the next byte c at or after from in the file's bytes,
// their size when there is none; searched for only when the last search for
// it does not answer for from.
size_t search_byte(std::string_view bytes, char c, size_t from, ByteSearch& last);
inline size_t next_byte(std::string_view bytes, char c, size_t from, ByteSearch& last) {
  if (last.done && last.from <= from && from <= last.at) return last.at;
  return search_byte(bytes, c, from, last);
}

// Finds the plain stretch (see DosFile) that starts at from.
void find_plain_stretch(DosFile& file, size_t from);

// The usual line: its newline within room bytes, and the line within a
// plain stretch.  Such a line is given as a view of the file's bytes (its
// text without the newline and a carriage return before it) and the
// reading position moved past it; false (and nothing done) for any other.
inline bool view_plain_line(DosFile& file, size_t room, std::string_view& text) {
  const std::string_view bytes = file.bytes;
  size_t at = static_cast<size_t>(file.pos);
  if (at >= bytes.size()) return false;
  const void* nl = std::memchr(bytes.data() + at, '\n', std::min(bytes.size() - at, room));
  if (!nl) return false;
  size_t end = static_cast<size_t>(static_cast<const char*>(nl) - bytes.data());
  if (at < file.plain_from || end > file.plain_until) {
    find_plain_stretch(file, at);
    if (end > file.plain_until) return false;
  }
  size_t stop = end > at && bytes[end - 1] == '\r' ? end - 1 : end;
  text = std::string_view(bytes.data() + at, stop - at);
  file.pos = static_cast<long>(end + 1);
  return true;
}

// Any other line, put together in buffer (room bytes and a terminating
// zero): its length, 0 when nothing could be read.
size_t take_any_line(char* buffer, size_t room, DosFile& file);

}  // namespace dosfile_lines

// fgets in DOS text mode: at most n-1 bytes, stops after '\n', drops '\r',
// Ctrl-Z ends the file.  Returns nullptr when nothing could be read.
inline char* dos_gets(char* buffer, int n, DosFile* file) {
  if (!file || !file->reading || n <= 0 || file->ctrlz) return nullptr;
  size_t room = static_cast<size_t>(n - 1);
  std::string_view text;
  if (dosfile_lines::view_plain_line(*file, room, text)) {
    std::memcpy(buffer, text.data(), text.size());
    buffer[text.size()] = '\n';
    buffer[text.size() + 1] = 0;
    return buffer;
  }
  return dosfile_lines::take_any_line(buffer, room, *file) ? buffer : nullptr;
}

// One line of a file as dos_gets reads it, without copying it where that
// can be helped: text is what dos_gets would put in its buffer up to the
// newline or the first zero byte, whichever comes first, and newline says
// whether it was the newline.  The text of the usual line is a view of the
// file's bytes, valid while the file is open; any other line is put together
// in scratch (room + 1 bytes).  False when nothing could be read.
struct DosLine {
  std::string_view text;
  bool newline = false;
};
inline bool dos_getline(DosFile* file, size_t room, char* scratch, DosLine& line) {
  if (!file || !file->reading || file->ctrlz) return false;
  if (dosfile_lines::view_plain_line(*file, room, line.text)) {
    line.newline = true;  // a plain line holds no zero byte
    return true;
  }
  size_t n = dosfile_lines::take_any_line(scratch, room, *file);
  if (n == 0) return false;
  line.newline = scratch[n - 1] == '\n';
  if (line.newline) --n;
  if (const void* nul = std::memchr(scratch, 0, n)) {
    n = static_cast<size_t>(static_cast<const char*>(nul) - scratch);
    line.newline = false;
  }
  line.text = std::string_view(scratch, n);
  return true;
}
// Byte position of the next read.
inline long dos_tell(DosFile* file) {
  if (!file) return -1;
  if (file->reading) return file->pos;
  return file->fp ? std::ftell(file->fp) : -1;
}
int dos_seek(DosFile* file, long position);  // 0 on success

// Whole files, for the few places that rewrite one.  Paths are as opened
// (already resolved).

// The whole of an open file into out, read until its end rather than to
// the size fstat gave (size_hint, 0 when none), so that a file that grows
// or shrinks meanwhile is read as far as it went: the one bounded read of
// every whole file.  False when it cannot be read or is larger than
// kDosFileMaxBytes (errno EFBIG).
bool read_bounded(int fd, off_t size_hint, std::string& out);
bool read_bounded(int fd, off_t size_hint, FileBytes& out);

// Reads every byte of the file into out, as dos_open reads a data file: at
// most kDosFileMaxBytes.  False when it cannot be opened or read, is a
// folder, not a regular file (a FIFO, device or socket, refused as dos_open
// refuses it) or is larger; errno then says why (ENOENT: there is no such
// file, EFBIG: too large).
bool read_whole_file(const std::string& path, std::string& out);

// Replaces the file with bytes so that whatever happens the file is either
// the old one or the new one, whole: the bytes go to a temporary file beside
// it, reach the disk, and that file is renamed over it.  An existing file
// keeps its permissions; a new one is readable by all.  Through a symbolic
// link the file it leads to is replaced and the link kept.  Temporary files
// that an earlier rewrite of the same file left behind are removed first.
// nullopt on success, else why not (the old file is then untouched).
Problem replace_file(const std::string& path, const std::string& bytes);

// The same replacement written a piece at a time, for what is too large to
// hold: the bytes written to fd() go to the temporary file, and only commit
// puts it in the file's place.  A replacement that is not committed (given
// up, or gone out of scope) removes its temporary file and leaves the file
// as it was.  begin and commit: nullopt on success, else why not.
class FileReplacement {
 public:
  FileReplacement() = default;
  FileReplacement(const FileReplacement&) = delete;
  FileReplacement& operator=(const FileReplacement&) = delete;
  ~FileReplacement() { abandon(); }

  Problem begin(const std::string& path);
  int fd() const { return fd_; }
  Problem commit();
  void abandon();

 private:
  std::string path_, dir_, temp_;
  int fd_ = -1;
};

}  // namespace pricedesk
