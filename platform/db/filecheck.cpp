#include "platform/db/filecheck.h"

#include <QFile>
#include <QThread>
#include <sqlite3.h>

namespace tavu::db {

QString sqliteCodeText(int code) {
    if (code < 0) return QStringLiteral("数据库出错");
    switch (code & 0xff) {
    case SQLITE_CORRUPT:
        return QStringLiteral("数据库文件已损坏");
    case SQLITE_NOTADB:
        return QStringLiteral("它不是数据库文件");
    case SQLITE_CANTOPEN:
        return QStringLiteral("文件无法打开");
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return QStringLiteral("文件正被其他程序使用，请关闭主程序后再试");
    case SQLITE_IOERR:
        return QStringLiteral("读写文件出错");
    case SQLITE_FULL:
        return QStringLiteral("磁盘空间已满");
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_AUTH:
        return QStringLiteral("没有写入这个文件的权限");
    case SQLITE_NOMEM:
        return QStringLiteral("内存不足");
    case SQLITE_INTERRUPT:
        return QStringLiteral("检查已中止");
    default:
        return QStringLiteral("数据库出错（错误代码 %1）").arg(code);
    }
}

QString tablesText(const QStringList& tables) {
    return QStringLiteral("数据表 ") + tables.join(QStringLiteral("、"));
}

namespace {

bool damagedCode(int rc) {
    return (rc & 0xff) == SQLITE_CORRUPT || (rc & 0xff) == SQLITE_NOTADB;
}

// A table name of the file as an identifier of the statement: in double quotes, quotes doubled.
QByteArray quotedName(const QString& name) {
    QString q = name;
    q.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return (QLatin1Char('"') + q + QLatin1Char('"')).toUtf8();
}

// Runs an integrity check statement: the problems it lists (SQLite gives them in rows, a row at
// times holding several line by line under the heading "*** in database main ***"; a sound file
// answers "ok"). Returns SQLite's code: SQLITE_DONE when the check ran to its end.
int runCheck(sqlite3* db, const QByteArray& sql, QStringList& problems, QString& detail) {
    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr);
    if (rc != SQLITE_OK) return sqlite3_extended_errcode(db);
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        const QString row = text ? QString::fromUtf8(text) : QString();
        if (row == QLatin1String("ok")) continue;
        for (const QString& line : row.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            if (line.startsWith(QLatin1String("***"))) continue;
            // The log keeps the first problems of each check, enough to tell what happened.
            if (problems.size() < kCheckLimit) detail += line + QLatin1Char('\n');
            problems << line;
        }
    }
    if (rc != SQLITE_DONE) {
        rc = sqlite3_extended_errcode(db);
        detail += QString::fromUtf8(sqlite3_errmsg(db)) + QLatin1Char('\n');
    }
    sqlite3_finalize(st);
    return rc;
}

} // namespace

FileChecker::FileChecker(QString file) : m_file(std::move(file)) {}

FileChecker::~FileChecker() {
    closeFile();
}

void FileChecker::cancel() {
    m_cancelled = true;
    std::lock_guard<std::mutex> hold(m_lock);
    if (m_db) sqlite3_interrupt(m_db);
}

bool FileChecker::openFile(FileCheck& out) {
    closeFile();
    std::lock_guard<std::mutex> hold(m_lock);
    if (m_cancelled) {
        out.reason = sqliteCodeText(SQLITE_INTERRUPT);
        return false;
    }
    if (sqlite3_open_v2(QFile::encodeName(m_file).constData(), &m_db, SQLITE_OPEN_READONLY, nullptr) !=
        SQLITE_OK) {
        out.reason = sqliteCodeText(m_db ? sqlite3_extended_errcode(m_db) : SQLITE_NOMEM);
        sqlite3_close(m_db);
        m_db = nullptr;
        return false;
    }
    // While the program writes to the file the check waits for it (a minute at most), and gives up at
    // once when it is cancelled.
    sqlite3_busy_handler(
        m_db,
        [](void* self, int tries) -> int {
            if (static_cast<FileChecker*>(self)->m_cancelled) return 0;
            QThread::msleep(20);
            return tries < 3000 ? 1 : 0;
        },
        this);
    sqlite3_progress_handler(
        m_db, kTickSteps,
        [](void* self) -> int {
            auto* checker = static_cast<FileChecker*>(self);
            if (checker->m_tick) checker->m_tick();
            return checker->m_cancelled ? 1 : 0;
        },
        this);
    return true;
}

