#pragma once

#include "common/globals.h"

#include <optional>

namespace tavu {

// What the button rules of a data-maintenance window look at.
struct ButtonRuleInput {
    bool open = false;      // the main data set is open
    bool editing = false;   // a row is being edited
    bool inserting = false; // a row is being inserted
    int rowCount = 0;
    TmyUserFlag flag;     // the window's own rights record
    bool pending = false; // changes wait to be saved
};

// The resulting states; an empty value means "keep the control as it is".
struct ButtonRuleResult {
    bool cbBrowse = false, cbDataSetInEdit = false, cbDataSetInAppend = false;
    bool cbCanNew = false, cbCanEdit = false, cbCanDelete = false;
    std::optional<bool> btnNew, btnEdit, btnDelete, btnSave, btnCancel, btnSeek, btnExport, DBNavigator1;
    bool gridsReadOnly = true;
};

// The base window's button rules: New when browsing with the "new" right; Edit and Delete when
// browsing with their right and at least one row; Save and Cancel while editing or inserting or while changes
// wait; Seek and Export when browsing with their right; the navigator when browsing. With the data set closed
// only New and Edit are switched off. Grids are read-only unless a row is edited or inserted.
ButtonRuleResult evaluateButtonRules(const ButtonRuleInput& in);

} // namespace tavu
