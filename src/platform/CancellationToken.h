#pragma once

#include <functional>
#include <memory>
#include <mutex>

// Asks a running piece of work to stop early. Shared between the side that cancels (any thread)
// and the work, which polls isCancelled() or registers what to do on cancel (ending a child).
class CancellationToken {
public:
    CancellationToken() = default;
    CancellationToken(const CancellationToken&) = delete;
    CancellationToken& operator=(const CancellationToken&) = delete;

    // Idempotent. Runs the registered action, if any, before it returns.
    void cancel() {
        std::lock_guard lock(m_mutex);
        if (m_cancelled)
            return;
        m_cancelled = true;
        if (m_onCancel)
            m_onCancel();
    }

    bool isCancelled() const {
        std::lock_guard lock(m_mutex);
        return m_cancelled;
    }

    // Sets what cancel() does; when already cancelled, runs it at once instead. Clearing (an empty
    // function) waits for an action that is running, so what it refers to can go away afterwards.
    void setOnCancel(std::function<void()> action) {
        std::lock_guard lock(m_mutex);
        if (m_cancelled && action) {
            action();
            return;
        }
        m_onCancel = std::move(action);
    }

private:
    mutable std::mutex m_mutex;
    bool m_cancelled = false;
    std::function<void()> m_onCancel;
};

// For work that a newer run replaces: cancels the token of the run before, if any, and puts a new
// one in its place for the run that starts now.
inline std::shared_ptr<CancellationToken> replaceCancellation(std::shared_ptr<CancellationToken>& current) {
    if (current)
        current->cancel();
    current = std::make_shared<CancellationToken>();
    return current;
}
