#pragma once

// The rules of the majors window (bs_Major), apart from its widgets.

namespace tavu::core {
class Maintenance;
}

namespace tavu::prandel {

// Code, name and a length of study other than 0 are required ("专业代码、名称不可为空或学制不可为0！";
// a value that breaks its field rule is named first), the department must exist and be one the user
// may see, and a code may not be used twice in the table nor among the loaded rows ("专业代码").
// Length, code and number rules come from the table's description.
void applyMajorRules(core::Maintenance& m);

} // namespace tavu::prandel
