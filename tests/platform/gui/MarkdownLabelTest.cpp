/*
 * Checks a label that shows Markdown: the styling and spacing of its text, which links it opens,
 * how its height follows text, font and width, and where it cuts a very long body. Shown text and
 * styles are read by loading the label's HTML into a QTextDocument with layOut() and looking up
 * the format of one word. Links are followed by pointing the process-wide QDesktopServices
 * handlers at a recorder, so no outside program starts.
 */
#include "platform/gui/MarkdownLabel.h"

#include "support/GTestQt.h"

#include <QDesktopServices>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>
#include <gtest/gtest.h>

namespace {
class LinkRecorder : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    // QDesktopServices finds this slot by the name passed as a string, so renaming it means
    // changing that string too.
    void open(const QUrl& url) { opened << url; }
};

// The label's text as Qt lays it out: the plain text and the format of the fragment holding `word`.
struct Laid {
    QString plain;
    // A word no fragment holds gives a default format, neither bold nor italic and without a
    // background, so the style checks then fail. The word must lie within one fragment; text is
    // split where its format changes.
    QTextCharFormat format(const QString& word) const {
        for (QTextBlock block = document->begin(); block.isValid(); block = block.next())
            for (auto it = block.begin(); !it.atEnd(); ++it)
                if (it.fragment().text().contains(word))
                    return it.fragment().charFormat();
        return {};
    }
    std::shared_ptr<QTextDocument> document;
};

Laid layOut(const MarkdownLabel& label) {
    auto document = std::make_shared<QTextDocument>();
    document->setHtml(label.text());
    return {document->toPlainText(), document};
}
} // namespace

TEST(MarkdownLabelTest, ShowsMarkupStyledAndKeepsSpacesAndLineBreaks) {
    MarkdownLabel label("**Commit** in  `git`\nthen *why* # not a heading");
    const Laid laid = layOut(label);
    // toPlainText() turns the line separator U+2028 into a newline, hence the replacement in the
    // expected text.
    EXPECT_EQ(laid.plain,
              QString("Commit in  git\u2028then why # not a heading").replace(QChar(0x2028), '\n'))
        << laid.plain.toStdString();
    EXPECT_EQ(laid.format("Commit").fontWeight(), QFont::Bold);
    EXPECT_TRUE(laid.format("why").fontItalic());
    const QTextCharFormat code = laid.format("git");
    EXPECT_TRUE(code.background().style() != Qt::NoBrush);
    EXPECT_LT(code.background().color().alpha(), 64);
    EXPECT_TRUE(label.textInteractionFlags() & Qt::TextSelectableByMouse);
    EXPECT_FALSE(label.focusPolicy() & Qt::TabFocus) << "no links: no Tab stop";
    EXPECT_EQ(label.markdown(), "**Commit** in  `git`\nthen *why* # not a heading");
}

TEST(MarkdownLabelTest, LinksOpenThroughTheWebOnlyOpener) {
    LinkRecorder recorder;
    // The file scheme is routed here as well, so that a file link the label did open would show up
    // in the recorder's list.
    for (const char* scheme : {"https", "file"})
        QDesktopServices::setUrlHandler(scheme, &recorder, "open");
    MarkdownLabel label("[docs](https://example.com/docs)");
    emit label.linkActivated("https://example.com/docs");
    emit label.linkActivated("file:///etc/passwd"); // as a forged anchor would
    // The handlers outlast this test unless removed, and they point at a local object.
    for (const char* scheme : {"https", "file"})
        QDesktopServices::unsetUrlHandler(scheme);
    EXPECT_EQ(recorder.opened, QList<QUrl>{QUrl("https://example.com/docs")});
    EXPECT_TRUE(label.text().contains("<a href=\"https://example.com/docs\">"));
    EXPECT_TRUE(label.textInteractionFlags() & Qt::LinksAccessibleByKeyboard);
}

TEST(MarkdownLabelTest, HeightForWidthFollowsTextFontAndWidth) {
    // The label remembers its heights per width; each change that moves the text must show.
    MarkdownLabel label(QStringLiteral("word ").repeated(40));
    const int narrow = label.heightForWidth(120);
    EXPECT_EQ(label.heightForWidth(120), narrow);
    EXPECT_LT(label.heightForWidth(600), narrow);
    label.setMarkdown(QStringLiteral("word ").repeated(80));
    EXPECT_GT(label.heightForWidth(120), narrow);
    // A new baseline for the longer text: a height remembered from before the font change would
    // equal it and fail the last check.
    const int longer = label.heightForWidth(120);
    QFont bigger = label.font();
    bigger.setPointSizeF(bigger.pointSizeF() * 2);
    label.setFont(bigger);
    EXPECT_GT(label.heightForWidth(120), longer);
}

// A body of megabytes is shown up to the bound with a line that says it was cut; one at the bound
// is shown whole.
TEST(MarkdownLabelTest, AVeryLongTextIsCutWithALineThatSaysSo) {
    const QString whole(MarkdownLabel::maxShownCharacters, 'w');
    MarkdownLabel atBound(whole);
    EXPECT_FALSE(atBound.isCut());
    EXPECT_EQ(layOut(atBound).plain, whole);

    // The markup and space before the run of x take 18 characters, so the note must give a total
    // of 1048576 + 18 = 1048594.
    const QString body = QStringLiteral("**Release notes** ") + QString(1024 * 1024, 'x');
    MarkdownLabel label(body);
    EXPECT_TRUE(label.isCut());
    EXPECT_EQ(label.markdown(), body);
    const QString plain = layOut(label).plain;
    const QString note = QStringLiteral("\u2026 text truncated after %1 of %2 characters")
                             .arg(MarkdownLabel::maxShownCharacters)
                             .arg(body.size());
    EXPECT_TRUE(plain.startsWith(QStringLiteral("Release notes xxx")));
    EXPECT_TRUE(plain.endsWith(note)) << plain.right(80).toStdString();
    // The slack of 4 leaves room for a break between the cut text and the note.
    EXPECT_LT(plain.size(), MarkdownLabel::maxShownCharacters + note.size() + 4);
}

#include "MarkdownLabelTest.moc"
