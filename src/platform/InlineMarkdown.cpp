#include "platform/InlineMarkdown.h"

#include "platform/WebLink.h"

#include <QUrl>
#include <algorithm>
#include <array>
#include <list>
#include <optional>
#include <unordered_map>
#include <vector>

// Told each stretch the renderer looks at ahead of its reading position (to find where a code span,
// link or autolink ends). A no-op in the program; the tests link a definition of their own that
// counts, since nothing the renderer returns shows a look-ahead that grows faster than the text.
__attribute__((weak)) void inlineMarkdownLookedAhead(qsizetype) {}

// The emphasis and link rules follow CommonMark's inline algorithm (delimiter runs with left- and
// right-flanking tests, the rule of three, a bracket stack for links) so that text written for
// GitHub reads the same here. Everything the renderer does not read stays literal.
namespace InlineMarkdown {

namespace {

// The characters a backslash can escape, in running text and in link destinations. Before a
// letter, digit or space the backslash itself stays in the text.
bool isAsciiPunctuation(QChar c) {
    const char16_t u = c.unicode();
    return (u >= '!' && u <= '/') || (u >= ':' && u <= '@') || (u >= '[' && u <= '`') ||
           (u >= '{' && u <= '~');
}

// Wider than the set for backslash escapes: Unicode punctuation and symbols count too when
// deciding whether a run can open or close.
bool isPunctuation(QChar c) {
    return isAsciiPunctuation(c) || c.isPunct() || c.isSymbol();
}

// Text before the start or after the end counts as white space.
bool isSpaceAt(const QString& text, qsizetype i) {
    return i < 0 || i >= text.size() || text.at(i).isSpace();
}

// False outside the text, so an edge counts as white space and not as punctuation.
bool isPunctuationAt(const QString& text, qsizetype i) {
    return i >= 0 && i < text.size() && isPunctuation(text.at(i));
}

// One piece of the output. The kind can change later: the Text node of a "[" becomes Markup once
// its link is complete. A Delimiter node loses characters as pairs are taken from it, and what is
// left is printed literally.
struct Node {
    enum class Kind { Text, Markup, Delimiter };
    Kind kind = Kind::Text;
    QString text; // Text and Delimiter: literal characters; Markup: HTML as it is emitted
    // Delimiter runs only:
    QChar delimiter;
    // The length as written. The text shrinks while runs are paired, but the rule of three needs
    // the length from the start.
    int originalCount = 0;
    bool canOpen = false;
    bool canClose = false;
    // Compared in place of the iterators, since list iterators have no order.
    int position = 0; // increasing with the run's place in the text
};
Node makeNode(Node::Kind kind, const QString& text) {
    Node node;
    node.kind = kind;
    node.text = text;
    return node;
}

using Nodes = std::list<Node>;
using NodeIt = Nodes::iterator;

struct Bracket {
    NodeIt node;
    bool isImage = false;
    int firstDelimiterPosition = 0; // delimiters from this position on are inside the brackets
};

// As escape(), appended to `html`; the text's line breaks are line feeds only.
void appendEscaped(QString& html, QStringView text) {
    for (const QChar c : text) {
        switch (c.unicode()) {
        case u'<':
            html += QLatin1String("&lt;");
            break;
        case u'>':
            html += QLatin1String("&gt;");
            break;
        case u'&':
            html += QLatin1String("&amp;");
            break;
        case u'"':
            html += QLatin1String("&quot;");
            break;
        case u'\n':
            html += QLatin1String("<br/>");
            break;
        default:
            html += c;
        }
    }
}

class Parser {
public:
    Parser(const QString& text, const Style& style)
        : m_text(text)
        , m_style(style) {}

    QString run() {
        parseInlines();
        processEmphasis(-1);
        QString html;
        html.reserve(m_text.size() + m_text.size() / 8);
        for (const Node& node : m_nodes) {
            if (node.kind == Node::Kind::Markup)
                html += node.text;
            else
                appendEscaped(html, node.text);
        }
        return html;
    }

private:
    // Merges with a preceding text node, so callers can add a single character at a time without
    // filling the list with nodes.
    void appendText(const QString& text) {
        if (!m_nodes.empty() && m_nodes.back().kind == Node::Kind::Text)
            m_nodes.back().text += text;
        else
            m_nodes.push_back(makeNode(Node::Kind::Text, text));
    }

    NodeIt appendMarkup(const QString& html) {
        m_nodes.push_back(makeNode(Node::Kind::Markup, html));
        return std::prev(m_nodes.end());
    }

