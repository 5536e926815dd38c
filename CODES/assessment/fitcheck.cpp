// fitcheck: log-likelihoods of catalogues simulated under given ETAS
// parameters, the reference distribution of the consistency test.
#include "fio.h"
#include "fitcheck_body.h"

int main() {
  start_run("fitcheck");
  fitcheck_run(false);
}
