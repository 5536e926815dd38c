// quakefit: maximum-likelihood estimation of the ETAS parameters of a
// catalogue by very fast simulated annealing, in one process.
#include "quakefit_body.h"

int main() { quakefit_run(false); }
