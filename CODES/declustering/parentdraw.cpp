// parentdraw: random identification of the direct parent of every target
// event, Nrun times over, under given ETAS parameters.
#include "parentdraw_body.h"

int main() { parentdraw_run(false); }
