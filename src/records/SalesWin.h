#pragma once

#include <QDialog>

#include "platform/widgets/SingleWindow.h"

// The Sales window, for now only an empty dialog that the View Sales command runs modally; its
// totals come with the sales records.
class SalesWin : public QDialog, public SingleWindow<SalesWin> {
    Q_OBJECT
private:
    SalesWin();
    friend class SingleWindow<SalesWin>;
};
