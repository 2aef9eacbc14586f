#pragma once

#include <QDialog>

// The Sales window, for now only an empty dialog that the View Sales command runs modally; its
// totals come with the sales records.
class SalesWin : public QDialog {
    Q_OBJECT
public:
    static SalesWin& instance();
    static bool exists();

private:
    SalesWin();
    ~SalesWin() override;
    static SalesWin*& slot();
};
