#pragma once

#include "git/GitTypes.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <functional>
#include <qcoro/qcorotask.h>

class ChangedFilesModel;
class ChangedFilesView;

// Loads the diffs of expanded files into a ChangedFilesModel, a few at a time. Each free slot
// asks afresh which files are wanted (the expanded ones in sight), so expanding every file of a
// huge commit starts no more than a handful of git processes, and a fetch is never started for
// a file that has scrolled out of sight meanwhile.
class DiffFetcher : public QObject {
    Q_OBJECT
public:
    using Fetch = std::function<QCoro::Task<QList<DiffLine>>(FileChange change)>;
    // The files (indexes into the model) wanted now, most wanted first. Files that need no fetch
    // (collapsed, loaded, running, failed since last expanded) are skipped.
    using Wanted = std::function<QList<int>()>;
    static constexpr int maxRunning = 4;

    DiffFetcher(ChangedFilesModel* files, Fetch fetch, QObject* parent = nullptr);

    void setWanted(Wanted wanted);
    // Wants the expanded files the view shows while it is visible, and looks again whenever its
    // rows in sight or the expansion change.
    void followView(ChangedFilesView* view);
    // Starts what is wanted, up to the limit; call when the wish may have changed.
    void update();

    int running() const { return m_running; }
    // Since the last reset: the most that ran at once, and how many were started.
    int mostRunning() const { return m_mostRunning; }
    int started() const { return m_started; }
    void resetCounters();

signals:
    // A fetch ended (its result stored, or refused as out of date).
    void finished();

private:
    QCoro::Task<> run(int file, FileChange change, quint64 generation);

    QPointer<ChangedFilesModel> m_files;
    Fetch m_fetch;
    Wanted m_wanted;
    int m_running = 0;
    int m_mostRunning = 0;
    int m_started = 0;
    bool m_updating = false;
};
