#pragma once

#include <QWidget>

#include "platform/widgets/SingleWindow.h"

// The Settings window, for now only an empty window that the Preferences command shows without
// waiting for it; its fields come with the settings windows.
class PrefWin : public QWidget, public SingleWindow<PrefWin> {
    Q_OBJECT
private:
    PrefWin();
    friend class SingleWindow<PrefWin>;
};
