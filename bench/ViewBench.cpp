#include "BenchCommands.h"
#include "BenchSupport.h"
#include "SyntheticHistory.h"
#include "git/GitClient.h"
#include "git/GitError.h"
#include "git/GitParser.h"
#include "github/gui/TimelineEntry.h"
#include "model/RepositoryModel.h"
#include "views/CommitDetailView.h"
#include "views/CommitMessageView.h"
#include "views/CommitRowDelegate.h"
#include "views/HistoryListModel.h"
#include "views/HistoryListView.h"

// Header-only: QCoro::waitFor never returns when the task throws; this await rethrows.
#include "../tests/support/Await.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

#ifdef __GLIBC__
#include <malloc.h>
#endif

// pindrel-bench view [REPO]
//
// The history list as the user meets it, offscreen at 1000×600 with a real RepositoryModel:
//  (a) from the start of a history load to the first frame with commit rows painted, against the
//      same git log alone through the same runner (interleaved rounds, medians, their ratio);
//  (b) the time of each frame while the whole loaded history is scrolled a page at a time;
//  (c) the time of each keystroke of a one-letter and a five-letter search (filter and frame);
//  (d) resident memory before and after the load;
//  (e) long texts: a 2 MiB commit message in the commit detail and a 65,536-character comment of
//      "[](" in a conversation entry, each from its creation to its first frame, and each resize
//      of its window between two widths (medians).
// Last line: "view: first rows ratio R, frame median A ms max B ms, search C ms, message show D ms
// resize E ms, comment show F ms resize G ms".

using namespace BenchSupport;

namespace {
constexpr int rounds = 21;
constexpr int searchRepeats = 9;

double maximum(const std::vector<double>& values) {
    return values.empty() ? 0 : *std::max_element(values.begin(), values.end());
}

// Resident memory in MB, after handing freed heap back to the system where the C library can.
double residentMegabytes() {
#ifdef __GLIBC__
    malloc_trim(0);
#endif
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    return 0;
}

double millisecondsSince(const QElapsedTimer& timer) {
    return timer.nsecsElapsed() / 1e6;
}

// A model of the repository with its history list shown, nothing loaded yet.
struct Window {
    std::shared_ptr<RepositoryModel> model;
    std::unique_ptr<HistoryListView> view;

    explicit Window(const QString& repository)
        : model(RepositoryModel::create(repository, std::nullopt))
        , view(std::make_unique<HistoryListView>(model)) {
        view->resize(1000, 600);
        view->show();
        // Let the window appear and paint its first (empty) frame before anything is timed.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }

    // Starts the history load and returns the milliseconds until a frame showed commit rows;
    // *viewPart gets the part of them after the model announced the new rows.
    double loadToFirstRows(double* viewPart = nullptr) {
        CommitRowDelegate* delegate = view->delegate();
        delegate->resetPaintedCommitRows();
        bool done = false;
        QElapsedTimer timer;
        double announced = 0;
        const QMetaObject::Connection connection =
            QObject::connect(model.get(), &RepositoryModel::historyItemsChanged,
                             [&] { announced = millisecondsSince(timer); });
        timer.start();
        auto load = [](std::shared_ptr<RepositoryModel> m, bool* finished) -> QCoro::Task<> {
            co_await m->loadHistory();
            *finished = true;
        };
        QCoro::Task<> task = load(model, &done);
        while (delegate->paintedCommitRows() == 0)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        const double ms = millisecondsSince(timer);
        while (!done)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        QObject::disconnect(connection);
        if (viewPart)
            *viewPart = ms - announced;
        return ms;
    }

    // One frame: the list's viewport painted now.
    double frame() {
        QElapsedTimer timer;
        timer.start();
        view->list()->viewport()->repaint();
        return millisecondsSince(timer);
    }
};

// A window of the detail column's size holding one view at a time, shown before anything is timed.
struct Host {
    QWidget window;
    QVBoxLayout* layout;

    Host()
        : layout(new QVBoxLayout(&window)) {
        layout->setContentsMargins(0, 0, 0, 0);
        window.resize(900, 700);
        window.show();
        QCoreApplication::processEvents();
    }

    // Lays out and paints what the window holds now.
    void frame() {
        QCoreApplication::processEvents();
        window.repaint();
    }

