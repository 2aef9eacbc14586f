#pragma once

#include <QMainWindow>

// The program's main window: search, result list and the selected item's pane.
class Main : public QMainWindow {
    Q_OBJECT
public:
    static Main& instance();
    static bool exists();

private:
    Main();
    ~Main() override;
    static Main*& slot();
};
