// Entry of pdehost, the print-dialog host program; everything happens in pdeHostMain.
#include "host/pdehost.h"

int main(int argc, char** argv) {
    return qz::pdeHostMain(argc, argv);
}
