#pragma once

#include <QDialog>

class GitHubAccountModel;

// Placeholder: the GitHub sign-in sheet. Closes itself with its Cancel button.
class GitHubSignInSheet : public QDialog {
    Q_OBJECT
public:
    explicit GitHubSignInSheet(GitHubAccountModel* account, QWidget* parent = nullptr);

private:
    GitHubAccountModel* m_account;
};
