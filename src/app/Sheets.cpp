#include "app/Sheets.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QVBoxLayout>

// Placeholder until the sheets are built: a titled dialog with Cancel.
QDialog* makeRepositorySheet(const RepositorySheet& sheet, std::shared_ptr<RepositoryModel>,
                             QWidget* parent) {
    auto* dialog = new QDialog(parent);
    dialog->setObjectName(sheet.id());
    dialog->setWindowModality(Qt::WindowModal);
    auto* layout = new QVBoxLayout(dialog);
    QString title;
    switch (sheet.kind) {
    case RepositorySheet::Kind::NewBranch:
        title = QDialog::tr("New Branch");
        break;
    case RepositorySheet::Kind::NewTag:
        title = QDialog::tr("New Tag");
        break;
    case RepositorySheet::Kind::Stash:
        title = QDialog::tr("Stash Changes");
        break;
    case RepositorySheet::Kind::CreatePullRequest:
        title = QDialog::tr("Create Pull Request");
        break;
    }
    dialog->setWindowTitle(title);
    layout->addWidget(new QLabel(title, dialog));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, dialog);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    layout->addWidget(buttons);
    return dialog;
}
