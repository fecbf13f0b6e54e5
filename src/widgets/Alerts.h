#pragma once

#include <QMessageBox>
#include <QString>

// A window-modal alert whose title and message are shown as plain text, whatever they hold
// (they often come from git, gh or the user).
QMessageBox* makeAlert(QWidget* parent, const QString& title, const QString& message);

// The alert button "OK" with the cancel role; it has no action of its own.
QPushButton* alertOKButton(QMessageBox* box);

// Sets every label of the box to plain text (the informative label included).
void makePlainText(QMessageBox* box);
