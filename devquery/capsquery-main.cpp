// Process entry of capsquery, the CUPS filter for the driver's command jobs.
#include "devquery/commandparser.h"

int main(int argc, char* argv[]) {
    return qz::commandFilterMain(argc, argv);
}
