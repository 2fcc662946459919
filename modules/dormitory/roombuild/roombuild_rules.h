#pragma once

// The rules of the buildings window (bs_RoomBuild), apart from its widgets.

namespace tavu::core {
class Maintenance;
}

namespace tavu::hulvane {

// Code and name are required ("楼宇建筑体代码和名称不可为空!"), a code may not be used by another
// building ("当前楼宇代码已经存在!" with the code; a changed code is checked against the other
// buildings too), and the duplicate check of the loaded rows names the code "楼宇代码".
void applyRoomBuildRules(core::Maintenance& m);

} // namespace tavu::hulvane
