#pragma once

#include <QKeySequence>
#include <QList>
#include <QPointer>
#include <QWidget>
#include <memory>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QShortcut;
class RepositoryModel;

// The commit message editor under the working-copy list: subject, description, "Amend Last
// Commit" and the commit buttons. The message and the amend flag live in the model, so a
// half-written message outlives the composer.
class CommitComposer : public QWidget {
    Q_OBJECT
public:
    explicit CommitComposer(std::shared_ptr<RepositoryModel> model, QWidget* parent = nullptr);

    // "Amend Commit", "Commit 1 File" or "Commit <n> Files".
    static QString commitButtonTitle(bool isAmending, int stagedCount);
    // The main button's shortcuts: Return and the keypad's Enter, with Control (Command on macOS).
    static QList<QKeySequence> commitShortcuts();
    static QString descriptionPlaceholder();
    // "1 conflict left to resolve" or "<n> conflicts left to resolve".
    static QString conflictsText(int conflictCount);
    // Binds the commit shortcuts to the widget they work in (with its children), in place of the
    // composer itself: the working-copy column commits from any of its parts.
    void setShortcutScope(QWidget* scope);

    QLineEdit* subjectField() const { return m_subject; }
    QPlainTextEdit* descriptionEditor() const { return m_description; }
    QCheckBox* amendCheckBox() const { return m_amend; }
    // Shown while unmerged paths keep the commit buttons disabled.
    QLabel* conflictsLabel() const { return m_conflicts; }
    QPushButton* commitButton() const { return m_commit; }
    QPushButton* commitAndPushButton() const { return m_commitAndPush; }

private:
    void showSubject();
    void showDescription();
    void showAmending();
    void amendChanged(bool isAmending);
    void updateButtons();
    void startCommit(bool andPush);

    std::shared_ptr<RepositoryModel> m_model;
    QLineEdit* m_subject;
    QPlainTextEdit* m_description;
    QLabel* m_conflicts;
    QCheckBox* m_amend;
    QPushButton* m_commitAndPush;
    QPushButton* m_commit;
    QList<QPointer<QShortcut>> m_shortcuts;
    bool m_isShowingModelText = false;
};
