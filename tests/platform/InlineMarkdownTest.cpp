/*
 * Checks the HTML that InlineMarkdown makes from short Markdown texts, and which addresses WebLink
 * calls openable. Most tests walk a table of inputs and expected results, with inner() taking off
 * the outer span so that the tables hold only the part that varies. One test measures effort
 * instead of output: it counts, through a hook defined here, how many characters the renderer
 * looks at ahead of its position.
 */
#include "platform/InlineMarkdown.h"

#include "platform/WebLink.h"
#include "support/GTestQt.h"

#include <gtest/gtest.h>
#include <utility>

namespace {
// The rendered fragment without the span that keeps white space.
QString inner(const QString& markdown) {
    const QString html = InlineMarkdown::toHtml(markdown);
    const QString open = QStringLiteral("<span style=\"white-space: pre-wrap;\">");
    EXPECT_TRUE(html.startsWith(open) && html.endsWith(QStringLiteral("</span>"))) << html.toStdString();
    // The 7 is the length of the closing tag. For a code span holding x the whole text has 58
    // characters and the opening tag 37, so 58 - 37 - 7 leaves the 14 of the code element.
    return html.mid(open.size(), html.size() - open.size() - 7);
}
} // namespace

TEST(InlineMarkdownTest, ReadsCodeStrongEmphasisAndEscapes) {
    // Spaces on both sides keep a star literal, and underscores inside a word do not mark
    // emphasis. A code span ends only at a run of as many backticks as opened it, loses one space
    // at each end when both are there, and its content is escaped but not read as Markdown.
    const QList<std::pair<QString, QString>> cases = {
        {"**Commit** it", "<b>Commit</b> it"},
        {"__Commit__ it", "<b>Commit</b> it"},
        {"describe *why* here", "describe <i>why</i> here"},
        {"_why_", "<i>why</i>"},
        {"***both***", "<i><b>both</b></i>"},
        {"**bold *and em* inside**", "<b>bold <i>and em</i> inside</b>"},
        {"run `git init` now", "run <code>git init</code> now"},
        {"`<<<<<<<`", "<code>&lt;&lt;&lt;&lt;&lt;&lt;&lt;</code>"},
        {"``a ` b``", "<code>a ` b</code>"},
        {"`` `tick` ``", "<code>`tick`</code>"},
        {"`**not bold**`", "<code>**not bold**</code>"},
        {"\\*not em\\*", "*not em*"},
        {"\\`not code\\`", "`not code`"},
        {"a \\q b", "a \\q b"}, // only punctuation is escaped
        // Markers that close nothing stay as written.
        {"**open", "**open"},
        {"`open", "`open"},
        {"2 * 3 * 4", "2 * 3 * 4"},
        {"snake_case_name", "snake_case_name"},
        {"**", "**"},
    };
    for (const auto& [markdown, html] : cases)
        EXPECT_EQ(inner(markdown), html) << markdown.toStdString();
}

TEST(InlineMarkdownTest, LeavesBlocksHtmlAndImagesLiteralAndKeepsWhiteSpace) {
    // Each line ending gives one break, whether it is \n, \r\n or a lone \r, so an empty line
    // gives two breaks and no paragraph. Angle brackets, ampersands and double quotes are escaped;
    // single quotes stay.
    const QList<std::pair<QString, QString>> cases = {
        {"# Heading", "# Heading"},
        {"- one\n- two", "- one<br/>- two"},
        {"1. first\n\n> quoted", "1. first<br/><br/>&gt; quoted"},
        {"<b>raw</b> & <script>alert(1)</script>",
         "&lt;b&gt;raw&lt;/b&gt; &amp; &lt;script&gt;alert(1)&lt;/script&gt;"},
        {"![logo](https://example.com/logo.png)", "![logo](https://example.com/logo.png)"},
        {"a  b\tc", "a  b\tc"},
        {"line one\r\nline two\rthree", "line one<br/>line two<br/>three"},
        {"\"quoted\" 'single'", "&quot;quoted&quot; 'single'"},
    };
    for (const auto& [markdown, html] : cases)
        EXPECT_EQ(inner(markdown), html) << markdown.toStdString();
}

TEST(InlineMarkdownTest, LinksOnlyToWebAndMailAddresses) {
    // A refused address leaves the whole construct as typed, brackets included. In an accepted one
    // the ampersand is escaped, spaces and quotes are percent-encoded and the title is dropped. Of
    // nested links the inner one wins and the outer brackets become text; an image stays text too,
    // but a link in its description is still read.
    const QList<std::pair<QString, QString>> cases = {
        {"see [the docs](https://example.com/a?b=1&c=2)",
         "see <a href=\"https://example.com/a?b=1&amp;c=2\">the docs</a>"},
        {"[**bold** link](http://example.com)", "<a href=\"http://example.com\"><b>bold</b> link</a>"},
        {"[t](<https://example.com/a b> \"title\")", "<a href=\"https://example.com/a%20b\">t</a>"},
        {"<https://github.com/o/r/pull/1>",
         "<a href=\"https://github.com/o/r/pull/1\">https://github.com/o/r/pull/1</a>"},
        {"<me@example.com>", "<a href=\"mailto:me@example.com\">me@example.com</a>"},
        {"[mail](mailto:me@example.com)", "<a href=\"mailto:me@example.com\">mail</a>"},
        // Every other address stays literal text.
        {"[x](file:///etc/passwd)", "[x](file:///etc/passwd)"},
        {"[x](javascript:alert(1))", "[x](javascript:alert(1))"},
        {"[x](/relative/path)", "[x](/relative/path)"},
        {"[x](https://)", "[x](https://)"},
        {"<file:///etc/passwd>", "&lt;file:///etc/passwd&gt;"},
        // A quote cannot leave the attribute.
        {"[x](https://a.example/\"onmouseover=\"alert(1))",
         "<a href=\"https://a.example/%22onmouseover=%22alert(1)\">x</a>"},
        {"[no address]", "[no address]"},
        // No link inside a link.
        {"[[inner](https://a.example)](https://b.example)",
         "[<a href=\"https://a.example\">inner</a>](https://b.example)"},
        // An opener after the outer brackets closed can start a link again.
        {"[x [y](https://a.example)] [z](https://b.example)",
         "[x <a href=\"https://a.example\">y</a>] <a href=\"https://b.example\">z</a>"},
        {"![i [y](https://a.example)](https://b.example)",
         "![i <a href=\"https://a.example\">y</a>](https://b.example)"},
    };
    for (const auto& [markdown, html] : cases)
        EXPECT_EQ(inner(markdown), html) << markdown.toStdString();
}

