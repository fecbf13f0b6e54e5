/*
 * Hands the command line to runPindrel() and returns its result as the exit code.
 */
#include "app/MainWindow.h"
#include "app/MyApp.h"

int main(int argc, char** argv) {
    return runPindrel(argc, argv);
}
