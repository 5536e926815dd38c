// Unit table: numbered files, standard input and output, and the two ways
// of stopping a program.
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "fio.h"
#include "fio_detail.h"
#include "units.h"

void (*stop_hook)(int status) = nullptr;

namespace {

constexpr std::size_t file_buffer = 1 << 16;

struct unit_rec {
  std::FILE* file = nullptr;
  std::string name;
  bool for_reading = false;
  bool owned = true;     // ours to close (not standard input)
  bool created = false;  // a regular file this run created or replaced (open_unknown)
  bool regular = false;  // a regular file
  // The log and appended files are written through record by record; kept
  // is the end of the last whole record, where a failed write cuts back to.
  bool through = false;
  off_t kept = 0;
  int slot = -1;  // the stop signals' slot of a created result file
  // What removing the created result file unlinks: its name, or where the
  // name is a symbolic link the file it leads to (the link alone would go,
  // and the file stay cut).
  std::string removal_path;
  long lines = 0;              // lines read so far
  bool answers = false;        // the answers file: its reals must be finite
  bool report_unread = false;  // name its unread lines at the normal close
  char* line = nullptr;
  std::size_t capacity = 0;
  unit_rec() = default;
  unit_rec(const unit_rec&) = delete;
  unit_rec& operator=(const unit_rec&) = delete;
  ~unit_rec() { std::free(line); }
};

// The longest line a reader takes, its line end included.  No answer or
// record of the suite comes near it; a file without line ends (a binary
// file, /dev/zero) stops there instead of filling the memory.
constexpr std::size_t max_line_bytes = std::size_t{1} << 20;

// Reads the next line, its '\n' included, into u.line; its length, -1 at
// the end of the file or at a read error (std::ferror tells which), or
// too_long when no line end comes within max_line_bytes.
constexpr ssize_t too_long = -2;
ssize_t read_line(unit_rec& u) {
  std::size_t len = 0;
  for (int c; (c = getc_unlocked(u.file)) != EOF;) {
    if (len == max_line_bytes) return too_long;
    if (len + 1 >= u.capacity) {
      const std::size_t grown = u.capacity < 256 ? 256 : 2 * u.capacity;
      char* p = static_cast<char*>(std::realloc(u.line, grown));
      if (!p) fatal(u.name + ", line " + std::to_string(u.lines + 1) + ": no memory for the line");
      u.line = p;
      u.capacity = grown;
    }
    u.line[len++] = static_cast<char>(c);
    if (c == '\n') break;
  }
  if (len == 0) return -1;
  u.line[len] = '\0';
  return static_cast<ssize_t>(len);
}

std::map<int, unit_rec>& table() {
  static std::map<int, unit_rec> units;
  return units;
}

bool stopping = false;

unit_rec* find_unit(int unit) {
  auto& units = table();
  auto it = units.find(unit);
  return it == units.end() ? nullptr : &it->second;
}

unit_rec& reading_unit(int unit) {
  if (unit_rec* u = find_unit(unit)) {
    if (!u->for_reading)
      fatal("unit " + std::to_string(unit) + " ('" + u->name +
            "') is open for writing, not reading");
    return *u;
  }
  if (unit == 5) {
    // Standard input is always there for reading.
    unit_rec& u = table()[5];
    u.file = stdin;
    u.name = "standard input";
    u.for_reading = true;
    u.owned = false;
    return u;
  }
  fatal("unit " + std::to_string(unit) + " is not open for reading");
}

// The answers file of each program: its example is examples/<program>/ and
// its guide docs/<program>.md (the multi-process twins read the same answers
// and share both).  A missing answers file is a new user's usual first fault.
struct answers_help {
  const char* file;
  const char* program;
};
constexpr answers_help answers_table[] = {
    {"inputb.txt", "floorscan"},
    {"input_GRID.txt", "latlonmesh"},
    {"input_QF.txt", "quakefit"},
    {"input_LOGLIK.txt", "fitscore"},
    {"input_LOGLIK_ERR.txt", "fitscore_scan"},
    {"input_RES.txt", "warptest"},
    {"input_LTEST.txt", "fitcheck"},
    {"input_DECL.txt", "bgsplit"},
    {"input_T.txt", "bgodds"},
    {"input_I.txt", "parentdraw"},
    {"input_KT.txt", "kintree"},
    {"input_SIM.txt", "synthcat"},
    {"input_FORE.txt", "outlookmap"},
    {"input_RATIO.txt", "mapmedian"},
};

}  // namespace

