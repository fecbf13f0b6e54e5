#include "views/DiffFetcher.h"

#include "git/GitError.h"
#include "views/ChangedFilesModel.h"
#include "views/ChangedFilesView.h"

#include <algorithm>
#include <exception>

DiffFetcher::DiffFetcher(ChangedFilesModel* files, Fetch fetch, QObject* parent)
    : QObject(parent)
    , m_files(files)
    , m_fetch(std::move(fetch)) {}

void DiffFetcher::setWanted(Wanted wanted) {
    m_wanted = std::move(wanted);
    update();
}

void DiffFetcher::followView(ChangedFilesView* view) {
    QPointer<ChangedFilesView> shown(view);
    connect(view, &ChangedFilesView::visibleFilesChanged, this, &DiffFetcher::update);
    if (m_files)
        connect(m_files, &ChangedFilesModel::expansionChanged, this, &DiffFetcher::update);
    setWanted([this, shown] {
        QList<int> wanted;
        if (!shown || !shown->isVisible() || !m_files)
            return wanted;
        if (const auto range = shown->visibleFiles())
            for (int file = range->first; file <= range->second; ++file)
                if (m_files->needsDiff(file))
                    wanted << file;
        return wanted;
    });
}

void DiffFetcher::update() {
    // A fetch can end before run() returns (a fetch that needs no process); its own call to
    // update() is left to this loop, which asks for the wish afresh before every start.
    if (m_updating)
        return;
    m_updating = true;
    while (m_files && m_wanted && m_running < maxRunning) {
        const QList<int> wanted = m_wanted();
        const auto next = std::find_if(wanted.cbegin(), wanted.cend(), [this](int file) {
            return file >= 0 && file < m_files->fileCount() && m_files->needsDiff(file);
        });
        if (next == wanted.cend())
            break;
        const int file = *next;
        m_files->markLoading(file);
        ++m_running;
        ++m_started;
        m_mostRunning = std::max(m_mostRunning, m_running);
        run(file, m_files->change(file), m_files->generation());
    }
    m_updating = false;
}

QCoro::Task<> DiffFetcher::run(int file, FileChange change, quint64 generation) {
    QPointer<DiffFetcher> self(this);
    // A copy: the fetcher may be gone when the fetch ends.
    Fetch fetch = m_fetch;
    std::optional<QList<DiffLine>> lines;
    QString failure;
    try {
        QCoro::Task<QList<DiffLine>> task = fetch(change);
        lines = co_await std::move(task);
    } catch (const std::exception& error) {
        failure = errorText(error);
    }
    if (!self)
        co_return;
    --m_running;
    // A result for rows built since (other files, the rows rebuilt) is dropped.
    ChangedFilesModel* files = m_files;
    if (files && files->generation() == generation && file < files->fileCount() &&
        files->change(file) == change) {
        if (lines)
            files->setDiff(file, *lines);
        else
            files->setError(file, failure);
    }
    emit finished();
    // The stored diff has moved the rows already; the wish is asked afresh.
    update();
}

void DiffFetcher::resetCounters() {
    m_started = 0;
    m_mostRunning = m_running;
}
