#pragma once

namespace tavu::db {
class Connection;
}

namespace tavu::schema {

// Record-card rows of the demonstration students (upgrade step of the demonstration data): the
// parent of every student as family member 1 and the former school as education 1.
void addDemoCards(db::Connection& conn);

} // namespace tavu::schema
