#pragma once

#include <QDialog>
#include <QObject>
#include <QPointer>
#include <functional>

// Shows at most one dialog for one model value. The model value is the only record of
// whether the dialog is showing: closing the dialog by any means reports once through the
// handler (which clears the value), while dismiss() and replacing a dialog close it silently.
class DialogPresentation : public QObject {
    Q_OBJECT
public:
    using ClosedHandler = std::function<void(QDialog* dialog, int result)>;

    explicit DialogPresentation(QObject* parent = nullptr)
        : QObject(parent) {}
    ~DialogPresentation() override { dismiss(); }

    // Replaces any dialog shown and opens this one window-modally. The handler runs after the
    // dialog has closed; the dialog is deleted later.
    void present(QDialog* dialog, ClosedHandler onClosed);
    void dismiss();
    QDialog* current() const { return m_dialog; }
    bool isShowing() const { return !m_dialog.isNull(); }

private:
    QPointer<QDialog> m_dialog;
};
