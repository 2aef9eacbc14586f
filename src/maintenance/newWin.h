#pragma once

#include "maintenance/ItemFormWin.h"
#include "platform/widgets/SingleWindow.h"

// The New Item window: an empty item form whose "New" button stores the item in the chosen
// category. The New Item button runs it modally (newWin::instance().exec()).
class newWin : public ItemFormWin, public SingleWindow<newWin> {
    Q_OBJECT
public:
    // Stores the form as a new item and closes the window; a refused or failed save leaves the
    // window open with everything in it.
    void PushButton1_Action() override;

private:
    newWin();
    friend class SingleWindow<newWin>;
};
