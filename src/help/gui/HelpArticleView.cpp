/*
 * Turns one topic's constant content into a scrollable column of widgets. The article constructor
 * lays out the header, then walks the sections and wraps each block in a block view, whose
 * constructor picks a builder by the block's kind. Those builders are free functions that take the
 * parent widget and return a finished child. Shortcut rows look up their keys in the program's
 * live actions and shortcuts while the table is built, so the text is a snapshot. Clicks on
 * related topics go out through the callback given to the constructor.
 */
#include "help/gui/HelpArticleView.h"

#include "platform/gui/MarkdownLabel.h"
#include "platform/gui/SymbolIcons.h"
#include "widgets/Divider.h"
#include "widgets/Fonts.h"
#include "widgets/Palette.h"
#include "widgets/PlainLabels.h"

#include <QAction>
#include <QApplication>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

namespace {
// Widest the article column gets; with the 32-pixel margins on both sides that leaves at most 656
// for text.
constexpr int kMaxColumnWidth = 720;

// Formats a colour for a Qt style sheet. Alpha is written as QColor's integer from 0 to 255, so
// QColor(255, 204, 0) gives "rgba(255, 204, 0, 255)".
QString rgba(const QColor& color) {
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(color.red())
        .arg(color.green())
        .arg(color.blue())
        .arg(color.alpha());
}

// Headings, titles, keys and actions are plain text, selectable like the prose.
// The article's text can be selected and copied everywhere.
QLabel* selectableLabel(const QString& text, QWidget* parent) {
    QLabel* label = plainLabel(text, parent);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

QLabel* symbolLabel(const QString& symbolName, int size, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setPixmap(symbolIcon(symbolName).pixmap(size, size));
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    return label;
}

// A step's number, white on the accent colour in a 22-point circle.
class StepNumber : public QWidget {
public:
    StepNumber(int number, QWidget* parent)
        : QWidget(parent)
        , m_number(number) {
        setFixedSize(22, 22);
        // This class has no Q_OBJECT, so its own tr() would be QWidget's; the translation context
        // is borrowed from HelpBlockView. The name is needed because the number is only painted.
        setAccessibleName(HelpBlockView::tr("Step %1").arg(number));
        setFont(scaledFont(font(), 0.95, QFont::Bold));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        // Read at every paint, so the circle follows a palette change.
        painter.setBrush(palette().color(QPalette::Highlight));
        painter.drawEllipse(rect());
        painter.setPen(Qt::white);
        painter.drawText(rect(), Qt::AlignCenter, QString::number(m_number));
    }

private:
    int m_number;
};

// Builds the rows of both steps and bullets; only the marker differs. An empty list gives a widget
// without rows.
QWidget* listRows(const QStringList& texts, int spacing, int gap, bool numbered, QWidget* parent) {
    auto* list = new QWidget(parent);
    auto* column = new QVBoxLayout(list);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(spacing);
    for (qsizetype i = 0; i < texts.size(); ++i) {
        auto* row = new QHBoxLayout;
        row->setSpacing(gap);
        if (numbered) {
            // Index 0 shows as step 1. Top alignment keeps the marker beside the first line when
            // the text wraps.
            row->addWidget(new StepNumber(int(i) + 1, list), 0, Qt::AlignTop);
        } else {
            auto* marker = new QLabel(QStringLiteral("•"), list);
            marker->setForegroundRole(QPalette::PlaceholderText);
            row->addWidget(marker, 0, Qt::AlignTop);
        }
        row->addWidget(HelpBlockView::markdownText(texts[i], list), 1);
        column->addLayout(row);
    }
    return list;
}

QWidget* shortcutTable(const QList<HelpShortcut>& rows, QWidget* parent) {
    auto* table = new QWidget(parent);
    auto* grid = new QGridLayout(table);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(24);
    grid->setVerticalSpacing(8);
    // The palette colour is written into the string here, so a table already built keeps it when
    // the palette changes later.
    const QString keyStyle =
        QStringLiteral("QLabel { background-color: %1; border-radius: 5px; padding: 2px 8px; }")
            .arg(rgba(withAlpha(table->palette().color(QPalette::PlaceholderText), 0.18)));
    for (qsizetype i = 0; i < rows.size(); ++i) {
        QLabel* keys = selectableLabel(HelpBlockView::shownKeys(rows[i]), table);
        keys->setObjectName(QStringLiteral("helpShortcutKeys"));
        keys->setWordWrap(false);
        keys->setFont(scaledFont(keys->font(), 1.0, QFont::Medium));
        keys->setStyleSheet(keyStyle);
        grid->addWidget(keys, int(i), 0, Qt::AlignRight | Qt::AlignVCenter);
        QLabel* action = selectableLabel(rows[i].action, table);
        action->setObjectName(QStringLiteral("helpShortcutAction"));
        action->setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
        grid->addWidget(action, int(i), 1);
    }
    // Spare width goes to the actions, which keeps the key column as narrow as its widest entry.
    grid->setColumnStretch(1, 1);
    return table;
}

QWidget* callout(const QString& text, const QString& symbolName, const QColor& colour, const QString& label,
                 QWidget* parent) {
    auto* frame = new QFrame(parent);
    // The style sheet selects by this name. A bare QFrame selector would also match the labels
    // inside, since QLabel derives from QFrame, and paint their backgrounds too.
    frame->setObjectName(QStringLiteral("helpCallout"));
    frame->setStyleSheet(QStringLiteral("QFrame#helpCallout { background-color: %1; border-radius: 8px; }")
                             .arg(rgba(withAlpha(colour, 0.12))));
    auto* row = new QHBoxLayout(frame);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(10);
    QLabel* symbol = symbolLabel(symbolName, 16, frame);
    // Tip and warning differ only in icon and colour, so the word is given to assistive tools
    // here.
    symbol->setAccessibleName(label);
    row->addWidget(symbol, 0, Qt::AlignTop);
    row->addWidget(HelpBlockView::markdownText(text, frame), 1);
    return frame;
}
} // namespace

MarkdownLabel* HelpBlockView::markdownText(const QString& text, QWidget* parent) {
    return new MarkdownLabel(text, parent);
}

// The first match with a non-empty key wins: window by window, actions before shortcuts. An action
// bound to Ctrl+R and F5 gives "Ctrl+R, F5" where the platform writes keys that way; a QShortcut
// contributes only its primary key.
QString HelpBlockView::shownKeys(const HelpShortcut& row) {
    if (!row.command.isEmpty()) {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            const auto actions = window->findChildren<QAction*>(row.command);
            for (QAction* action : actions) {
                // Every binding of the action, as a menu would write each one.
                QStringList keys;
                for (const QKeySequence& shortcut : action->shortcuts())
                    if (!shortcut.isEmpty())
                        keys << shortcut.toString(QKeySequence::NativeText);
                // A matching action without keys doesn't end the search; a later action, shortcut
                // or window may still supply them.
                if (!keys.isEmpty())
                    return keys.join(QStringLiteral(", "));
            }
            const auto shortcuts = window->findChildren<QShortcut*>(row.command);
            for (QShortcut* shortcut : shortcuts)
                if (!shortcut->key().isEmpty())
                    return shortcut->key().toString(QKeySequence::NativeText);
        }
    }
    // Reached when the row names no command or no binding with keys was found.
    return row.keys;
}

