#pragma once

#include <QDialog>

#include "platform/widgets/SingleWindow.h"

// The Receipt Settings window, for now only an empty dialog that its menu command runs modally; its
// fields come with the settings windows.
class receiptWin : public QDialog, public SingleWindow<receiptWin> {
    Q_OBJECT
private:
    receiptWin();
    friend class SingleWindow<receiptWin>;
};
