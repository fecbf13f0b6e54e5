#pragma once

#include <QException>
#include <QString>
#include <exception>

// The one error of child-process failures. It carries only the message the user sees.
// Deriving from QException lets it cross QtConcurrent::run into the awaiting coroutine intact.
class GitError : public QException {
public:
    explicit GitError(QString message)
        : m_message(std::move(message))
        , m_utf8(m_message.toUtf8()) {}

    const QString& message() const { return m_message; }
    const char* what() const noexcept override { return m_utf8.constData(); }
    void raise() const override { throw *this; }
    GitError* clone() const override { return new GitError(*this); }

private:
    QString m_message;
    QByteArray m_utf8;
};

// The text the user sees for a failure: a GitError's message, else the exception's own text.
inline QString errorText(const std::exception& error) {
    if (const auto* gitError = dynamic_cast<const GitError*>(&error))
        return gitError->message();
    return QString::fromUtf8(error.what());
}
