#pragma once

#include <QList>
#include <QStringList>

#include "platform/Alerts.h"

// Records alerts as "beep" and "message: <text>" / "ask: <text>", answering questions from a
// queue (the default button when it runs dry). Takes the alerts over for its lifetime.
class AlertRecorder : public platform::AlertSink {
public:
    AlertRecorder();
    ~AlertRecorder() override;
    void beep() override;
    void message(const QString& text) override;
    int ask(const QString& text, const QStringList& buttons, int defaultButton) override;

    QStringList events;
    QList<int> answers;

    QStringList messages() const;
    int beeps() const;
};
