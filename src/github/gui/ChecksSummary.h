#pragma once

#include "github/PullRequest.h"
#include "widgets/Palette.h"

#include <QWidget>
#include <optional>

class QToolButton;

// A pull request's status checks in one line (how many failed or are pending, or that all
// passed) that opens into the list of checks, one symbol per outcome. Starts closed.
class ChecksSummary : public QWidget {
    Q_OBJECT
public:
    struct Look {
        QString symbol;
        std::optional<SystemColor> color; // none: the secondary text colour
        bool operator==(const Look&) const = default;
    };
    struct Line {
        Look look;
        QString text;
        bool operator==(const Line&) const = default;
    };

    explicit ChecksSummary(QList<PullRequestDetail::Check> checks, QWidget* parent = nullptr);

    static Line summary(const QList<PullRequestDetail::Check>& checks);
    static Look look(CheckOutcome outcome);
    // The look's filled circle with its white mark (check, cross, clock or minus), drawn rather than
    // taken from the icon theme, whose coloured icons would lose their mark when tinted.
    static QPixmap symbol(const Look& look, int size, const QPalette& palette, qreal devicePixelRatio);

    bool isExpanded() const { return m_isExpanded; }
    void setExpanded(bool expanded);
    QToolButton* disclosure() const { return m_disclosure; }
    // The list of checks; hidden while closed.
    QWidget* list() const { return m_list; }

private:
    QList<PullRequestDetail::Check> m_checks;
    bool m_isExpanded = false;
    QToolButton* m_disclosure;
    QWidget* m_list;
};
