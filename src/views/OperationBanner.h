#pragma once

#include "git/GitTypes.h"

#include <QWidget>
#include <memory>

class QHBoxLayout;
class QLabel;
class AppState;
class HelpButton;
class QPushButton;
class RepositoryModel;

// The notice of a merge, rebase, cherry-pick or revert that stopped half-way, with Continue and
// Abort. It follows the model's operation state and shows nothing of its own.
class OperationBanner : public QWidget {
    Q_OBJECT
public:
    // Without an application state the help button uses the application's.
    explicit OperationBanner(std::shared_ptr<RepositoryModel> model, AppState* appState = nullptr,
                             QWidget* parent = nullptr);

    // The notice for a state; empty for none. A git am session reads as a rebase in the state
    // alone and has a notice of its own.
    static QString message(RepositoryOperationState state, bool isApplyingMailbox = false);

    QLabel* messageLabel() const { return m_message; }
    QPushButton* continueButton() const { return m_continue; }
    QPushButton* abortButton() const { return m_abort; }
    // The Continue and Abort column, disabled as a whole while an operation shows progress.
    QWidget* actions() const { return m_actions; }
    // The help button on the conflicts topic, at the row's end and outside the actions.
    HelpButton* helpButton() const { return m_help; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();

    std::shared_ptr<RepositoryModel> m_model;
    QLabel* m_message;
    QWidget* m_actions;
    QPushButton* m_continue;
    QPushButton* m_abort;
    HelpButton* m_help;
};
