/*
 * Stands in as the program's alert sink while it lives, logging each beep, message and question as
 * a tagged line in events; messages() and beeps() read that log back.
 */
#include "support/AlertRecorder.h"

AlertRecorder::AlertRecorder() { platform::Alerts::setSink(this); }
AlertRecorder::~AlertRecorder() { platform::Alerts::setSink(nullptr); }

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
