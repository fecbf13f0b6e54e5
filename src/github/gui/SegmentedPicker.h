#pragma once

#include <QStringList>
#include <QWidget>

class QButtonGroup;
class QAbstractButton;

// A row of exclusive segments sized to fit their titles (a filter, a tab picker). Its title
// names it for assistive technologies only.
class SegmentedPicker : public QWidget {
    Q_OBJECT
public:
    SegmentedPicker(const QString& title, const QStringList& segments, QWidget* parent = nullptr);

    int currentIndex() const;
    // Shows that segment as chosen without reporting it.
    void setCurrentIndex(int index);
    QAbstractButton* segment(int index) const;
    int count() const;

signals:
    // The user chose a segment (also when it was the chosen one already).
    void activated(int index);

private:
    QButtonGroup* m_group;
};
