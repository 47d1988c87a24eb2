/*
 * Hands the whole program to runTavelin, whose result becomes the exit status.
 */
#include "app/commandline.h"

int main(int argc, char* argv[]) {
    // Status 2 means a wrong command line or folder; otherwise it is the event loop's.
    return runTavelin(argc, argv);
}
