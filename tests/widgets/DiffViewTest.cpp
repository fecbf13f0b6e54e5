#include "widgets/DiffView.h"

#include "support/DiffRowProbe.h"
#include "support/GTestQt.h"
#include "widgets/Palette.h"

#include <QAbstractItemModelTester>
#include <QDeadlineTimer>
#include <QFontMetricsF>
#include <QImage>
#include <QLabel>
#include <QListView>
#include <QPaintEngine>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTextOption>
#include <cmath>
#include <gtest/gtest.h>

namespace {

DiffLine line(qint64 id, DiffLine::Kind kind, const QString& text, std::optional<qint64> oldNumber = {},
              std::optional<qint64> newNumber = {}) {
    DiffLine l;
    l.id = id;
    l.kind = kind;
    l.text = text;
    l.oldNumber = oldNumber;
    l.newNumber = newNumber;
    return l;
}

} // namespace

TEST(DiffView, LeavesOutFileHeadersAndSaysWhenNothingRemains) {
    DiffView view;
    QAbstractItemModelTester tester(view.lineModel(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    view.setLines({line(0, DiffLine::Kind::FileHeader, "diff --git a/x b/x"),
                   line(1, DiffLine::Kind::FileHeader, "diff --git a/y b/y")});
    EXPECT_TRUE(view.isEmptyDiff());
    EXPECT_EQ(view.emptyLabel()->text(), "No content changes");
    EXPECT_EQ(view.emptyLabel()->textFormat(), Qt::PlainText);
    {
        // Secondary also on a text-background pane, where a label draws with the Text role.
        QWidget pane;
        pane.setBackgroundRole(QPalette::Base);
        DiffView inPane(&pane);
        inPane.setLines({});
        const QLabel* empty = inPane.emptyLabel();
        EXPECT_EQ(empty->palette().color(empty->foregroundRole()), secondaryTextColor(empty->palette()));
    }

    view.setLines({line(0, DiffLine::Kind::FileHeader, "diff --git a/x b/x"),
                   line(1, DiffLine::Kind::Hunk, "@@ -1,2 +1,2 @@"),
                   line(2, DiffLine::Kind::Deletion, "old", 1, std::nullopt),
                   line(3, DiffLine::Kind::Addition, "new", std::nullopt, 1),
                   line(4, DiffLine::Kind::Context, "", 2, 2)});
    EXPECT_FALSE(view.isEmptyDiff());
    ASSERT_EQ(view.lineModel()->rowCount(), 4);
    EXPECT_EQ(view.lineModel()->line(0).id, 1);
    EXPECT_EQ(view.lineModel()->line(3).id, 4);

    // Inside another scroll area the view is as tall as its rows.
    view.resize(2000, 50);
    view.setSizedToContent(true);
    EXPECT_EQ(view.height(), 4 * DiffLineRow::height());

    view.setLines({});
    EXPECT_TRUE(view.isEmptyDiff());
}

namespace {

// A diff as long as the parser lets one be, of source-like lines with tabs.
QList<DiffLine> longDiff() {
    QList<DiffLine> lines{line(0, DiffLine::Kind::FileHeader, "diff --git a/x b/x"),
                          line(1, DiffLine::Kind::Hunk, "@@ -1,5000 +1,5000 @@")};
    for (int i = 0; i < 5000; ++i)
        lines << line(i + 2, i % 3 ? DiffLine::Kind::Context : DiffLine::Kind::Addition,
                      QString("\tif (value_%1 > limit) {\treturn compute(value_%1, \"%2\");")
                          .arg(i)
                          .arg(QString(i % 97, QChar('x'))),
                      i + 1, i + 1);
    return lines;
}

// Lets the list lay out all its rows (it does so in batches) and paint.
void settle(QListView* list) {
    const int fullHeight = 5001 * DiffLineRow::height();
    const QDeadlineTimer deadline(5000);
    while (list->verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff &&
           list->verticalScrollBar()->maximum() + list->viewport()->height() < fullHeight &&
           !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    QTest::qWait(20);
}

// A paint device that keeps every text drawn on it, as the painter hands it to the engine.
class TextRecorder : public QPaintDevice {
public:
    QStringList texts;
    QPaintEngine* paintEngine() const override { return &m_engine; }

protected:
    int metric(PaintDeviceMetric metric) const override {
        switch (metric) {
        case PdmWidth:
            return 400;
        case PdmHeight:
            return 40;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return 96;
        case PdmDepth:
            return 32;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            return int(devicePixelRatioFScale());
        default:
            return 0;
        }
    }

private:
    class Engine : public QPaintEngine {
    public:
        explicit Engine(QStringList& texts)
            : m_texts(texts) {}
        bool begin(QPaintDevice*) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState&) override {}
        void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
        void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
        void drawRects(const QRectF*, int) override {}
        void drawTextItem(const QPointF&, const QTextItem& item) override { m_texts.append(item.text()); }
        Type type() const override { return User; }

    private:
        QStringList& m_texts;
    };
    mutable Engine m_engine{texts};
};

} // namespace

TEST(DiffView, ALongDiffCostsOnlyItsVisibleRows) {
    const int visibleRows = 300 / DiffLineRow::height() + 1;
    // A few passes over the rows in sight, not one over all 5000.
    const int fewPasses = 6 * visibleRows;

    DiffView view;
    view.resize(700, 300);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    DiffRowProbe::counts() = {};
    view.setLines(longDiff());
    settle(view.listView());
    EXPECT_EQ(DiffRowProbe::counts().measured, 0);
    EXPECT_GT(DiffRowProbe::counts().painted, 0);
    EXPECT_LE(DiffRowProbe::counts().painted, fewPasses);

    DiffRowProbe::counts() = {};
    view.listView()->scrollToBottom();
    QTest::qWait(20);
    EXPECT_GT(DiffRowProbe::counts().painted, 0);
    EXPECT_LE(DiffRowProbe::counts().painted, fewPasses);
    EXPECT_EQ(view.listView()->indexAt(QPoint(5, view.listView()->viewport()->height() - 2)).row(), 5000);

    // Sized to its rows inside another scroll area, as the commit detail stacks them.
    QScrollArea area;
    area.resize(700, 300);
    auto* stacked = new DiffView;
    stacked->setSizedToContent(true);
    area.setWidget(stacked);
    area.setWidgetResizable(true);
    area.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&area));
    DiffRowProbe::counts() = {};
    stacked->setLines(longDiff());
    settle(stacked->listView());
    EXPECT_GE(stacked->height(), 5001 * DiffLineRow::height());
    EXPECT_EQ(DiffRowProbe::counts().measured, 0);
    EXPECT_GT(DiffRowProbe::counts().painted, 0);
    EXPECT_LE(DiffRowProbe::counts().painted, fewPasses);
}

