// parentdraw: random identification of the direct parent of every target
// event, Nrun times over, under given ETAS parameters.
#include "fio.h"
#include "parentdraw_body.h"

int main() {
  start_run("parentdraw");
  parentdraw_run(false);
}
