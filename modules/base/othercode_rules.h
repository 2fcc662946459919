#pragma once

// The rules of the code-list window (bs_OtherCode), apart from its widgets.

#include <QString>
#include <functional>

namespace tavu::db {
class Connection;
}
namespace tavu::core {
class Maintenance;
}

namespace tavu::prandel {

// Writes the political-status mirror bs_League from the "LEAGUE" list as the database holds it: every
// row of bs_League is replaced by the list's codes and names. Runs on the caller's transaction.
void writeLeagueMirror(db::Connection& conn);

// Code and name are required ("代码、名称不可为空!") and a code may not be used twice in the list
// ("代码"); length and code rules come from the table's description. When the list shown is the
// "LEAGUE" one (listType gives the type shown), its save rewrites bs_League from the list in the same
// transaction, and deleting one of its codes deletes the code from bs_League in the delete's
// transaction.
void applyOtherCodeRules(core::Maintenance& m, std::function<QString()> listType);

} // namespace tavu::prandel
