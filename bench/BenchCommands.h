#pragma once

#include <QStringList>

// The commands of pindrel-bench. Each takes the arguments after its name and returns the
// program's exit code.
int historyBench(const QStringList& arguments);
int launchBench(const QStringList& arguments);
int refreshBench(const QStringList& arguments);
int viewBench(const QStringList& arguments);
int workingCopyBench(const QStringList& arguments);
