/*
 * Feeds a read-only list of pull request commits and paints its rows. setCommits replaces the
 * whole list, and the delegate fetches the commit of its row straight from the model rather than
 * through data(). Both the accessible text and the painted row are built by texts(), so they show
 * the same hash, author and date. The roles of data() serve the other readers: the headline for
 * display, the full oid for identification.
 */
#include "github/gui/PullRequestCommitList.h"

#include "widgets/Palette.h"

#include <QFontDatabase>
#include <QLocale>
#include <QPainter>

namespace {
QFont monospaced(const QFont& base) {
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // pointSizeF() is -1 for a font whose size was set in pixels; the fixed font then keeps its
    // own size.
    font.setPointSizeF(base.pointSizeF() > 0 ? base.pointSizeF() : font.pointSizeF());
    return font;
}
} // namespace

PullRequestCommitModel::PullRequestCommitModel(QObject* parent)
    : QAbstractListModel(parent) {}

void PullRequestCommitModel::setCommits(const QList<PullRequestDetail::PRCommit>& commits) {
    // An equal list causes no reset, so a reload without new commits leaves the attached view
    // undisturbed.
    if (commits == m_commits)
        return;
    beginResetModel();
    m_commits = commits;
    endResetModel();
}

PullRequestCommitModel::Texts PullRequestCommitModel::texts(const PullRequestDetail::PRCommit& commit) {
    Texts texts;
    texts.shortHash = commit.oid.left(8);
    texts.headline = commit.messageHeadline;
    if (commit.authors && !commit.authors->isEmpty())
        texts.author = commit.authors->first().displayName();
    // The date is that of the user's time zone: 23:30 UTC on the 4th shows as the 5th at UTC+2.
    if (commit.committedDate)
        texts.date = QLocale().toString(commit.committedDate->toLocalTime().date(), QLocale::ShortFormat);
    return texts;
}

int PullRequestCommitModel::rowCount(const QModelIndex& parent) const {
    // Rows have no children, so a valid parent yields 0 and the list stays flat.
    return parent.isValid() ? 0 : int(m_commits.size());
}

QVariant PullRequestCommitModel::data(const QModelIndex& index, int role) const {
    // Guards the at() below, which must not be called with a row out of range.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const PullRequestDetail::PRCommit& commit = m_commits.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return commit.messageHeadline;
    case Qt::AccessibleTextRole: {
        const Texts t = texts(commit);
        QStringList parts{t.shortHash, t.headline};
        if (!t.author.isEmpty())
            parts << t.author;
        if (!t.date.isEmpty())
            parts << t.date;
        return parts.join(QStringLiteral(", "));
    }
    case Qt::UserRole:
        return commit.oid;
    default:
        return {};
    }
}

Qt::ItemFlags PullRequestCommitModel::flags(const QModelIndex& index) const {
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemNeverHasChildren : Qt::NoItemFlags;
}

void PullRequestCommitDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                      const QModelIndex& index) const {
    // Needs the commit model itself as the view's model; behind a proxy the cast fails and the
    // default painting is used.
    const auto* model = qobject_cast<const PullRequestCommitModel*>(index.model());
    if (!model)
        return QStyledItemDelegate::paint(painter, option, index);
    const PullRequestCommitModel::Texts texts =
        PullRequestCommitModel::texts(model->commits().at(index.row()));
    const QColor secondary = secondaryTextColor(option.palette);
    const QRect rect = option.rect.adjusted(horizontalPadding, 0, -horizontalPadding, 0);
    painter->save();

    const QFont mono = monospaced(option.font);
    painter->setFont(mono);
    painter->setPen(secondary);
    const int hashWidth = QFontMetrics(mono).horizontalAdvance(texts.shortHash);
    painter->drawText(QRect(rect.left(), rect.top(), hashWidth, rect.height()), Qt::AlignVCenter,
                      texts.shortHash);

    // The trailing texts first, so the headline takes what is left.
    painter->setFont(option.font);
    const QFontMetrics metrics(option.font);
    // QRect::right() is the last pixel inside, so + 1 gives the edge itself. In a 300 wide row at
    // x 0 the edge is 288; a 60 wide date starts at 228, an 80 wide author at 138, and the
    // headline ends at 128.
    int right = rect.right() + 1;
    for (const QString& text : {texts.date, texts.author}) {
        if (text.isEmpty())
            continue;
        const int width = metrics.horizontalAdvance(text);
        painter->drawText(QRect(right - width, rect.top(), width, rect.height()), Qt::AlignVCenter, text);
        right -= width + spacing;
    }
    const int left = rect.left() + hashWidth + spacing;
    painter->setPen(option.palette.color(QPalette::Text));
    painter->drawText(QRect(left, rect.top(), qMax(0, right - left), rect.height()), Qt::AlignVCenter,
                      metrics.elidedText(texts.headline, Qt::ElideRight, qMax(0, right - left)));
    painter->restore();
}

QSize PullRequestCommitDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
    const int height =
        qMax(QFontMetrics(option.font).height(), QFontMetrics(monospaced(option.font)).height());
    // The height depends on the fonts alone, not on the commit, so all rows are equally high.
    return {option.rect.width(), height + 2 * verticalPadding};
}
