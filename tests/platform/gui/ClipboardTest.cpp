/*
 * Fills the clipboard with HTML, text and a custom format, then checks that Clipboard::copyText
 * leaves the new text and neither of the other two.
 */
#include "platform/gui/Clipboard.h"

#include "support/GTestQt.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <gtest/gtest.h>

TEST(ClipboardTest, CopyingReplacesEveryFormatWithThePlainText) {
    // The clipboard takes ownership in setMimeData, so this object is allocated with new and not
    // deleted here.
    auto* rich = new QMimeData;
    rich->setHtml("<b>old</b>");
    rich->setText("old");
    rich->setData("application/x-pindrel-test", "stale");
    QGuiApplication::clipboard()->setMimeData(rich);

    Clipboard::copyText("3f2c1e0d9b8a7f6e5d4c3b2a1f0e9d8c7b6a5f4e");

    const QMimeData* now = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(now, nullptr);
    EXPECT_EQ(now->text(), "3f2c1e0d9b8a7f6e5d4c3b2a1f0e9d8c7b6a5f4e");
    EXPECT_FALSE(now->hasHtml());
    EXPECT_FALSE(now->hasFormat("application/x-pindrel-test"));

    Clipboard::copyText("ABCD-1234"); // a second copy wins over the first
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "ABCD-1234");
}
