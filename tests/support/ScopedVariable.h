/*
 * Saves the variable's old state on construction and puts it back on destruction, so scopes for
 * the same variable must end in reverse order.
 */
#pragma once

#include <QByteArray>
#include <QtGlobal>
#include <optional>

// Sets (or, given nullopt, removes) one variable of the program's environment for a scope.
class ScopedVariable {
public:
    ScopedVariable(const char* name, std::optional<QByteArray> value)
        : m_name(name) {
        // Keeps "unset" apart from "set but empty", so that each is restored as it was.
        if (qEnvironmentVariableIsSet(name))
            m_saved = qgetenv(name);
        if (value)
            qputenv(name, *value);
        else
            qunsetenv(name);
    }
    ~ScopedVariable() {
        if (m_saved)
            qputenv(m_name, *m_saved);
        else
            qunsetenv(m_name);
    }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    // Only the pointer is kept: the name must outlive this object, as a string literal does.
    const char* m_name;
    std::optional<QByteArray> m_saved;
};
