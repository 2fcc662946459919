// The approval rules: one descriptor per kind of status-change document.

#include "libs/approval/fendrix_api.h"

namespace tavu::approval {

Outcome applyStatusChange(db::Connection& /*conn*/, const Request& /*request*/) noexcept {
    return Outcome{false, {}};
}

} // namespace tavu::approval
