// quakefit: maximum-likelihood estimation of the ETAS parameters of a
// catalogue by very fast simulated annealing, in one process.
#include "fio.h"
#include "quakefit_body.h"

int main() {
  start_run("quakefit");
  quakefit_run(false);
}
