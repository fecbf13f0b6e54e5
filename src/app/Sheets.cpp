/*
 * Builds the modal sheets for new branches, tags, stashes and pull requests. makeRepositorySheet()
 * picks the class for a request, and SheetScaffold supplies the title, the sections and the
 * buttons. Each sheet checks its fields as they change and reports through setCanSubmit(), which
 * enables the action button. Pressing that button closes the sheet first and then calls submit(),
 * which copies the fields into a coroutine that holds the model, so the operation does not depend
 * on the dialog any more.
 */
#include "app/Sheets.h"

#include "model/RepositoryModel.h"
#include "widgets/Fonts.h"
#include "widgets/PlainLabels.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QTextLayout>
#include <QVBoxLayout>

namespace {

constexpr int sheetWidth = 460;
constexpr int sheetPadding = 20;

QString trimmed(const QString& text) {
    return text.trimmed();
}

// A full commit hash is shown by its first 8 characters.
QString shortStartPoint(const QString& startPoint) {
    // A ref's full name shows as its short name.
    if (startPoint.startsWith(u"refs/"))
        if (const std::optional<GitRef> ref = GitRef::fromFullName(startPoint))
            return ref->name;
    // Names under "refs/" that fromFullName() cannot parse also reach this line. "main" stays as
    // it is, while a 40-character hash keeps its first 8 characters.
    return startPoint.size() == 40 ? startPoint.left(8) : startPoint;
}

// A shown value or note: plain text that wraps to the width it is given, inside a long branch
// name too, so that such a name neither widens the fixed-width sheet nor is cut off.
class WrappingLabel : public QLabel {
public:
    // Plain text keeps a branch name with angle brackets from being read as markup.
    explicit WrappingLabel(QWidget* parent)
        : QLabel(parent) {
        setTextFormat(Qt::PlainText);
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override {
        // The margins are taken off before the text is broken and added back after. With the
        // footer margins of 4, 2, 4 and 0, a width of 420 leaves 412 for the text, and two lines
        // of 16 give a height of 34.
        const QMargins margins = contentsMargins();
        return layOut(width - margins.left() - margins.right()).height() + margins.top() + margins.bottom();
    }
    // Narrow: the form or the section decides the width, the text only the height.
    QSize sizeHint() const override {
        const QMargins margins = contentsMargins();
        return {margins.left() + margins.right(), fontMetrics().height() + margins.top() + margins.bottom()};
    }
    // The minimum is as narrow as the hint, so a long name cannot push the sheet wider.
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    // Replaces QLabel's own drawing, which would break lines by other rules than heightForWidth()
    // measured. Both go through lines(), so the painted text fits the height reserved for it.
    // Label alignment has no effect here: the text starts at the top left.
    void paintEvent(QPaintEvent*) override {
        const QRect area = contentsRect();
        QPainter painter(this);
        painter.setPen(palette().color(foregroundRole()));
        QTextLayout layout(text(), font());
        lines(layout, area.width());
        layout.draw(&painter, area.topLeft());
    }

private:
    // Breaks at word boundaries, and inside a word only where one word is wider than a line.
    static qreal lines(QTextLayout& layout, int width) {
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        qreal y = 0;
        // Lines must be created between beginLayout() and endLayout(). createLine() returns an
        // invalid line once the text is used up, which ends the loop.
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            // A label that has not been laid out yet can have a width of zero or less after its
            // margins; at least 1 keeps the line breaking going.
            line.setLineWidth(qMax(1, width));
            line.setPosition(QPointF(0, y));
            y += line.height();
        }
        layout.endLayout();
        return y;
    }
    QSize layOut(int width) const {
        QTextLayout layout(text(), font());
        // The height is rounded up so that a fraction of a pixel does not cut the last line, and
        // an empty text still takes the height of one line.
        return {width, qMax(fontMetrics().height(), qCeil(lines(layout, width)))};
    }
};

QLabel* valueLabel(QWidget* parent) {
    return new WrappingLabel(parent);
}

// The operations run in tasks that own copies of everything they need, so they finish after
// the sheet has gone.
QCoro::Task<> createBranchTask(std::shared_ptr<RepositoryModel> model, QString name,
                               std::optional<QString> startPoint, bool checkout) {
    // The coroutine's frame holds the parameters, passed by value, until the awaited call is done.
    // References to the sheet's fields would dangle once the sheet is deleted.
    co_await model->createBranch(name, startPoint, checkout);
}

QCoro::Task<> createTagTask(std::shared_ptr<RepositoryModel> model, QString name, QString target,
                            QString message) {
    co_await model->createTag(name, target, message);
}

QCoro::Task<> createStashTask(std::shared_ptr<RepositoryModel> model, QString message,
                              bool includeUntracked) {
    co_await model->createStash(message, includeUntracked);
}

QCoro::Task<> createPullRequestTask(std::shared_ptr<RepositoryModel> model, QString title, QString body,
                                    QString base, bool draft) {
    co_await model->createPullRequest(title, body, base, draft);
}

} // namespace

