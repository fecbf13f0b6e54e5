#pragma once

#include "help/HelpTopic.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// The manual's content: for each topic its sections of typed blocks. Constant data, built once
// from the tables in HelpContent.cpp, already in the running platform's words.

// One row of a keyboard-shortcut table.
struct HelpShortcut {
    QString keys;   // as the platform writes them ("Ctrl+Shift+F"), or a gesture ("Double-click")
    QString action; // plain text
    // The object name of the QAction or QShortcut that carries these keys ("fetch"), so that the keys
    // shown are read from the binding itself; empty for keys nothing binds (arrows, a double-click).
    QString command;
    bool operator==(const HelpShortcut&) const = default;
};

struct HelpBlock {
    enum class Kind { Paragraph, Steps, Bullets, Shortcuts, Tip, Warning };
    Kind kind = Kind::Paragraph;
    // Inline Markdown: one text for a paragraph, tip or warning; one per step or bullet.
    QStringList texts;
    QList<HelpShortcut> shortcuts; // Shortcuts only
    bool operator==(const HelpBlock&) const = default;
};

struct HelpSection {
    std::optional<QString> heading; // plain text; only a topic's first section may have none
    QList<HelpBlock> blocks;        // never empty
    bool operator==(const HelpSection&) const = default;
};

// The topic's article, in order.
const QList<HelpSection>& sections(HelpTopic topic);

// The lowercased text the help search matches: title, summary, then every heading, text, shortcut
// keys and action in order, joined by single spaces; Markdown markers are kept. In Unicode
// normalisation form C, so that canonically equivalent text matches.
QString searchText(HelpTopic topic);
