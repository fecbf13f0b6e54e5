#pragma once

#include "git/GitTypes.h"

#include <QAbstractButton>
#include <QLabel>
#include <QWidget>
#include <functional>

class AvatarView;

// A selectable single-line text that ends in an ellipsis when it does not fit.
class ElidedLabel : public QLabel {
    Q_OBJECT
public:
    explicit ElidedLabel(const QString& text = {}, QWidget* parent = nullptr);

    void setFullText(const QString& text);
    const QString& fullText() const { return m_fullText; }

    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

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
class CommitMetadataView : public QWidget {
    Q_OBJECT
public:
    CommitMetadataView(const Commit& commit, std::function<void(const QString&)> onSelectCommit,
                       QWidget* parent = nullptr);

    static constexpr int refLimit = 8;
    static constexpr int avatarSize = 64;

    // A date with seconds and the time zone, in the user's locale and time zone.
    static QString formatDate(const QDateTime& date);

    // The grid's rows as label and text (the refs row gives the ref names joined by ", ").
    QList<std::pair<QString, QString>> rows() const;
    QList<LinkButton*> parentButtons() const { return m_parentButtons; }
    // Drawn in this order, the later over the earlier.
    QList<AvatarView*> avatars() const { return m_avatars; }

private:
    void addRow(const QString& label, QWidget* value, const QString& text);

    Commit m_commit;
    std::function<void(const QString&)> m_onSelectCommit;
    class QGridLayout* m_grid;
    int m_rowCount = 0;
    QList<std::pair<QString, QString>> m_rows;
    QList<LinkButton*> m_parentButtons;
    QList<AvatarView*> m_avatars;
};