// Creates the dialog for a request but does not show it; the caller presents it. Only one case
// runs, so the model is moved once.
QDialog* makeRepositorySheet(const RepositorySheet& sheet, std::shared_ptr<RepositoryModel> model,
                             QWidget* parent) {
    SheetScaffold* dialog = nullptr;
    switch (sheet.kind) {
    case RepositorySheet::Kind::NewBranch:
        dialog = new NewBranchSheet(std::move(model), sheet.startPoint, parent);
        break;
    case RepositorySheet::Kind::NewTag:
        dialog = new NewTagSheet(std::move(model), sheet.target, parent);
        break;
    case RepositorySheet::Kind::Stash:
        dialog = new StashSheet(std::move(model), parent);
        break;
    case RepositorySheet::Kind::CreatePullRequest:
        dialog = new CreatePullRequestSheet(std::move(model), parent);
        break;
    }
    dialog->setObjectName(sheet.id());
    dialog->setWindowModality(Qt::WindowModal);
    return dialog;
}

// A quick check for the button state, made on the trimmed name. " fix " passes as "fix", so the
// submit() methods must trim in the same way. "a..b", "topic/" and "x.lock" break git's naming
// rules, and a leading "-" would read as an option on a command line.
bool isValidRefName(const QString& name) {
    const QString t = trimmed(name);
    return !t.isEmpty() && !t.contains(QLatin1Char(' ')) && !t.contains(QLatin1String("..")) &&
           !t.startsWith(QLatin1Char('-')) && !t.endsWith(QLatin1Char('/')) &&
           !t.endsWith(QLatin1String(".lock"));
}

// SheetScaffold --------------------------------------------------------------------------------

SheetScaffold::SheetScaffold(const QString& title, const QString& actionTitle, QWidget* parent)
    : QDialog(parent)
    , m_title(new QLabel(title, this))
    , m_sections(new QVBoxLayout)
    , m_cancel(new QPushButton(tr("Cancel"), this))
    , m_action(new QPushButton(actionTitle, this)) {
    setWindowTitle(title);
    setWindowModality(Qt::WindowModal);
    setFixedWidth(sheetWidth);

    m_title->setTextFormat(Qt::PlainText);
    QFont headline = m_title->font();
    headline.setBold(true);
    m_title->setFont(headline);

    // Cancel never becomes the default: Return belongs to the action button alone.
    m_cancel->setAutoDefault(false);
    // With auto-default off on both buttons, moving the focus between them does not change which
    // one Return presses.
    m_action->setAutoDefault(false);
    m_action->setDefault(true);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_action, &QPushButton::clicked, this, [this] {
        // The state is checked again here, so that a clicked signal from another source cannot
        // submit a sheet whose fields are not valid.
        if (!m_action->isEnabled())
            return;
        // Closing comes first, so the sheet is already finished when the operation starts.
        // submit() still reads the fields after this, so a handler of the closing must not delete
        // the dialog directly; deleteLater() is fine.
        accept();
        submit();
    });

    auto* column = new QVBoxLayout(this);
    column->setSpacing(0);
    column->setContentsMargins(0, 0, 0, 0);
    // The layout sets the dialog's size from its contents, so the sheet grows and shrinks when a
    // footer appears or a text field changes height.
    column->setSizeConstraint(QLayout::SetFixedSize);

    auto* titleRow = new QVBoxLayout;
    titleRow->setContentsMargins(sheetPadding, sheetPadding, sheetPadding, 8);
    titleRow->addWidget(m_title);
    column->addLayout(titleRow);

    m_sections->setContentsMargins(sheetPadding, 4, sheetPadding, 12);
    m_sections->setSpacing(4);
    column->addLayout(m_sections);

    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(sheetPadding, 0, sheetPadding, sheetPadding);
    // The column's zero spacing would otherwise be inherited and the two buttons would touch.
    buttons->setSpacing(
        style()->layoutSpacing(QSizePolicy::PushButton, QSizePolicy::PushButton, Qt::Horizontal));
    // A style may answer with zero or a negative number, which is no usable gap between the
    // buttons.
    if (buttons->spacing() <= 0)
        buttons->setSpacing(8);
    buttons->addStretch(1);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_action);
    column->addLayout(buttons);
}

