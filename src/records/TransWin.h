#pragma once

#include <QWidget>

// The Transaction History window, for now only an empty window that the View Transactions command
// shows without blocking the others; its list and actions come with the sales records.
class TransWin : public QWidget {
    Q_OBJECT
public:
    static TransWin& instance();
    static bool exists();

private:
    TransWin();
    ~TransWin() override;
    static TransWin*& slot();
};
