#include "app/SidebarView.h"

#include "github/gui/GitHubAccountFooter.h"
#include "model/RepositoryModel.h"
#include "platform/gui/SymbolIcons.h"

#include <QListWidget>
#include <QVBoxLayout>

namespace {
const SidebarSelection rowSelections[] = {SidebarSelection::workingCopy(), SidebarSelection::history(),
                                          SidebarSelection::stashes(), SidebarSelection::pullRequests()};
}

SidebarView::SidebarView(AppState* appState, std::shared_ptr<RepositoryModel> model, QWidget* parent)
    : QWidget(parent)
    , m_model(std::move(model))
    , m_list(new QListWidget(this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    const std::pair<QString, QString> rows[] = {{tr("Working Copy"), QStringLiteral("folder")},
                                                {tr("History"), QStringLiteral("clock.arrow.circlepath")},
                                                {tr("Stashes"), QStringLiteral("tray.full")},
                                                {tr("Pull Requests"), QStringLiteral("arrow.triangle.pull")}};
    for (const auto& [title, symbol] : rows)
        m_list->addItem(new QListWidgetItem(symbolIcon(symbol), title));
    layout->addWidget(m_list, 1);
    layout->addWidget(new GitHubAccountFooter(appState, this));

    connect(m_list, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0 && row < int(std::size(rowSelections)))
            m_model->setSidebarSelection(rowSelections[row]);
    });
    connect(m_model.get(), &RepositoryModel::sidebarSelectionChanged, this, &SidebarView::showSelection);
    showSelection();
}

void SidebarView::showSelection() {
    const auto selection = m_model->sidebarSelection();
    int row = -1;
    for (int i = 0; i < int(std::size(rowSelections)); ++i)
        if (selection == rowSelections[i])
            row = i;
    const QSignalBlocker blocker(m_list);
    m_list->setCurrentRow(row);
}
