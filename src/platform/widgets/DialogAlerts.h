#pragma once

#include "platform/Alerts.h"

namespace platform {

// The alerts as the user meets them: the system's beep and modal message boxes over the window
// the user is looking at (DialogOwner), titled with the application's name.
class DialogAlerts : public AlertSink {
public:
    void beep() override;
    void message(const QString& text) override;
    int ask(const QString& text, const QStringList& buttons, int defaultButton) override;

    // Makes these the program's alerts (once; later calls change nothing).
    static void install();
};

}  // namespace platform
