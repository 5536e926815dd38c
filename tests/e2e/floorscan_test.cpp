// floorscan end to end: completeness report, out.tmp and GR_LAW.txt on a
// real aftershock extract and on a catalogue of selection and bin edges;
// the guarded catalogue opening and the stops on bad input.
#include <cmath>
#include <cstdio>
#include <sstream>
#include <vector>

#include "e2e_util.h"

namespace {
using e2e::workdir;

void prepare(const workdir& w, const std::string& answers) {
  w.copy_data("floorscan", {"miyagi.txt", "edges.txt"});
  w.copy_data_as("floorscan/" + answers, "inputb.txt");
}

// Columns of GR_LAW.txt: magnitude, cumulative count, count, b-value.
struct gr_row {
  double m;
  int cum, hist;
};
std::vector<gr_row> gr_rows(const std::string& text) {
  std::vector<gr_row> rows;
  std::istringstream in(text);
  gr_row r{};
  double b;
  while (in >> r.m >> r.cum >> r.hist >> b) rows.push_back(r);
  return rows;
}

TEST(Floorscan, RealExtractByteForByte) {
  workdir w("floorscan_miyagi");
  prepare(w, "input_miyagi.txt");
  ASSERT_EQ(w.run_program("floorscan"), 0) << w.read("stderr.txt");
  for (const char* f : {"logB.txt", "report.txt", "out.tmp", "GR_LAW.txt", "stdout.txt"})
    EXPECT_EQ(w.read(f), e2e::expected(std::string("floorscan/miyagi/") + f)) << f;
  // The table runs from mag0 to the largest magnitude; cum(1) is every event.
  const auto rows = gr_rows(w.read("GR_LAW.txt"));
  ASSERT_EQ(rows.size(), 53u);
  EXPECT_EQ(rows.front().cum, 383);
  for (size_t k = 0; k + 1 < rows.size(); ++k)
    EXPECT_EQ(rows[k].cum, rows[k].hist + rows[k + 1].cum) << k;
}

TEST(Floorscan, SelectionAndBinEdges) {
  // mag0 2.0, depthmax 20: an event before tstart, one at tstart (kept),
  // 1.95 (kept, bin 1) and 1.94 (not), two-decimal magnitudes on bin edges,
  // a depth beyond depthmax and one at it, then an event after tend that
  // ends the selection before a later M5.
  workdir w("floorscan_edges");
  prepare(w, "input_edges.txt");
  ASSERT_EQ(w.run_program("floorscan"), 0) << w.read("stderr.txt");
  for (const char* f : {"logB.txt", "edges_report.txt", "out.tmp", "GR_LAW.txt"})
    EXPECT_EQ(w.read(f), e2e::expected(std::string("floorscan/edges/") + f)) << f;
  const auto rows = gr_rows(w.read("GR_LAW.txt"));
  ASSERT_EQ(rows.size(), 8u);  // 2.0 .. 2.7: the M5 after the end is not taken
  const int hist[8] = {2, 1, 3, 3, 0, 1, 0, 1};
  for (int k = 0; k < 8; ++k) EXPECT_EQ(rows[k].hist, hist[k]) << "bin " << k + 1;
  EXPECT_EQ(rows[0].cum, 11);
  const std::string report = w.read("edges_report.txt");
  EXPECT_NE(report.find("maximum magnitude:   2.7\n"), std::string::npos);
  // Fewer than six bins in use beyond every candidate: MBS finds no bin
  // and reports no value.
  EXPECT_NE(report.find("MBS completeness magnitude:       NaN\n"), std::string::npos);
  // Maximum curvature: bins 3 and 4 hold 3 events each; the lower wins.
  EXPECT_EQ(w.read("out.tmp").substr(0, 18), "   2.20000005    \n");
}

TEST(Floorscan, ShiBoltErrorOfMoreThan46341Events) {
  // 50000 events spread evenly over ten bins from 2.0: N(N - 1) is beyond
  // the range of 4-byte integers, the error must still be the Shi-Bolt one.
  workdir w("floorscan_many");
  std::string cat;
  char line[96];
  const int n = 50000;
  for (int i = 0; i < n; ++i) {
    std::snprintf(line, sizeof line,
                  "2003 %2d %2d %2d %2d   0.00   38.4000  141.1000   10.00  %4.2f\n", i / 40320 + 1,
                  (i / 1440) % 28 + 1, (i / 60) % 24, i % 60, 2.0 + (i % 10) * 0.1);
    cat += line;
  }
  w.write("many.txt", cat);
  w.write("inputb.txt", "many.txt\nr.txt\n2.0\n20.0\n2003 1 1 0 0 0\n2003 12 31 0 0 0\n");
  ASSERT_EQ(w.run_program("floorscan"), 0) << w.read("stderr.txt");
  std::istringstream tmp(w.read("out.tmp"));
  double mc = 0, b = 0, sig = 0;
  tmp >> mc >> b >> sig;
  EXPECT_NEAR(mc, 2.0, 1e-6);  // equal bins: maximum curvature picks the first
  const double mean = 2.45, want_b = std::log10(std::exp(1.0)) / (mean - 1.95);
  const double want_sig = 2.30 * want_b * want_b * std::sqrt(0.0825 / (n - 1.0));
  EXPECT_NEAR(b, want_b, 1e-3 * want_b);
  EXPECT_NEAR(sig, want_sig, 1e-2 * want_sig);
}

TEST(Floorscan, CatalogueThatCannotBeOpenedKeepsItsLogLineAndNamesTheFile) {
  workdir w("floorscan_nocat");
  w.write("inputb.txt", "missing.txt\nreport.txt\n1.0\n14.0\n2003 7 26 0 0 0\n2003 7 27 0 0 0\n");
  ASSERT_EQ(w.run_program("floorscan"), 2);
  EXPECT_EQ(w.read("logB.txt"), " not able to open the catalog file\n");
  EXPECT_NE(w.read("stderr.txt")
                .find("inputb.txt, line 1: not able to open the catalog file "
                      "'missing.txt': No such file or directory"),
            std::string::npos)
      << w.read("stderr.txt");
  EXPECT_FALSE(w.exists("report.txt"));
  EXPECT_FALSE(w.exists("out.tmp"));
}

TEST(Floorscan, BadInputStopsWithAMessage) {
  {  // no event in the window: nothing can be estimated
    workdir w("floorscan_none");
    prepare(w, "input_edges.txt");
    w.write("inputb.txt", "edges.txt\nr.txt\n2.0\n20.0\n2004 1 1 0 0 0\n2004 2 1 0 0 0\n");
    w.write("out.tmp", "an earlier run\n");
    EXPECT_EQ(w.run_program("floorscan"), status_job);
    EXPECT_NE(w.read("stderr.txt").find("no event passes the selection"), std::string::npos);
    EXPECT_FALSE(w.exists("r.txt"));
    EXPECT_EQ(w.read("out.tmp"), "an earlier run\n");  // not touched by the failed run
  }
  {  // a report name longer than its answer holds is not written under its first 50 characters
    workdir w("floorscan_long_name");
    prepare(w, "input_edges.txt");
    const std::string name = std::string(60, 'r') + ".txt";
    w.write("inputb.txt", "edges.txt\n" + name + "\n2.0\n20.0\n2003 1 1 0 0 0\n2004 2 1 0 0 0\n");
    EXPECT_EQ(w.run_program("floorscan"), status_input);
    EXPECT_NE(w.read("stderr.txt")
                  .find("inputb.txt, line 2: the report file '" + std::string(50, 'r') +
                        "'; the name was cut to its first 50"),
              std::string::npos)
        << w.read("stderr.txt");
    EXPECT_FALSE(w.exists(std::string(50, 'r')));
  }
  {  // a magnitude beyond the 100 bins above mag0
    workdir w("floorscan_bins");
    w.write("big.txt",
            "2003  1 10  0  0   0.00   38.4000  141.1000   10.00  2.30\n"
            "2003  1 11  0  0   0.00   38.4000  141.1000   10.00  9.95\n");
    w.write("inputb.txt", "big.txt\nr.txt\n0.0\n20.0\n2003 1 1 0 0 0\n2003 2 1 0 0 0\n");
    EXPECT_EQ(w.run_program("floorscan"), 2);
    const std::string err = w.read("stderr.txt");
    EXPECT_NE(err.find("big.txt, line 2: the magnitude 9.95"), std::string::npos) << err;
    EXPECT_NE(err.find("9.95"), std::string::npos) << err;
  }
  {  // an event after tend that an older one the selection takes follows
    workdir w("floorscan_order");
    w.write("order.txt",
            "2003  1 10  0  0   0.00   38.4000  141.1000   10.00  2.30\n"
            "2033  1 11  0  0   0.00   38.4000  141.1000   10.00  2.30\n"
            "2003  1 12  0  0   0.00   38.4000  141.1000   10.00  1.00\n"
            "2003  1 13  0  0   0.00   38.4000  141.1000   10.00  2.30\n");
    w.write("inputb.txt", "order.txt\nr.txt\n2.0\n20.0\n2003 1 1 0 0 0\n2003 2 1 0 0 0\n");
    EXPECT_EQ(w.run_program("floorscan"), status_job);
    const std::string err = w.read("stderr.txt");
    EXPECT_NE(err.find("not in time order: order.txt, line 2 (2033 1 11 0 0 0)"), std::string::npos)
        << err;
    EXPECT_NE(err.find("later order.txt, line 4 (2003 1 13 0 0 0)"), std::string::npos) << err;
    EXPECT_FALSE(w.exists("r.txt"));
  }
  {  // a record that is not ten numbers
    workdir w("floorscan_badrec");
    w.write("bad.txt", "2003  1 10  0  0   0.00   38.4000  141.1000   10.00  x\n");
    w.write("inputb.txt", "bad.txt\nr.txt\n0.0\n20.0\n2003 1 1 0 0 0\n2003 2 1 0 0 0\n");
    EXPECT_EQ(w.run_program("floorscan"), 2);
    EXPECT_NE(w.read("stderr.txt").find("bad.txt"), std::string::npos);
    EXPECT_FALSE(w.exists("r.txt"));
    EXPECT_FALSE(w.exists("out.tmp"));
  }
  // A record is one line; its date must be a date.
  struct bad_record {
    const char* name;
    const char* records;
    const char* message;
  };
  const bad_record cases[] = {
      {"short",
       "2003  1 10  0  0   0.00   38.4000  141.1000   10.00\n"
       "2003  1 11  0  0   0.00   38.4000  141.1000   10.00  2.30\n",
       "short.txt, line 1: the catalogue record has 9 of its 10 values: the magnitude is missing"},
      {"month",
       "2003  1 10  0  0   0.00   38.4000  141.1000   10.00  2.30\n"
       "2003 13 11  0  0   0.00   38.4000  141.1000   10.00  2.30\n",
       "month.txt, line 2: the month of the catalogue record is 13"},
      {"day", "2003  1 40  0  0   0.00   38.4000  141.1000   10.00  2.30\n",
       "day.txt, line 1: the day of the catalogue record is 40"},
      // A placeholder magnitude, a latitude beyond the pole.
      {"magnitude", "2003  1 10  0  0   0.00   38.4000  141.1000   10.00 99.00\n",
       "magnitude.txt, line 1: the magnitude of the catalogue record is 99; it must be -3 to 10"},
      {"latitude", "2003  1 10  0  0   0.00   95.0000  141.1000   10.00  2.30\n",
       "latitude.txt, line 1: the latitude of the catalogue record is 95; it must be -90 to 90"},
  };
  for (const bad_record& c : cases) {
    workdir w(std::string("floorscan_rec_") + c.name);
    w.write(std::string(c.name) + ".txt", c.records);
    w.write("inputb.txt",
            std::string(c.name) + ".txt\nr.txt\n0.0\n20.0\n2003 1 1 0 0 0\n2003 2 1 0 0 0\n");
    EXPECT_EQ(w.run_program("floorscan"), 2) << c.name;
    EXPECT_NE(w.read("stderr.txt").find(c.message), std::string::npos)
        << c.name << ": " << w.read("stderr.txt");
    EXPECT_FALSE(w.exists("r.txt")) << c.name;
  }
}

}  // namespace
