// quakefit and quakefit_multi end to end.
#include <cmath>
#include <cstdio>
#include <random>
#include <sstream>
#include <vector>

#include "catalog.h"
#include "dates.h"
#include "e2e_util.h"
#include "geometry.h"
#include "grid.h"

namespace {
using e2e::workdir;

// Time-only ETAS catalogue by Ogata's thinning, in days from 1 January 2000:
// background rate mu, triggering k*exp(alpha*(m - m0))*(t - ti + c)^(-p),
// Gutenberg-Richter magnitudes with b = 1 above m0.
struct truth {
  // A catalogue event of magnitude m0 lifts the rate at once by k * c^(-p) = 0.02 * 0.01^(-1.2),
  // about 5.0 a day against the background 0.2.
  double mu = 0.2, k = 0.02, p = 1.2, c = 0.01, alpha = 1.0;
};

// Draws from one generator in a fixed order: waiting time, acceptance, then a magnitude if
// accepted. Changing the order, the seed or the truth gives another catalogue, whose event counts
// may no longer match the stored logE_time.txt.
std::string simulate(const truth& th, double tmax, double m0, unsigned seed) {
  std::mt19937_64 gen(seed);
  std::uniform_real_distribution<double> u(0.0, 1.0);
  const double beta = std::log(10.0);
  std::vector<double> t, m;
  auto lambda = [&](double x) {
    double s = th.mu;
    for (size_t i = 0; i < t.size(); ++i)
      s += th.k * std::exp(th.alpha * (m[i] - m0)) * std::pow(x - t[i] + th.c, -th.p);
    return s;
  };
  double x = 0.001;
  while (true) {
    // The intensity only decays between events, so its value just after x
    // bounds it until the next event.
    const double bound = lambda(x);
    // Exponential waiting time at the rate of the bound. u lies in [0, 1), so 1 - u is never 0 and
    // the logarithm stays finite. x moves on even when the candidate is then rejected, which gives
    // the next pass a lower bound.
    x += -std::log(1.0 - u(gen)) / bound;
    if (x >= tmax) break;
    // Keeps the candidate with probability lambda(x) / bound, which thins the constant rate down
    // to the true intensity.
    if (u(gen) * bound <= lambda(x)) {
      t.push_back(x);
      // A draw of 0.9 gives -log(0.1) / log(10) = 1, so magnitude m0 + 1.
      m.push_back(m0 - std::log(1.0 - u(gen)) / beta);
    }
  }
  std::ostringstream out;
  for (size_t i = 0; i < t.size(); ++i) {
    int y, mo, d, h, mi;
    float s;
    // Near day 800 a float resolves only about 5 seconds, so two very close events can get the
    // same time.
    convers_time_date_day(static_cast<float>(t[i]), 2000, y, mo, d, h, mi, s);
    char line[120];
    // Seconds and magnitude are cut, not rounded: 59.999 would otherwise print as 60.00, which is
    // no valid second.
    std::snprintf(line, sizeof line, "%4d %2d %2d %2d %2d %6.2f %9.4f %9.4f %7.2f %5.2f\n", y, mo,
                  d, h, mi, std::floor(s * 100.0f) / 100.0f, 38.4, 141.1, 10.0,
                  std::floor(m[i] * 100.0) / 100.0);
    out << line;
  }
  return out.str();
}

using e2e::lines_of;

// The end date, 11 March 2002, is day 800 from 1 January 2000, the tmax of synthetic(). The five
// pairs bound mu, k, p, c and alpha in that order, and each holds the value in truth.
std::string qf_time_answers(int nrun, const std::string& bounds_p = "1.0 1.6") {
  return std::to_string(nrun) +
         "\n0\n0\ncatalog.txt\n3.0\n9.0\n50.0\n"
         "2000 1 1 0 0 0.0\n2000 1 1 0 0 0.0\n2002 3 11 0 0 0.0\n"
         "0.02 1.0\n0.001 0.2\n" +
         bounds_p + "\n0.001 0.1\n0.2 2.0\n1.0\n5\n0.05\n5\n";
}

// Simulated on first use and then shared, so quakefit and fitscore work on the same events.
const std::string& synthetic() {
  static const std::string cat = simulate(truth{}, 800.0, 3.0, 20261221);
  return cat;
}

// Parses the log-likelihood of a LOGLIK_tmp.txt.
double loglik_tmp(const std::string& text) { return std::stod(lines_of(text).at(2)); }

// Threshold, dates and the 50.0 repeat those of qf_time_answers; the two programs' scores can be
// compared only while they agree.
std::string fitscore_answers(double mu, double k, double p, double c, double alpha) {
  char buf[512];
  std::snprintf(buf, sizeof buf,
                "0\n0\ncatalog.txt\n3.0\n50.0\n2000 1 1 0 0 0.0\n2000 1 1 0 0 0.0\n"
                "2002 3 11 0 0 0.0\n%.9g\n%.9g\n%.9g\n%.9g\n%.9g\n",
                mu, k, p, c, alpha);
  return buf;
}

TEST(Quakefit, TimeOnlyRecordsLogAndRecovery) {
  workdir w("qf_time");
  w.write("catalog.txt", synthetic());
  w.write("input_QF.txt", qf_time_answers(2));
  ASSERT_EQ(w.run_program("quakefit"), 0) << w.read("stderr.txt");

  // The log holds the questions and answers and the two event counts only.
  EXPECT_EQ(w.read("logE.txt"), e2e::expected("quakefit/logE_time.txt"));
  EXPECT_FALSE(w.exists("u_xy.txt"));

  // Two records of the time-only layout: 5 e15.5, a blank, e20.8, e15.5, i10.
  const auto rec = lines_of(w.read("PAR_ETAS.txt"));
  ASSERT_EQ(rec.size(), 2u);
  for (const auto& r : rec) {
    // 5 * 15 + 1 + 20 + 15 + 10 = 121. Asserted first because the fixed columns below are read by
    // position.
    ASSERT_EQ(r.size(), 121u) << r;
    EXPECT_EQ(r[75], ' ');
    // An exponent such as E+00 fills the last four columns of a field, so the E stands at offset
    // 11 of 15.
    for (int f = 0; f < 5; ++f) EXPECT_EQ(r.substr(15 * f + 11, 1), "E") << r;
    EXPECT_EQ(r.substr(92, 1), "E") << r;
    EXPECT_EQ(r.substr(107, 1), "E") << r;
  }

  // At least 11 progress lines per run, carrying rank 0 and the run number.
  int run1 = 0, run2 = 0;
  for (const auto& l : lines_of(w.read("stdout.txt"))) {
    std::istringstream in(l);
    int rank = -1, run = 0;
    // Lines that do not begin with two integers are other screen output and are passed over.
    if (!(in >> rank >> run) || rank != 0) continue;
    if (run == 1) ++run1;
    if (run == 2) ++run2;
  }
  EXPECT_GE(run1, 11);
  EXPECT_GE(run2, 11);

  // Recovery: the best run scores at least the log-likelihood of the true
  // parameters, and fitscore at the reported point reproduces its score.
  double best = -1e300;
  std::string best_rec;
  for (const auto& r : rec) {
    const double ll = std::stod(r.substr(76, 20));
    if (ll > best) best = ll, best_rec = r;
  }
  const truth th;
  workdir f("qf_time_score");
  f.write("catalog.txt", synthetic());
  f.write("input_LOGLIK.txt", fitscore_answers(th.mu, th.k, th.p, th.c, th.alpha));
  ASSERT_EQ(f.run_program("fitscore"), 0) << f.read("stderr.txt");
  // Taken before the second fitscore run below, which writes the same file again.
  const double ll_true = loglik_tmp(f.read("LOGLIK_tmp.txt"));
  // The truth lies inside the search bounds, so the maximum cannot score below it; 0.05 allows for
  // a search that ends just short of the peak.
  EXPECT_GE(best, ll_true - 0.05) << best_rec;

  double v[5];
  for (int i = 0; i < 5; ++i) v[i] = std::stod(best_rec.substr(15 * i, 15));
  f.write("input_LOGLIK.txt", fitscore_answers(v[0], v[1], v[2], v[3], v[4]));
  ASSERT_EQ(f.run_program("fitscore"), 0);
  // The record keeps five digits of each parameter: allow for that.
  EXPECT_NEAR(loglik_tmp(f.read("LOGLIK_tmp.txt")), best, 0.2 + 1e-4 * std::fabs(best));
}

TEST(Quakefit, SpaceTimeWithBackgroundEstimationWritesShares) {
  workdir w("qf_space");
  w.copy_data_as("quakefit/catalog_space.txt", "catalog.txt");
  w.copy_data("quakefit", {"GRID_BACK.txt"});
  w.copy_data_as("quakefit/input_space.txt", "input_QF.txt");
  ASSERT_EQ(w.run_program("quakefit"), 0) << w.read("stderr.txt");
  EXPECT_EQ(w.read("logE.txt"), e2e::expected("quakefit/logE_space.txt"));

  const auto rec = lines_of(w.read("PAR_ETAS.txt"));
  ASSERT_EQ(rec.size(), 2u);
  // 45 columns more than a time-only record, the width of three further e15.5 fields.
  for (const auto& r : rec) EXPECT_EQ(r.size(), 166u) << r;

  const auto cells = lines_of(w.read("u_xy.txt"));
  const auto grid = lines_of(w.read("GRID_BACK.txt"));
  ASSERT_EQ(cells.size(), grid.size());
  double sum1 = 0, sum2 = 0;
  for (const auto& l : cells) {
    std::istringstream in(l);
    double lat, lon, s1, s2, extra;
    ASSERT_TRUE(in >> lat >> lon >> s1 >> s2) << l;
    // A fifth value on the line would mean a changed layout.
    EXPECT_FALSE(in >> extra) << l;
    EXPECT_TRUE(std::isfinite(s1) && std::isfinite(s2)) << l;
    sum1 += s1, sum2 += s2;
  }
  // Each share column is normalised by itself over all cells; the tolerance covers the rounding of
  // the printed values.
  EXPECT_NEAR(sum1, 1.0, 1e-4);
  EXPECT_NEAR(sum2, 1.0, 1e-4);
}

TEST(Quakefit, UntestedLimitsStopWithAMessage) {
  struct bad {
    const char* name;
    std::string answers;
    const char* says;
  };
  std::string wrong_npar = qf_time_answers(1);
  // The seven characters replaced reach to 0.05, which singles out this 5 from the one on the last
  // line. If the answers change and the text is not found, replace throws instead of testing an
  // unaltered file.
  wrong_npar.replace(wrong_npar.rfind("\n5\n0.05"), 7, "\n8\n0.05");
  const bad cases[] = {
      {"nrun0", qf_time_answers(0), "Nrun"},
      {"nrun101", qf_time_answers(101), "Nrun"},
      {"npar", wrong_npar, "npar"},
  };
  for (const bad& b : cases) {
    workdir w(std::string("qf_bad_") + b.name);
    w.write("catalog.txt", synthetic());
    w.write("input_QF.txt", b.answers);
    EXPECT_EQ(w.run_program("quakefit"), 2) << b.name;
    EXPECT_NE(w.read("stderr.txt").find(b.says), std::string::npos) << b.name;
    // The refusal must leave no record file that could pass for a result.
    EXPECT_FALSE(w.exists("PAR_ETAS.txt")) << b.name;
  }
}

TEST(QuakefitMulti, TwoProcessesWriteTheirOwnRecordsAndOneCleanLog) {
  if (e2e::mpi_launcher().empty()) GTEST_SKIP() << "no MPI launcher";
  workdir w("qf_multi");
  w.write("catalog.txt", synthetic());
  w.write("input_QF.txt", qf_time_answers(2));
  ASSERT_EQ(w.run(e2e::mpi_launcher() + " -n 2 " + BIN_DIR + "/quakefit_multi"), 0)
      << w.read("stderr.txt");
  // The same stored log as for the single program: two processes must not double or mix its lines.
  EXPECT_EQ(w.read("logE.txt"), e2e::expected("quakefit/logE_time.txt"));
  EXPECT_FALSE(w.exists("PAR_ETAS.txt"));
  const auto r1 = lines_of(w.read("PAR_ETAS1.txt"));
  const auto r2 = lines_of(w.read("PAR_ETAS2.txt"));
  // Nrun counts for each process, so two processes make four runs in all.
  EXPECT_EQ(r1.size(), 2u);
  EXPECT_EQ(r2.size(), 2u);
  // The ranks seed apart: their runs differ.
  EXPECT_NE(r1, r2);
  int rank1_lines = 0;
  for (const auto& l : lines_of(w.read("stdout.txt"))) {
    std::istringstream in(l);
    int rank = -1;
    if (in >> rank && rank == 1) ++rank1_lines;
  }
  // Two runs of at least 11 progress lines each, as for rank 0 in the single program.
  EXPECT_GE(rank1_lines, 22);
}
}  // namespace
