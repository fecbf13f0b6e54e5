/*
 * Builds a tinted row with a warning sign, a message, the Continue and Abort buttons and a help
 * button, and keeps it in step with the model's operation. The constructor lays out the widgets
 * once; after that refresh() reads the model again on each operation or activity signal. A click
 * only starts a model task and changes nothing in the banner directly, so the text and buttons
 * move only when one of those signals arrives.
 */
#include "views/OperationBanner.h"

#include "help/gui/HelpButton.h"
#include "model/ModelTask.h"
#include "model/RepositoryModel.h"
#include "platform/gui/SymbolIcons.h"
#include "widgets/Palette.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

OperationBanner::OperationBanner(std::shared_ptr<RepositoryModel> model, AppState* appState, QWidget* parent)
    : QWidget(parent)
    , m_model(std::move(model))
    , m_message(new QLabel(this))
    , m_actions(new QWidget(this))
    , m_continue(new QPushButton(tr("Continue"), m_actions))
    , m_abort(new QPushButton(tr("Abort"), m_actions)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(8);

    auto* icon = new QLabel(this);
    const int iconSide = fontMetrics().height();
    QIcon symbol = symbolIcon(u"exclamationmark.triangle.fill"_s);
    icon->setPixmap(symbol.pixmap(iconSide, iconSide));
    // A label shows either a pixmap or a text, so setText() replaces the empty pixmap set above
    // when the symbol has no icon.
    if (symbol.isNull()) {
        QPalette palette = icon->palette();
        palette.setColor(QPalette::WindowText, systemColor(SystemColor::Yellow));
        icon->setPalette(palette);
        icon->setText(u"\u26A0"_s);
    }
    row->addWidget(icon, 0, Qt::AlignTop);

    // Wrapped to the width the row leaves; its height follows the text.
    m_message->setTextFormat(Qt::PlainText);
    m_message->setWordWrap(true);
    m_message->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // A newly built policy has no height-for-width flag; without it the layout would not ask for
    // the height the wrapped text needs at its width.
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    m_message->setSizePolicy(policy);
    QFont callout = m_message->font();
    // pointSizeF() is -1 for a font sized in pixels, which must not be scaled. A 13 pt font
    // becomes 12 pt here.
    if (callout.pointSizeF() > 0)
        callout.setPointSizeF(callout.pointSizeF() * 12.0 / 13.0);
    m_message->setFont(callout);
    row->addWidget(m_message, 1, Qt::AlignTop);
    row->addSpacing(8);

    auto* column = new QVBoxLayout(m_actions);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    // The same guard for pixel-sized fonts applies; 13 pt becomes 11 pt for the buttons.
    for (QPushButton* button : {m_continue, m_abort}) {
        QFont small = button->font();
        if (small.pointSizeF() > 0)
            small.setPointSizeF(small.pointSizeF() * 11.0 / 13.0);
        button->setFont(small);
        column->addWidget(button, 0, Qt::AlignRight);
    }
    m_abort->setProperty("destructive", true);
    row->addWidget(m_actions, 0, Qt::AlignTop);

    // Outside the actions: it stays enabled while they are not.
    m_help = new HelpButton(HelpTopic::Conflicts, appState, this);
    m_help->setIconSize(QSize(16, 16));
    row->addWidget(m_help, 0, Qt::AlignTop);

    // The task gets the shared pointer and a lambda that captures nothing, so the work does not
    // depend on the banner still existing.
    connect(m_continue, &QPushButton::clicked, this, [this] {
        startModelTask(m_model, [](RepositoryModel& model) { return model.continueOperation(); });
    });
    connect(m_abort, &QPushButton::clicked, this, [this] {
        startModelTask(m_model, [](RepositoryModel& model) { return model.abortOperation(); });
    });
    RepositoryModel* m = m_model.get();
    connect(m, &RepositoryModel::operationChanged, this, &OperationBanner::refresh);
    connect(m, &RepositoryModel::activityChanged, this, &OperationBanner::refresh);
    // The signals report changes only, so the state at construction has to be read once by hand.
    refresh();
}

QString OperationBanner::message(RepositoryOperationState state, bool isApplyingMailbox) {
    // Checked before the switch because the flag counts only together with Rebasing: Merging with
    // the flag set still gives the merge text.
    if (state == RepositoryOperationState::Rebasing && isApplyingMailbox)
        return tr("Applying patches (git am) is in progress. Resolve any conflicts, stage the files, then "
                  "continue.");
    switch (state) {
    case RepositoryOperationState::Merging:
        return tr("A merge is in progress. Resolve any conflicts, stage the files, then commit.");
    case RepositoryOperationState::Rebasing:
        return tr("A rebase is in progress. Resolve any conflicts, stage the files, then continue.");
    case RepositoryOperationState::CherryPicking:
        return tr("A cherry-pick is in progress. Resolve any conflicts, stage the files, then continue.");
    case RepositoryOperationState::Reverting:
        return tr("A revert is in progress. Resolve any conflicts, stage the files, then continue.");
    case RepositoryOperationState::None:
        break;
    }
    return QString();
}

void OperationBanner::refresh() {
    const OperationInProgress& operation = m_model->operation();
    const RepositoryOperationState state = operation.state;
    m_message->setText(message(state, operation.isApplyingMailbox));
    // A merge ends with a commit, not with "continue".
    m_continue->setVisible(state != RepositoryOperationState::Merging);
    // Disabling the container reaches both buttons at once and leaves their own enabled flags
    // alone.
    m_actions->setEnabled(!m_model->activity());
}

void OperationBanner::paintEvent(QPaintEvent* event) {
    Q_UNUSED(event);
    QPainter painter(this);
    // Looked up at each paint, so the tint follows the widget's current palette. At 12% opacity
    // the background behind the banner shows through.
    QColor tint = systemColor(SystemColor::Yellow, palette());
    tint.setAlphaF(0.12);
    painter.fillRect(rect(), tint);
}
