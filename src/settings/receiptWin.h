#pragma once

#include <QDialog>

// The Receipt Settings window, for now only an empty dialog that its menu command runs modally; its
// fields come with the settings windows.
class receiptWin : public QDialog {
    Q_OBJECT
public:
    static receiptWin& instance();
    static bool exists();

private:
    receiptWin();
    ~receiptWin() override;
    static receiptWin*& slot();
};
