#pragma once

// The rules of the exam types window (bs_ExamType), apart from its widgets.

namespace tavu::core {
class Maintenance;
}

namespace tavu::prandel {

// Code and name are required ("考试代码、名称不可为空!"), the share of the overall mark lies between
// 0 and 100, and a code may not be used twice in the table; the duplicate check of the loaded rows
// names the code "考试类型代码". Length, code and number rules come from the table's description.
void applyExamTypeRules(core::Maintenance& m);

} // namespace tavu::prandel
