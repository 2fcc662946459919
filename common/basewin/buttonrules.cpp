/*
 * Works out which buttons, check states and grid modes a base window shows. It uses whether the
 * data set is open, editing, inserting or has pending rows, along with its row count and the
 * permission flags. A closed data set returns early.
 */
#include "common/basewin/buttonrules.h"

namespace tavu {

ButtonRuleResult evaluateButtonRules(const ButtonRuleInput& in) {
    ButtonRuleResult r;
    // Inserting counts as editing here. When both flags are set, cbDataSetInAppend is true and
    // cbDataSetInEdit is false.
    const bool editing = in.open && (in.editing || in.inserting);
    const bool browsing = in.open && !editing;
    r.cbBrowse = browsing;
    r.cbDataSetInEdit = in.open && in.editing && !in.inserting;
    r.cbDataSetInAppend = in.open && in.inserting;
    r.cbCanNew = in.flag.CanNew != 0;
    r.cbCanEdit = in.flag.CanEdit != 0;
    r.cbCanDelete = in.flag.CanDelete != 0;
    r.gridsReadOnly = !editing;
    // When the data set is closed, only btnNew and btnEdit are set. Every other button keeps the
    // value ButtonRuleResult starts with.
    if (!in.open) {
        r.btnNew = false;
        r.btnEdit = false;
        return r;
    }
    r.btnNew = browsing && r.cbCanNew;
    // Edit and Delete also need at least one row.
    r.btnEdit = browsing && r.cbCanEdit && in.rowCount > 0;
    r.btnDelete = browsing && r.cbCanDelete && in.rowCount > 0;
    // Rows left after editing still wait to be saved or thrown away.
    r.btnSave = editing || in.pending;
    r.btnCancel = editing || in.pending;
    r.btnSeek = browsing && in.flag.CanSeek != 0;
    r.btnExport = browsing && in.flag.CanExport != 0;
    r.DBNavigator1 = browsing;
    return r;
}

} // namespace tavu