void FileChecker::closeFile() {
    std::lock_guard<std::mutex> hold(m_lock);
    if (m_db) sqlite3_close(m_db);
    m_db = nullptr;
}

bool FileChecker::listTables(QStringList& tables, int& code) {
    sqlite3_stmt* st = nullptr;
    // Virtual tables (no page of their own) hold nothing to check.
    code = sqlite3_prepare_v2(m_db,
                              "select name from sqlite_master where type = 'table' and rootpage > 0 "
                              "order by name",
                              -1, &st, nullptr);
    if (code != SQLITE_OK) {
        code = sqlite3_extended_errcode(m_db);
        return false;
    }
    while ((code = sqlite3_step(st)) == SQLITE_ROW)
        tables << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    if (code != SQLITE_DONE) code = sqlite3_extended_errcode(m_db);
    sqlite3_finalize(st);
    return code == SQLITE_DONE;
}

bool FileChecker::checkEachTable(FileCheck& out) {
    QStringList tables;
    int code = SQLITE_OK;
    if (!listTables(tables, code)) {
        if (damagedCode(code)) { // the file's own list of tables is hit: no table can be named
            out.result = FileCheck::Result::Damaged;
            out.detail += QString::fromUtf8(sqlite3_errmsg(m_db)) + QLatin1Char('\n');
            return true;
        }
        out.result = FileCheck::Result::NotChecked;
        out.reason = sqliteCodeText(code);
        return false;
    }
    int problems = 0;
    for (const QString& table : tables) {
        QStringList found;
        QString detail;
        const int rc =
            m_cancelled ? SQLITE_INTERRUPT
                        : runCheck(m_db, "pragma integrity_check(" + quotedName(table) + ")", found, detail);
        if (rc != SQLITE_DONE && !damagedCode(rc)) {
            out.result = FileCheck::Result::NotChecked;
            out.reason = sqliteCodeText(rc);
            return false;
        }
        problems += int(found.size());
        if (!found.isEmpty() || rc != SQLITE_DONE) {
            out.tables << table;
            out.detail += table + QStringLiteral(": ") + detail;
        }
    }
    if (out.result != FileCheck::Result::Damaged) {
        // Checked table by table: the count is the tables' own.
        out.result = out.tables.isEmpty() ? FileCheck::Result::Sound : FileCheck::Result::Damaged;
        out.problems = problems;
    }
    return true;
}

FileCheck FileChecker::wholeFile() {
    FileCheck out;
    if (!openFile(out)) return out;
    QStringList problems;
    const int rc = runCheck(m_db, "pragma integrity_check(" + QByteArray::number(kCheckLimit) + ")", problems,
                            out.detail);
    if (rc == SQLITE_DONE && problems.isEmpty()) {
        out.result = FileCheck::Result::Sound;
    } else if (rc != SQLITE_DONE && !damagedCode(rc)) {
        out.reason = sqliteCodeText(rc);
    } else {
        out.result = FileCheck::Result::Damaged;
        out.problems = int(problems.size());
        out.atLimit = out.problems >= kCheckLimit;
        // Which tables: each on its own. Damage found only there (pages no table holds) names none.
        checkEachTable(out);
        out.result = FileCheck::Result::Damaged;
        if (m_cancelled) {
            out.result = FileCheck::Result::NotChecked;
            out.reason = sqliteCodeText(SQLITE_INTERRUPT);
        }
    }
    closeFile();
    if (out.damaged())
        qWarning("integrity check of %s:\n%s", qPrintable(m_file), qPrintable(out.detail.trimmed()));
    return out;
}

FileCheck FileChecker::tableByTable() {
    FileCheck out;
    if (!openFile(out)) return out;
    checkEachTable(out);
    closeFile();
    if (out.damaged())
        qWarning("integrity check of %s:\n%s", qPrintable(m_file), qPrintable(out.detail.trimmed()));
    return out;
}

} // namespace tavu::db
