/*
 * Opens one window-modal dialog at a time and deletes it later, however it closes.
 */
#include "platform/gui/DialogPresentation.h"

void DialogPresentation::present(QDialog* dialog, ClosedHandler onClosed) {
    dismiss();
    m_dialog = dialog;
    dialog->setWindowModality(Qt::WindowModal);
    connect(dialog, &QDialog::finished, this, [this, dialog, onClosed = std::move(onClosed)](int result) {
        if (m_dialog != dialog)
            return;
        // Cleared before the handler runs, so the handler may present another dialog itself.
        m_dialog = nullptr;
        dialog->deleteLater();
        if (onClosed)
            onClosed(dialog, result);
    });
    dialog->open();
}

void DialogPresentation::dismiss() {
    if (!m_dialog)
        return;
    QDialog* dialog = m_dialog;
    m_dialog = nullptr;
    // Must precede hide(), so that no finished signal can reach the handler.
    dialog->disconnect(this);
    dialog->hide();
    dialog->deleteLater();
}
