#pragma once

#include <QRect>

#include "platform/widgets/ControlPlacer.h"
#include "platform/widgets/EdgeLocks.h"

// Places the controls of a fixed-size settings window, all with the same edge locks, and hands
// each back, so that a control is made, named and placed in one expression.
class FixedPlacer {
public:
    FixedPlacer(const platform::ControlPlacer& placer, platform::EdgeLocks::Locks locks)
        : placer_(placer), locks_(locks) {}

    template <typename Control>
    Control* operator()(Control* control, const char* name, const QRect& geometry,
                        const char* help = nullptr) const {
        placer_.place(control, name, geometry, locks_, help);
        return control;
    }

private:
    const platform::ControlPlacer& placer_;
    platform::EdgeLocks::Locks locks_;
};
