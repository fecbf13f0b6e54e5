/*
 * Builds the form for writing a commit and keeps it in step with a shared RepositoryModel, which
 * supplies the subject, the body and the amending flag. Input goes to the model through its
 * setters, and the model's change signals come back to refresh the fields and buttons. Because
 * that forms a loop, the methods that refresh the fields compare before they write, and a flag
 * stops text shown from the model from being sent back to it. Commits and the loading of an amend
 * message go through startModelTask.
 */
#include "views/CommitComposer.h"

#include "model/ModelTask.h"
#include "model/RepositoryModel.h"
#include "widgets/PlainLabels.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// Height of the whole frame: its layout margins of 4 above and below leave 56 for the editor.
constexpr int descriptionHeight = 64;

// The description's rounded frame: text background inside, a one-point separator line around.
class DescriptionFrame : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // A one-unit pen straddles its path, so the half-unit inset keeps the line inside the
        // widget: at a width of 100 the path runs from 0.5 to 99.5 and the line covers 0 to 100.
        const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        QPainterPath path;
        path.addRoundedRect(frame, 6, 6);
        painter.fillPath(path, palette().color(QPalette::Base));
        QColor separator = palette().color(QPalette::Text);
        separator.setAlphaF(0.2);
        painter.setPen(QPen(separator, 1));
        painter.drawPath(path);
    }
};

} // namespace

CommitComposer::CommitComposer(std::shared_ptr<RepositoryModel> model, QWidget* parent)
    : QWidget(parent)
    , m_model(std::move(model))
    , m_subject(new QLineEdit(this))
    , m_description(new QPlainTextEdit)
    , m_conflicts(plainLabel(QString(), this, false))
    , m_amend(new QCheckBox(tr("Amend Last Commit"), this))
    // "&&" is an ampersand, not a mnemonic marker.
    , m_commitAndPush(new QPushButton(tr("Commit && Push"), this))
    , m_commit(new QPushButton(this)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(8);

    m_subject->setPlaceholderText(tr("Commit Subject"));
    column->addWidget(m_subject);

    auto* frame = new DescriptionFrame(this);
    frame->setFixedHeight(descriptionHeight);
    auto* frameLayout = new QVBoxLayout(frame);
    frameLayout->setContentsMargins(4, 4, 4, 4);
    m_description->setParent(frame);
    m_description->setFrameShape(QFrame::NoFrame);
    // The editor must not paint a background of its own, or its square corners would cover the
    // fill and the rounded line drawn by the frame.
    m_description->viewport()->setAutoFillBackground(false);
    m_description->setBackgroundVisible(false);
    m_description->setStyleSheet(u"QPlainTextEdit { background: transparent; }"_s);
    m_description->setPlaceholderText(descriptionPlaceholder());
    m_description->setAccessibleName(tr("Commit Description"));
    // Tab moves on to the next widget instead of inserting a tab character, so the form can be
    // walked by keyboard.
    m_description->setTabChangesFocus(true);
    frameLayout->addWidget(m_description);
    column->addWidget(frame);

    setSecondaryStyle(m_conflicts);
    column->addWidget(m_conflicts);

    auto* buttonRow = new QHBoxLayout;
    buttonRow->addWidget(m_amend);
    buttonRow->addStretch(1);
    buttonRow->addWidget(m_commitAndPush);
    m_commit->setDefault(true);
    buttonRow->addWidget(m_commit);
    column->addLayout(buttonRow);

    // The tooltip names the keys that are really bound, in the platform's own words.
    const QList<QKeySequence> shortcuts = commitShortcuts();
    m_commit->setToolTip(
        tr("Commit staged changes (%1)").arg(shortcuts.first().toString(QKeySequence::NativeText)));
    // The shortcuts work within the composer until a caller passes another widget.
    setShortcutScope(this);

    // textEdited is emitted for the user's edits but not for setText(), so showSubject() needs no
    // guard flag.
    connect(m_subject, &QLineEdit::textEdited, this,
            [this](const QString& text) { m_model->setCommitSubject(text); });
    // textChanged also fires for setPlainText(), so the flag tells the model's text from the
    // user's typing.
    connect(m_description, &QPlainTextEdit::textChanged, this, [this] {
        if (!m_isShowingModelText)
            m_model->setCommitBody(m_description->toPlainText());
    });
    // clicked is not emitted by setChecked(), so showAmending() cannot write back to the model.
    connect(m_amend, &QCheckBox::clicked, this, [this](bool checked) { m_model->setIsAmending(checked); });
    connect(m_commit, &QPushButton::clicked, this, [this] { startCommit(false); });
    connect(m_commitAndPush, &QPushButton::clicked, this, [this] { startCommit(true); });

    RepositoryModel* m = m_model.get();
    connect(m, &RepositoryModel::commitSubjectChanged, this, &CommitComposer::showSubject);
    connect(m, &RepositoryModel::commitBodyChanged, this, &CommitComposer::showDescription);
    connect(m, &RepositoryModel::isAmendingChanged, this, [this] {
        showAmending();
        amendChanged(m_model->isAmending());
    });
    // The list compiles only while these signals share one member pointer type; a signal with
    // other parameters needs its own connect().
    for (auto signal : {&RepositoryModel::commitSubjectChanged, &RepositoryModel::isAmendingChanged,
                        &RepositoryModel::workingCopyChanged, &RepositoryModel::activityChanged,
                        &RepositoryModel::operationStateChanged, &RepositoryModel::remotesChanged,
                        &RepositoryModel::localBranchesChanged})
        connect(m, signal, this, &CommitComposer::updateButtons);

    // The initial state is shown without amendChanged(), so constructing the composer starts no
    // load even if the model is already amending.
    showSubject();
    showDescription();
    showAmending();
    updateButtons();
}

