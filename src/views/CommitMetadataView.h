#pragma once

#include "git/GitTypes.h"

#include <QAbstractButton>
#include <QLabel>
#include <QWidget>
#include <functional>

class AvatarView;

// A selectable single-line text that ends in an ellipsis when it does not fit. Copying takes the
// text itself: a selection that reaches the ellipsis copies the rest of the whole text.
class ElidedLabel : public QLabel {
    Q_OBJECT
public:
    explicit ElidedLabel(const QString& text = {}, QWidget* parent = nullptr);

    void setFullText(const QString& text);
    const QString& fullText() const { return m_fullText; }

    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;
    // What a copy puts on the clipboard for the current selection (empty without one).
    QString copiedText() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void updateElision();

    QString m_fullText;
};

// A flat button that looks like a link, its title on one line with an ellipsis at its end.
class LinkButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit LinkButton(const QString& text, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The labelled facts of one commit (people, dates, refs, hashes) with the avatars of its author
// and committer. Parent hashes are links that call onSelectCommit; without it they do nothing.
// When the width runs short the avatars give way first (the committer's, then the author's), then
// the values wrap under their labels, then the longest texts are cut; the hashes are cut last.
class CommitMetadataView : public QWidget {
    Q_OBJECT
public:
    // For a stash only the first parent is a hash; the index and untracked-files commits are
    // named by what they hold. The untracked-files row waits until that commit is known to hold
    // files (setUntrackedFilesShown).
    CommitMetadataView(const Commit& commit, std::function<void(const QString&)> onSelectCommit,
                       QWidget* parent = nullptr, bool isStash = false);

    static constexpr int refLimit = 8;
    static constexpr int avatarSize = 64;
    static constexpr int avatarOverlap = 10;

    // The narrowest width at which a hash of that length shows whole, its label above it, for a
    // view in that font.
    static int wholeHashWidth(const QFont& font, qsizetype hashLength);

    // True while the values sit under their labels, the side-by-side grid being too wide.
    bool isStacked() const { return m_stacked; }

    // A date with seconds and the time zone, in the user's locale and time zone.
    static QString formatDate(const QDateTime& date);

    // The grid's rows as label and text (the refs row gives the ref names joined by ", ").
    QList<std::pair<QString, QString>> rows() const;
    // Shows these refs in the Refs row, which is there only while there are some.
    void setRefs(const QList<GitRef>& refs);
    const QList<GitRef>& refs() const { return m_commit.refs; }
    // A stash's untracked-files commit can be empty: the row shows only when it holds files.
    void setUntrackedFilesShown(bool shown);
    QList<LinkButton*> parentButtons() const { return m_parentButtons; }
    // Drawn in this order, the later over the earlier; those that gave way to the grid are hidden.
    QList<AvatarView*> avatars() const { return m_avatars; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void addRow(const QString& label, QWidget* value, const QString& text);
    // The grid's width with every hash whole.
    int hashesWidth() const;
    void fitAvatars();
    void placeCells(bool stacked);
    void placeAvatars(int shown);

    Commit m_commit;
    std::function<void(const QString&)> m_onSelectCommit;
    class QGridLayout* m_grid;
    int m_rowCount = 0;
    QList<std::pair<QString, QString>> m_rows;
    QList<LinkButton*> m_parentButtons;
    QList<AvatarView*> m_avatars;
    QWidget* m_gridWidget;
    QWidget* m_avatarGroup;
    class RefBadgeList* m_refBadges;
    QLabel* m_refsTitle;
    int m_refsRow = -1; // its index in m_rows
    // A stash's untracked-files row, its index in m_rows.
    int m_untrackedRow = -1;
    bool m_isShowingUntrackedFiles = false;
    QList<QWidget*> m_hashValues;
    QList<std::pair<QLabel*, QWidget*>> m_cells; // each row's label and value
    bool m_stacked = false;
    int m_shownAvatars = 0;
};
