#pragma once

#include "model/RepositoryModel.h"
#include "support/Await.h"
#include "support/GTestQt.h"
#include "support/TempRepo.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

namespace apptest {

// A repository with one commit on main.
inline void commitOnce(const TempRepo& repo, const QString& message = QStringLiteral("First")) {
    repo.commitFile(QStringLiteral("file.txt"), message.toUtf8() + "\n", message);
}

// Adds the bare repository as origin and pushes main to it with an upstream.
inline void publish(const TempRepo& repo, const TempRepo& remote) {
    repo.git({QStringLiteral("remote"), QStringLiteral("add"), QStringLiteral("origin"), remote.path()});
    repo.git({QStringLiteral("push"), QStringLiteral("-q"), QStringLiteral("-u"), QStringLiteral("origin"),
              QStringLiteral("main")});
}

// The repository has the ref (a full name such as "refs/heads/main").
inline bool hasRef(const TempRepo& repo, const QString& fullName) {
    return repo.gitStatus({QStringLiteral("show-ref"), QStringLiteral("--verify"), QStringLiteral("--quiet"),
                           fullName}) == 0;
}

// The entries of a menu: their texts, "---" for a separator.
inline QStringList menuEntries(const QMenu& menu) {
    QStringList entries;
    for (QAction* action : menu.actions())
        entries << (action->isSeparator() ? QStringLiteral("---") : action->text());
    return entries;
}

// The menu's entry with that text, or null.
inline QAction* menuEntry(const QMenu& menu, const QString& text) {
    for (QAction* action : menu.actions())
        if (action->text() == text)
            return action;
    return nullptr;
}

// A model of the repository with everything loaded (gh: the given executable, or none).
inline std::shared_ptr<RepositoryModel> loadedModel(const TempRepo& repo,
                                                    std::optional<QString> gh = std::nullopt) {
    auto model = RepositoryModel::create(repo.path(), std::move(gh));
    await(model->reloadAll());
    return model;
}

// The titles of the box's buttons, sorted (the platform decides their order on screen).
inline QStringList buttonTexts(QMessageBox* box) {
    QStringList texts;
    for (QAbstractButton* button : box->buttons())
        texts << button->text();
    texts.sort();
    return texts;
}

inline QAbstractButton* buttonTitled(QMessageBox* box, const QString& text) {
    for (QAbstractButton* button : box->buttons())
        if (button->text() == text)
            return button;
    return nullptr;
}

// Clicks the message box's button with that title; fails the test when there is none.
inline void clickButton(QDialog* dialog, const QString& text) {
    auto* box = qobject_cast<QMessageBox*>(dialog);
    ASSERT_NE(box, nullptr) << "not a message box";
    QAbstractButton* button = buttonTitled(box, text);
    ASSERT_NE(button, nullptr) << "no button " << text.toStdString();
    button->click();
    QCoreApplication::processEvents();
}

// The visible message boxes among the top-level widgets.
inline QList<QMessageBox*> visibleMessageBoxes() {
    QList<QMessageBox*> boxes;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible())
            boxes << box;
    return boxes;
}

} // namespace apptest

// The program's own settings store.
inline QSettings settings() {
    return QSettings(QStringLiteral("Pindrel"), QStringLiteral("Pindrel"));
}
