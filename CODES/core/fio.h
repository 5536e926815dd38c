// Fortran-compatible record I/O.
//
// Files are reached through numbered units, as the programs' records are
// defined: unit 6 is standard output (the screen), unit 27 the log, and so
// on.  Reading is free format (list-directed): values separated by blanks,
// commas or line ends, one read statement per answer or record.  Writing is
// either free format, rendered as gfortran's list-directed output, or
// formatted with a Fortran format string of edit descriptors.
//
// Input/output errors (missing file, unreadable value, end of file before
// the last value) print one line on standard error naming the file, the line
// and what was expected, and exit with status 2.
#pragma once

#include <climits>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <variant>

constexpr int screen = 6;  // standard output

// ---------------------------------------------------------------- units
// status "old": the file must exist; opened for reading.
void open_old(int unit, std::string_view name);
// The same for a file whose absence the caller reports itself: returns ""
// when the file is open on the unit, else the reason it cannot be read
// ("No such file or directory", "Is a directory", ...), with no unit open.
std::string try_open_old(int unit, std::string_view name);
// The answers file, opened as open_old.  Its reals must be finite: a value
// beyond the single-precision range (1e40) stops at its line as an
// unreadable one.  With report_unread, closing it (close_unit, or the
// normal stop with stop_run) names on standard error, in one warning line,
// the lines after the last one read that are not blank.
void open_answers_file(int unit, std::string_view name, bool report_unread);
// status "unknown": created, or its old contents replaced; opened for writing.
void open_unknown(int unit, std::string_view name);
// Opened for writing at the end of the file, created when missing (a log
// that several stages add to).
void open_append(int unit, std::string_view name);
void close_unit(int unit);
void close_all_units();
bool unit_is_open(int unit);

// Stops.  stop_run closes every open unit, keeping everything written (a
// file that cannot be finished stops the run as fatal does), then calls the
// stop hook (set by the multi-process programs to leave the MPI world) and
// ends the program normally (exit status 0).  fatal writes
// "error: " + msg on standard error and exits with 2.  A failed stop (fatal,
// stop_job) removes the files opened with open_unknown that are still open,
// the result files it would leave empty or cut (never the log on log_unit,
// files opened with open_append, or what is no regular file), closes the
// other units and calls the stop hook before it exits.  The hook is given
// the exit status the program is about to end with.
extern void (*stop_hook)(int status);
[[noreturn]] void stop_run();
[[noreturn]] void fatal(std::string_view msg);
// The stop of the guards of the generator and of the spare routines:
// "STOP " + text on standard error, then stop_run.
[[noreturn]] void stop_text(std::string_view text);

// Exit statuses: 0 the job is done; 2 the input could not be read or cannot
// describe a job (fatal); 3 the input was read but its data did not allow
// the job (stop_job: too many or no events, events out of time order, a
// simulation that reached the capacity of the working catalogue).
constexpr int status_done = 0;
constexpr int status_input = 2;
constexpr int status_job = 3;
// A stop for a job the data did not allow: the caller has already written
// the log and screen lines of the stop; this writes "stopped: " + msg on
// standard error (what was found and what to change), closes the units and
// exits with status_job.
[[noreturn]] void stop_job(std::string_view msg);
// "<file>, line <n>" for the last line read from a reading unit, so that a
// check made after a read can name the record it found wrong.
std::string where_read(int unit);
// The number of the last line read from a reading unit (0 before the first).
long line_read(int unit);
// fatal(where_read(unit) + ": " + msg): an answer or record that was read
// but cannot describe a job (an end before its start, magmax <= mag0, ...).
[[noreturn]] void answer_fault(int unit, std::string_view msg);

// Every write, flush and close of a file open for writing, and of the
// screen, is checked: a failure (a full disk, a quota, a file-size limit)
// stops the run as fatal does, with "cannot write file '<name>': <reason>"
// ("cannot write standard output: ..."), and removes the result file.  The
// log and files opened with open_append are written through record by
// record and, when a write fails, cut back to their last whole record.

