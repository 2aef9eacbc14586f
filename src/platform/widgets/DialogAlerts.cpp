#include "platform/widgets/DialogAlerts.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

namespace platform {

void DialogAlerts::beep() { QApplication::beep(); }

void DialogAlerts::message(const QString& text) {
    QMessageBox box(QMessageBox::NoIcon, QCoreApplication::applicationName(), text, QMessageBox::Ok,
                    QApplication::activeWindow());
    box.exec();
}

int DialogAlerts::ask(const QString& text, const QStringList& buttons, int defaultButton) {
    QMessageBox box(QMessageBox::Warning, QCoreApplication::applicationName(), text,
                    QMessageBox::NoButton, QApplication::activeWindow());
    QList<QAbstractButton*> made;
    for (int i = 0; i < buttons.size(); ++i) {
        QPushButton* b = box.addButton(buttons[i], QMessageBox::ActionRole);
        made.append(b);
        if (i == defaultButton) box.setDefaultButton(b);
    }
    box.exec();
    const int chosen = static_cast<int>(made.indexOf(box.clickedButton()));
    return chosen < 0 ? static_cast<int>(buttons.size()) - 1 : chosen;
}

void DialogAlerts::install() {
    static DialogAlerts alerts;
    Alerts::setProgramSink(&alerts);
}

}  // namespace platform