HelpBlockView::HelpBlockView(const HelpBlock& block, QWidget* parent)
    : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    using Kind = HelpBlock::Kind;
    // There is no default case, so a new Kind needs its own case here or its block shows as an
    // empty widget.
    switch (block.kind) {
    case Kind::Paragraph:
        // value(0) yields an empty string when the list has no text, where operator[] would
        // require an element.
        layout->addWidget(HelpBlockView::markdownText(block.texts.value(0), this));
        break;
    case Kind::Steps:
        layout->addWidget(listRows(block.texts, 8, 10, true, this));
        break;
    case Kind::Bullets:
        layout->addWidget(listRows(block.texts, 6, 8, false, this));
        break;
    case Kind::Shortcuts:
        layout->addWidget(shortcutTable(block.shortcuts, this));
        break;
    case Kind::Tip:
        layout->addWidget(callout(block.texts.value(0), QStringLiteral("lightbulb.fill"), QColor(255, 204, 0),
                                  tr("Tip"), this));
        break;
    case Kind::Warning:
        layout->addWidget(callout(block.texts.value(0), QStringLiteral("exclamationmark.triangle.fill"),
                                  QColor(255, 149, 0), tr("Important"), this));
        break;
    }
}

HelpArticleView::HelpArticleView(HelpTopic topic, ShowTopic showTopic, QWidget* parent)
    : QScrollArea(parent)
    , m_topic(topic) {
    // Makes the page follow the viewport's width, so prose wraps instead of scrolling sideways.
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    // A permanent scroll bar keeps the wrapping width independent of the article's length.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setBackgroundRole(QPalette::Base);

    // Created without a parent; setWidget() at the end takes ownership.
    auto* page = new QWidget;
    page->setBackgroundRole(QPalette::Base);
    auto* pageRow = new QHBoxLayout(page);
    pageRow->setContentsMargins(0, 0, 0, 0);
    auto* content = new QWidget(page);
    content->setMaximumWidth(kMaxColumnWidth);
    pageRow->addWidget(content, 1);
    // Takes the width the column can't use: of 1000 pixels the content gets 720 and the remaining
    // 280 stay empty beside it.
    pageRow->addStretch(0);

    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(32, 32, 32, 32);
    column->setSpacing(22);

    // Header
    auto* header = new QHBoxLayout;
    header->setSpacing(14);
    QLabel* symbol = symbolLabel(symbolName(topic), 30, content);
    // Replaces the top alignment set by symbolLabel(); the 30-pixel icon sits centred in a
    // 44-pixel slot, 7 on either side.
    symbol->setAlignment(Qt::AlignCenter);
    symbol->setFixedWidth(44);
    header->addWidget(symbol, 0, Qt::AlignVCenter);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(4);
    QLabel* titleLabel = selectableLabel(title(topic), content);
    titleLabel->setObjectName(QStringLiteral("helpArticleTitle"));
    titleLabel->setFont(scaledFont(titleLabel->font(), 2.0, QFont::Bold));
    QLabel* summaryLabel = selectableLabel(summary(topic), content);
    summaryLabel->setObjectName(QStringLiteral("helpArticleSummary"));
    summaryLabel->setFont(scaledFont(summaryLabel->font(), 1.25, QFont::Normal));
    summaryLabel->setForegroundRole(QPalette::PlaceholderText);
    titles->addWidget(titleLabel);
    titles->addWidget(summaryLabel);
    header->addLayout(titles, 1);
    column->addLayout(header);

    // Sections
    for (const HelpSection& section : sections(topic)) {
        // Blocks within a section are 10 apart, sections 22, so a heading stays visually with its
        // blocks.
        auto* sectionColumn = new QVBoxLayout;
        sectionColumn->setSpacing(10);
        if (section.heading) {
            QLabel* heading = selectableLabel(*section.heading, content);
            heading->setObjectName(QStringLiteral("helpSectionHeading"));
            heading->setFont(scaledFont(heading->font(), 1.45, QFont::DemiBold));
            sectionColumn->addWidget(heading);
        }
        for (const HelpBlock& block : section.blocks)
            sectionColumn->addWidget(new HelpBlockView(block, content));
        column->addLayout(sectionColumn);
    }

    // Related topics
    if (!relatedTopics(topic).isEmpty()) {
        column->addWidget(dividerLine(content));
        auto* related = new QVBoxLayout;
        related->setSpacing(8);
        QLabel* relatedTitle = selectableLabel(tr("Related Topics"), content);
        relatedTitle->setFont(scaledFont(relatedTitle->font(), 1.05, QFont::DemiBold));
        related->addWidget(relatedTitle);
        for (HelpTopic other : relatedTopics(topic)) {
            auto* link = new QPushButton(symbolIcon(symbolName(other)), title(other), content);
            link->setFlat(true);
            link->setCursor(Qt::PointingHandCursor);
            link->setStyleSheet(
                QStringLiteral("QPushButton { text-align: left; border: none; padding: 0; color: %1; }")
                    .arg(rgba(link->palette().color(QPalette::Link))));
            // Both captures are copies because the constructor's parameters are gone by the time
            // of a click. An empty callback is allowed and makes the link do nothing; calling it
            // unchecked would throw.
            connect(link, &QPushButton::clicked, this, [showTopic, other] {
                if (showTopic)
                    showTopic(other);
            });
            related->addWidget(link, 0, Qt::AlignLeft);
            // Keeps the display order without owning the buttons; they are children of the content
            // widget.
            m_related << link;
        }
        column->addLayout(related);
    }
    // Absorbs spare height, so a short article stays at the top instead of spreading out.
    column->addStretch(1);
    // Comes last because QScrollArea expects the widget's layout to be in place before this call.
    setWidget(page);
}
