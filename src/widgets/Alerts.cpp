/*
 * Builds warning boxes whose labels are forced to plain text and whose width follows the message's
 * own line breaks. makeAlert() sets the texts, hands the box to makePlainText(), and leaves an
 * event filter on it that fits the width again at each show, since the text, font or screen may
 * have changed by then.
 */
#include "widgets/Alerts.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

namespace {

// Gives the message room for its lines as written: git breaks its own lines, and a narrow box
// would re-wrap them raggedly and split option names such as --force-with-lease at a hyphen.
void fitMessageWidth(QMessageBox* box) {
    // QMessageBox creates this label once informative text is set; a box without it is left alone.
    auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"));
    if (!label)
        return;
    const QFontMetrics metrics(label->font());
    int longest = 0;
    for (const QString& line : label->text().split(QLatin1Char('\n')))
        longest = qMax(longest, metrics.horizontalAdvance(line));
    int most = metrics.averageCharWidth() * 100;
    if (const QScreen* screen = box->screen())
        most = qMin(most, screen->availableGeometry().width() * 3 / 4);
    const int least = metrics.averageCharWidth() * 44;
    // With a 7-pixel average character the width stays between 308 and 700 pixels; an 800-pixel
    // screen lowers the upper limit to 600. The inner qMin keeps qBound's limits in order on a
    // very narrow screen.
    label->setMinimumWidth(qBound(qMin(least, most), longest + 2, most));
}

class FitOnShow : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show)
            if (auto* box = qobject_cast<QMessageBox*>(watched))
                fitMessageWidth(box);
        // The event is only observed; returning true would swallow it.
        return false;
    }
};

} // namespace

QMessageBox* makeAlert(QWidget* parent, const QString& title, const QString& message) {
    auto* box = new QMessageBox(parent);
    box->setIcon(QMessageBox::Warning);
    box->setWindowTitle(title);
    box->setText(title);
    box->setInformativeText(message);
    // Must follow setInformativeText(), which creates one of the labels to convert.
    makePlainText(box);
    box->installEventFilter(new FitOnShow(box));
    return box;
}

QPushButton* alertOKButton(QMessageBox* box) {
    QPushButton* ok = box->addButton(QCoreApplication::translate("Alerts", "OK"), QMessageBox::RejectRole);
    box->setEscapeButton(ok);
    return ok;
}

void makePlainText(QMessageBox* box) {
    box->setTextFormat(Qt::PlainText);
    for (QLabel* label : box->findChildren<QLabel*>())
        label->setTextFormat(Qt::PlainText);
    fitMessageWidth(box);
}
