#pragma once

// The student's record card opened from a status list (the return windows' grids): the base data
// module's card (code 1051) on a second connection to the same database.

#include <QString>
#include <memory>

namespace tavu::db {
class Connection;
}

namespace tavu::vardosi {

// Opens the card of the student on a connection of its own, made from the list connection's
// settings (no password travels) and kept in cardConn; libPrandel.so is loaded once from the
// program folder and kept. Without the library or its entry: "DLL加载失败！因为加载DLL时返回值为Nil！".
void openStudentCard(db::Connection& listConn, std::unique_ptr<db::Connection>& cardConn,
                     const QString& studentNo);

} // namespace tavu::vardosi
