#pragma once

#include "maintenance/NewCatWin.h"

// The Edit Category dialog: the New Category dialog titled "Edit Category", accepted with OK,
// its fee field empty until the caller fills the three fields from the selected row.
class EditCatWin : public NewCatWin {
    Q_OBJECT
public:
    explicit EditCatWin(QWidget* parent = nullptr);
};