    // A new text node that later text is never merged into (a bracket's own node).
    NodeIt appendSeparateText(const QString& text) {
        // parseCloseBracket() overwrites this node with the opening tag. In "[a](address)" the "a"
        // would be lost if it had been merged in here.
        m_nodes.push_back(makeNode(Node::Kind::Text, text));
        NodeIt it = std::prev(m_nodes.end());
        m_nodes.push_back(makeNode(Node::Kind::Markup, QString())); // keeps the next text apart
        return it;
    }

    void parseInlines() {
        qsizetype i = 0;
        const qsizetype n = m_text.size();
        while (i < n) {
            const QChar c = m_text.at(i);
            if (c == QLatin1Char('\\')) {
                if (i + 1 < n && isAsciiPunctuation(m_text.at(i + 1))) {
                    appendText(m_text.at(i + 1));
                    i += 2;
                } else if (i + 1 < n && m_text.at(i + 1) == QLatin1Char('\n')) {
                    appendText(QStringLiteral("\n")); // a hard break: the line break is kept anyway
                    i += 2;
                } else {
                    appendText(c);
                    ++i;
                }
            } else if (c == QLatin1Char('`')) {
                i = parseCodeSpan(i);
            } else if (c == QLatin1Char('*') || c == QLatin1Char('_')) {
                i = parseDelimiterRun(i);
            } else if (c == QLatin1Char('[')) {
                m_brackets.push_back({appendSeparateText(QStringLiteral("[")), false, m_nextPosition});
                ++i;
            } else if (c == QLatin1Char('!') && i + 1 < n && m_text.at(i + 1) == QLatin1Char('[')) {
                m_brackets.push_back({appendSeparateText(QStringLiteral("![")), true, m_nextPosition});
                i += 2;
            } else if (c == QLatin1Char(']')) {
                i = parseCloseBracket(i);
            } else if (c == QLatin1Char('<')) {
                i = parseAutolink(i);
            } else {
                qsizetype end = i + 1;
                while (end < n && !QStringView(u"\\`*_[]!<").contains(m_text.at(end)))
                    ++end;
                appendText(m_text.mid(i, end - i));
                i = end;
            }
        }
    }

    static qsizetype runLength(const QString& text, qsizetype i, QChar c) {
        qsizetype end = i;
        while (end < text.size() && text.at(end) == c)
            ++end;
        return end - i;
    }

    qsizetype parseCodeSpan(qsizetype start) {
        const qsizetype ticks = runLength(m_text, start, QLatin1Char('`'));
        if (const std::optional<qsizetype> close = closingTickRun(start + ticks, ticks)) {
            QString code = m_text.mid(start + ticks, *close - start - ticks);
            // One space on each side lets a code span begin or end with a backtick.
            if (code.size() >= 2 && code.front() == QLatin1Char(' ') && code.back() == QLatin1Char(' ') &&
                !code.trimmed().isEmpty())
                code = code.mid(1, code.size() - 2);
            const QString css = m_style.codeCss.isEmpty()
                                    ? QString()
                                    : QStringLiteral(" style=\"%1\"").arg(m_style.codeCss.toHtmlEscaped());
            appendMarkup(QStringLiteral("<code%1>%2</code>").arg(css, escape(code)));
            return *close + ticks;
        }
        // No closing run: the backticks are literal.
        appendText(m_text.mid(start, ticks));
        return start + ticks;
    }

    // The first run of exactly `ticks` backticks at or after `from`. Every run of the text is
    // listed once, by length, and each length's list is walked forward only, so a text of many
    // runs of different lengths stays linear.
    std::optional<qsizetype> closingTickRun(qsizetype from, qsizetype ticks) {
        if (!m_tickRunsListed) {
            m_tickRunsListed = true;
            for (qsizetype i = m_text.indexOf(QLatin1Char('`')); i >= 0;) {
                const qsizetype length = runLength(m_text, i, QLatin1Char('`'));
                m_tickRuns[length].positions.push_back(i);
                countLookahead(length);
                i = m_text.indexOf(QLatin1Char('`'), i + length);
            }
        }
        const auto it = m_tickRuns.find(ticks);
        if (it == m_tickRuns.end())
            return std::nullopt;
        TickRuns& runs = it->second;
        while (runs.next < runs.positions.size() && runs.positions[runs.next] < from) {
            ++runs.next;
            countLookahead(1);
        }
        if (runs.next == runs.positions.size())
            return std::nullopt;
        return runs.positions[runs.next++];
    }