const char* fio_detail::answers_of(std::string_view name) {
  for (const answers_help& h : answers_table)
    if (name == h.file) return h.program;
  return nullptr;
}

const char* fio_detail::answers_at(dev_t dev, ino_t ino) {
  for (const answers_help& h : answers_table) {
    struct stat st {};
    if (::stat(h.file, &st) == 0 && st.st_dev == dev && st.st_ino == ino) return h.program;
  }
  return nullptr;
}

namespace {

std::string answers_hint(std::string_view name) {
  for (const answers_help& h : answers_table)
    if (name == h.file)
      return std::string("; an example answers file is examples/") + h.program + "/" + h.file +
             ", see docs/" + h.program + ".md (in the source folder or in share/doc/etas)";
  return {};
}

[[noreturn]] void open_failed(std::string_view name, const char* status, int err) {
  std::string msg =
      "cannot open file '" + std::string(name) + "' (status " + status + "): " + std::strerror(err);
  msg += name_cut_note(name);
  if (err == ENOENT) msg += answers_hint(name);
  fatal(msg);
}

// The lines after the last one read that hold anything, in one warning:
// an answers file written for other choices (the space-time lines of a
// time-only run, say) would otherwise be taken as read.  Results and the
// exit status stay as they are.
void report_unread(unit_rec& u) {
  if (!u.report_unread || !u.file) return;
  u.report_unread = false;
  const long last_read = u.lines;
  std::vector<std::pair<long, long>> runs;  // first and last line of each run of such lines
  long number = u.lines;
  for (ssize_t n; (n = read_line(u)) != -1;) {
    ++number;
    // A line with no end in sight is not text: one line of values, and the
    // rest is left unread.
    if (n != too_long) {
      std::string_view text(u.line, static_cast<std::size_t>(n));
      if (text.ends_with('\n')) text.remove_suffix(1);
      if (fio_detail::blank_text(text)) continue;
    }
    if (!runs.empty() && runs.back().second == number - 1)
      runs.back().second = number;
    else
      runs.emplace_back(number, number);
    if (n == too_long) break;
  }
  if (runs.empty()) return;
  std::string lines;
  long count = 0;
  for (const auto& [first, last] : runs) {
    if (!lines.empty()) lines += ", ";
    lines += std::to_string(first);
    if (last > first) lines += (last == first + 1 ? ", " : " to ") + std::to_string(last);
    count += last - first + 1;
  }
  const bool one = count == 1;
  const std::string msg = u.name + (one ? ", line " : ", lines ") + lines +
                          (one ? " holds a value that was" : " hold values that were") +
                          " not read: this run's answers end at line " + std::to_string(last_read) +
                          " (a choice such as the time-only model asks fewer answers), so " +
                          (one ? "it plays" : "they play") + " no part in the results";
  std::fflush(stdout);
  std::fprintf(stderr, "warning: %s\n", shown(msg).c_str());
  std::fflush(stderr);
}

// Closes a unit without a check: a unit that is given up.
void release(unit_rec& u) {
  fio_detail::signal_hold hold;
  if (u.file) {
    if (u.owned)
      std::fclose(u.file);
    else
      std::fflush(u.file);
  }
  u.file = nullptr;
  fio_detail::untrack(u.slot);
}

std::string write_fault(const unit_rec* u, int err) {
  return "cannot write " + (u ? "file '" + u->name + "'" : std::string("standard output")) + ": " +
         std::strerror(err);
}

// After a failed write or close: a created result file is removed; the log
// and an appended file are cut back to the end of their last whole record,
// so that they keep what they held before the run and the records written
// before the fault, and no cut record.
void give_up(int unit, unit_rec& u) {
  fio_detail::signal_hold hold;
  const int fd = u.file ? dup(fileno(u.file)) : -1;
  release(u);
  if (u.created && unit != log_unit) {
    // In a folder that forbids removing, the file is emptied instead, so
    // that no cut record stays.
    if (std::remove(u.removal_path.c_str()) != 0 && fd >= 0) {
      const int emptied = ftruncate(fd, 0);
      (void)emptied;
    }
  } else if (u.through && u.regular) {
    const int cut = fd >= 0 ? ftruncate(fd, u.kept) : truncate(u.name.c_str(), u.kept);
    (void)cut;
  }
  if (fd >= 0) ::close(fd);
}

// Closes a unit; for a unit open for writing, "" when every byte reached
// its file, else the fault, with the file given up.  Unchecked in a failed
// stop, which is on its way out already.
std::string close_checked(int unit, unit_rec& u) {
  if (!u.file || u.for_reading || !u.owned || stopping) {
    release(u);
    return "";
  }
  if (std::fflush(u.file) != 0) {
    const int err = errno;
    give_up(unit, u);
    return write_fault(&u, err);
  }
  fio_detail::signal_hold hold;
  const int rc = std::fclose(u.file);
  const int err = errno;
  u.file = nullptr;
  if (rc != 0) {
    give_up(unit, u);
    return write_fault(&u, err);
  }
  fio_detail::untrack(u.slot);
  return "";
}

std::string flush_screen() {
  if (std::fflush(stdout) != 0 && !stopping) return write_fault(nullptr, errno);
  return "";
}

}  // namespace

