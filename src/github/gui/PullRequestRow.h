#pragma once

#include "github/PullRequest.h"
#include "widgets/BadgeLabel.h"
#include "widgets/Palette.h"

#include <QAbstractListModel>
#include <QColor>
#include <QDateTime>
#include <QStyledItemDelegate>
#include <QWidget>
#include <optional>

class QListView;

// Fonts of the pull-request views, scaled from the base font as macOS scales them from its
// 13-point body text.
namespace PullRequestFonts {
QFont callout(const QFont& base = QFont()); // 12 points
QFont title2(const QFont& base = QFont());  // 17 points
QFont title3(const QFont& base = QFont());  // 15 points
} // namespace PullRequestFonts

// The colour of six hexadecimal digits ("0e8a16"), or none for any other text.
std::optional<QColor> colorFromHex(const QString& hex);

// A symbol of the icon table drawn in one colour, as the design draws its symbols.
QPixmap tintedSymbol(const QString& symbolName, int size, const QColor& color, qreal devicePixelRatio = 1);

// The symbol that tells open, draft, closed and merged pull requests apart.
class PullRequestStateIcon : public QWidget {
    Q_OBJECT
public:
    struct Look {
        QString symbol;
        SystemColor color;
        bool isSecondary = false; // drawn in the secondary text colour instead of `color`
        QString accessibilityLabel;
    };

    PullRequestStateIcon(const QString& state, bool isDraft, QWidget* parent = nullptr);

    const Look& look() const { return m_look; }
    static Look look(const QString& state, bool isDraft);
    static QColor color(const Look& look, const QPalette& palette);
    // Draws the symbol at the rectangle's top-left corner, as tall as the rectangle.
    static void paint(QPainter* painter, const QRect& rect, const Look& look, const QPalette& palette);
    // The same in the given colour.
    static void paint(QPainter* painter, const QRect& rect, const Look& look, const QColor& color);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Look m_look;
};

// One GitHub label in its own colour, with black or white text by the colour's brightness.
class GitHubLabelBadge : public BadgeLabel {
    Q_OBJECT
public:
    explicit GitHubLabelBadge(const GitHubLabel& label, QWidget* parent = nullptr);

    // Whether six hexadecimal digits make a colour light enough for black text.
    static bool isLight(const QString& hex);
    static QColor background(const GitHubLabel& label);
    static QColor foreground(const GitHubLabel& label);
};

// The list's entries, identified by number.
class PullRequestListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { NumberRole = Qt::UserRole + 1 };

    explicit PullRequestListModel(QObject* parent = nullptr);

    void setPullRequests(const QList<PullRequest>& pullRequests);
    const QList<PullRequest>& pullRequests() const { return m_pullRequests; }
    const PullRequest& pullRequest(int row) const { return m_pullRequests.at(row); }
    // The row of the pull request with that number, or -1.
    int rowOf(qint64 number) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    QList<PullRequest> m_pullRequests;
};

// What one row of the list shows, apart from its drawing.
struct PullRequestRowTexts {
    struct Decision {
        QString text;
        SystemColor color;
        bool operator==(const Decision&) const = default;
    };

    QString title;
    QString number; // "#1234", no digit grouping
    QString author;
    QString updated; // "updated 3 days ago"
    std::optional<Decision> decision;
    QString head;
    QString base;
    QList<GitHubLabel> labels; // the first three

    static PullRequestRowTexts of(const PullRequest& pullRequest, const QDateTime& now);
    // The review decision's text and colour; none for any other value.
    static std::optional<Decision> decisionOf(const std::optional<QString>& reviewDecision);
    // The meta line as one text: "author · updated … · decision".
    QString metaLine() const;
};

// Paints one pull request per row: state icon, title and number, author and age, branches and labels.
class PullRequestRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int verticalPadding = 4;
    static constexpr int horizontalPadding = 8;
    static constexpr int iconSpacing = 10;
    static constexpr int lineSpacing = 4;
    static constexpr int maxLabels = 3;

    // The colours a row draws its texts and symbols in. A selected row draws them all in the
    // selection's text colour, as the other lists do: the review decision's and the state's own
    // colours (red, green, orange, purple) are unreadable on the selection colour.
    struct Colors {
        QColor title;
        QColor secondary; // number, meta line, arrow
        QColor decision;
        QColor stateIcon;
        std::optional<QColor> badgeRing; // drawn round each badge so its shape shows on any selection
    };
    static Colors colors(const QPalette& palette, bool selected, const std::optional<SystemColor>& decision,
                         const PullRequestStateIcon::Look& look);

    explicit PullRequestRowDelegate(QListView* view);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    int textWidth(int rowWidth, const QFont& base) const;
    QListView* m_view;
};
