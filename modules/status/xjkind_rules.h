#pragma once

// The save rules of the status-change documents, apart from their widgets.

namespace tavu::core {
class Maintenance;
}

namespace tavu::vardosi {

struct XJKind;

// The kind's required fields with its own message (the cursor on the first empty one); a student
// number typed for a new student follows the student table's rule for StudentNO (at most 15
// characters, no path separator, "..", or control character). Documents have no key of their own
// to check twice.
void applyXJKindRules(core::Maintenance& m, const XJKind& kind);

} // namespace tavu::vardosi
