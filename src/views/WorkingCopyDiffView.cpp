/*
 * Shows the header and diff of one working-copy item and loads the diff again when the item or the
 * working copy's revision changes. Both triggers lead to loadDiff, which records a request and
 * hands it to runLoad; that coroutine awaits the model and calls back with the lines or an error
 * text. The callback writes its result only if its request is still the newest. showContent then
 * chooses one of three stacked pages from m_lines and m_errorMessage.
 */
#include "views/WorkingCopyDiffView.h"

#include "model/RepositoryModel.h"
#include "platform/gui/BusyIndicator.h"
#include "widgets/DiffView.h"
#include "widgets/Divider.h"
#include "widgets/StatusBadge.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QResizeEvent>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace {

// A one-line label that loses the middle of a long text rather than its end.
class MiddleElidedLabel : public QLabel {
public:
    using QLabel::QLabel;

    // The whole text is kept apart from the label's own, which may be shortened; each new width is
    // then cut from the full text, and a widened label gets its middle back.
    void setFullText(const QString& text) {
        m_fullText = text;
        setToolTip(QString());
        elide();
    }
    const QString& fullText() const { return m_fullText; }

    // A minimum width of 0 lets the layout make the label narrower than the text it shows now.
    QSize minimumSizeHint() const override { return QSize(0, QLabel::minimumSizeHint().height()); }
    // Measured on the full text, since the label's own hint would follow the shortened one.
    QSize sizeHint() const override {
        return QSize(fontMetrics().horizontalAdvance(m_fullText), QLabel::sizeHint().height());
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QLabel::resizeEvent(event);
        elide();
    }

private:
    void elide() { setText(fontMetrics().elidedText(m_fullText, Qt::ElideMiddle, qMax(0, width()))); }

    QString m_fullText;
};

// Runs one load. Parameters by value and the view held weakly: the view may be gone, or have
// asked for something newer, by the time git answers.
QCoro::Task<> runLoad(QPointer<WorkingCopyDiffView> view, std::shared_ptr<RepositoryModel> model,
                      WorkingCopyItem item,
                      std::function<void(std::optional<QList<DiffLine>>, QString)> done) {
    std::optional<QList<DiffLine>> lines;
    QString error;
    try {
        lines = co_await model->diff(item);
    } catch (const std::exception& failure) {
        // The general text is the fallback; a GitError replaces it with its own message.
        error = QString::fromUtf8(failure.what());
        if (const auto* gitError = dynamic_cast<const GitError*>(&failure))
            error = gitError->message();
    }
    // With the view gone there is nobody to report to, so the callback is not run.
    if (!view)
        co_return;
    done(std::move(lines), error);
}

} // namespace

// The badge is built from m_item, which works because m_item is declared before m_badge and
// members are initialized in the order of declaration.
WorkingCopyDiffView::WorkingCopyDiffView(std::shared_ptr<RepositoryModel> model, WorkingCopyItem item,
                                         QWidget* parent)
    : QWidget(parent)
    , m_model(std::move(model))
    , m_item(std::move(item))
    , m_badge(new StatusBadge(m_item.status, this))
    , m_path(new MiddleElidedLabel(this))
    , m_area(new QLabel(this))
    , m_stack(new QStackedLayout)
    , m_diff(new DiffView(this))
    , m_error(new QLabel(this))
    , m_progress(new QWidget(this)) {
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Base);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* header = new QWidget(this);
    header->setFixedHeight(44);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(16, 0, 16, 0);
    row->setSpacing(8);
    row->addWidget(m_badge);
    // Plain text keeps a file name that looks like markup from being rendered as such.
    m_path->setTextFormat(Qt::PlainText);
    QFont headline = m_path->font();
    headline.setBold(true);
    m_path->setFont(headline);
    // The width hint is ignored and the label takes what the row has left, so a long path is
    // elided instead of pushing the area word out.
    m_path->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->addWidget(m_path, 1);
    m_area->setTextFormat(Qt::PlainText);
    m_area->setForegroundRole(QPalette::PlaceholderText);
    row->addWidget(m_area);
    column->addWidget(header);

    column->addWidget(dividerLine(this));

    m_error->setTextFormat(Qt::PlainText);
    m_error->setWordWrap(true);
    m_error->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_error->setForegroundRole(QPalette::PlaceholderText);
    m_error->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_error->setContentsMargins(16, 16, 16, 16);
    auto* progressLayout = new QVBoxLayout(m_progress);
    progressLayout->setContentsMargins(16, 16, 16, 16);
    progressLayout->addWidget(new BusyIndicator(m_progress), 0, Qt::AlignLeft | Qt::AlignTop);
    progressLayout->addStretch(1);
    m_stack->addWidget(m_diff);
    m_stack->addWidget(m_error);
    m_stack->addWidget(m_progress);
    column->addLayout(m_stack, 1);

    connect(m_model.get(), &RepositoryModel::workingCopyRevisionChanged, this,
            &WorkingCopyDiffView::loadDiff);
    updateHeader();
    loadDiff();
}