TEST(DiffLineRow, WidthHoldsTheWholeTextAsDrawn) {
    QTextOption option;
    option.setTabStopDistance(DiffLineRow::tabColumns *
                              QFontMetricsF(DiffLineRow::font()).horizontalAdvance(' '));
    const int fixedCells = 2 * DiffLineRow::numberWidth + DiffLineRow::markerWidth;
    const QString texts[] = {
        "",
        "int main() { return 0; }",
        "\tindented\tand\taligned",
        "ab\tc",
        QString::fromUtf8(
            "caf\xC3\xA9 na\xC3\xAFve \xE2\x88\x92 \xE2\x94\x80\xE2\x94\x80"), // accents, box drawing
        QString::fromUtf8("\xE6\xBC\xA2\xE5\xAD\x97\xE3\x81\xA8\xE3\x81\x8B\xE3\x81\xAA"), // wide CJK
        QString::fromUtf8("emoji \xF0\x9F\x98\x80 after"),
    };
    for (const QString& text : texts) {
        const qreal drawn = QFontMetricsF(DiffLineRow::font()).horizontalAdvance(text, option);
        const int width = DiffLineRow::width(line(0, DiffLine::Kind::Context, text)) - fixedCells;
        EXPECT_GE(width, std::ceil(drawn)) << text.toStdString();
        if (text.isEmpty() || text.front().unicode() < 0x80) {
            EXPECT_LE(width, drawn + 8) << text.toStdString();
        }
    }
}