// The button's enabled state is the only record of whether the sheet can be submitted;
// setCanSubmit() writes it and this reads it back.
bool SheetScaffold::canSubmit() const {
    return m_action->isEnabled();
}

// Appends a framed form to the sheet and returns its layout for the caller to fill. Sections
// appear in the order of the calls.
QFormLayout* SheetScaffold::addSection() {
    auto* frame = new QFrame(this);
    frame->setFrameShape(QFrame::StyledPanel);
    frame->setBackgroundRole(QPalette::Base);
    // Without this the frame would not paint the Base colour and would look like the rest of the
    // sheet.
    frame->setAutoFillBackground(true);
    // 460 less two margins of 20 leaves 420. The fixed frame also holds the sheet at its width
    // when the layout sizes the dialog from its contents.
    frame->setFixedWidth(sheetWidth - 2 * sheetPadding);
    auto* form = new QFormLayout(frame);
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    form->setLabelAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    if (m_sections->count() > 0)
        m_sections->addSpacing(8);
    m_sections->addWidget(frame);
    return form;
}

// Appends a note below whatever was added last, so it has to be called right after the section it
// belongs to. It starts hidden and takes no room until the caller shows it.
QLabel* SheetScaffold::addSectionFooter() {
    QLabel* footer = valueLabel(this);
    footer->setFont(captionFont(footer->font()));
    setSecondaryStyle(footer);
    footer->setContentsMargins(4, 2, 4, 0);
    footer->hide();
    m_sections->addWidget(footer);
    return footer;
}

void SheetScaffold::setCanSubmit(bool canSubmit) {
    m_action->setEnabled(canSubmit);
}

// GrowingTextEdit ------------------------------------------------------------------------------

GrowingTextEdit::GrowingTextEdit(int minimumLines, int maximumLines, QWidget* parent)
    : QPlainTextEdit(parent)
    , m_minimumLines(minimumLines)
    , m_maximumLines(maximumLines) {
    // Tab moves to the next field instead of entering a tab character, so the buttons can be
    // reached from the keyboard.
    setTabChangesFocus(true);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    connect(this, &QPlainTextEdit::textChanged, this, &GrowingTextEdit::fitHeight);
    connect(this, &QPlainTextEdit::blockCountChanged, this, &GrowingTextEdit::fitHeight);
    fitHeight();
}

// Sets the height from the number of lines, kept within the two limits. With limits 2 and 4, one
// line gives a height of 2 lines, three lines give 3, and nine lines give 4 with scrolling.
void GrowingTextEdit::fitHeight() {
    // The plain-text layout measures its height in lines, wrapped lines included.
    const int lines = qBound(m_minimumLines, int(document()->size().height()), m_maximumLines);
    // setFixedHeight() covers the whole widget, so the document margin, the frame and the contents
    // margins are added to the text. Without them the last line would be partly covered.
    const int margins = int(document()->documentMargin() * 2) + frameWidth() * 2 + contentsMargins().top() +
                        contentsMargins().bottom();
    setFixedHeight(lines * fontMetrics().lineSpacing() + margins);
    // The unbounded line count is compared here, because the bounded one cannot exceed the
    // maximum. Below that limit everything fits and the bar stays off.
    setVerticalScrollBarPolicy(int(document()->size().height()) > m_maximumLines ? Qt::ScrollBarAsNeeded
                                                                                 : Qt::ScrollBarAlwaysOff);
}

// NewBranchSheet -------------------------------------------------------------------------------

NewBranchSheet::NewBranchSheet(std::shared_ptr<RepositoryModel> model, std::optional<QString> startPoint,
                               QWidget* parent)
    : SheetScaffold(tr("New Branch"), tr("Create Branch"), parent)
    , m_model(std::move(model))
    , m_startPoint(std::move(startPoint))
    , m_name(new QLineEdit(this))
    , m_basedOn(valueLabel(this))
    , m_checkout(new QCheckBox(tr("Check out new branch"), this)) {
    m_name->setPlaceholderText(QStringLiteral("feature/my-change"));
    m_checkout->setChecked(true);
    QFormLayout* form = addSection();
    form->addRow(tr("Name"), m_name);
    form->addRow(tr("Based On"), m_basedOn);
    form->addRow(QString(), m_checkout);

    connect(m_name, &QLineEdit::textChanged, this,
            [this](const QString& name) { setCanSubmit(isValidRefName(name)); });
    // Without a start point the sheet names the current branch, which can change while the sheet
    // is open.
    connect(m_model.get(), &RepositoryModel::localBranchesChanged, this, &NewBranchSheet::updateBasedOn);
    // The name starts empty and textChanged has not fired yet, so the button is disabled by hand.
    setCanSubmit(false);
    updateBasedOn();
    m_name->setFocus();
}

