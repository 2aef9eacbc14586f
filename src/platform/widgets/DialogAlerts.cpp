/*
 * Shows the program's alerts as a system beep or as modal message boxes over the window
 * DialogOwner picks, titled with the application's name. install registers one static instance as
 * the program's alert sink. Each box queues its own raise, then exec blocks until the user
 * answers.
 */
#include "platform/widgets/DialogAlerts.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include "platform/widgets/DialogOwner.h"

namespace platform {

void DialogAlerts::beep() { QApplication::beep(); }

namespace {

// Brought to the front once it shows, above the window that owns it.
void raiseWhenShown(QMessageBox& box) {
    // A zero-delay timer fires only once exec runs its loop and the box is on screen. The box is
    // the timer's context, so the call is dropped if the box is gone.
    QTimer::singleShot(0, &box, [&box] {
        box.raise();
        box.activateWindow();
    });
}

}  // namespace

void DialogAlerts::message(const QString& text) {
    QMessageBox box(QMessageBox::NoIcon, QCoreApplication::applicationName(), text, QMessageBox::Ok,
                    DialogOwner::current());
    raiseWhenShown(box);
    box.exec();
}

int DialogAlerts::ask(const QString& text, const QStringList& buttons, int defaultButton) {
    QMessageBox box(QMessageBox::Warning, QCoreApplication::applicationName(), text,
                    QMessageBox::NoButton, DialogOwner::current());
    QList<QAbstractButton*> made;
    for (int i = 0; i < buttons.size(); ++i) {
        QPushButton* b = box.addButton(buttons[i], QMessageBox::ActionRole);
        made.append(b);
        if (i == defaultButton) box.setDefaultButton(b);
    }
    raiseWhenShown(box);
    box.exec();
    // indexOf gives -1 when the clicked button is none of those added, such as a null one. The
    // last button then counts as chosen: with A, B and C, the result is 2.
    const int chosen = static_cast<int>(made.indexOf(box.clickedButton()));
    return chosen < 0 ? static_cast<int>(buttons.size()) - 1 : chosen;
}

void DialogAlerts::install() {
    static DialogAlerts alerts;
    Alerts::setProgramSink(&alerts);
}

}  // namespace platform
