#pragma once

// Where the cursor goes after 新增 in the base data windows.

namespace tavu {
class TMBFM_BaseInfo;
}

namespace tavu::prandel {

// Puts the cursor on the first cell of the row being inserted that the user may type into, in the
// grid on adoMain that is shown (the editing grid of a window that has one). Nothing happens when no
// row is being inserted.
void moveToNewRowCell(TMBFM_BaseInfo* window);

} // namespace tavu::prandel
