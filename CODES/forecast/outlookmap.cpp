// outlookmap: expected number of events per cell in a forecast window, from
// the learning events and from stochastic continuations of the catalogue.
#include "fio.h"
#include "outlookmap_body.h"

int main() {
  start_run("outlookmap");
  outlookmap_run(false);
}