namespace fio_detail {

bool next_line(int unit, line_view& out) {
  unit_rec& u = reading_unit(unit);
  out.file = &u.name;
  const ssize_t n = read_line(u);
  if (n == too_long)
    fatal(u.name + ", line " + std::to_string(u.lines + 1) + ": no line end within its first " +
          std::to_string(max_line_bytes) +
          " bytes: the answers, catalogues and grids are text files of short lines; is this the "
          "file meant?");
  if (n < 0) {
    if (std::ferror(u.file))
      fatal(u.name + ", line " + std::to_string(u.lines + 1) +
            ": read error: " + std::strerror(errno));
    out.data = nullptr;
    out.size = 0;
    out.number = u.lines + 1;
    out.answers = u.answers;
    return false;
  }
  std::size_t len = static_cast<std::size_t>(n);
  if (len > 0 && u.line[len - 1] == '\n') --len;
  if (len > 0 && u.line[len - 1] == '\r') --len;
  const char* data = u.line;
  // A file saved as "UTF-8 with BOM" starts with the byte-order mark,
  // which is no part of its first value or name.
  if (u.lines == 0 && len >= 3 && std::memcmp(data, "\xEF\xBB\xBF", 3) == 0) {
    data += 3;
    len -= 3;
  }
  ++u.lines;
  // A carriage return with more of the record after it: the file ends its
  // lines with CR alone (old Mac text), so the whole file reads as one line
  // and every later answer or record as missing.
  if (const void* cr = std::memchr(data, '\r', len)) {
    const char* p = static_cast<const char*>(cr);
    const char* end = data + len;
    while (p < end && (*p == '\r' || *p == ' ' || *p == '\t')) ++p;
    if (p < end)
      fatal(u.name + ", line " + std::to_string(u.lines) +
            ": a carriage return inside the line: the file ends its lines with a carriage "
            "return alone; save it with Unix (LF) or Windows (CRLF) line ends");
  }
  out.data = data;
  out.size = len;
  out.number = u.lines;
  out.answers = u.answers;
  return true;
}

void write_bytes(int unit, std::string_view bytes) {
  unit_rec* u = find_unit(unit);
  if (u && u->for_reading)
    fatal("unit " + std::to_string(unit) + " ('" + u->name + "') is open for reading, not writing");
  if (!u && unit != screen) fatal("unit " + std::to_string(unit) + " is not open for writing");
  std::FILE* f = u ? u->file : stdout;
  bool done = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size() && !std::ferror(f);
  if (done && u && u->through) {
    done = std::fflush(f) == 0;
    if (done && u->regular) u->kept = lseek(fileno(f), 0, SEEK_CUR);
  }
  if (done) return;
  const int err = errno;
  if (u) give_up(unit, *u);
  fatal(write_fault(u, err));
}

}  // namespace fio_detail