WorkingCopyDiffView::~WorkingCopyDiffView() = default;

QString WorkingCopyDiffView::areaWord(WorkingCopyItem::Area area) {
    switch (area) {
    case WorkingCopyItem::Area::Staged:
        return tr("Staged");
    case WorkingCopyItem::Area::Unstaged:
        return tr("Unstaged");
    case WorkingCopyItem::Area::Untracked:
        return tr("Untracked");
    }
    // Reached only by a value outside the enumerators.
    return QString();
}

void WorkingCopyDiffView::setItem(const WorkingCopyItem& item) {
    if (item == m_item)
        return;
    // Stored before the two calls below, which both read m_item.
    m_item = item;
    updateHeader();
    loadDiff();
}

void WorkingCopyDiffView::updateHeader() {
    m_badge->setStatus(m_item.status);
    // The member is declared as a plain QLabel because the derived class is local here; the cast
    // holds because the constructor creates that class.
    static_cast<MiddleElidedLabel*>(m_path)->setFullText(m_item.path);
    m_area->setText(areaWord(m_item.area));
}

QWidget* WorkingCopyDiffView::content() const {
    return m_stack->currentWidget();
}

void WorkingCopyDiffView::showContent() {
    // An empty list still counts as a result and shows the diff page; only an unset one moves on
    // to the error or the progress indicator.
    if (m_lines) {
        m_diff->setLines(*m_lines);
        m_stack->setCurrentWidget(m_diff);
    } else if (m_errorMessage) {
        m_error->setText(*m_errorMessage);
        m_stack->setCurrentWidget(m_error);
    } else {
        // Clears the rows so that the previous file's diff is not kept behind the indicator.
        m_diff->setLines({});
        m_stack->setCurrentWidget(m_progress);
    }
}

void WorkingCopyDiffView::loadDiff() {
    // A signal that brings no new revision is dropped here: the same item at revision 7 is loaded
    // once, and again at 8.
    const DiffRequest request{m_item, m_model->workingCopyRevision()};
    if (m_request && *m_request == request)
        return;
    m_request = request;
    // Another file starts from the progress indicator; the same file keeps what it shows.
    if (!m_loadedItem || !(*m_loadedItem == m_item)) {
        // The first load comes here too, as nothing has been loaded yet. m_loadedItem changes only
        // when a load ends: going from A to B and back to A before B answers skips this step, but
        // the lines were already cleared for B, so the indicator stays.
        m_lines.reset();
        m_errorMessage.reset();
        showContent();
    }
    m_isLoading = true;
    QPointer<WorkingCopyDiffView> self(this);
    // The request is captured by value, to be compared with whatever m_request holds when the
    // answer arrives.
    auto done = [self, request](std::optional<QList<DiffLine>> lines, QString error) {
        // Superseded by a newer request: it writes nothing.
        if (!self || !self->m_request || !(*self->m_request == request))
            return;
        self->m_isLoading = false;
        self->m_lines = std::move(lines);
        // Tested after the move above, so that a result with lines clears an earlier error and a
        // failure leaves just the error.
        self->m_errorMessage = self->m_lines ? std::nullopt : std::optional<QString>(error);
        // Recorded for a failure as well, so reloading that file keeps the error text on screen
        // until the next answer.
        self->m_loadedItem = request.item;
        self->showContent();
        emit self->loadFinished();
    };
    // The returned task is not kept; the outcome reaches the view through the callback alone.
    runLoad(self, m_model, m_item, done);
}
