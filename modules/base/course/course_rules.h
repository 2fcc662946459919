#pragma once

// The rules of the courses window (bs_Course), apart from its widgets.

namespace tavu::core {
class Maintenance;
}

namespace tavu::prandel {

// Code and name are required ("课程代码和名称不可为空!"), the department must exist and be one the
// user may see ("000", the public courses, counts when it is such a department), and a code may not
// be used twice in the table; the duplicate check of the loaded rows names the code "课程代码".
// Lengths, codes, the credit as a number and the hours as a whole number come from the description.
void applyCourseRules(core::Maintenance& m);

} // namespace tavu::prandel
