// The guards of a run: the stop signals, which end it without leaving a
// result file cut short, and the lock that keeps two runs of programs that
// write the same files out of one working folder.
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "fio.h"
#include "fio_detail.h"

namespace fio_detail {

// The result files a run has open for writing, by path, readable from a
// signal handler: a slot holds a path of its own or null.
namespace {
constexpr int max_tracked = 64;
std::atomic<char*> tracked[max_tracked];
// The descriptor of each slot's file: where the folder forbids removing
// it, the file is emptied instead, so that no cut record stays.
std::atomic<int> tracked_fd[max_tracked];
static_assert(std::atomic<char*>::is_always_lock_free);
static_assert(std::atomic<int>::is_always_lock_free);

// The signals that stop a run, with their names for its last line.
struct stop_signal {
  int sig;
  const char* name;
};
// Besides the usual three, every signal whose default ends the process
// without a core dump: a broken pipe, the limit of CPU time, the user
// signals and the timers.  SIGQUIT keeps its core dump, asked for to look
// at the process.
constexpr stop_signal stop_signals[] = {
    {SIGINT, "SIGINT"},       {SIGTERM, "SIGTERM"}, {SIGHUP, "SIGHUP"},   {SIGPIPE, "SIGPIPE"},
    {SIGXCPU, "SIGXCPU"},     {SIGUSR1, "SIGUSR1"}, {SIGUSR2, "SIGUSR2"}, {SIGALRM, "SIGALRM"},
    {SIGVTALRM, "SIGVTALRM"}, {SIGPROF, "SIGPROF"}};

sigset_t stop_signal_set() {
  sigset_t set;
  sigemptyset(&set);
  for (const stop_signal& s : stop_signals) sigaddset(&set, s.sig);
  return set;
}
}  // namespace

int track(const std::string& path, int fd) {
  char* copy = strdup(path.c_str());
  if (!copy) fatal("out of memory");
  for (int i = 0; i < max_tracked; ++i) {
    char* none = nullptr;
    // Stop signals are held while a slot is filled (signal_hold), so none
    // finds the path without its descriptor.
    if (tracked[i].compare_exchange_strong(none, copy)) {
      tracked_fd[i].store(fd);
      return i;
    }
  }
  std::free(copy);
  fatal("more than " + std::to_string(max_tracked) + " result files open at once");
}

void untrack(int& slot) {
  if (slot < 0) return;
  std::free(tracked[slot].exchange(nullptr));
  slot = -1;
}

signal_hold::signal_hold() {
  const sigset_t set = stop_signal_set();
  pthread_sigmask(SIG_BLOCK, &set, &old_);
}

signal_hold::~signal_hold() { pthread_sigmask(SIG_SETMASK, &old_, nullptr); }

}  // namespace fio_detail