// An explicit start point wins and does not follow the current branch. Without one the label shows
// the current branch, or "HEAD" when there is none.
void NewBranchSheet::updateBasedOn() {
    if (m_startPoint) {
        m_basedOn->setText(shortStartPoint(*m_startPoint));
        return;
    }
    const auto current = m_model->currentBranch();
    m_basedOn->setText(current ? current->ref.name : QStringLiteral("HEAD"));
}

void NewBranchSheet::submit() {
    // The full start point is passed on, not the shortened label, and stays unset if none was
    // given. The returned task can be dropped, since QCoro runs a started coroutine to its end
    // without its Task object.
    createBranchTask(m_model, trimmed(m_name->text()), m_startPoint, m_checkout->isChecked());
}

// NewTagSheet ----------------------------------------------------------------------------------

NewTagSheet::NewTagSheet(std::shared_ptr<RepositoryModel> model, QString target, QWidget* parent)
    : SheetScaffold(tr("New Tag"), tr("Create Tag"), parent)
    , m_model(std::move(model))
    , m_target(std::move(target))
    , m_name(new QLineEdit(this))
    , m_commit(valueLabel(this))
    , m_message(new GrowingTextEdit(2, 4, this)) {
    m_name->setPlaceholderText(QStringLiteral("v1.0.0"));
    // Shortened for display only; submit() passes the whole target.
    m_commit->setText(m_target.left(8));
    m_message->setPlaceholderText(tr("Optional \u2013 creates an annotated tag"));
    QFormLayout* form = addSection();
    form->addRow(tr("Name"), m_name);
    form->addRow(tr("Commit"), m_commit);
    form->addRow(tr("Message"), m_message);

    connect(m_name, &QLineEdit::textChanged, this,
            [this](const QString& name) { setCanSubmit(isValidRefName(name)); });
    setCanSubmit(false);
    m_name->setFocus();
}

void NewTagSheet::submit() {
    // The name is trimmed to match what isValidRefName() checked. The message goes on as typed and
    // may be empty.
    createTagTask(m_model, trimmed(m_name->text()), m_target, m_message->toPlainText());
}

// StashSheet -----------------------------------------------------------------------------------

StashSheet::StashSheet(std::shared_ptr<RepositoryModel> model, QWidget* parent)
    : SheetScaffold(tr("Stash Changes"), tr("Stash"), parent)
    , m_model(std::move(model))
    , m_message(new QLineEdit(this))
    , m_includeUntracked(new QCheckBox(tr("Include untracked files"), this)) {
    m_message->setPlaceholderText(tr("Optional"));
    m_includeUntracked->setChecked(true);
    QFormLayout* form = addSection();
    form->addRow(tr("Message"), m_message);
    form->addRow(QString(), m_includeUntracked);
    // Both fields are optional, so the button is enabled from the start and no check is connected.
    setCanSubmit(true);
    m_message->setFocus();
}

void StashSheet::submit() {
    createStashTask(m_model, m_message->text(), m_includeUntracked->isChecked());
}

// CreatePullRequestSheet -----------------------------------------------------------------------

CreatePullRequestSheet::CreatePullRequestSheet(std::shared_ptr<RepositoryModel> model, QWidget* parent)
    : SheetScaffold(tr("Create Pull Request"), tr("Create Pull Request"), parent)
    , m_model(std::move(model))
    , m_from(valueLabel(this))
    , m_base(new QComboBox(this))
    , m_pushNote(nullptr)
    , m_titleField(new QLineEdit(this))
    , m_description(new GrowingTextEdit(5, 12, this))
    , m_draft(new QCheckBox(tr("Create as draft"), this)) {
    QFormLayout* branches = addSection();
    branches->addRow(tr("From"), m_from);
    branches->addRow(tr("Into"), m_base);
    // Added before the second section so that the note sits under the branches it speaks of.
    m_pushNote = addSectionFooter();

    QFormLayout* details = addSection();
    details->addRow(tr("Title"), m_titleField);
    m_description->setPlaceholderText(tr("Markdown supported"));
    details->addRow(tr("Description"), m_description);
    details->addRow(QString(), m_draft);

    // Connected only after all the fields exist, because update() reads or writes most of them,
    // the push note included.
    connect(m_titleField, &QLineEdit::textChanged, this, &CreatePullRequestSheet::update);
    connect(m_base, &QComboBox::currentTextChanged, this, &CreatePullRequestSheet::update);
    connect(m_model.get(), &RepositoryModel::localBranchesChanged, this, &CreatePullRequestSheet::update);
    update();
    m_titleField->setFocus();
}

