// synthcat end to end: the answers and the deterministic head of the log
// byte for byte; the random catalogues by their structure (record layout,
// window, magnitudes, positions, depth, counts against the log); the early
// stops and the capacities.
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "e2e_util.h"

namespace {
using e2e::workdir;

void prepare(const workdir& w, const std::string& answers) {
  w.copy_data("synthcat", {"catalog.txt", "grid.txt", "grid_west.txt"});
  w.copy_data_as("synthcat/" + answers, "input_SIM.txt");
}

using e2e::lines_of;

struct scat_rec {
  int year, month, day, hour, minute;
  double sec, lat, lon, depth, mag;
};

// One record of "(5i5,f8.2,3f12.3,f6.1,i10)" with ten values: 75 columns.
scat_rec parse(const std::string& l) {
  EXPECT_EQ(l.size(), 75u) << l;
  auto num = [&](size_t from, size_t width) { return std::stod(l.substr(from, width)); };
  return {int(num(0, 5)), int(num(5, 5)), int(num(10, 5)), int(num(15, 5)), int(num(20, 5)),
          num(25, 8),     num(33, 12),    num(45, 12),     num(57, 12),     num(69, 6)};
}

// The count that the log line "isim nlearn nsimulated" gives per catalogue.
std::vector<int> counts_from_log(const std::vector<std::string>& log, int nsim, int nlearn) {
  std::vector<int> n;
  for (size_t i = 0; i < log.size(); ++i) {
    std::istringstream in(log[i]);
    std::string word;
    in >> word;
    if (word != "simulation") continue;
    int isim = 0, of = 0;
    std::string ofw;
    in >> isim >> ofw >> of;
    EXPECT_EQ(isim, int(n.size()) + 1);
    EXPECT_EQ(of, nsim);
    std::istringstream next(log.at(i + 1));
    int a = 0, b = 0, c = -1;
    next >> a >> b >> c;
    EXPECT_EQ(a, isim);
    EXPECT_EQ(b, nlearn);
    n.push_back(c);
  }
  return n;
}

bool on_tenth(double m) { return std::fabs(m * 10 - std::round(m * 10)) < 1e-6; }

// The learning start is answered with day 0: synthcat echoes its dates as
// answered and converts them after the echo, so the log keeps the 0.
TEST(Synthcat, SpaceTimeAfterALearningCatalogue) {
  workdir w("synthcat_space");
  prepare(w, "input_space_learn.txt");
  ASSERT_EQ(w.run_program("synthcat"), 0) << w.read("stderr.txt");
  const std::string log = w.read("logS.txt");
  const std::string head = e2e::expected("synthcat/log_space_learn_head.txt");
  ASSERT_EQ(log.substr(0, head.size()), head);
  const std::vector<std::string> tail = lines_of(log.substr(head.size()));
  const std::vector<int> n = counts_from_log(tail, 3, 3);
  ASSERT_EQ(n.size(), 3u);
  EXPECT_EQ(tail.size(), 6u);
  // The same lines on the screen.
  EXPECT_EQ(w.read("stdout.txt"), log.substr(head.size()));
  // Grid: cells 141.05..141.15 E, 38.35..38.45 N of side 0.1; region plus
  // one degree.
  for (int isim = 1; isim <= 3; ++isim) {
    const std::string f = "scat" + std::to_string(isim) + ".txt";
    ASSERT_TRUE(w.exists(f));
    const std::vector<std::string> recs = lines_of(w.read(f));
    // With a learning catalogue every simulated event lies in the window.
    EXPECT_EQ(int(recs.size()), n[isim - 1]) << f;
    double last = 0;
    for (const std::string& l : recs) {
      const scat_rec r = parse(l);
      EXPECT_EQ(r.year, 2000);
      EXPECT_EQ(r.month, 1);
      const double day = r.day + (r.hour + (r.minute + r.sec / 60) / 60) / 24;
      EXPECT_GE(day, 6.0) << l;
      EXPECT_LE(day, 16.0) << l;
      EXPECT_GE(day, last - 1e-6) << l;
      last = day;
      EXPECT_GE(r.lat, 38.3 - 1.0);
      EXPECT_LE(r.lat, 38.5 + 1.0);
      EXPECT_GE(r.lon, 141.0 - 1.0);
      EXPECT_LE(r.lon, 141.2 + 1.0);
      EXPECT_EQ(r.depth, 0.0) << l;
      EXPECT_GE(r.mag, 3.0 - 1e-9);
      EXPECT_LE(r.mag, 6.0 + 1e-9);
      EXPECT_TRUE(on_tenth(r.mag)) << l;
    }
  }
  EXPECT_FALSE(w.exists("scat4.txt"));
}

TEST(Synthcat, TimeOnlyWithASimulatedLearningPeriod) {
  workdir w("synthcat_time");
  prepare(w, "input_time_simlearn.txt");
  ASSERT_EQ(w.run_program_frozen("synthcat"), 0) << w.read("stderr.txt");
  const std::string log = w.read("logS.txt");
  const std::string head = e2e::expected("synthcat/log_time_simlearn_head.txt");
  ASSERT_EQ(log.substr(0, head.size()), head);
  const std::vector<int> n = counts_from_log(lines_of(log.substr(head.size())), 2, 0);
  ASSERT_EQ(n.size(), 2u);
  for (int isim = 1; isim <= 2; ++isim) {
    const std::vector<std::string> recs = lines_of(w.read("scat" + std::to_string(isim) + ".txt"));
    // Half a year of simulated learning (mu 20 per year) stays out of the file.
    EXPECT_LT(int(recs.size()), n[isim - 1]);
    EXPECT_GT(recs.size(), 5u);
    for (const std::string& l : recs) {
      const scat_rec r = parse(l);
      EXPECT_TRUE(r.year == 2001 || (r.year == 2002 && r.month == 1 && r.day == 1)) << l;
      EXPECT_EQ(r.lat, 0.0);
      EXPECT_EQ(r.lon, 0.0);
      EXPECT_EQ(r.depth, 0.0);
      EXPECT_GE(r.mag, 2.5 - 1e-9);
      EXPECT_LE(r.mag, 5.5 + 1e-9);
      EXPECT_TRUE(on_tenth(r.mag)) << l;
    }
  }
}

// Background events of a cell west of Greenwich carry its longitude plus 360.
TEST(Synthcat, WesternLongitudesPlus360) {
  workdir w("synthcat_west");
  prepare(w, "input_space_west.txt");
  ASSERT_EQ(w.run_program("synthcat"), 0) << w.read("stderr.txt");
  const std::vector<std::string> recs = lines_of(w.read("scat1.txt"));
  ASSERT_GT(recs.size(), 3u);
  for (const std::string& l : recs) {
    const scat_rec r = parse(l);
    EXPECT_GE(r.lon, 349.95 - 1e-9) << l;
    EXPECT_LE(r.lon, 350.05 + 1e-9) << l;
    EXPECT_GE(r.lat, -0.05 - 1e-9) << l;
    EXPECT_LE(r.lat, 0.05 + 1e-9) << l;
  }
}

// Answers of the time-only run with nsim and mu replaced.
std::string time_answers(int nsim, const char* mu) {
  std::string a = e2e::expected("synthcat/input_time_simlearn.txt");
  a.replace(0, a.find('\n'), std::to_string(nsim));
  const size_t at = a.find("\n20.0\n");
  a.replace(at + 1, 4, mu);
  return a;
}

TEST(Synthcat, EarlyStops) {
  {
    // mu = 0: the stop line, no catalogue.
    workdir w("synthcat_mu0");
    prepare(w, "input_time_simlearn.txt");
    w.write("input_SIM.txt", time_answers(2, "0"));
    ASSERT_EQ(w.run_program("synthcat"), status_job);
    EXPECT_NE(w.read("stderr.txt").find("mu is 0"), std::string::npos) << w.read("stderr.txt");
    const std::string log = w.read("logS.txt");
    EXPECT_NE(log.find("      bvalue      1.000    \nmu equal to       0.000    \n"),
              std::string::npos)
        << log;
    EXPECT_FALSE(w.exists("scat1.txt"));
  }
  {
    // nsim = 0: the answers and nothing else.
    workdir w("synthcat_nsim0");
    prepare(w, "input_time_simlearn.txt");
    w.write("input_SIM.txt", time_answers(0, "20.0"));
    ASSERT_EQ(w.run_program("synthcat"), 0);
    EXPECT_FALSE(w.exists("scat1.txt"));
    EXPECT_EQ(w.read("stdout.txt"), "");
  }
  {
    // A learning catalogue of 12000 events.
    workdir w("synthcat_full");
    prepare(w, "input_space_learn.txt");
    // 12001 rows 20 seconds apart from 2 January 2000 on.
    w.write("catalog.txt", e2e::crowded_catalogue(12001, 2000, 1, 2, 0, 2000, 141.1, 3.5));
    ASSERT_EQ(w.run_program("synthcat"), status_job) << w.read("stderr.txt");
    EXPECT_NE(w.read("stderr.txt").find("12000 or more events"), std::string::npos);
    const std::string log = w.read("logS.txt");
    EXPECT_NE(log.find(" ntot learning       12000\n too many events\n"), std::string::npos)
        << log.substr(log.size() > 200 ? log.size() - 200 : 0);
    EXPECT_FALSE(w.exists("scat1.txt"));
  }
}

TEST(Synthcat, CapacitiesAndBadGridsExitWithAMessage) {
  {
    workdir w("synthcat_names");
    prepare(w, "input_time_simlearn.txt");
    w.write("input_SIM.txt", time_answers(100000, "20.0"));
    EXPECT_EQ(w.run_program("synthcat"), 2);
    EXPECT_NE(
        w.read("stderr.txt").find("input_SIM.txt, line 1: number of catalogs 100000 above 99999"),
        std::string::npos)
        << w.read("stderr.txt");
    EXPECT_FALSE(w.exists("scat1.txt"));
  }
  {
    workdir w("synthcat_zerogrid");
    prepare(w, "input_space_learn.txt");
    w.write("grid.txt", "38.35 141.05 0.0\n38.35 141.15 0.0\n");
    EXPECT_EQ(w.run_program("synthcat"), 2);
    EXPECT_NE(w.read("stderr.txt").find("grid.txt"), std::string::npos);
  }
}

}  // namespace
