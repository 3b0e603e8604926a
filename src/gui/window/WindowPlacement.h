#pragma once

#include "store/WindowGeometry.h"

#include <QRect>

class QMainWindow;

namespace qv {

struct MainForm;

// The main window's size, place, maximised state, split and column widths as the user left
// them: taken when it closes, given back at the next start on a screen of the same size, and
// only when they still fit there.
class WindowPlacement {
public:
    WindowPlacement(QMainWindow& window, MainForm& form, const QRect& screen) : window_(window), form_(form), screen_(screen) { }

    [[nodiscard]] WindowGeometry taken() const;
    // False, and nothing changed, when the geometry belongs to another screen size, lies off the
    // screen, or is smaller than the window can now be.
    bool restore(const WindowGeometry& g);

private:
    [[nodiscard]] bool fits(const WindowGeometry& g) const;

    QMainWindow& window_;
    MainForm& form_;
    const QRect& screen_;
};

} // namespace qv
