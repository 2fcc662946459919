#pragma once

// The rules of the teachers window (bs_Teacher), apart from its widgets.

namespace tavu::core {
class Maintenance;
}

namespace tavu::prandel {

// Code and name are required ("教师代码、姓名不可为空 ！"), the department must exist and be one the
// user may see, and a code may not be used twice in the table; the duplicate check of the loaded rows
// names the code "教师代码". Length and code rules come from the table's description. The rows hold the
// online query passwords, so the undo copy of a save is kept in memory, not in the per-user folder.
void applyTeacherRules(core::Maintenance& m);

} // namespace tavu::prandel
