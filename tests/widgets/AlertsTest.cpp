/*
 * Checks that an alert is wide enough for its text, with the stderr of a push that git refuses in
 * temporary repositories as the long case and one word as the short one.
 */
#include "widgets/Alerts.h"

#include "app/AppTestSupport.h"

#include <QLabel>
#include <QProcess>

using namespace apptest;

namespace {

// What git says when a push is refused because the remote moved on.
QString rejectedPushMessage() {
    TempRepo remote(TempRepo::Kind::Bare);
    TempRepo first;
    commitOnce(first);
    publish(first, remote);
    TempRepo second;
    // Starting from the published commit makes this repository's push a fast-forward, so the
    // remote gains a commit that the first one lacks when it commits again.
    second.git({"pull", "-q", remote.path(), "main"});
    second.commitFile("other.txt", "other\n", "Other");
    second.git({"push", "-q", remote.path(), "main"});
    first.commitFile("file.txt", "diverged\n", "Diverged");
    QProcess push;
    push.setWorkingDirectory(first.path());
    push.start("git", {"push", "origin", "main"});
    push.waitForFinished();
    EXPECT_NE(push.exitCode(), 0);
    return QString::fromUtf8(push.readAllStandardError()).trimmed();
}

} // namespace

TEST(Alerts, KeepGitsLinesAsWrittenAndGiveShortTextsRoom) {
    const QString message = rejectedPushMessage();
    ASSERT_TRUE(message.contains("\n")) << message.toStdString();
    QMessageBox* box = makeAlert(nullptr, "Push Failed", message);
    alertOKButton(box);
    box->show();
    // Qt gives the informative text's label this object name.
    auto* label = box->findChild<QLabel*>("qt_msgbox_informativelabel");
    ASSERT_NE(label, nullptr);
    const QFontMetrics metrics(label->font());
    for (const QString& line : message.split('\n')) {
        SCOPED_TRACE(line.toStdString());
        EXPECT_GE(label->width(), metrics.horizontalAdvance(line)) << "the line is not wrapped again";
    }
    delete box;

    QMessageBox* shortBox = makeAlert(nullptr, "GitHub", "Done.");
    alertOKButton(shortBox);
    shortBox->show();
    auto* shortLabel = shortBox->findChild<QLabel*>("qt_msgbox_informativelabel");
    // The floor is 40 average characters, far more than the five of "Done." need, so the text
    // alone can't set the width.
    EXPECT_GE(shortLabel->width(), QFontMetrics(shortLabel->font()).averageCharWidth() * 40);
    delete shortBox;
}
