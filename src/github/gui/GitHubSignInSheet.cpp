#include "github/gui/GitHubSignInSheet.h"

#include "platform/gui/EmptyStateView.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QVBoxLayout>

GitHubSignInSheet::GitHubSignInSheet(GitHubAccountModel* account, QWidget* parent)
    : QDialog(parent)
    , m_account(account) {
    setWindowTitle(tr("Sign In to GitHub"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(
        new EmptyStateView(QStringLiteral("person.crop.circle"), tr("Sign In to GitHub"), QString(), this));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}
