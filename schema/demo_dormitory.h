#pragma once

namespace tavu::db {
class Connection;
}

namespace tavu::schema {

// The residents of the demonstration dormitories: the students of the current classes of department
// 001 move in, boys into the boys' building and girls into the girls' building, bed after bed, as
// far as the beds go. Each resident is recorded the three ways the dormitory windows keep him (a row
// of rm_RoomMan, the room fields of his student record and the bed column of his room), and each
// room lists the classes living in it.
void addDemoResidents(db::Connection& conn);

} // namespace tavu::schema
