#pragma once

#include "settings/NewPayWin.h"

// The Edit Payment Type dialog: the New Payment Type dialog with OK for its default button and
// a plain fee field of any length; the caller fills both fields.
class EditPayWin : public NewPayWin {
    Q_OBJECT
public:
    explicit EditPayWin(QWidget* parent = nullptr);
};
