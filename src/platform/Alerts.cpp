#include "platform/Alerts.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

namespace platform {

namespace {
AlertSink*& sink() {
    static AlertSink* current = nullptr;
    return current;
}
}  // namespace

void Alerts::setSink(AlertSink* s) { sink() = s; }

void Alerts::beep() {
    if (sink()) return sink()->beep();
    QApplication::beep();
}

void Alerts::message(const QString& text) {
    if (sink()) return sink()->message(text);
    QMessageBox box(QMessageBox::NoIcon, QCoreApplication::applicationName(), text, QMessageBox::Ok,
                    QApplication::activeWindow());
    box.exec();
}

int Alerts::ask(const QString& text, const QStringList& buttons, int defaultButton) {
    if (sink()) return sink()->ask(text, buttons, defaultButton);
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

AlertRecorder::AlertRecorder() { Alerts::setSink(this); }
AlertRecorder::~AlertRecorder() { Alerts::setSink(nullptr); }

void AlertRecorder::beep() { events << QStringLiteral("beep"); }
void AlertRecorder::message(const QString& text) { events << QStringLiteral("message: ") + text; }
int AlertRecorder::ask(const QString& text, const QStringList&, int defaultButton) {
    events << QStringLiteral("ask: ") + text;
    return answers.isEmpty() ? defaultButton : answers.takeFirst();
}

QStringList AlertRecorder::messages() const {
    QStringList out;
    for (const QString& e : events)
        if (e.startsWith(QStringLiteral("message: "))) out << e.mid(9);
    return out;
}

int AlertRecorder::beeps() const { return static_cast<int>(events.count(QStringLiteral("beep"))); }

}  // namespace platform
