/*
 * Both methods swap rows and receiver under one mutex, then call the receiver after releasing it,
 * so a receiver may call back into the relay without deadlocking.
 */
#include "git/PreviewRelay.h"

#include <utility>

void PreviewRelay::deliver(GitClient::History first) {
    GitClient::HistoryPreview to;
    {
        const std::lock_guard lock(m_mutex);
        if (!m_receiver) {
            m_waiting = std::move(first);
            return;
        }
        to = m_receiver;
    }
    to(std::move(first));
}

void PreviewRelay::connect(GitClient::HistoryPreview receiver) {
    std::optional<GitClient::History> first;
    {
        const std::lock_guard lock(m_mutex);
        m_receiver = receiver;
        // Emptied even when the receiver is empty, so waiting rows are handed over at most once
        // and an empty receiver discards them.
        first = std::exchange(m_waiting, std::nullopt);
    }
    if (first && receiver)
        receiver(std::move(*first));
}
