#pragma once

#include "git/GitTypes.h"
#include "platform/LocalDates.h"

#include <QFont>
#include <QRectF>
#include <QStyledItemDelegate>
#include <optional>

class HistoryListModel;

// Paints the rows of the history list: commit rows (graph piece, avatar, author, ref badges,
// date, short hash, subject, selection background) and month headers (lanes and title). It reads
// the rows straight from the list model; a row it cannot resolve paints nothing.
class CommitRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int commitRowHeight = 54;
    static constexpr int monthRowHeight = 30;
    static constexpr int badgeLimit = 4;
    static constexpr int maxGraphLanes = 16;

    explicit CommitRowDelegate(HistoryListModel* model, QObject* parent = nullptr);

    // The graph column's width for the widest lane count: 24 for one lane (or none) up to 234
    // for 16 lanes or more.
    static qreal graphWidth(int maxLaneCount);

    void setGraphWidth(qreal width) { m_graphWidth = width; }
    qreal graphWidth() const { return m_graphWidth; }
    void setSelectedHash(std::optional<QString> hash) { m_selectedHash = std::move(hash); }
    void setFocused(bool focused) { m_focused = focused; }
    // The commit whose context menu is open; its row is outlined so the user sees the target.
    void setMenuTargetHash(std::optional<QString> hash) { m_menuTargetHash = std::move(hash); }
    const std::optional<QString>& menuTargetHash() const { return m_menuTargetHash; }
    bool isFocused() const { return m_focused; }

    // Where the parts of a commit row go, for a row rectangle (graphWidth 0: no graph column).
    struct CommitLayout {
        QRectF graph;
        QRectF content; // behind it the selection background, inset 1 at top and bottom
        QRectF selection;
        QRectF avatar;
        QRectF name;
        QRectF badges;
        QRectF date;
        QRectF hash;
        QRectF subject;
        QRectF overflowBadge; // the "+n" badge when it is shown, else empty
        QString nameText;     // elided
        QString dateText;
        QString subjectText; // elided
    };
    static CommitLayout layoutCommit(const QRectF& rect, qreal graphWidth, const Commit& commit,
                                     const QFont& font, const QString& dateText);

    struct MonthLayout {
        QRectF graph; // empty without a graph column
        QRectF title;
    };
    static MonthLayout layoutMonth(const QRectF& rect, std::optional<qreal> graphWidth, const QFont& font);

    static QFont hashFont(const QFont& base);
    static QFont subheadlineFont(const QFont& base);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

    // Commit rows painted since the count was last reset (for tests and the benchmark).
    int paintedCommitRows() const { return m_paintedCommitRows; }
    void resetPaintedCommitRows() { m_paintedCommitRows = 0; }

private:
    void paintCommit(QPainter* painter, const QStyleOptionViewItem& option, int row) const;
    void paintMonth(QPainter* painter, const QStyleOptionViewItem& option, const HistoryItem& item) const;

    HistoryListModel* m_model;
    LocalDates m_localDates;
    qreal m_graphWidth = 24;
    std::optional<QString> m_selectedHash;
    std::optional<QString> m_menuTargetHash;
    bool m_focused = false;
    mutable int m_paintedCommitRows = 0;
};