// A line of megabytes (a minified bundle) is drawn only up to the bound, followed by a note that
// says so; its row is as wide as what is drawn, and a line at the bound is shown whole.
TEST(DiffLineRow, AVeryLongLineIsDrawnCutWithANote) {
    const DiffLine whole = line(0, DiffLine::Kind::Addition, QString(DiffLineRow::maxShownCharacters, 'y'));
    EXPECT_FALSE(DiffLineRow::isCut(whole));
    EXPECT_EQ(DiffLineRow::displayText(whole), whole.text);

    const DiffLine huge = line(0, DiffLine::Kind::Addition, QString(3 * 1024 * 1024, 'x'), std::nullopt, 1);
    ASSERT_TRUE(DiffLineRow::isCut(huge));
    EXPECT_EQ(DiffLineRow::displayText(huge), QString(DiffLineRow::maxShownCharacters, 'x'));
    EXPECT_EQ(DiffLineRow::cutNote(huge),
              QString::fromUtf8("  \xE2\x80\xA6 line truncated after 2000 of 3145728 characters"));
    const int noteWidth =
        int(QFontMetricsF(DiffLineRow::font()).horizontalAdvance(DiffLineRow::cutNote(huge)));
    EXPECT_GE(DiffLineRow::width(huge), DiffLineRow::width(whole) + noteWidth);
    EXPECT_LE(DiffLineRow::width(huge), DiffLineRow::width(whole) + noteWidth + 8);

    TextRecorder recorder;
    QPainter painter(&recorder);
    DiffLineRow::paint(&painter, QRect(0, 0, 400, DiffLineRow::height()), huge, QPalette());
    painter.end();
    qsizetype drawn = 0;
    for (const QString& text : recorder.texts)
        drawn += text.size();
    // Besides the cut text and its note, only the line number and the marker are drawn.
    const qsizetype shown = DiffLineRow::maxShownCharacters + DiffLineRow::cutNote(huge).size();
    EXPECT_GE(drawn, shown);
    EXPECT_LE(drawn, shown + 4);

    // A pair of surrogates at the bound is not split, and the note counts characters, a pair as one.
    QString emoji =
        QString(DiffLineRow::maxShownCharacters - 1, 'z') + QString::fromUtf8("\xF0\x9F\x98\x80") + "tail";
    EXPECT_EQ(DiffLineRow::displayText(line(0, DiffLine::Kind::Context, emoji)),
              QString(DiffLineRow::maxShownCharacters - 1, 'z'));
    EXPECT_EQ(DiffLineRow::cutNote(line(0, DiffLine::Kind::Context, emoji)),
              QString::fromUtf8("  \xE2\x80\xA6 line truncated after 1999 of 2004 characters"));
}

// A line the read of the diff stopped in is longer than its text: the note says how much was
// read, not the text's length as if it were the line's.
TEST(DiffLineRow, ALineTheReadStoppedInSaysItIsLonger) {
    DiffLine partial = line(0, DiffLine::Kind::Addition, QString(8388481, 'x'), std::nullopt, 1);
    partial.bytesRead = 8388481;
    ASSERT_TRUE(DiffLineRow::isCut(partial));
    EXPECT_EQ(DiffLineRow::displayText(partial), QString(DiffLineRow::maxShownCharacters, 'x'));
    EXPECT_EQ(DiffLineRow::cutNote(partial),
              QString::fromUtf8("  \xE2\x80\xA6 line truncated after 2000 characters of more than 8 MiB"));
}

TEST(DiffLineRow, MarkersTextAndTints) {
    EXPECT_EQ(DiffLineRow::marker(DiffLine::Kind::Deletion), QString::fromUtf8("\xE2\x88\x92")); // minus sign
    EXPECT_EQ(DiffLineRow::marker(DiffLine::Kind::Addition), "+");
    EXPECT_EQ(DiffLineRow::marker(DiffLine::Kind::Context), "");
    EXPECT_EQ(DiffLineRow::displayText(line(0, DiffLine::Kind::Context, "")), " ");
    EXPECT_TRUE(DiffLineRow::isSecondaryText(DiffLine::Kind::Hunk));
    EXPECT_TRUE(DiffLineRow::isSecondaryText(DiffLine::Kind::Meta));
    EXPECT_FALSE(DiffLineRow::isSecondaryText(DiffLine::Kind::Addition));

    // Drawn rows: a deletion is tinted red across the whole width, a context line not at all.
    auto paintedRight = [](const DiffLine& l) {
        QImage image(400, DiffLineRow::height(), QImage::Format_ARGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        DiffLineRow::paint(&painter, image.rect(), l, QPalette());
        painter.end();
        return image.pixelColor(399, image.height() / 2);
    };
    const QColor deletion = paintedRight(line(0, DiffLine::Kind::Deletion, "x", 3, std::nullopt));
    EXPECT_GT(deletion.red(), deletion.green() + 20);
    const QColor addition = paintedRight(line(0, DiffLine::Kind::Addition, "x", std::nullopt, 3));
    EXPECT_GT(addition.green(), addition.red() + 10);
    EXPECT_EQ(paintedRight(line(0, DiffLine::Kind::Context, "x", 3, 3)), QColor(Qt::white));
}