// ------------------------------------------------------- the run's guards
// The first call of a single-process program: hold_standard_streams,
// catch_stop_signals, then the folder for the program (claim_folder); a
// folder in use stops the run with status_input and the line naming the
// folder and its holder.
void start_run(std::string_view program);
// A standard stream the program was started without (closed by the caller,
// as `>&-` does) would go to the first file the run opens: the lock file or
// a result would take the screen lines or the messages.  Each closed one is
// held by /dev/null open for reading only, so that writing the screen then
// fails as a screen that cannot be written does (status_input, "cannot
// write standard output: Bad file descriptor").
void hold_standard_streams();
// SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGXCPU (the soft limit of CPU time
// that batch systems set), SIGUSR1, SIGUSR2 and the timers' SIGALRM,
// SIGVTALRM and SIGPROF end the run with status 128 + the signal and one
// line on standard error, after removing the result files it has open for
// writing (the files it closed and the log stay).  A signal ignored or
// handled when the program starts keeps its disposition.
void catch_stop_signals();
// The working folder for a run of `program`, against any run of a program
// that writes the same files (the single- and multi-process twins;
// outlookmap, outlookmap_multi and mapmedian): "" when it is held for this
// run (or cannot be locked at all), else the message naming the folder and
// the program that holds it.  The hold ends with the process.  for_launch:
// the hold of the first process of a multi-process launch, which the others
// then share with join_folder.
std::string claim_folder(std::string_view program, bool for_launch);
void join_folder(std::string_view program);
// "" unless path names, in the working folder, a file that a program of the
// suite writes or reads by its fixed name (a result, a log, an answers
// file, the lock file); else what it is ("a file of quakefit", "the
// answers file of quakefit", "the folder's lock file"), for a result named
// in the answers.
std::string suite_file_owner(std::string_view path);
// Whether path names, in the working folder, a file of the pattern ('#'
// for a number without leading zeros).
bool names_working_file(std::string_view path, std::string_view pattern);

// -------------------------------------------------------------- reading
// One list-directed read statement from a unit opened with open_old.  It
// starts at the next unread line, takes values across line ends as needed
// (blank lines are passed over), and skips the rest of the line after the
// last value.  `what` names the answer or record in error messages.
using rtarget = std::variant<int*, float*, double*>;
// Returns true when every value was read.  At end of file before the last
// value: returns false when eof_ok, else fails with an error.  A value that
// cannot be read as its kind (an integer must be written as an integer; a
// real may be integer, decimal or exponent form, d/D exponents accepted)
// always fails with an error.  The end of the file inside a record (some
// values read) is blamed on the line of the last value found.
bool read_items(int unit, std::string_view what, std::initializer_list<rtarget> items,
                bool eof_ok = false);
// The same for a record of a run-time number of values.
bool read_items(int unit, std::string_view what, std::span<const rtarget> items,
                bool eof_ok = false);

// One record of a file whose records are lines (catalogue and grid
// files): the values of the next line that is not blank, extra values
// ignored.  Returns false at the end of the file.  A line with fewer values
// than items fails with an error naming the first missing item
// (names[k] names item k), a value that cannot be read names its item.
bool read_record(int unit, std::string_view what, std::span<const rtarget> items,
                 std::span<const std::string_view> names);
// The same for the next record that a quick look at its leading values
// does not pass over (a quick look through the rest of a file for the
// records that matter): a line whose first value is an integer of at least
// first_from is passed over unread, and so is a line whose first `count`
// values are integers for which pass_over(those integers, whether the value
// after them is missing or does not begin with a minus sign, ctx) is true.
// Other lines are read as read_record reads them.
struct lead_filter {
  static constexpr int most = 8;
  int first_from = INT_MAX;
  int count = 0;  // at most `most`
  bool (*pass_over)(const int* values, bool next_not_negative, const void* ctx) = nullptr;
  const void* ctx = nullptr;
};
bool read_record_unless(int unit, const lead_filter& f, std::string_view what,
                        std::span<const rtarget> items, std::span<const std::string_view> names);

