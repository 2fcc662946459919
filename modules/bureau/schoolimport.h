#pragma once

// The education bureau's import of a school's report file, without its window: the file opened and
// checked, and its departments, majors, classes and students written into the bureau's copies
// (bs_EduDepart, bs_EduMajor, bs_EduClass, bs_EduStudent) under the school chosen, each row replacing
// the school's row of the same key. Every value reaches the database bound.

#include "platform/db/datasetmodel.h"

#include <QString>
#include <QVector>
#include <functional>
#include <memory>

namespace tavu::db {
class Connection;
class DataSet;
} // namespace tavu::db

namespace tavu::zentaro {

// One table of a report and the bureau's copy of it.
struct ImportTable {
    QString caption;     // "系/学部信息"
    int kind = 0;        // 11 departments, 22 majors, 33 classes, 44 students
    QString fileTable;   // the table in the report file
    QString bureauTable; // the bureau's copy
    QString keyColumn;   // the school's own key; empty for the departments (replaced by school)
    QString fileSql;     // the rows of the file that are imported, as the window shows them
    // The rows of the file's table that are left out (a condition on its columns), and what the
    // report says of them ("%1" their number); empty when every row is imported.
    QString leftOutWhere;
    QString leftOutNote;
};
// The four tables in the order they are imported. Graduated classes are not imported; their
// students are.
const QVector<ImportTable>& importTables();
// How many rows of the file's table the import leaves out (0 for a table it takes whole).
int leftOutRows(db::Connection& file, const ImportTable& table);
// The count line of a table in the report ("班级：60"), followed by what is left out of it.
QString countLine(const QString& caption, int rows, const ImportTable& table, int leftOut);

// The student grid of a report's students: every field with the report's title, the web password
// left out (it is never shown).
QVector<db::ColumnSpec> reportStudentColumns(const db::DataSet& ds);
// The grid of one of a report's tables (bs_Depart, bs_Major, bs_Class, bs_Student): every field with
// its caption, read from the descriptions of the report's tables (a class shows its major's name);
// a field none of them describes shows its name in upper case.
QVector<db::ColumnSpec> reportColumns(const db::DataSet& ds, const QString& table);

// A report file opened for reading (it is never written).
class ReportFile {
public:
    // Opens the file; throws db::DbError with the reason when it is missing, is no database or
    // lacks one of the report's tables.
    static std::unique_ptr<ReportFile> open(const QString& fileName);
    ~ReportFile();

    db::Connection& connection() { return *m_conn; }
    // The remark of the report ("" when it has none).
    const QString& remark() const { return m_remark; }
    // The school that wrote the report, as its remark names it ("" when it names none).
    QString senderSchool() const;

private:
    explicit ReportFile(std::unique_ptr<db::Connection> conn);
    std::unique_ptr<db::Connection> m_conn;
    QString m_remark;
};

// The school a remark names after "学校名：" ("" when it names none).
QString remarkSchool(const QString& remark);

// The question asked before anything is written when the report's sender and the school chosen
// differ (names compared trimmed, letter case ignored); "" when they agree or the report names no
// school.
QString senderQuestion(const QString& sender, const QString& schoolNo, const QString& schoolName);

struct ImportFeedback {
    std::function<void(const QString&)> report;        // one line of the report memo
    std::function<void(const QString&)> error;         // an error box
    std::function<void(int value, int maximum)> gauge; // rows of the table in hand
};

struct ImportOutcome {
    int sourceRows = 0;
    int written = 0;     // rows of the table now in the bureau's copy from this file
    bool failed = false; // the table's batch was refused: nothing of the table changed
};

// Imports one table under the school: in one transaction each source row's delete of the school's
// row of the same key (a savepoint each, so that a failed delete is reported and the import goes
// on), then the rows as one batch of the maintenance core, every row marked with the school's code.
// A refused or failed batch is reported and undoes the table's deletes as well.
ImportOutcome importTable(db::Connection& bureau, db::Connection& file, const ImportTable& table,
                          const QString& schoolNo, const ImportFeedback& fb);

// The four tables in order; a failed table does not stop the next one.
QVector<ImportOutcome> importReport(db::Connection& bureau, db::Connection& file, const QString& schoolNo,
                                    const ImportFeedback& fb);

} // namespace tavu::zentaro
