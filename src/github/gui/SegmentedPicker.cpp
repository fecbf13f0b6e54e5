/*
 * Lines up checkable buttons in an exclusive group whose ids are the segment indexes, so index
 * lookups go straight to the group and clicks pass on as the activated signal.
 */
#include "github/gui/SegmentedPicker.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QToolButton>

SegmentedPicker::SegmentedPicker(const QString& title, const QStringList& segments, QWidget* parent)
    : QWidget(parent)
    , m_group(new QButtonGroup(this)) {
    setAccessibleName(title);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (int i = 0; i < segments.size(); ++i) {
        auto* button = new QToolButton(this);
        button->setText(segments[i]);
        button->setCheckable(true);
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        m_group->addButton(button, i);
        layout->addWidget(button);
    }
    m_group->setExclusive(true);
    // The first segment starts out chosen; an empty picker has none and reports -1.
    if (!segments.isEmpty())
        m_group->button(0)->setChecked(true);
    // Clicks alone emit this signal, so changing the choice from code cannot echo back.
    connect(m_group, &QButtonGroup::idClicked, this, &SegmentedPicker::activated);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

int SegmentedPicker::currentIndex() const {
    return m_group->checkedId();
}

void SegmentedPicker::setCurrentIndex(int index) {
    // An unknown index finds no button and leaves the choice unchanged.
    if (QAbstractButton* button = m_group->button(index))
        button->setChecked(true);
}

QAbstractButton* SegmentedPicker::segment(int index) const {
    return m_group->button(index);
}

int SegmentedPicker::count() const {
    return int(m_group->buttons().size());
}