    qsizetype parseDelimiterRun(qsizetype start) {
        const QChar c = m_text.at(start);
        const qsizetype count = runLength(m_text, start, c);
        const qsizetype before = start - 1;
        const qsizetype after = start + count;
        // Left-flanking means the run leans on the text after it. In a*"b"* the first run does
        // not: a quote follows it and a letter precedes it, so it cannot open emphasis.
        const bool leftFlanking =
            !isSpaceAt(m_text, after) &&
            (!isPunctuationAt(m_text, after) || isSpaceAt(m_text, before) || isPunctuationAt(m_text, before));
        const bool rightFlanking =
            !isSpaceAt(m_text, before) &&
            (!isPunctuationAt(m_text, before) || isSpaceAt(m_text, after) || isPunctuationAt(m_text, after));
        Node node;
        node.kind = Node::Kind::Delimiter;
        node.text = m_text.mid(start, count);
        node.delimiter = c;
        node.originalCount = int(count);
        node.position = m_nextPosition++;
        if (c == QLatin1Char('*')) {
            node.canOpen = leftFlanking;
            node.canClose = rightFlanking;
        } else {
            // Underscores within a word do nothing: in "snake_case" the run flanks both ways with
            // letters around it, so both tests fail.
            node.canOpen = leftFlanking && (!rightFlanking || isPunctuationAt(m_text, before));
            node.canClose = rightFlanking && (!leftFlanking || isPunctuationAt(m_text, after));
        }
        m_nodes.push_back(node);
        // A run that can do neither stays in the node list as literal text but is kept off the
        // stack.
        if (node.canOpen || node.canClose)
            m_delimiters.push_back(std::prev(m_nodes.end()));
        return after;
    }

    // "](address)" after a "[": a link when the address is allowed, otherwise literal text.
    qsizetype parseCloseBracket(qsizetype start) {
        if (m_brackets.empty()) {
            appendText(QStringLiteral("]"));
            return start + 1;
        }
        const Bracket bracket = m_brackets.back();
        m_brackets.pop_back();
        const bool active = m_brackets.size() >= m_inactiveBrackets;
        m_inactiveBrackets = std::min(m_inactiveBrackets, m_brackets.size());
        if (bracket.isImage || !active) {
            appendText(QStringLiteral("]"));
            return start + 1;
        }
        qsizetype end = start + 1;
        const std::optional<QUrl> url = parseInlineDestination(end);
        if (!url || !WebLink::isOpenable(*url)) {
            appendText(QStringLiteral("]"));
            return start + 1;
        }
        bracket.node->kind = Node::Kind::Markup;
        bracket.node->text = openLink(*url);
        processEmphasis(bracket.firstDelimiterPosition - 1);
        appendMarkup(QStringLiteral("</a>"));
        // No links inside links: every earlier opener becomes literal.
        m_inactiveBrackets = m_brackets.size();
        return end;
    }

