#pragma once

// The student's record card as the base data module shows it, asked for from a status list.

#include <QString>
#include <memory>

namespace tavu::db {
class Connection;
}

namespace tavu::vardosi {

// Closes the window's second connection and opens it again from the list connection's settings
// (which hold no password), so the card runs on a connection of its own to the same database; then
// calls "Load_Prandel" of libPrandel.so in the program folder (loaded once by its absolute path and
// kept) with code 1051, the user code, "baseinfo", that connection and the student number (empty
// for an empty list). A library or entry that cannot be found gives
// "DLL加载失败！因为加载DLL时返回值为Nil！". Throws db::DbError when the database cannot be reached.
void openRecordCard(db::Connection& listConnection, std::unique_ptr<db::Connection>& cardConnection,
                    const QString& studentNo);

// The hint of a list that opens the card on a double-click.
inline const QString kRecordCardHint = QStringLiteral("在表格上双击，可以查看学籍卡信息。");

} // namespace tavu::vardosi
