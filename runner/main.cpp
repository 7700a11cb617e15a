/*
 * Passes the command line to runnerMain and returns its result.
 */
#include "runner_main.h"

int main(int argc, char** argv) { return runner::runnerMain(argc, argv); }