namespace {

// ---------------------------------------------------------------- lock
// One lock file in the working folder, ".etas.lock", empty and never
// removed; each family of programs that write the same files locks a byte
// of its own (beyond the end of the file).  A lock is the process's: it
// goes when the process ends, however it ends, so a stale file never
// blocks a run.  A single-process run holds its byte exclusively for its
// whole life.  The first process of a multi-process launch takes it
// exclusively and turns that, in one step, into a shared hold; the other
// processes of the launch then share it, so the folder stays held while any
// of them runs, and a second run finds it held as long as one does.
constexpr char lock_name[] = ".etas.lock";

struct family {
  const char* programs[3];
};
// The twins write the same answers and log names; mapmedian writes the
// sim_rates.txt of outlookmap.
constexpr family families[] = {
    {{"quakefit", "quakefit_multi"}},
    {{"fitcheck", "fitcheck_multi"}},
    {{"parentdraw", "parentdraw_multi"}},
    {{"outlookmap", "outlookmap_multi", "mapmedian"}},
    {{"fitscore"}},
    {{"fitscore_scan"}},
    {{"warptest"}},
    {{"bgsplit"}},
    {{"bgodds"}},
    {{"kintree"}},
    {{"synthcat"}},
    {{"floorscan"}},
    {{"latlonmesh"}},
};

int family_of(std::string_view program) {
  for (int f = 0; f < static_cast<int>(std::size(families)); ++f)
    for (const char* p : families[f].programs)
      if (p && program == p) return f;
  fatal("no lock family for program '" + std::string(program) + "'");
}

// The programs of family f for a message: "a", "a or b", "a, b or c".
std::string family_names(int f) {
  const auto& programs = families[f].programs;
  int n = 0;
  while (n < static_cast<int>(std::size(programs)) && programs[n]) ++n;
  std::string names;
  for (int k = 0; k < n; ++k)
    names += std::string(k == 0 ? "" : k == n - 1 ? " or " : ", ") + programs[k];
  return names;
}

int lock_fd = -1;

// ------------------------------------------------------- own files
// The files each program writes in the working folder, '#' standing for
// the number of a numbered file, '?' before a file that a run writes only
// in some of its jobs (quakefit's background shares only when it
// estimates the background; bgsplit's one declustered catalogue or its
// numbered ones, by its method).  An input of one of these names there
// would be replaced by the run's own file (the log at the start, a result
// when it is written, possibly after hours of work): it is refused when it
// is opened, before it is read.  A result named in the answers (the report
// of floorscan) and a link to an input under another name are refused when
// the result is opened (open_unit, fio_units.cpp).
struct own_files {
  const char* program;
  const char* files[5];
};
constexpr own_files own_table[] = {
    {"quakefit", {"logE.txt", "PAR_ETAS.txt", "?u_xy.txt"}},
    {"quakefit_multi", {"logE.txt", "PAR_ETAS#.txt", "?u_xy#.txt"}},
    {"fitscore", {"logL.txt", "LOGLIK.txt", "LOGLIK_tmp.txt"}},
    {"fitscore_scan", {"logLv.txt", "LOGLIK_ERR.txt"}},
    {"warptest", {"logR.txt", "warptest.txt", "test_warptest.txt", "test_warptest_tmp.txt"}},
    {"fitcheck", {"logLT.txt", "fitcheck.txt"}},
    {"fitcheck_multi", {"logLT.txt", "fitcheck#.txt"}},
    {"synthcat", {"logS.txt", "scat#.txt"}},
    {"outlookmap", {"logF.txt", "simN.txt", "sim_rates.txt"}},
    {"outlookmap_multi", {"logF.txt", "logF_#.txt", "simN_#.txt", "sim_rates#.txt"}},
    {"mapmedian", {"log.txt", "mapmedian.txt", "sim_rates.txt"}},
    {"bgsplit", {"logD.txt", "PROB.txt", "?decl.txt", "?decl#.txt"}},
    {"bgodds", {"logT.txt", "PROB_BACK.txt"}},
    {"parentdraw", {"logI.txt", "PROB_ID_FATHER.txt", "INDEX_ID_FATHER.txt"}},
    {"parentdraw_multi", {"logI.txt", "PROB_ID_FATHER#.txt", "INDEX_ID_FATHER#.txt"}},
    {"kintree", {"KT_#.txt", "KTTOT.txt"}},
    {"floorscan", {"logB.txt", "out.tmp", "GR_LAW.txt"}},
    {"latlonmesh", {"logG.txt", "GRID_BACK.txt"}},
};

const own_files* running = nullptr;  // the program of this run, once it holds the folder

void set_running(std::string_view program) {
  for (const own_files& o : own_table)
    if (program == o.program) running = &o;
}

// name is pattern, its '#' standing for one or more decimal digits.
bool matches(std::string_view name, std::string_view pattern) {
  const std::size_t hash = pattern.find('#');
  if (hash == std::string_view::npos) return name == pattern;
  const std::string_view prefix = pattern.substr(0, hash), suffix = pattern.substr(hash + 1);
  if (name.size() <= prefix.size() + suffix.size() || !name.starts_with(prefix) ||
      !name.ends_with(suffix))
    return false;
  const std::string_view digits =
      name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
  // Numbered files are written without leading zeros.
  return digits.front() != '0' && digits.find_first_not_of("0123456789") == std::string_view::npos;
}

// The name of path when it lies in the working folder, else "".
std::string name_in_working_folder(const std::string& path) {
  struct stat here {};
  if (::stat(".", &here) != 0) return "";
  const std::size_t slash = path.rfind('/');
  const std::string dir = slash == std::string::npos ? "." : path.substr(0, slash + 1);
  struct stat there {};
  if (::stat(dir.c_str(), &there) != 0 || there.st_dev != here.st_dev ||
      there.st_ino != here.st_ino)
    return "";
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The pattern of o's files that the name matches, or null; with
// every_job, only among the files that every job of o writes.
const char* pattern_of(const own_files& o, std::string_view name, bool every_job) {
  if (name.empty()) return nullptr;
  for (const char* pattern : o.files) {
    if (!pattern) continue;
    const bool some_jobs = pattern[0] == '?';
    if (some_jobs && every_job) continue;
    if (matches(name, pattern + (some_jobs ? 1 : 0))) return pattern + (some_jobs ? 1 : 0);
  }
  return nullptr;
}

// A lock of one byte, or (with F_GETLK) the question who holds it.
struct flock byte_lock(off_t byte, short type) {
  struct flock l {};
  l.l_type = type;
  l.l_whence = SEEK_SET;
  l.l_start = byte;
  l.l_len = 1;
  return l;
}

bool set_lock(off_t byte, short type) {
  struct flock l = byte_lock(byte, type);
  return fcntl(lock_fd, F_SETLK, &l) == 0;
}

// Every process of a launch also holds a second byte of its family, shared,
// while it runs.  MPICH's launcher kills the processes of a launch outright
// (SIGKILL) as soon as one of them ends without leaving the MPI world, as a
// process ended by a signal does, and that would race the signal it passed
// on to all of them.  So a process that a signal ends lets go of this byte
// once its files are removed, and waits (two seconds at most) until no
// process of the launch holds it: until each has removed its own.
constexpr off_t launch_bytes = 64;
off_t launch_byte = -1;

void hold_launch_byte(int family) {
  if (set_lock(launch_bytes + family, F_RDLCK)) launch_byte = launch_bytes + family;
}

// In the signal handler: fcntl and nanosleep only.
void await_launch() {
  if (lock_fd < 0 || launch_byte < 0) return;
  set_lock(launch_byte, F_UNLCK);
  for (int i = 0; i < 200; ++i) {
    struct flock l = byte_lock(launch_byte, F_WRLCK);
    if (fcntl(lock_fd, F_GETLK, &l) != 0 || l.l_type == F_UNLCK) return;
    const timespec pause{0, 10'000'000};
    nanosleep(&pause, nullptr);
  }
}

// The program that holds the family's byte, from its process's command
// line; the family's names when it is not to be found (a process of another
// machine on a shared file system) or not one of them.  Empty when nobody
// holds it any more.
// Who holds family f's byte: held false when nobody does any more; the
// program (one of the family's, from its process's command line) and its
// process where they can be found, else a null program (a process of
// another machine on a shared file system, or one that is not of them).
struct lock_holder {
  bool held = false;
  const char* program = nullptr;
  pid_t pid = 0;
};
lock_holder holding(int f) {
  struct flock l = byte_lock(f, F_WRLCK);
  if (fcntl(lock_fd, F_GETLK, &l) != 0) return {true, nullptr, 0};
  if (l.l_type == F_UNLCK) return {};
  if (l.l_pid > 0) {
    const std::string cmdline = "/proc/" + std::to_string(l.l_pid) + "/cmdline";
    if (FILE* in = std::fopen(cmdline.c_str(), "r")) {
      char arg0[4096] = {};
      const std::size_t n = std::fread(arg0, 1, sizeof arg0 - 1, in);
      std::fclose(in);
      std::string_view name(arg0, strnlen(arg0, n));
      if (const auto slash = name.rfind('/'); slash != std::string_view::npos)
        name.remove_prefix(slash + 1);
      for (const char* p : families[f].programs)
        if (p && name == p) return {true, p, l.l_pid};
    }
  }
  return {true, nullptr, 0};
}

std::string holder_of(int f) {
  const lock_holder h = holding(f);
  if (!h.held) return "";
  if (!h.program) return family_names(f);
  return std::string(h.program) + " (process " + std::to_string(h.pid) + ")";
}

std::string folder_name() {
  char cwd[4096];
  return getcwd(cwd, sizeof cwd) ? std::string(cwd) : std::string(".");
}

// The lock file, opened for reading and writing (a write lock needs both).
// A file this user owns is kept readable and writable by them whatever the
// umask of the run that created it, so that the next run can lock it too.
int open_lock_file() {
  int fd = open(lock_name, O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666);
  struct stat own {};
  if (fd < 0 && errno == EACCES && lstat(lock_name, &own) == 0 && S_ISREG(own.st_mode) &&
      own.st_uid == geteuid() && chmod(lock_name, own.st_mode | S_IRUSR | S_IWUSR) == 0)
    fd = open(lock_name, O_RDWR | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return fd;
  struct stat st {};
  if (fstat(fd, &st) == 0 && st.st_uid == geteuid() &&
      (st.st_mode & (S_IRUSR | S_IWUSR)) != (S_IRUSR | S_IWUSR)) {
    const int kept = fchmod(fd, st.st_mode | S_IRUSR | S_IWUSR);
    (void)kept;
  }
  return fd;
}

void warn_unguarded(std::string_view program, int err) {
  std::fflush(stdout);
  std::fprintf(stderr,
               "warning: the folder '%s' cannot be locked (%s: %s): a second run of %.*s "
               "or of a program that writes the same files would not be refused here\n",
               folder_name().c_str(), lock_name, std::strerror(err),
               static_cast<int>(program.size()), program.data());
  std::fflush(stderr);
}

// One line per signal on standard error, made before any signal can come:
// the handler calls only unlink, ftruncate, write, fcntl, nanosleep and
// _exit.
struct stop_line {
  char text[96];
  int size = 0;
};
stop_line stop_lines[NSIG];

void on_stop_signal(int sig) {
  const int saved = errno;
  for (int i = 0; i < fio_detail::max_tracked; ++i)
    if (const char* path = fio_detail::tracked[i].load())
      if (unlink(path) != 0) {
        const int emptied = ftruncate(fio_detail::tracked_fd[i].load(), 0);
        (void)emptied;
      }
  if (sig > 0 && sig < NSIG && stop_lines[sig].size > 0) {
    ssize_t done = write(STDERR_FILENO, stop_lines[sig].text, stop_lines[sig].size);
    (void)done;
  }
  await_launch();
  errno = saved;
  _exit(128 + sig);
}

}  // namespace

void catch_stop_signals() {
  for (const auto& [sig, name] : fio_detail::stop_signals) {
    stop_line& line = stop_lines[sig];
    line.size = std::snprintf(line.text, sizeof line.text,
                              "ended by %s (signal %d): the result files it was writing are "
                              "removed\n",
                              name, sig);
    struct sigaction old {};
    sigaction(sig, nullptr, &old);
    // A signal ignored from the start stays ignored (nohup, a background
    // job of a script), and one handled already (a profiler's timer)
    // keeps its handler.
    if ((old.sa_flags & SA_SIGINFO) || old.sa_handler != SIG_DFL) continue;
    struct sigaction act {};
    act.sa_handler = on_stop_signal;
    act.sa_mask = fio_detail::stop_signal_set();
    sigaction(sig, &act, nullptr);
  }
  // Past a file-size limit a write fails and is reported like a full disk.
  signal(SIGXFSZ, SIG_IGN);
}

std::string claim_folder(std::string_view program, bool for_launch) {
  const int f = family_of(program);
  set_running(program);
  // Where no lock can be had (a folder that cannot be written, a lock file
  // of another user, a file system without locks) the run goes on
  // unguarded, says so, and meets the folder's fault, if any, when it opens
  // its files.
  lock_fd = open_lock_file();
  if (lock_fd < 0) {
    warn_unguarded(program, errno);
    return "";
  }
  for (int attempt = 0; attempt < 100; ++attempt) {
    if (set_lock(f, F_WRLCK)) {
      if (for_launch) {
        set_lock(f, F_RDLCK);
        hold_launch_byte(f);
      }
      return "";
    }
    if (errno != EACCES && errno != EAGAIN) {
      warn_unguarded(program, errno);
      return "";
    }
    const std::string holder = holder_of(f);
    if (holder.empty()) continue;  // it ended meanwhile
    return "the folder '" + folder_name() + "' is in use by " + holder +
           ", which writes the same files; wait for it to end or run " + std::string(program) +
           " in another folder";
  }
  return "";
}

void join_folder(std::string_view program) {
  const int f = family_of(program);
  set_running(program);
  lock_fd = open_lock_file();
  if (lock_fd < 0) return;
  set_lock(f, F_RDLCK);
  hold_launch_byte(f);
}

void hold_standard_streams() {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // The lowest free descriptor: fd itself, the ones below it being open.
    const int got = open("/dev/null", O_RDONLY);
    if (got >= 0 && got != fd) {
      dup2(got, fd);
      close(got);
    }
  }
}

void start_run(std::string_view program) {
  hold_standard_streams();
  catch_stop_signals();
  const std::string busy = claim_folder(program, false);
  if (!busy.empty()) fatal(busy);
}

void fio_detail::refuse_own_file(const std::string& path) {
  if (!running) return;
  const std::string name = name_in_working_folder(path);
  if (const char* pattern = pattern_of(*running, name, true)) {
    const std::string_view p = pattern;
    fatal("cannot take '" + path + "' as an input: " + running->program + " writes " +
          (p.starts_with("log") && p.find('#') == std::string_view::npos ? "its log" : "a result") +
          " under that name in this folder (" + std::string(p) +
          (p.find('#') == std::string_view::npos ? "" : ", # a number") +
          "), which replaces it; give the input another name or keep it in another folder");
  }
  // A result of another family that a run of it is writing now: read, it
  // would be cut short (kintree reading INDEX_ID_FATHER.txt while
  // parentdraw writes it).
  // Only a program whose every job writes the file, and a holder that can
  // be named as that program: nothing legitimate is refused on a guess.
  if (lock_fd < 0) return;
  const int own_family = family_of(running->program);
  for (const own_files& o : own_table) {
    const int f = family_of(o.program);
    if (f == own_family || !pattern_of(o, name, true)) continue;
    const lock_holder h = holding(f);
    if (h.program && std::string_view(h.program) == o.program)
      fatal("cannot take '" + path + "' as an input now: " + o.program + " (process " +
            std::to_string(h.pid) +
            ") is running in this folder and writes that file; wait for it to end");
  }
}

bool fio_detail::is_lock_file(dev_t dev, ino_t ino) {
  struct stat st {};
  return lock_fd >= 0 && fstat(lock_fd, &st) == 0 && st.st_dev == dev && st.st_ino == ino;
}

std::string suite_file_owner(std::string_view path) {
  const std::string name = name_in_working_folder(std::string(path));
  if (name == lock_name) return "the folder's lock file";
  if (const char* program = fio_detail::answers_of(name))
    return std::string("the answers file of ") + program;
  for (const own_files& o : own_table)
    if (pattern_of(o, name, false)) return std::string("a file of ") + o.program;
  // Under another name, a link to one of the fixed names.
  struct stat target {};
  if (::stat(std::string(path).c_str(), &target) != 0) return "";
  const auto same = [&](const char* fixed) {
    struct stat st {};
    return ::stat(fixed, &st) == 0 && st.st_dev == target.st_dev && st.st_ino == target.st_ino;
  };
  if (same(lock_name)) return "the folder's lock file";
  if (const char* program = fio_detail::answers_at(target.st_dev, target.st_ino))
    return std::string("the answers file of ") + program;
  for (const own_files& o : own_table)
    for (const char* pattern : o.files) {
      if (!pattern) continue;
      const char* fixed = pattern + (pattern[0] == '?' ? 1 : 0);
      if (!std::strchr(fixed, '#') && same(fixed)) return std::string("a file of ") + o.program;
    }
  return "";
}

bool names_working_file(std::string_view path, std::string_view pattern) {
  const std::string name = name_in_working_folder(std::string(path));
  return !name.empty() && matches(name, pattern);
}