template <class... T>
void read_free(int unit, std::string_view what, T&... v) {
  read_items(unit, what, {rtarget(&v)...});
}
template <class... T>
bool read_free_eof(int unit, std::string_view what, T&... v) {
  return read_items(unit, what, {rtarget(&v)...}, true);
}

// One formatted text read "(aW)": reads the next line, keeps its first
// `width` characters (padded with blanks when the line is shorter) and
// returns a text of exactly `length` characters, blank-filled.  End of file
// fails with an error.
std::string read_text(int unit, int width, int length, std::string_view what);

// A fixed-length text as a file name: trailing blanks dropped.
std::string trim_name(std::string_view text);
// For a file name that read_text cut at its width (the line went on beyond
// it): "; the name was cut to its first W characters, ..." for a message
// about the file; "" for any other name.
std::string name_cut_note(std::string_view name);

// -------------------------------------------------------------- writing
// An output item: 4-byte integer, single or double real, or text.
using fitem = std::variant<int, float, double, std::string_view>;

// Free format (list-directed) record, as gfortran writes it.
std::string free_record(std::span<const fitem> items);
std::string free_record(std::initializer_list<fitem> items);
// Formatted record(s) from a Fortran format string such as "(a12 g15.4)"
// or "(5e15.5,1x,1e20.8,1e15.5,i10,1e15.5)".  Format reversion starts a new
// record when items remain after the last descriptor.  Each record ends
// with '\n'.
std::string fmt_record(std::string_view format, std::initializer_list<fitem> items);
std::string fmt_record(std::string_view format, std::span<const fitem> items);

// The first item of a record that would not come out as the number it
// holds: a real that is not finite (written NaN or Infinity) or, in a
// formatted record, a number too wide for its field (written as
// asterisks).  item is -1 when every number comes out; descriptor names
// the field ("f10.1", or "free format").
struct unwritable_item {
  long item = -1;
  std::string descriptor;
};
unwritable_item first_unwritable(std::string_view format, std::span<const fitem> items);
unwritable_item first_unwritable(std::string_view format, std::initializer_list<fitem> items);
unwritable_item first_unwritable_free(std::span<const fitem> items);
unwritable_item first_unwritable_free(std::initializer_list<fitem> items);
// "<names[k]> is <value>, not a finite number" or "..., too wide for its
// field (<descriptor>)" for the item u found.
std::string unwritable_text(std::span<const fitem> items, std::span<const std::string_view> names,
                            const unwritable_item& u);
// Before a result record that promises numbers is written (format "" for
// free format): when one of them would not come out, stops the job
// (stop_job) with "<file> cannot be written: the " + unwritable_text + "; "
// + advice.
void check_result(std::string_view file, std::string_view format, std::span<const fitem> items,
                  std::span<const std::string_view> names, std::string_view advice);

void write_items_free(int unit, std::span<const fitem> items);
void write_items_free(int unit, std::initializer_list<fitem> items);
void write_items_fmt(int unit, std::string_view format, std::initializer_list<fitem> items);
void write_items_fmt(int unit, std::string_view format, std::span<const fitem> items);

template <class... T>
void wfree(int unit, const T&... v) {
  write_items_free(unit, {fitem(v)...});
}
template <class... T>
void wfmt(int unit, std::string_view format, const T&... v) {
  write_items_fmt(unit, format, {fitem(v)...});
}
// Raw text, exactly as given (no leading blank, no newline added).
void write_raw(int unit, std::string_view text);

// ------------------------------------------------------------- messages
// A real for a message: the shortest decimal form that reads back as the
// same single-precision value ("0.1", "3", "1e-05", "inf").
std::string num(float v);
// A text read from a file, for a message: control bytes, bytes that are no
// UTF-8 and the characters that print as nothing (a byte-order mark, a
// zero-width space) are written byte by byte as \xNN, and a text longer
// than `limit` bytes is cut there and ends with "...".
std::string shown(std::string_view text, std::size_t limit = std::string_view::npos);
