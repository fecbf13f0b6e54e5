/*
 * Builds warning boxes that show their texts literally and can be closed with OK or Escape;
 * showing them is left to the caller.
 */
#include "app/Alerts.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>

QMessageBox* makeAlert(QWidget* parent, const QString& title, const QString& message) {
    auto* box = new QMessageBox(parent);
    box->setIcon(QMessageBox::Warning);
    box->setWindowTitle(title);
    box->setText(title);
    box->setInformativeText(message);
    makePlainText(box);
    return box;
}

QPushButton* alertOKButton(QMessageBox* box) {
    QPushButton* ok = box->addButton(QCoreApplication::translate("Alerts", "OK"), QMessageBox::RejectRole);
    box->setEscapeButton(ok);
    return ok;
}

// Reaches only labels that exist at the time of the call, so it has to follow every text change.
void makePlainText(QMessageBox* box) {
    box->setTextFormat(Qt::PlainText);
    for (QLabel* label : box->findChildren<QLabel*>())
        label->setTextFormat(Qt::PlainText);
}
