#pragma once

// A window (or the menus the windows share) of which the program keeps at most one:
// W::instance() makes it on first use and returns it, W::exists() tells whether there is one, and
// it gives up its place when it is destroyed, so the next access makes a fresh one. How and when
// it is destroyed stays its own: most windows delete themselves on close.
//
//     class X : public QWidget, public SingleWindow<X> {
//         ...
//     private:
//         X();
//         friend class SingleWindow<X>;
//     };
//
// The widget base comes first, so the place is given up before the widget's children go.
template <class W>
class SingleWindow {
public:
    static W& instance() {
        if (!current_) {
            W* window = new W();
            current_ = window;
            window->instanceMade();
        }
        return static_cast<W&>(*current_);
    }
    static bool exists() { return current_ != nullptr; }

protected:
    SingleWindow() = default;
    ~SingleWindow() { forgetInstance(); }

    // Takes the place while the window is still being made, for a window whose making already
    // reaches instance().
    void claimInstance() { current_ = this; }
    // Gives up the place, when this window holds it: the next access makes a fresh window even
    // before this one is gone.
    void forgetInstance() {
        if (current_ == this) current_ = nullptr;
    }
    // Runs once after instance() made the window and gave it the place; a window with more to
    // do then declares its own.
    void instanceMade() {}

private:
    inline static SingleWindow* current_ = nullptr;
};
