#pragma once

#include "git/GitTypes.h"

#include <QWidget>
#include <memory>

class RepositoryModel;

// Placeholder: shows the empty state until its content is built.
class WorkingCopyDiffView : public QWidget {
    Q_OBJECT
public:
    WorkingCopyDiffView(std::shared_ptr<RepositoryModel> model, WorkingCopyItem item,
                        QWidget* parent = nullptr);

    const WorkingCopyItem& item() const { return m_item; }
    // The pane stays in place when another item is selected.
    void setItem(const WorkingCopyItem& item) { m_item = item; }

private:
    std::shared_ptr<RepositoryModel> m_model;
    WorkingCopyItem m_item;
};
