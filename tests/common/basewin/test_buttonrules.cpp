/*
 * Checks evaluateButtonRules as a pure table: each case feeds a data-set state and a set of user
 * rights, then compares every button's enabled value and the grids' read-only flag. A second test
 * shows that a closed data set gives values only for new and edit, and leaves the other buttons
 * without a value.
 */
#include "common/basewin/buttonrules.h"

#include <gtest/gtest.h>

using namespace tavu;

namespace {

// Builds rights in the order new, edit, delete, seek, export; the cases pass 1 and 0, which
// convert to bool.
TmyUserFlag rights(bool n, bool e, bool d, bool s, bool x) {
    TmyUserFlag f;
    f.CanNew = n;
    f.CanEdit = e;
    f.CanDelete = d;
    f.CanSeek = s;
    f.CanExport = x;
    return f;
}

struct Case {
    const char* name;
    // Filled positionally: the open flag first, then the two flags told apart by the editing and
    // inserting cases, then a row count and the rights.
    ButtonRuleInput in;
    // expected: new, edit, delete, save, cancel, seek, export, navigator, grids read-only
    bool n, e, d, sv, c, sk, x, nav, ro;
};

} // namespace

TEST(ButtonRules, FollowStateAndRights) {
    const TmyUserFlag all = rights(1, 1, 1, 1, 1);
    const TmyUserFlag none = rights(0, 0, 0, 0, 0);
    // With rows but no rights, only the navigator stays on. An empty table turns off edit and
    // delete even with every right. While editing or inserting, save and cancel are on whatever
    // the rights are, and the grids become writable.
    const Case cases[] = {
        {"browse, all rights, rows", {true, false, false, 3, all}, 1, 1, 1, 0, 0, 1, 1, 1, 1},
        {"browse, all rights, empty table", {true, false, false, 0, all}, 1, 0, 0, 0, 0, 1, 1, 1, 1},
        {"browse, no rights", {true, false, false, 3, none}, 0, 0, 0, 0, 0, 0, 0, 1, 1},
        {"browse, edit only, empty table",
         {true, false, false, 0, rights(0, 1, 0, 0, 0)},
         0,
         0,
         0,
         0,
         0,
         0,
         0,
         1,
         1},
        {"browse, new only", {true, false, false, 2, rights(1, 0, 0, 0, 0)}, 1, 0, 0, 0, 0, 0, 0, 1, 1},
        {"browse, export and seek only",
         {true, false, false, 2, rights(0, 0, 0, 1, 1)},
         0,
         0,
         0,
         0,
         0,
         1,
         1,
         1,
         1},
        {"editing", {true, true, false, 3, all}, 0, 0, 0, 1, 1, 0, 0, 0, 0},
        {"inserting", {true, false, true, 4, all}, 0, 0, 0, 1, 1, 0, 0, 0, 0},
        {"editing without rights", {true, true, false, 3, none}, 0, 0, 0, 1, 1, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ButtonRuleResult r = evaluateButtonRules(c.in);
        EXPECT_EQ(r.btnNew.value(), c.n);
        EXPECT_EQ(r.btnEdit.value(), c.e);
        EXPECT_EQ(r.btnDelete.value(), c.d);
        EXPECT_EQ(r.btnSave.value(), c.sv);
        EXPECT_EQ(r.btnCancel.value(), c.c);
        EXPECT_EQ(r.btnSeek.value(), c.sk);
        EXPECT_EQ(r.btnExport.value(), c.x);
        EXPECT_EQ(r.DBNavigator1.value(), c.nav);
        EXPECT_EQ(r.gridsReadOnly, c.ro);
    }
}

TEST(ButtonRules, ClosedDataSetSwitchesOffOnlyNewAndEdit) {
    ButtonRuleInput in;
    in.open = false;
    in.flag = rights(1, 1, 1, 1, 1);
    const ButtonRuleResult r = evaluateButtonRules(in);
    // New and edit are forced off, while delete, save, export and the navigator carry no value.
    EXPECT_EQ(r.btnNew, std::optional<bool>(false));
    EXPECT_EQ(r.btnEdit, std::optional<bool>(false));
    EXPECT_FALSE(r.btnDelete.has_value());
    EXPECT_FALSE(r.btnSave.has_value());
    EXPECT_FALSE(r.btnExport.has_value());
    EXPECT_FALSE(r.DBNavigator1.has_value());
    EXPECT_TRUE(r.cbCanNew);
    EXPECT_FALSE(r.cbBrowse);
}