namespace {
enum class open_mode { read, replace, append };

// The regular files this run has opened for reading (and, below, for
// writing).  A result written over an input (a report named as the catalogue, a catalogue that
// bears a result's fixed name, a link to either) would destroy the input, and one written over a
// file the run has open for writing (a report named as the log or as another result) would leave a
// file of both; such an open is refused before the file is touched.
struct run_file {
  dev_t dev;
  ino_t ino;
  std::string name;
};
std::vector<run_file>& inputs_read() {
  static std::vector<run_file> files;
  return files;
}
// The regular files this run has opened for writing, under the name used.
std::vector<run_file>& files_written() {
  static std::vector<run_file> files;
  return files;
}

void refuse_overwriting(const std::string& path, open_mode mode) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return;
  const char* const does = mode == open_mode::append ? "it would add to" : "it would replace";
  if (fio_detail::is_lock_file(st.st_dev, st.st_ino))
    fatal("cannot write the result file '" + path +
          "': it is the folder's lock file, which must stay as it is; give the result another "
          "name");
  for (const run_file& in : inputs_read())
    if (in.dev == st.st_dev && in.ino == st.st_ino)
      fatal("cannot write the result file '" + path + "': it is the file '" + in.name +
            "' that this run reads, which " + does + "; give one of the two another name");
  // Under another name (a link), a result this run has written and closed
  // would be replaced by the second; reopening the same name replaces the
  // file, as a second open of a unit does.
  for (const run_file& out : files_written())
    if (out.dev == st.st_dev && out.ino == st.st_ino && out.name != path)
      fatal("cannot write the result file '" + path + "': it is the file '" + out.name +
            "' that this run has written, which " + does + "; give the result another name");
  for (const auto& [unit, u] : table()) {
    struct stat open_st {};
    if (u.file && !u.for_reading && u.regular && fstat(fileno(u.file), &open_st) == 0 &&
        open_st.st_dev == st.st_dev && open_st.st_ino == st.st_ino)
      fatal("cannot write the result file '" + path + "': it is the file '" + u.name +
            "' that this run is writing (its log or another result), which " + does +
            "; give the result another name");
  }
}

// A NUL byte read into a name would end it early for the system, which
// would then open another file (the name's first part).
constexpr char nul_in_name[] = "the name holds a NUL byte, which no file name can hold";

void open_unit(int unit, std::string_view name, open_mode mode) {
  close_unit(unit);
  const std::string path(name);
  if (path.find('\0') != std::string::npos)
    fatal("cannot open file '" + path + "': " + nul_in_name);
  if (mode == open_mode::read)
    fio_detail::refuse_own_file(path);
  else
    refuse_overwriting(path, mode);
  static const char* const modes[] = {"r", "w", "a"};
  fio_detail::signal_hold hold;
  std::FILE* f = std::fopen(path.c_str(), modes[static_cast<int>(mode)]);
  if (!f)
    open_failed(name,
                mode == open_mode::read      ? "old"
                : mode == open_mode::replace ? "unknown"
                                             : "append",
                errno);
  std::setvbuf(f, nullptr, _IOFBF, file_buffer);
  unit_rec& u = table()[unit];
  u.file = f;
  u.name = path;
  u.for_reading = mode == open_mode::read;
  u.owned = true;
  struct stat st {};
  u.regular = fstat(fileno(f), &st) == 0 && S_ISREG(st.st_mode);
  if (u.regular)
    (u.for_reading ? inputs_read() : files_written()).push_back({st.st_dev, st.st_ino, path});
  u.created = mode == open_mode::replace && u.regular;
  u.through = !u.for_reading && (unit == log_unit || mode == open_mode::append);
  u.kept = mode == open_mode::append && u.regular ? st.st_size : 0;
  if (u.created && unit != log_unit) {
    u.removal_path = path;
    struct stat link {};
    if (lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode))
      if (char* target = realpath(path.c_str(), nullptr)) {
        u.removal_path = target;
        std::free(target);
      }
    u.slot = fio_detail::track(u.removal_path, fileno(f));
  }
}

