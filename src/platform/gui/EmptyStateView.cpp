/*
 * Builds a centred column of icon, title, description and a row of actions. The constructor
 * creates every part up front, with description and row hidden; the setters and addAction() fill
 * them in and show them when they have content. The action row is the parent of each control added
 * to it, and clearActions() and actions() find the controls through that parentage rather than
 * through a separate list.
 */
#include "platform/gui/EmptyStateView.h"

#include "platform/gui/SymbolIcons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
constexpr int kSymbolSize = 48;
}

EmptyStateView::EmptyStateView(QWidget* parent)
    : QWidget(parent)
    , m_icon(new QLabel(this))
    , m_title(new QLabel(this))
    , m_description(new QLabel(this))
    , m_actionRow(new QWidget(this))
    , m_actionLayout(new QHBoxLayout(m_actionRow)) {
    m_icon->setAlignment(Qt::AlignCenter);
    m_icon->setEnabled(false); // drawn in the muted style of a placeholder

    QFont titleFont = m_title->font();
    titleFont.setBold(true);
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.4);
    m_title->setFont(titleFont);
    for (QLabel* label : {m_title, m_description}) {
        // Plain text keeps a label from detecting markup in a message and rendering it.
        label->setTextFormat(Qt::PlainText);
        label->setAlignment(Qt::AlignCenter);
        label->setWordWrap(true);
    }
    m_description->setForegroundRole(QPalette::PlaceholderText);
    // Lets the user select the message with the mouse and copy it.
    m_description->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_description->hide();

    m_actionLayout->setContentsMargins(0, 8, 0, 0);
    m_actionRow->hide();

    auto* column = new QVBoxLayout(this);
    // This stretch and its equal at the end share the spare height, which keeps the content in the
    // vertical middle.
    column->addStretch(1);
    column->addWidget(m_icon);
    column->addWidget(m_title);
    column->addWidget(m_description);
    column->addWidget(m_actionRow, 0, Qt::AlignHCenter);
    column->addStretch(1);
    column->setSpacing(6);
    column->setContentsMargins(24, 24, 24, 24);
}

EmptyStateView::EmptyStateView(const QString& symbolName, const QString& title, const QString& description,
                               QWidget* parent)
    : EmptyStateView(parent) {
    // Goes through the setters so that an empty description or an unknown icon is hidden here just
    // as in later changes.
    setSymbol(symbolName);
    setTitle(title);
    setDescription(description);
}

void EmptyStateView::setSymbol(const QString& symbolName) {
    m_symbolName = symbolName;
    const QIcon icon = symbolIcon(symbolName);
    m_icon->setPixmap(icon.pixmap(kSymbolSize, kSymbolSize, QIcon::Disabled));
    // A hidden label takes no room in the layout, so without an icon the title moves up.
    m_icon->setVisible(!icon.isNull());
}

void EmptyStateView::setTitle(const QString& title) {
    m_title->setText(title);
}

void EmptyStateView::setDescription(const QString& description) {
    m_description->setText(description);
    m_description->setVisible(!description.isEmpty());
}

QString EmptyStateView::title() const {
    return m_title->text();
}

QString EmptyStateView::description() const {
    return m_description->text();
}

QPushButton* EmptyStateView::addAction(const QString& text, ActionStyle style) {
    auto* button = new QPushButton(text, m_actionRow);
    switch (style) {
    case ActionStyle::Prominent: {
        button->setDefault(true);
        // Filled with the accent colour, so the one main action stands out from the rest.
        QPalette palette = button->palette();
        // The disabled group is left out, so a disabled button keeps its usual muted look.
        for (const auto group : {QPalette::Active, QPalette::Inactive}) {
            palette.setColor(group, QPalette::Button, palette.color(group, QPalette::Highlight));
            palette.setColor(group, QPalette::ButtonText, palette.color(group, QPalette::HighlightedText));
        }
        button->setPalette(palette);
        button->setMinimumHeight(button->sizeHint().height() + 4);
        break;
    }
    case ActionStyle::Bordered:
        // Push buttons in a dialog are auto-default unless told otherwise; turning that off keeps
        // Enter from triggering this button merely because it has the focus.
        button->setAutoDefault(false);
        break;
    case ActionStyle::Link: {
        button->setFlat(true);
        button->setAutoDefault(false);
        button->setCursor(Qt::PointingHandCursor);
        QPalette palette = button->palette();
        palette.setColor(QPalette::ButtonText, palette.color(QPalette::Link));
        button->setPalette(palette);
        break;
    }
    }
    m_actionLayout->addWidget(button);
    // The row starts hidden and is hidden again by clearActions(), so each addition has to show
    // it.
    m_actionRow->show();
    return button;
}

void EmptyStateView::addActionWidget(QWidget* widget) {
    // The row takes ownership here, so clearActions() will delete the widget too.
    widget->setParent(m_actionRow);
    m_actionLayout->addWidget(widget);
    // Needed because setParent() hides a widget, even one that was visible before.
    widget->show();
    m_actionRow->show();
}

void EmptyStateView::clearActions() {
    // Works on a list made beforehand, so deleting does not disturb the loop. The layout is no
    // widget and stays for later additions. Deletion is immediate: pointers returned by
    // addAction() are invalid afterwards, and actions() is empty at once.
    for (QWidget* widget : m_actionRow->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        delete widget;
    m_actionRow->hide();
}

QList<QPushButton*> EmptyStateView::actions() const {
    // Includes push buttons added through addActionWidget(), but no other kinds of control.
    return m_actionRow->findChildren<QPushButton*>(Qt::FindDirectChildrenOnly);
}