QString CreatePullRequestSheet::currentBranchName() const {
    const auto current = m_model->currentBranch();
    return current ? current->ref.name : QString();
}

// Hides QWidget::update(): calling it on this class checks the fields and does not ask for a
// repaint. It runs after each change to the title, the base or the local branches and works
// everything out afresh.
void CreatePullRequestSheet::update() {
    const QString cur = currentBranchName();
    m_from->setText(cur.isEmpty() ? tr("Not on a branch") : cur);

    const auto current = m_model->currentBranch();
    // A branch without an upstream has not been published, and one that is ahead has commits the
    // remote lacks. With an upstream and 0 ahead the note stays hidden; with 2 ahead it shows.
    const bool needsPush = current && (current->upstream.isEmpty() || current->ahead >= 1);
    if (needsPush)
        m_pushNote->setText(tr("\u201C%1\u201D will be pushed first.").arg(cur));
    m_pushNote->setVisible(needsPush);

    const QString base = m_base->currentText();
    // The base list is empty until loadDefaults() fills it, so the button stays disabled until
    // then even if a title has been typed.
    setCanSubmit(!trimmed(m_titleField->text()).isEmpty() && !base.isEmpty() && !cur.isEmpty() &&
                 base != cur);
}

void CreatePullRequestSheet::showEvent(QShowEvent* event) {
    SheetScaffold::showEvent(event);
    // A sheet can be shown more than once. The flag lets the defaults load the first time only, so
    // a later showing does not reset the chosen base.
    if (!m_hasStartedLoading) {
        m_hasStartedLoading = true;
        loadDefaults();
    }
}

// Fills the base list and suggests a title, waiting on the model twice. The sheet may be closed
// and deleted during either wait, so self is tested after each one before any member is used. The
// local model pointer keeps the model alive meanwhile.
QCoro::Task<> CreatePullRequestSheet::loadDefaults() {
    QPointer<CreatePullRequestSheet> self(this);
    const std::shared_ptr<RepositoryModel> model = m_model;
    const QString def = co_await model->defaultBaseBranch();
    if (!self)
        co_return;

    // Read after the wait, so that a branch switched in the meantime is the one left out.
    const QString cur = currentBranchName();
    QStringList options = model->remoteBranchNames();
    // A branch cannot be merged into itself, so the current one is not offered. Local branches
    // stand in when no remote branch is left.
    options.removeAll(cur);
    if (options.isEmpty()) {
        for (const SidebarRef& branch : model->localBranches())
            if (branch.ref.name != cur)
                options << branch.ref.name;
    }
    // Makes sure that indexOf() below finds the default. On "main" with "main" as the default, it
    // was removed above and returns here as the first entry; update() then keeps the button
    // disabled until another base is chosen.
    if (!options.contains(def))
        options.prepend(def);
    m_base->clear();
    m_base->addItems(options);
    // With "topic" checked out, remote branches "dev", "main" and "topic" and the default "main",
    // the list is "dev", "main" and index 1 is selected.
    m_base->setCurrentIndex(int(options.indexOf(def)));

    // A title that has been typed already is left alone, and the subject is not even read.
    if (m_titleField->text().isEmpty()) {
        const QString subject = co_await model->lastCommitSubject();
        if (!self)
            co_return;
        // Typing that began while the subject was read is kept too.
        if (m_titleField->text().isEmpty())
            m_titleField->setText(subject);
    }
    m_hasLoadedDefaults = true;
    update();
}

void CreatePullRequestSheet::submit() {
    // The base is taken from the list's current text, which update() has checked to be neither
    // empty nor the current branch.
    createPullRequestTask(m_model, trimmed(m_titleField->text()), m_description->toPlainText(),
                          m_base->currentText(), m_draft->isChecked());
}
