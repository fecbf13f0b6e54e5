#pragma once

#include <QStringList>

// The commands of pindrel-bench. Each takes the arguments after its name and returns the
// program's exit code.
int historyBench(const QStringList& arguments);
int launchBench(const QStringList& arguments);
// The launch benchmark's measured process: the program's own start, told apart by its arguments
// before any application object exists.
bool isLaunchChild(int argc, char** argv);
int runLaunchChild(int argc, char** argv);
int refreshBench(const QStringList& arguments);
int viewBench(const QStringList& arguments);
int workingCopyBench(const QStringList& arguments);
