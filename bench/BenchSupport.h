#pragma once

#include "SyntheticHistory.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <optional>
#include <vector>

// What the benchmarks share: figures, git runs of their own, the history command and the
// repository to measure.
class GitClient;

namespace BenchSupport {

// The middle value (the mean of the two middle ones for an even count); 0 for none.
double median(std::vector<double> values);

// Runs /usr/bin/git in the folder, writing the input to it; whether it exited with 0. Its
// standard output goes to *output when given.
bool git(const QString& directory, const QStringList& arguments, const QByteArray& input = {},
         QByteArray* output = nullptr);

// The history loader's command over all refs: its limit and one more, to see a cut.
QStringList historyArguments(int limit);

// The run of a bare git command with the program's prefix and environment, read to its end, in
// milliseconds.
double bareRun(const GitClient& client, const QStringList& arguments);

// Writes a generated history of that shape into the folder and says what it holds; false (after
// saying why) when it cannot be made.
bool generateHistory(const QString& folder, const SyntheticHistoryShape& shape = {});

// The repository given, or else a generated history in the scratch folder; none (after saying
// why) when it cannot be made. Prints which one is measured.
std::optional<QString> repositoryToMeasure(const std::optional<QString>& given, const QTemporaryDir& scratch);

} // namespace BenchSupport
