// fitcheck: log-likelihoods of catalogues simulated under given ETAS
// parameters, the reference distribution of the consistency test.
#include "fitcheck_body.h"

int main() { fitcheck_run(false); }
