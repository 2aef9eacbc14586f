#pragma once

#include <QString>
#include <QStringList>

class QWidget;

namespace platform {

// Every beep and message box of the program passes here, so tests can record and answer them.
class AlertSink {
public:
    virtual ~AlertSink() = default;
    virtual void beep() = 0;
    virtual void message(const QString& text) = 0;
    // Returns the index of the chosen button.
    virtual int ask(const QString& text, const QStringList& buttons, int defaultButton) = 0;
};

class Alerts {
public:
    static void beep();
    static void message(const QString& text);
    // A modal question with the given buttons; returns the index of the one pressed.
    static int ask(const QString& text, const QStringList& buttons, int defaultButton = 0);

    // Replaces the real beeps and boxes (nullptr brings them back).
    static void setSink(AlertSink* sink);
};

// Records alerts as "beep" and "message: <text>" / "ask: <text>", answering questions from a
// queue (the default button when it runs dry). Installs itself for its lifetime.
class AlertRecorder : public AlertSink {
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

}  // namespace platform
