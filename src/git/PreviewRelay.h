#pragma once

#include "git/GitClient.h"

#include <mutex>
#include <optional>

// Where the first rows of a history load wait for whoever will show them: rows delivered before
// a receiver is connected are kept and handed to it as it connects. Any thread.
class PreviewRelay {
public:
    void deliver(GitClient::History first);
    // An empty receiver drops rows that come later.
    void connect(GitClient::HistoryPreview receiver);

private:
    std::mutex m_mutex;
    std::optional<GitClient::History> m_waiting;
    GitClient::HistoryPreview m_receiver;
};
