#pragma once

#include "maintenance/ItemFormWin.h"

// The New Item window: an empty item form whose "New" button stores the item in the chosen
// category. The New Item button runs it modally (newWin::instance().exec()).
class newWin : public ItemFormWin {
    Q_OBJECT
public:
    static newWin& instance();
    static bool exists();

    // Stores the form as a new item and closes the window; a refused or failed save leaves the
    // window open with everything in it.
    void PushButton1_Action() override;

private:
    newWin();
    ~newWin() override;
    static newWin*& slot();
};
