#pragma once

#include <QWidget>

class QLabel;
class QHBoxLayout;
class QPushButton;

// The shared placeholder shown where a list or a detail has nothing to show: a large symbol, a
// title, an optional description and optional action buttons, centred in the available space.
// Title and description are plain text (they often carry messages from git or gh).
class EmptyStateView : public QWidget {
    Q_OBJECT
public:
    enum class ActionStyle {
        Prominent, // the main action: shown as the default button
        Bordered,  // an ordinary push button
        Link,      // a flat button that looks like a link
    };

    explicit EmptyStateView(QWidget* parent = nullptr);
    EmptyStateView(const QString& symbolName, const QString& title, const QString& description = {},
                   QWidget* parent = nullptr);

    void setSymbol(const QString& symbolName);
    void setTitle(const QString& title);
    void setDescription(const QString& description); // empty hides it
    QString symbolName() const { return m_symbolName; }
    QString title() const;
    QString description() const;

    // Adds a button below the texts, left to right in the order added; connect to its clicked().
    QPushButton* addAction(const QString& text, ActionStyle style = ActionStyle::Bordered);
    // Adds another control (a help button) to the same row, after the buttons added so far.
    void addActionWidget(QWidget* widget);
    // Removes every button and control of the row.
    void clearActions();
    QList<QPushButton*> actions() const;

private:
    QString m_symbolName;
    QLabel* m_icon;
    QLabel* m_title;
    QLabel* m_description;
    QWidget* m_actionRow;
    QHBoxLayout* m_actionLayout;
};
