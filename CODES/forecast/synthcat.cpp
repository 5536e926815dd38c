// synthcat: synthetic catalogues of the ETAS model with given parameters
// over a target period, one catalogue file per simulation, optionally
// following a real learning catalogue or a simulated learning period.
#include <cmath>
#include <string>

#include "fio.h"
#include "frame.h"
#include "library.h"
#include "rnd.h"
#include "simulation.h"

namespace {

float dep[nevmax + 1];
float pr[ncellmax + 1];
float ralias[ncellmax + 1];
int a[ncellmax + 1];
int father[nevmax + 1];

}  // namespace

int main() {
  ilog = 27;
  open_unknown(ilog, "logS.txt");
  par.pi = 3.1415927f;
  int nlearn = 0;
  open_old(4, "input_SIM.txt");

  int sim_learning_flag = 0, year0 = 0;
  const int nsim = ask_int("number of catalogs", "nsim");
  logic.ispacetime = ask_int("space and time? (yes=1,no=0)", "ispacetime");
  const int itimeunit = ask_int("Time unit: days or years?(0=d,1=y)", "itimeunit");
  const int learn_file_flag =
      ask_int("catalog file name for learning? (yes=1,no=0)", "learn_file_flag");

  std::string catfile, gridfile;
  float tlearn = 0;
  if (learn_file_flag == 1) {
    catfile = answer_text("CATALOG FILE NAME", 1000, "catfile");
    tlearn = ask_date_then_convert(4, "enter the starting time of learning catalog", "tlearn",
                                   itimeunit, year0, true);
  } else {
    sim_learning_flag =
        ask_int("do you want a simulated learning period?(yes=1,no=0)", "sim_learning_flag");
  }
  if (logic.ispacetime == 1) {
    gridfile = answer_text("BACKGROUND INPUT SPATIAL GRID FILE", 1000, "gridfile");
  }

  par.mag0 = answer_real("(a12 f10.1)", "minimum magnitude", "mag0");
  const float depthmax = answer_real("(a12 f10.1)", "maximum depth", "depthmax");
  par.magmax = answer_real("(a12 f10.1)", "maximum  magnitude", "magmax");

  // The dates of this program are echoed as answered and converted after.
  const float tstart = ask_date_then_convert(4, "enter the starting time of simulated catalogs",
                                             "tstart", itimeunit, year0, learn_file_flag != 1);
  const float tend = ask_date_then_convert(4, "enter the ending time of simulated catalogs", "tend",
                                           itimeunit, year0, false);

  auto param = [](const char* label, const char* what) {
    return answer_real("(a12 g15.4)", label, what);
  };
  float sim_learning_length = 0;
  if (learn_file_flag != 1 && sim_learning_flag == 1)
    sim_learning_length =
        param("time lenght simulated learning period", "sim_learning_length");
  answer_time_params(par.mu, par.k, par.p, par.c, par.alpha);
  if (logic.ispacetime == 1) {
    par.d = param("d", "d");
    par.q = fix_q(param("q", "q"));
    par.gamma = param("gamma", "gamma");
  }
  par.bvalue = param("bvalue", "bvalue");
  float step = 0;
  if (logic.ispacetime == 1) step = param("STEP", "step");
  const float tlength = tend - tstart;
  close_unit(4);

  if (par.mu == 0.0f) {
    wfmt(ilog, "(a12 g15.4)", "mu equal to 0", par.mu);
    close_unit(ilog);
    stop_run();
  }

  if (learn_file_flag == 1) {
    read_cat(catfile, itimeunit, year0, par.mag0, depthmax, tlearn, tstart, nlearn, cat.t,
             cat.ylat, cat.xlon, cat.xmag, dep);
    wfree(ilog, "ntot learning", nlearn);
    // The reader may leave the record that ended its window behind the
    // kept rows; simulated events have no depth.
    for (int i = nlearn + 1; i <= nevmax; ++i) dep[i] = 0.0f;
  }
  if (nlearn > 11999) {
    wfree(ilog, "too many events");
    close_unit(ilog);
    stop_run();
  }

  int ncells = 0;
  if (logic.ispacetime == 1) {
    read_grid(gridfile, step, grid.ycell, grid.xcell, grid.valcell, grid2.xcmin, grid2.xcmax,
              grid2.ycmin, grid2.ycmax, grid.areacell, ncells);
    float sum_mu = 0;
    for (int j = 1; j <= ncells; ++j) sum_mu += grid.valcell[j];
    // The cell values are relative weights: with no positive total there is
    // no share to draw a background cell from.
    if (!(sum_mu > 0.0f))
      fatal("grid file '" + trim_name(gridfile.substr(0, 200)) + "': " +
            std::to_string(ncells) + " cells whose values do not sum to a positive number");
    for (int j = 1; j <= ncells; ++j) pr[j] = grid.valcell[j] / sum_mu;
    alias(pr, ncells, ralias, a);
  }

  if (nsim > 99999)
    fatal("number of catalogs " + std::to_string(nsim) +
          " above 99999, the most the numbered catalogue names scat1.txt..scat99999.txt allow");
  for (int isim = 1; isim <= nsim; ++isim) {
    wfree(ilog, "simulation ", isim, " of ", nsim);
    wfree(screen, "simulation ", isim, " of ", nsim);
    open_unknown(3, numbered_name("scat", isim));
    int nev = 0;
    simulation(nlearn, ncells, tstart - sim_learning_length, tstart + tlength, nev, ralias, a, pr,
               father);
    wfree(ilog, isim, nlearn, nev - nlearn);
    wfree(screen, isim, nlearn, nev - nlearn);
    for (int i = nlearn + 1; i <= nev; ++i) {
      if (cat.t[i] < tstart) continue;
      int iy = 0, imo = 0, id = 0, ih = 0, imi = 0;
      float sec = 0;
      convers_time_date(itimeunit, year0, cat.t[i], iy, imo, id, ih, imi, sec);
      wfmt(3, "(5i5,f8.2,3f12.3,f6.1,i10)", iy, imo, id, ih, imi, sec, cat.ylat[i], cat.xlon[i],
           dep[i], cat.xmag[i]);
    }
    close_unit(3);
  }
  close_unit(ilog);
  stop_run();
}
