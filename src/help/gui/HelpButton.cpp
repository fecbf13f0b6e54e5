/*
 * Sets up a flat, icon-only button for one help topic and passes its clicks, with the topic and
 * application state stored at construction, to HelpOpener.
 */
#include "help/gui/HelpButton.h"

#include "help/gui/HelpOpener.h"
#include "platform/gui/SymbolIcons.h"

#include <QStyle>

HelpButton::HelpButton(HelpTopic topic, AppState* appState, QWidget* parent)
    : QToolButton(parent)
    , m_topic(topic)
    , m_appState(appState) {
    QIcon icon = symbolIcon(QStringLiteral("questionmark.circle"));
    // The style's own help icon stands in when the symbol yields none.
    if (icon.isNull())
        icon = style()->standardIcon(QStyle::SP_TitleBarContextHelpButton);
    setIcon(icon);
    setAutoRaise(true);
    setToolButtonStyle(Qt::ToolButtonIconOnly);
    setFocusPolicy(Qt::TabFocus);
    setToolTip(helpButtonToolTip(topic));
    // Without visible text, the button needs this name for screen readers.
    setAccessibleName(helpButtonToolTip(topic));
    connect(this, &QToolButton::clicked, this, &HelpButton::showHelp);
}

void HelpButton::showHelp() {
    HelpOpener::showHelp(m_appState, m_topic);
}
