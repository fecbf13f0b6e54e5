#include "BenchCommands.h"

#include <QApplication>
#include <cstdio>
#include <functional>
#include <map>

// pindrel-bench COMMAND [ARGUMENTS]: runs one benchmark. Further commands are added to the
// table below, each in a file of its own beside HistoryBench.cpp.
int main(int argc, char** argv) {
    if (isLaunchChild(argc, argv))
        return runLaunchChild(argc, argv);
    // The view benchmarks paint real widgets; offscreen keeps them independent of a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const std::map<QString, std::function<int(const QStringList&)>> commands{
        {QStringLiteral("history"), historyBench},
        {QStringLiteral("launch"), launchBench},
        {QStringLiteral("refresh"), refreshBench},
        {QStringLiteral("working-copy"), workingCopyBench},
        {QStringLiteral("view"), viewBench},
    };

    QStringList arguments = app.arguments().mid(1);
    const auto command = arguments.isEmpty() ? commands.end() : commands.find(arguments.first());
    if (command == commands.end()) {
        std::fprintf(stderr, "usage: pindrel-bench COMMAND [ARGUMENTS]\ncommands:");
        for (const auto& [name, run] : commands)
            std::fprintf(stderr, " %s", qPrintable(name));
        std::fprintf(stderr, "\n");
        return 2;
    }
    arguments.removeFirst();
    return command->second(arguments);
}
