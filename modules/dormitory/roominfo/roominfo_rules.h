#pragma once

// The rules of the rooms window (bs_Room), apart from its widgets.

namespace tavu::core {
class Maintenance;
}
namespace tavu::db {
class DataSet;
}

namespace tavu::hulvane {

// A room code is required ("房间代码不可为空！") and unique in the whole school, whatever the building
// ("当前房间代码已经存在!" with the code); a department must be one the user may see. The duplicate
// check of the loaded rows names the code "房间代码". A room's resident rows (rm_RoomMan) go with it when it
// is deleted.
void applyRoomInfoRules(core::Maintenance& m);

// What a row holds before it is posted: an empty or blank name becomes the building code followed by
// the room code; a typed room sex "T"/"F" (any case) is stored as "男"/"女", and any other typed
// value goes back to the sex the row was loaded with.
void completeRoomRow(db::DataSet& ds);

} // namespace tavu::hulvane