// At a failed stop, the result files still open for writing are empty or
// partial: they are removed, so that no later program takes them for
// results.  The log (which tells what happened), files opened for appending
// and anything that is not a regular file this run created stay.
void remove_unfinished() {
  for (auto& [unit, u] : table())
    if (!u.for_reading && u.created && unit != log_unit && u.file) give_up(unit, u);
}
}  // namespace

void open_old(int unit, std::string_view name) { open_unit(unit, name, open_mode::read); }

void open_answers_file(int unit, std::string_view name, bool report_unread) {
  open_unit(unit, name, open_mode::read);
  unit_rec& u = table()[unit];
  u.answers = true;
  u.report_unread = report_unread;
}

std::string try_open_old(int unit, std::string_view name) {
  const std::string path(name);
  if (path.find('\0') != std::string::npos) return nul_in_name;
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return std::strerror(EISDIR);
  std::FILE* f = std::fopen(path.c_str(), "r");
  if (!f) return std::strerror(errno);
  std::fclose(f);
  open_old(unit, name);
  return "";
}

void open_unknown(int unit, std::string_view name) { open_unit(unit, name, open_mode::replace); }

void open_append(int unit, std::string_view name) { open_unit(unit, name, open_mode::append); }

void close_unit(int unit) {
  auto& units = table();
  auto it = units.find(unit);
  std::string fault;
  if (it == units.end()) {
    if (unit == screen) fault = flush_screen();
  } else {
    report_unread(it->second);
    fault = close_checked(unit, it->second);
    units.erase(it);
  }
  if (!fault.empty()) fatal(fault);
}

// Every unit is closed, the screen flushed, then the first fault reported:
// a file that did reach its end is kept.
void close_all_units() {
  auto& units = table();
  std::string fault;
  for (auto& [unit, u] : units) {
    const std::string f = close_checked(unit, u);
    if (fault.empty()) fault = f;
  }
  units.clear();
  const std::string f = flush_screen();
  if (fault.empty()) fault = f;
  if (!fault.empty()) fatal(fault);
}

bool unit_is_open(int unit) { return unit == screen || find_unit(unit) != nullptr; }

void stop_run() {
  for (auto& entry : table()) report_unread(entry.second);
  if (!stopping) {
    close_all_units();  // a file that cannot be finished stops the run as fatal does
    stopping = true;
    if (stop_hook) stop_hook(status_done);
  }
  std::exit(status_done);
}

void stop_text(std::string_view text) {
  std::fflush(stdout);
  std::fprintf(stderr, "STOP %.*s\n", static_cast<int>(text.size()), text.data());
  std::fflush(stderr);
  stop_run();
}

namespace {
[[noreturn]] void fail(const char* prefix, std::string_view msg, int status) {
  // Screen output first, so that the message is the last thing a user sees.
  std::fflush(stdout);
  // A name or a value read from a file may hold any byte: none reaches the
  // terminal raw.
  const std::string text = shown(msg);
  std::fprintf(stderr, "%s: %s\n", prefix, text.c_str());
  std::fflush(stderr);
  if (!stopping) {
    stopping = true;
    remove_unfinished();
    close_all_units();
    if (stop_hook) stop_hook(status);
  }
  std::exit(status);
}
}  // namespace

void fatal(std::string_view msg) { fail("error", msg, status_input); }

void stop_job(std::string_view msg) { fail("stopped", msg, status_job); }

std::string where_read(int unit) {
  const unit_rec* u = find_unit(unit);
  if (!u || !u->for_reading) return "unit " + std::to_string(unit);
  return u->name + ", line " + std::to_string(u->lines);
}

long line_read(int unit) {
  const unit_rec* u = find_unit(unit);
  return u && u->for_reading ? u->lines : 0;
}

void answer_fault(int unit, std::string_view msg) {
  fatal(where_read(unit) + ": " + std::string(msg));
}