    // Reads "(destination "title")" starting at `i`; on success moves `i` past it.
    // Each scan ends at a bound the text sets close by: the destination at white space, at a
    // parenthesis that closes it or past a nesting depth of 32; a title at its closing quote or,
    // in parentheses, at the next parenthesis. A destination's scan can then only pass through
    // text at most 33 other scans pass through, which keeps a text of many "](" linear.
    std::optional<QUrl> parseInlineDestination(qsizetype& i) {
        const qsizetype n = m_text.size();
        qsizetype p = i;
        struct Counted {
            Parser* parser;
            const qsizetype& position;
            qsizetype start;
            ~Counted() { parser->countLookahead(position - start); }
        } counted{this, p, p};
        if (p >= n || m_text.at(p) != QLatin1Char('('))
            return std::nullopt;
        ++p;
        auto skipSpace = [&] {
            while (p < n && m_text.at(p).isSpace())
                ++p;
        };
        skipSpace();
        // The address's characters, read first and copied (without escapes) only for a link.
        qsizetype destinationStart = p;
        qsizetype destinationEnd = p;
        if (p < n && m_text.at(p) == QLatin1Char('<')) {
            destinationStart = ++p;
            while (p < n && m_text.at(p) != QLatin1Char('>')) {
                const QChar c = m_text.at(p);
                if (c == QLatin1Char('\n') || c == QLatin1Char('<'))
                    return std::nullopt;
                if (c == QLatin1Char('\\') && p + 1 < n && isAsciiPunctuation(m_text.at(p + 1)))
                    ++p;
                ++p;
            }
            if (p >= n)
                return std::nullopt;
            destinationEnd = p;
            ++p;
        } else {
            int depth = 0;
            while (p < n) {
                const QChar c = m_text.at(p);
                if (c.isSpace() || c.unicode() < 0x20)
                    break;
                if (c == QLatin1Char('\\') && p + 1 < n && isAsciiPunctuation(m_text.at(p + 1))) {
                    p += 2;
                    continue;
                }
                if (c == QLatin1Char('(') && ++depth > maxLinkParenDepth)
                    return std::nullopt;
                if (c == QLatin1Char(')')) {
                    if (depth == 0)
                        break;
                    --depth;
                }
                ++p;
            }
            if (depth != 0)
                return std::nullopt;
            destinationEnd = p;
        }
        const qsizetype beforeSpace = p;
        skipSpace();
        if (p < n && p > beforeSpace && QStringView(u"\"'(").contains(m_text.at(p))) {
            const QChar close = m_text.at(p) == QLatin1Char('(') ? QLatin1Char(')') : m_text.at(p);
            ++p;
            while (p < n && m_text.at(p) != close) {
                // A title in parentheses holds no other unescaped parenthesis.
                if (close == QLatin1Char(')') && m_text.at(p) == QLatin1Char('('))
                    return std::nullopt;
                if (m_text.at(p) == QLatin1Char('\\') && p + 1 < n)
                    ++p;
                ++p;
            }
            if (p >= n)
                return std::nullopt;
            ++p; // the title is read and not shown
            skipSpace();
        }
        if (p >= n || m_text.at(p) != QLatin1Char(')'))
            return std::nullopt;
        i = p + 1;
        QString destination;
        for (qsizetype at = destinationStart; at < destinationEnd; ++at) {
            if (m_text.at(at) == QLatin1Char('\\') && at + 1 < destinationEnd &&
                isAsciiPunctuation(m_text.at(at + 1)))
                ++at;
            destination += m_text.at(at);
        }
        // As written by hand: a space or a quote is percent-encoded in the link, not refused.
        return QUrl(destination, QUrl::TolerantMode);
    }

    // "<https://…>" or "<name@example.com>"; anything else after "<" is literal (no raw HTML).
    qsizetype parseAutolink(qsizetype start) {
        // Only up to the next "<" or line break, so a long text of "<" stays linear.
        qsizetype close = start + 1;
        while (close < m_text.size() && !QStringView(u"<>\n").contains(m_text.at(close)))
            ++close;
        countLookahead(close - start);
        if (close < m_text.size() && m_text.at(close) == QLatin1Char('>') && close > start + 1) {
            const QString inner = m_text.mid(start + 1, close - start - 1);
            bool plain = true;
            for (QChar c : inner)
                if (c.isSpace() || c == QLatin1Char('<') || c.unicode() < 0x20)
                    plain = false;
            if (plain) {
                QUrl url(inner, QUrl::StrictMode);
                const bool isEmail = !inner.contains(QLatin1Char(':')) &&
                                     inner.count(QLatin1Char('@')) == 1 &&
                                     !inner.startsWith(QLatin1Char('@')) && !inner.endsWith(QLatin1Char('@'));
                if (isEmail)
                    url = QUrl(QStringLiteral("mailto:") + inner, QUrl::StrictMode);
                if (WebLink::isOpenable(url)) {
                    appendMarkup(openLink(url) + escape(inner) + QStringLiteral("</a>"));
                    return close + 1;
                }
            }
        }
        appendText(QStringLiteral("<"));
        return start + 1;
    }

    // Escaped after encoding because the address lands in an attribute: an "&" between query items
    // becomes "&amp;".
    static QString openLink(const QUrl& url) {
        return QStringLiteral("<a href=\"%1\">").arg(url.toString(QUrl::FullyEncoded).toHtmlEscaped());
    }

