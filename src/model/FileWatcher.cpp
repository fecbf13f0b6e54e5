#include "model/FileWatcher.h"

#include "platform/FileEventStream.h"

FileWatcher::FileWatcher(QStringList paths, double latencySeconds, Handler handler)
    : m_paths(std::move(paths))
    , m_latency(latencySeconds)
    , m_handler(std::move(handler)) {}

FileWatcher::~FileWatcher() {
    stop();
}

void FileWatcher::start() {
    if (m_stream)
        return;
    Handler handler = m_handler;
    auto stream =
        std::make_unique<FileEventStream>(m_paths, m_latency, [handler](const FileEventStream::Batch& batch) {
            handler(batch.paths, batch.mustRescan || batch.eventsDropped || batch.rootChanged);
        });
    // A stream that cannot be set up leaves the watcher without one; nothing is reported.
    if (!stream->start())
        return;
    m_stream = std::move(stream);
}

void FileWatcher::stop() {
    if (!m_stream)
        return;
    m_stream->stop();
    m_stream.reset();
}
