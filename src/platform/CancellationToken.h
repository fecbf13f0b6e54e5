#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

// Asks a running piece of work to stop early. Shared between the side that cancels (any thread)
// and the work, which polls isCancelled() or registers what to do on cancel (ending a child).
class CancellationToken {
public:
    CancellationToken() = default;
    CancellationToken(const CancellationToken&) = delete;
    CancellationToken& operator=(const CancellationToken&) = delete;

    // Idempotent. Runs the registered action, if any, and cancels the dependents before it returns.
    void cancel() {
        std::vector<std::weak_ptr<CancellationToken>> dependents;
        {
            std::lock_guard lock(m_mutex);
            if (m_cancelled)
                return;
            m_cancelled = true;
            if (m_onCancel)
                m_onCancel();
            dependents.swap(m_dependents);
        }
        for (const std::weak_ptr<CancellationToken>& weak : dependents)
            if (const std::shared_ptr<CancellationToken> dependent = weak.lock())
                dependent->cancel();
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

    // Cancelling this token cancels `dependent` too (at once when this one is cancelled already).
    // Held weakly: a dependent that is gone needs no cancelling.
    void addDependent(const std::shared_ptr<CancellationToken>& dependent) {
        {
            std::lock_guard lock(m_mutex);
            if (!m_cancelled) {
                std::erase_if(m_dependents, [](const auto& weak) { return weak.expired(); });
                m_dependents.push_back(dependent);
                return;
            }
        }
        dependent->cancel();
    }

private:
    mutable std::mutex m_mutex;
    bool m_cancelled = false;
    std::function<void()> m_onCancel;
    std::vector<std::weak_ptr<CancellationToken>> m_dependents;
};

// A token of its own for one run (a token serves one run's cancel action at a time), cancelled
// by either of the given tokens; a null one is left out.
inline std::shared_ptr<CancellationToken>
linkedCancellation(const std::shared_ptr<CancellationToken>& first,
                   const std::shared_ptr<CancellationToken>& second = {}) {
    auto run = std::make_shared<CancellationToken>();
    if (first)
        first->addDependent(run);
    if (second)
        second->addDependent(run);
    return run;
}

// For work that a newer run replaces: cancels the token of the run before, if any, and puts a new
// one in its place for the run that starts now.
inline std::shared_ptr<CancellationToken> replaceCancellation(std::shared_ptr<CancellationToken>& current) {
    if (current)
        current->cancel();
    current = std::make_shared<CancellationToken>();
    return current;
}
