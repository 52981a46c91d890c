#pragma once
// The key loop that the settings list screens share: Up/Down move the
// selection round the list, redrawing only the two rows that change;
// Enter, Space and Right act on the selected row; Esc and Left leave.
#include <functional>

#include "console/WholeScreen.h"

namespace Program {

// Reads keys until Esc or Left, through `screen`, which is drawn whole again
// at any change of the window's size. `selected` is the caller's own selection, so
// that `activate` and the caller's redraws see where it stands. `drawItem`
// redraws one row (index, whether it is selected) in place.
void RunSettingsList(WholeScreen& screen, int itemCount, int& selected, const std::function<void(int, bool)>& drawItem,
                     const std::function<void()>& activate);

}  // namespace Program
