#pragma once
#include <QStringList>

namespace runner {

// The arguments handed to the application: every argument but the program path, in order.
QStringList argumentsForApp(int argc, char** argv);
// The program's own rule: "--autostart" anywhere in the command line, the
// program path included, compared case-sensitively as a piece of text.
bool commandLineHasAutostart(int argc, char** argv);

// The whole program; returns the exit code.
int runnerMain(int argc, char** argv);

} // namespace runner
