#pragma once

// The department exchange without its window: a department's rows of the exchanged tables are
// written into an exchange file ("上报") and read from one into another database ("接收").
// Table names come only from sy_Tables and column names only from the live tables; every value is
// bound. Each table is written in one scope, so a cancelled or failed table leaves nothing behind.
// Rows pass from the read to the write one at a time: memory stays the same whatever the size of
// the table or the file.

#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>

namespace tavu::db {
class Connection;
}

namespace tavu::lumbrix {

struct ExchangeEntry {
    QString table;   // TableName_EN
    QString caption; // TableName_CN
    int source = 0;  // rows read
    int done = 0;    // rows written
};

struct ExchangeFeedback {
    std::function<void(const QString&)> report;          // one line of the report
    std::function<void(const QString&)> log;             // the changes made to the tables' columns
    std::function<void(int value, int maximum)> part;    // the part gauge
    std::function<bool()> cancelled;                     // polled while rows are copied
    std::function<void(const QString&)> error;           // an error box
    std::function<void(const ExchangeEntry&)> tableDone; // after each entry, written or skipped
    // The error grid: shows the rows of a check's statement (no outside values); empty clears it.
    std::function<void(const QString& sql)> errorRows;
};

class DeptExchange {
public:
    DeptExchange(db::Connection& account, QString userId, int timeoutSeconds);

    // The tables offered for exchange (sy_Tables, by TheType and SortIndex) that exist.
    QVector<ExchangeEntry> offeredTables();
    // The live name of an exchanged table (sy_Tables, letter case ignored); empty when not offered.
    QString exchangedName(const QString& table);
    // Adds the stamp columns table lacks; returns the columns added. Each step and its outcome go
    // to fb.log ("#1更新数据库成功！" or "#1更新数据库失败！" with the reason; #2 the import stamps).
    QStringList addStampColumns(const QString& table, const ExchangeFeedback& fb = {});
    // Whether an import may replace a resident's existing bed (the edit right); without it such a
    // row is reported and left out. Replacing is allowed until this says otherwise.
    void setMayReplace(bool may) { m_mayReplace = may; }

    // The checks an export runs on the ticked tables before it writes anything: class course plans
    // kept twice, rooms without a code (deleted, the check goes on) and room codes kept twice.
    // False when a check stops the export; its rows are then in the error grid.
    bool preCheck(const QVector<ExchangeEntry>& entries, const ExchangeFeedback& fb);

    // Runs the checks, then writes the department's rows of each entry into the file (made when
    // missing). rowByRow: a row the file refuses is reported and skipped; otherwise it ends the run
    // and its table is left out of the file. The rows written are stamped as exported in the same
    // transaction that reads them; other users' changes to them wait until the table is done.
    // Returns false when the run stopped early (a check failed, cancelled, or the file could not be
    // made or opened).
    bool exportTo(const QString& fileName, const QString& departNo, QVector<ExchangeEntry>& entries,
                  bool onlyNew, const ExchangeFeedback& fb, bool rowByRow = false, bool showReason = true);

    // The tables listed in a file's OutTables, by SortIndex; throws db::DbError when it has none.
    static QVector<ExchangeEntry> fileTables(db::Connection& file);
    // Reads the department's rows of each entry from the file. rowByRow: a refused row is reported and
    // skipped; otherwise it ends the run and its table is left as it was. A table that has a
    // department here but none in the file is not imported (said in the report). Returns false
    // when stopped.
    bool importFrom(db::Connection& file, const QString& departNo, QVector<ExchangeEntry>& entries,
                    bool rowByRow, bool showReason, const ExchangeFeedback& fb);

private:
    bool exportTable(db::Connection& file, const QString& live, const QString& departNo, ExchangeEntry& e,
                     int sortIndex, bool onlyNew, bool rowByRow, bool showReason, const ExchangeFeedback& fb);
    bool showFound(const QString& sql, const ExchangeFeedback& fb);
    bool importTable(db::Connection& file, const QString& live, const QString& departNo, ExchangeEntry& e,
                     bool rowByRow, bool showReason, const ExchangeFeedback& fb);
    bool importResidents(db::Connection& file, const QString& live, const QString& departNo, ExchangeEntry& e,
                         bool showReason, const ExchangeFeedback& fb);

    db::Connection& m_account;
    QString m_user;
    int m_timeout;
    bool m_mayReplace = true;
};

} // namespace tavu::lumbrix
