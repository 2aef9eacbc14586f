/*
 * Sends every alert to the sink in use. A sink set by setSink wins over the program's sink. With
 * neither, a beep or message is dropped and ask returns its default button.
 */
#include "platform/Alerts.h"

namespace platform {

namespace {

AlertSink* programSink = nullptr;
AlertSink* takenOver = nullptr;

AlertSink* current() { return takenOver ? takenOver : programSink; }

}  // namespace

void Alerts::setProgramSink(AlertSink* sink) { programSink = sink; }

void Alerts::setSink(AlertSink* sink) { takenOver = sink; }

void Alerts::beep() {
    if (AlertSink* sink = current()) sink->beep();
}

void Alerts::message(const QString& text) {
    if (AlertSink* sink = current()) sink->message(text);
}

int Alerts::ask(const QString& text, const QStringList& buttons, int defaultButton) {
    AlertSink* sink = current();
    return sink ? sink->ask(text, buttons, defaultButton) : defaultButton;
}

}  // namespace platform
