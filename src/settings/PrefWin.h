#pragma once

#include <QWidget>

// The Settings window, for now only an empty window that the Preferences command shows without
// waiting for it; its fields come with the settings windows.
class PrefWin : public QWidget {
    Q_OBJECT
public:
    static PrefWin& instance();
    static bool exists();

private:
    PrefWin();
    ~PrefWin() override;
    static PrefWin*& slot();
};