TEST(InlineMarkdownTest, CodeSpansCarryTheirStyle) {
    InlineMarkdown::Style style;
    // The CSS goes into a double-quoted attribute, and its single quotes must come out unchanged.
    // Without a style the code tag has no attribute, as the other tests expect.
    style.codeCss = "font-family: 'Mono'; background-color: rgba(1, 2, 3, 31);";
    EXPECT_EQ(InlineMarkdown::toHtml("`x`", style),
              "<span style=\"white-space: pre-wrap;\"><code style=\"font-family: 'Mono'; "
              "background-color: rgba(1, 2, 3, 31);\">x</code></span>");
}

// Replaces the renderer's no-op hook: the characters it has looked at ahead of its reading position.
static qint64 lookedAhead = 0;
// Needs external linkage and exactly this signature so that the renderer's calls end up here,
// hence its place outside the unnamed namespace. The total grows with every rendering in the
// program and is never reset, so only differences are meaningful.
void inlineMarkdownLookedAhead(qsizetype characters) {
    lookedAhead += characters;
}

// Texts crafted so that every opener looks for its end far ahead: the looks ahead stay a small
// multiple of the text, and the links and code spans that are there are still read.
TEST(InlineMarkdownTest, LooksAheadALinearAmountOnCraftedText) {
    // Adds whole units until the length is reached, so the text may run over by part of a unit.
    // With the three characters of an opener and a length of 96 it gives 32 openers.
    auto repeated = [](const QString& unit, qsizetype length) {
        QString text;
        while (text.size() < length)
            text += unit;
        return text;
    };
    QString tickRuns; // runs of 1, 2, 3 … backticks, none closed
    // Every run has its own length, so none can close another. The loop ends after 345 runs, at
    // 345 * 348 / 2 = 60030 characters.
    for (int length = 1; tickRuns.size() < 60000; ++length)
        tickRuns += QString(length, u'`') + u' ';
    const QList<std::pair<const char*, QString>> cases = {
        {"link openers", repeated("[](", 60000)},
        {"balanced addresses", repeated("[](", 96) + repeated("()", 60000)},
        {"titles in parentheses", repeated("[](x (", 60000)},
        {"autolink openers", repeated("<a", 60000)},
        {"backtick runs", tickRuns},
        {"image openers before links", repeated("![", 30000) + repeated("[a](https://x.example)", 30000)},
    };
    for (const auto& [name, text] : cases) {
        const qint64 before = lookedAhead;
        InlineMarkdown::toHtml(text);
        // If the hook were no longer called, the upper bound below would hold for nothing; this
        // check makes that case fail.
        EXPECT_GT(lookedAhead, before) << name << ": the hook counts nothing";
        // For 60000 characters the bound is 2.4 million. If each of the 20000 link openers looked
        // through to the end of the text, the sum would be near 600 million.
        EXPECT_LT(lookedAhead - before, 40 * text.size()) << name;
    }
    // Ordinary input must still be read in full: balanced parentheses belong to the address, and a
    // title may stand in quotes or in parentheses.
    EXPECT_EQ(inner("[a](https://x.example/(b)) `c` ``d``"),
              "<a href=\"https://x.example/(b)\">a</a> <code>c</code> <code>d</code>");
    EXPECT_EQ(inner("[a](https://x.example \"t\") [b](https://y.example (t))"),
              "<a href=\"https://x.example\">a</a> <a href=\"https://y.example\">b</a>");
}

TEST(WebLinkTest, OpensOnlyAbsoluteWebAndMailAddresses) {
    // The scheme is compared without regard to case. A web address also needs a host and a mail
    // address something after the colon, so the bare schemes are refused, as are addresses with no
    // scheme at all.
    const QList<std::pair<QString, bool>> cases = {
        {"https://github.com/login/device", true},
        {"HTTP://example.com", true},
        {"mailto:me@example.com", true},
        {"https://", false},
        {"mailto:", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"ftp://example.com", false},
        {"x-github-client://open", false},
        {"/relative", false},
        {"example.com", false},
        {"", false},
    };
    for (const auto& [address, openable] : cases)
        EXPECT_EQ(WebLink::isOpenable(QUrl(address)), openable) << address.toStdString();
}