    // Pairs the delimiter runs from `bottomPosition` on into strong and emphasis, innermost
    // first, and drops them from the stack.
    void processEmphasis(int bottomPosition) {
        using DelimIt = std::list<NodeIt>::iterator;
        auto isAboveBottom = [&](DelimIt it) { return (*it)->position > bottomPosition; };
        // Where the search for an opener stopped last time, per kind of closer.
        std::array<int, 12> openersBottom;
        openersBottom.fill(bottomPosition);
        // Twelve kinds of closer: two characters, able to open or not, and three remainders of the
        // length. A "_" run of 4 that can also open gets 6 + 3 + 1 = 10.
        auto bottomIndex = [](const Node& closer) {
            return (closer.delimiter == QLatin1Char('*') ? 0 : 6) + (closer.canOpen ? 3 : 0) +
                   closer.originalCount % 3;
        };

        // The stack is ordered by position, so going back from its end finds the first run this
        // call may touch.
        DelimIt current = m_delimiters.end();
        while (current != m_delimiters.begin() && isAboveBottom(std::prev(current)))
            --current;

        while (current != m_delimiters.end()) {
            Node& closer = **current;
            if (!closer.canClose) {
                ++current;
                continue;
            }
            const int index = bottomIndex(closer);
            DelimIt opener = current;
            bool found = false;
            while (opener != m_delimiters.begin()) {
                --opener;
                const Node& candidate = **opener;
                if (candidate.position <= openersBottom[index] || candidate.position <= bottomPosition)
                    break;
                if (candidate.delimiter == closer.delimiter && candidate.canOpen) {
                    // The rule of three. In "*foo**bar*" the middle run can open and close, and 1
                    // + 2 is divisible by 3, so it pairs with neither neighbour; the outer two
                    // pair and "foo**bar" becomes italic.
                    const bool oddMatch =
                        (candidate.canClose || closer.canOpen) &&
                        (candidate.originalCount + closer.originalCount) % 3 == 0 &&
                        !(candidate.originalCount % 3 == 0 && closer.originalCount % 3 == 0);
                    if (!oddMatch) {
                        found = true;
                        break;
                    }
                }
            }
            if (!found) {
                // Nothing up to the previous run matched, so later closers of the same kind need
                // not search that far back again.
                openersBottom[index] =
                    current == m_delimiters.begin() ? bottomPosition : (*std::prev(current))->position;
                const DelimIt next = std::next(current);
                // A run that can also open stays on the stack for closers still to come.
                if (!closer.canOpen)
                    m_delimiters.erase(current);
                current = next;
                continue;
            }
            Node& open = **opener;
            // Takes two characters while both runs have them. "***a***" first gives bold, then
            // italic from the single ones left; the new tags go right beside the runs, outside the
            // earlier pair, so they nest.
            const int use = open.text.size() >= 2 && closer.text.size() >= 2 ? 2 : 1;
            open.text.chop(use);
            closer.text.remove(0, use);
            const QString tag = use == 2 ? QStringLiteral("b") : QStringLiteral("i");
            m_nodes.insert(std::next(*opener), makeNode(Node::Kind::Markup, QStringLiteral("<%1>").arg(tag)));
            m_nodes.insert(*current, makeNode(Node::Kind::Markup, QStringLiteral("</%1>").arg(tag)));
            // Runs between the pair become literal, or tags could cross: in "**a _b** c_" the
            // first underscore is dropped here and the last finds no partner.
            m_delimiters.erase(std::next(opener), current);
            if (open.text.isEmpty()) {
                m_nodes.erase(*opener);
                m_delimiters.erase(opener);
            }
            // With characters left, the same run stays current and looks for another opener in the
            // next round.
            if (closer.text.isEmpty()) {
                const DelimIt next = std::next(current);
                m_nodes.erase(*current);
                m_delimiters.erase(current);
                current = next;
            }
        }
        // Runs left over are literal text.
        while (!m_delimiters.empty() && m_delimiters.back()->position > bottomPosition)
            m_delimiters.pop_back();
    }

public:
    void countLookahead(qsizetype characters) { inlineMarkdownLookedAhead(characters); }

private:
    static constexpr int maxLinkParenDepth = 32;
    struct TickRuns {
        std::vector<qsizetype> positions;
        size_t next = 0;
    };

    const QString& m_text;
    const Style& m_style;
    Nodes m_nodes;
    std::list<NodeIt> m_delimiters;
    std::vector<Bracket> m_brackets;
    // The openers below this place in m_brackets can no longer start a link. Kept as one mark
    // rather than a flag per opener, so that a link does not walk back over every opener
    // (images included) still open before it.
    size_t m_inactiveBrackets = 0;
    std::unordered_map<qsizetype, TickRuns> m_tickRuns;
    bool m_tickRunsListed = false;
    int m_nextPosition = 0;
};

} // namespace

QString escape(const QString& text) {
    QString lineFeedsOnly = text;
    lineFeedsOnly.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    QString result;
    result.reserve(lineFeedsOnly.size());
    appendEscaped(result, lineFeedsOnly);
    return result;
}

// Reduces the line breaks to "\n", the one form the parser tests for. The pair "\r\n" goes first,
// since replacing "\r" first would make two breaks out of one.
QString toHtml(const QString& markdown, const Style& style) {
    QString text = markdown;
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return QStringLiteral("<span style=\"white-space: pre-wrap;\">%1</span>").arg(Parser(text, style).run());
}

} // namespace InlineMarkdown