    // The median of resizes between two widths, each with its frame.
    double resizes() {
        std::vector<double> times;
        for (int i = 0; i < 10; ++i) {
            QElapsedTimer timer;
            timer.start();
            window.resize(i % 2 ? 900 : 640, 700);
            frame();
            times.push_back(millisecondsSince(timer));
        }
        window.resize(900, 700);
        frame();
        return median(times);
    }
};

struct TextFigures {
    double show = 0;
    double resize = 0;
    double complete = 0; // a message: until the last of it is in the text box
};

// A commit with a message of 2 MiB of ordinary lines, in a repository of its own.
std::optional<QString> commitWithHugeMessage(const QString& directory) {
    QByteArray message = "A message of two mebibytes\n\n";
    for (int line = 0; message.size() < 2 * 1024 * 1024; ++line)
        message += "Line " + QByteArray::number(line) +
                   " of a long message that explains, once more and at length, why this change was made.\n";
    QByteArray hash;
    if (!git(directory, {QStringLiteral("init"), QStringLiteral("-q")}) ||
        !git(directory,
             {QStringLiteral("-c"), QStringLiteral("user.name=Bench"), QStringLiteral("-c"),
              QStringLiteral("user.email=bench@example.com"), QStringLiteral("commit"), QStringLiteral("-q"),
              QStringLiteral("--allow-empty"), QStringLiteral("-F"), QStringLiteral("-")},
             message) ||
        !git(directory, {QStringLiteral("rev-parse"), QStringLiteral("HEAD")}, {}, &hash))
        return std::nullopt;
    return QString::fromLatin1(hash.trimmed());
}

std::optional<TextFigures> hugeMessageFigures(const QString& directory) {
    const std::optional<QString> hash = commitWithHugeMessage(directory);
    if (!hash)
        return std::nullopt;
    std::shared_ptr<RepositoryModel> model = RepositoryModel::create(directory, std::nullopt);
    Host host;
    TextFigures figures;
    std::vector<double> shows, completes;
    for (int round = 0; round < 5; ++round) {
        QElapsedTimer timer;
        timer.start();
        auto view = std::make_unique<CommitDetailView>(model, *hash);
        host.layout->addWidget(view.get());
        while (!view->commit() && !view->errorMessage())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        host.frame();
        shows.push_back(millisecondsSince(timer));
        if (view->errorMessage())
            return std::nullopt;
        // The rest of the message goes in from the event loop; the resizes come after that.
        while (!view->messageView()->isComplete())
            QCoreApplication::processEvents();
        completes.push_back(millisecondsSince(timer));
        if (round == 0)
            figures.resize = host.resizes();
    }
    figures.show = median(shows);
    figures.complete = median(completes);
    return figures;
}

TextFigures craftedCommentFigures() {
    QString text;
    while (text.size() < 65536)
        text += QStringLiteral("[](");
    text.truncate(65536);
    Host host;
    auto* area = new QScrollArea(&host.window);
    area->setWidgetResizable(true);
    host.layout->addWidget(area);
    host.frame();
    TextFigures figures;
    std::vector<double> shows;
    for (int round = 0; round < 5; ++round) {
        QElapsedTimer timer;
        timer.start();
        auto* column = new QWidget;
        auto* columnLayout = new QVBoxLayout(column);
        columnLayout->addWidget(
            new TimelineEntry(QStringLiteral("someone"), QDateTime::currentDateTime(), text, std::nullopt));
        columnLayout->addStretch(1);
        area->setWidget(column); // deletes the previous round's
        host.frame();
        shows.push_back(millisecondsSince(timer));
        if (round == 0)
            figures.resize = host.resizes();
    }
    figures.show = median(shows);
    return figures;
}

} // namespace

int viewBench(const QStringList& arguments) {
    std::optional<QString> repository;
    for (const QString& argument : arguments) {
        if (!repository && !argument.startsWith(u'-')) {
            repository = argument;
        } else {
            std::fprintf(stderr, "usage: pindrel-bench view [REPO]\n");
            return 2;
        }
    }

    QTemporaryDir scratch;
    repository = repositoryToMeasure(repository, scratch);
    if (!repository)
        return 1;
    std::fflush(stdout);

    // (d) Memory: an empty window first, then the same window with the history loaded and shown.
    // This first load also warms git's and the file system's caches for the timed rounds.
    std::unique_ptr<Window> window = std::make_unique<Window>(*repository);
    const double memoryBefore = residentMegabytes();
    window->loadToFirstRows();
    if (const auto error = window->model->historyError()) {
        std::fprintf(stderr, "history load failed: %s\n", qPrintable(*error));
        return 1;
    }
    const double memoryAfter = residentMegabytes();
    const QList<Commit>& commits = window->model->commits();
    qsizetype months = 0;
    for (const HistoryItem& item : window->model->historyItems())
        months += item.isMonth();
    std::printf("history: %lld commits%s, %lld month headers, widest graph %d lanes\n",
                qlonglong(commits.size()), window->model->isHistoryTruncated() ? " (cut at the limit)" : "",
                qlonglong(months), window->model->maxLaneCount());

    // (a) First rows against git log alone, alternating which goes first.
    const GitClient client(*repository);
    const QStringList logArguments = historyArguments(window->model->historyLimit());
    std::vector<double> bare, firstRows, viewParts;
    try {
        auto timeBare = [&] {
            QElapsedTimer timer;
            timer.start();
            const QByteArray output = await(client.runData(logArguments));
            Q_UNUSED(output);
            return millisecondsSince(timer);
        };
        auto timeView = [&] {
            Window fresh(*repository); // made and shown outside the measurement
            double viewPart = 0;
            const double ms = fresh.loadToFirstRows(&viewPart);
            viewParts.push_back(viewPart);
            return ms;
        };
        timeBare();
        for (int round = 0; round < rounds; ++round) {
            if (round % 2) {
                bare.push_back(timeBare());
                firstRows.push_back(timeView());
            } else {
                firstRows.push_back(timeView());
                bare.push_back(timeBare());
            }
        }
    } catch (const GitError& error) {
        std::fprintf(stderr, "git failed: %s\n", qPrintable(error.message()));
        return 1;
    }
    const double bareMedian = median(bare), firstRowsMedian = median(firstRows);
    const double ratio = firstRowsMedian / bareMedian;
    std::printf("git log alone:    median %.1f ms over %d runs\n", bareMedian, rounds);
    std::printf("load to first rows: median %.1f ms over %d runs (ratio %.2f), of which %.1f ms from the new "
                "rows to their first frame\n",
                firstRowsMedian, rounds, ratio, median(viewParts));

    // (b) Scrolling the whole history a page at a time, one frame a page.
    HistoryList* list = window->view->list();
    QScrollBar* bar = list->verticalScrollBar();
    bar->setValue(0);
    window->frame();
    std::vector<double> frames;
    while (bar->value() < bar->maximum()) {
        QElapsedTimer timer;
        timer.start();
        bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
        list->viewport()->repaint();
        frames.push_back(millisecondsSince(timer));
    }
    const double frameMedian = median(frames), frameMax = maximum(frames);
    std::printf("scrolling: %zu frames, median %.2f ms, max %.2f ms\n", frames.size(), frameMedian, frameMax);
    // Where the slowest frames were, to tell a costly part of the history from a busy machine.
    std::vector<size_t> slowest(frames.size());
    for (size_t i = 0; i < slowest.size(); ++i)
        slowest[i] = i;
    const size_t shownSlowest = std::min<size_t>(3, slowest.size());
    std::partial_sort(slowest.begin(), slowest.begin() + shownSlowest, slowest.end(),
                      [&](size_t a, size_t b) { return frames[a] > frames[b]; });
    std::printf("slowest frames:");
    for (size_t i = 0; i < shownSlowest; ++i)
        std::printf(" page %zu (%.2f ms)", slowest[i] + 1, frames[slowest[i]]);
    std::printf("\n");

    // (c) Searching: each keystroke filters the loaded commits and paints the list.
    QLineEdit* field = window->view->searchField();
    auto typeQuery = [&](const QString& query, std::vector<double>& times) {
        for (qsizetype length = 1; length <= query.size(); ++length) {
            QElapsedTimer timer;
            timer.start();
            field->setText(query.left(length));
            // The list lays out its new rows from the event loop; the frame comes after that.
            QCoreApplication::processEvents();
            list->viewport()->repaint();
            times.push_back(millisecondsSince(timer));
        }
        field->clear();
        list->viewport()->repaint();
    };
    // Letters the generated subjects hold; with another repository, the first subject's.
    QString fiveLetters = QStringLiteral("chang");
    if (repository != scratch.path() && !commits.isEmpty()) {
        const QString subject = commits.first().subject.simplified();
        fiveLetters = subject.size() >= 5 ? subject.left(5) : subject.leftJustified(5, u'e');
    }
    const QString oneLetter = fiveLetters.left(1);
    std::vector<double> oneLetterTimes, fiveLetterTimes;
    for (int i = 0; i < searchRepeats; ++i) {
        typeQuery(oneLetter, oneLetterTimes);
        typeQuery(fiveLetters, fiveLetterTimes);
    }
    const double oneLetterMedian = median(oneLetterTimes), fiveLetterMedian = median(fiveLetterTimes);
    const double searchMs = std::max(oneLetterMedian, fiveLetterMedian);
    std::printf("search \"%s\": median %.2f ms; \"%s\": median %.2f ms over %zu keystrokes\n",
                qPrintable(oneLetter), oneLetterMedian, qPrintable(fiveLetters), fiveLetterMedian,
                fiveLetterTimes.size());

    std::printf("memory: %.1f MB before the load, %.1f MB after (the history adds %.1f MB)\n", memoryBefore,
                memoryAfter, memoryAfter - memoryBefore);
    // (e) Long texts.
    QTemporaryDir messageRepository;
    const std::optional<TextFigures> message = hugeMessageFigures(messageRepository.path());
    if (!message) {
        std::fprintf(stderr, "the commit with the long message could not be made or shown\n");
        return 1;
    }
    const TextFigures comment = craftedCommentFigures();
    std::printf(
        "2 MiB commit message: show %.1f ms (all of it in the box after %.1f ms), resize median %.1f ms\n",
        message->show, message->complete, message->resize);
    std::printf("65,536-character \"[](\" comment: show %.1f ms, resize median %.1f ms\n", comment.show,
                comment.resize);

    std::printf("view: first rows ratio %.2f, frame median %.2f ms max %.2f ms, search %.2f ms, message show "
                "%.1f ms resize %.1f ms, comment show %.1f ms resize %.1f ms\n",
                ratio, frameMedian, frameMax, searchMs, message->show, message->resize, comment.show,
                comment.resize);
    return 0;
}