// Amending takes precedence over the count. Otherwise 1 gives "Commit 1 File", and 0 or 3 give
// "Commit 0 Files" or "Commit 3 Files".
QString CommitComposer::commitButtonTitle(bool isAmending, int stagedCount) {
    if (isAmending)
        return tr("Amend Commit");
    if (stagedCount == 1)
        return tr("Commit 1 File");
    return tr("Commit %1 Files").arg(QString::number(stagedCount));
}

// Return is the main key and Enter the one on the numeric keypad. The tooltip shows the first
// entry, so the list must not be empty and its order matters.
QList<QKeySequence> CommitComposer::commitShortcuts() {
    return {QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)};
}

// Replaces the earlier shortcuts instead of adding to them: the same keys bound twice in
// overlapping scopes would be ambiguous, and Qt would then not emit activated.
void CommitComposer::setShortcutScope(QWidget* scope) {
    qDeleteAll(m_shortcuts);
    m_shortcuts.clear();
    for (const QKeySequence& keys : commitShortcuts()) {
        auto* shortcut = new QShortcut(keys, scope);
        shortcut->setObjectName(QStringLiteral("commit")); // the manual reads its keys by this name
        // The keys work while the focus is on the scope widget or on one of its descendants.
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        connect(shortcut, &QShortcut::activated, this, [this] {
            if (m_commit->isEnabled())
                m_commit->click();
        });
        m_shortcuts.append(shortcut);
    }
}

QString CommitComposer::descriptionPlaceholder() {
    return tr("Description (optional)");
}

QString CommitComposer::conflictsText(int conflictCount) {
    if (conflictCount == 1)
        return tr("1 conflict left to resolve");
    return tr("%1 conflicts left to resolve").arg(QString::number(conflictCount));
}

// Text set from the model replaces the field's only when it differs, so the cursor of the user
// who is typing stays where it is.
void CommitComposer::showSubject() {
    const QString& subject = m_model->commitSubject();
    if (m_subject->text() != subject)
        m_subject->setText(subject);
}

void CommitComposer::showDescription() {
    const QString& body = m_model->commitBody();
    if (m_description->toPlainText() == body)
        return;
    // setPlainText() emits textChanged before it returns, so the flag has to be set around exactly
    // this call.
    m_isShowingModelText = true;
    m_description->setPlainText(body);
    m_isShowingModelText = false;
}

void CommitComposer::showAmending() {
    if (m_amend->isChecked() != m_model->isAmending())
        m_amend->setChecked(m_model->isAmending());
}

// Switching amending off needs nothing here: the model takes back the message it loaded.
void CommitComposer::amendChanged(bool isAmending) {
    if (isAmending)
        startModelTask(m_model, [](RepositoryModel& model) { return model.loadAmendMessage(); });
}

// Pushing needs a current branch as well as a possible commit: with canCommit() true and no
// branch, the commit button is enabled while the push button is disabled and its tooltip tells
// why. Without remotes the push button is hidden.
void CommitComposer::updateButtons() {
    const bool canCommit = m_model->canCommit();
    const bool hasBranch = m_model->currentBranch().has_value();
    m_commit->setText(commitButtonTitle(m_model->isAmending(), m_model->stagedCount()));
    m_commit->setEnabled(canCommit);
    m_commitAndPush->setVisible(!m_model->remotes().isEmpty());
    m_commitAndPush->setEnabled(canCommit && hasBranch);
    const int conflicts = m_model->conflictCount();
    m_conflicts->setText(conflictsText(conflicts));
    // With no conflicts the label holds "0 conflicts left to resolve", but it is hidden.
    m_conflicts->setVisible(conflicts > 0);
    m_commitAndPush->setToolTip(hasBranch ? tr("Commit staged changes, then push the current branch")
                                          : tr("Check out a branch to push commits"));
}

// Does not check canCommit() itself; it relies on the disabled buttons to hold back clicks. The
// lambda copies andPush, so it does not depend on this call's stack frame.
void CommitComposer::startCommit(bool andPush) {
    startModelTask(m_model, [andPush](RepositoryModel& model) { return model.commit(andPush); });
}
