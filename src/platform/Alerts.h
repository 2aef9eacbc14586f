#pragma once

#include <QString>
#include <QStringList>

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

// The seam itself knows no window: the windows' layer installs the sink that beeps and shows
// message boxes, so the store can tell the user of a failure without reaching a widget. Without
// any sink an alert passes unseen and a question takes its default button.
class Alerts {
public:
    static void beep();
    static void message(const QString& text);
    // A modal question with the given buttons; returns the index of the one pressed.
    static int ask(const QString& text, const QStringList& buttons, int defaultButton = 0);

    // The program's own beeps and boxes, installed once by the windows' layer.
    static void setProgramSink(AlertSink* sink);
    // Takes the alerts over from the program's sink (nullptr gives them back): tests record
    // and answer them here.
    static void setSink(AlertSink* sink);
};

}  // namespace platform
