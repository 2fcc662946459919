/*
 * Creates and upgrades database structures as versioned tracks. A track is a list of steps, each
 * with resource scripts, optional bureau-only scripts and an optional callback. applyTrack
 * compares the version stored in tavu_SchemaVersion with the track's highest version, runs every
 * pending step in one transaction and then records the new version. Scripts have their {TYPE(n)}
 * placeholders expanded for the connection's dialect and are split into statements at lines ending
 * in ';'. A separate marker row records whether a database was created with bureau column names,
 * and later upgrades follow it. The role functions map DbRole to a track, the demonstration track
 * is applied on top of the account track, and ensureAccountSets seeds the account list.
 */
#include "schema/schema.h"

#include "platform/db/command.h"
#include "platform/db/connection.h"
#include "platform/db/dberror.h"
#include "platform/settings/ini.h"
#include "platform/settings/paths.h"
#include "platform/usercheck/password.h"
#include "schema/demo_cards.h"
#include "schema/demo_dormitory.h"
#include "schema/demo_scores.h"
#include "schema/demo_status.h"
#include "schema/demo_students.h"
#include "schema/steps.h"

#include <QDateTime>
#include <QFile>
#include <QRegularExpression>

// The scripts are built into the library as resources; a static library needs them registered.
static void initSchemaResources() {
    Q_INIT_RESOURCE(schema);
}

namespace tavu::schema {

namespace {

// hasVersionTable checks this name, while the queries below write tavu_SchemaVersion literally, so
// the two must agree.
const QString kVersionTableName = QString::fromLatin1(kVersionTable);
// The row of the version table that marks a database naming its columns as the bureau edition does.
const QString kBureauNamesTrack = QStringLiteral("bureau-names");

// Runs as the callback of account step 1, after that step's scripts. The admin user is enabled
// with no department limit, and its stored password is the hash of adminInitialPassword().
void seedAdministrator(db::Connection& conn) {
    conn.exec(QStringLiteral("insert into sy_Users (UserID, RealName, Password, IsEnabled, NoLimitForDepart) "
                             "values (:UserID, :RealName, :Password, 1, 'T')"),
              {{QStringLiteral("UserID"), QStringLiteral("admin")},
               {QStringLiteral("RealName"), QStringLiteral("系统管理员")},
               {QStringLiteral("Password"), hashPassword(adminInitialPassword())}});
}

QString readScript(const QString& path) {
    initSchemaResources();
    QFile f(path);
    // A script listed in a track but absent from the resources stops the whole upgrade with an
    // error naming its path.
    if (!f.open(QIODevice::ReadOnly)) throw db::DbError(QStringLiteral("程序缺少数据结构脚本 %1").arg(path));
    return QString::fromUtf8(f.readAll());
}

void runScript(db::Connection& conn, const QString& path) {
    // Placeholders are expanded before splitting; the statements then run one at a time in script
    // order.
    const QString script = expandTypes(readScript(path), conn.dialect());
    for (const QString& statement : splitStatements(script)) {
        try {
            conn.exec(statement);
        } catch (const db::DbError& e) {
            // The rethrown error adds up to the first 300 characters of the failing statement.
            throw db::DbError(QStringLiteral("%1\n语句：%2").arg(e.text(), statement.left(300)));
        }
    }
}

bool hasVersionTable(db::Connection& conn) {
    return conn.hasTable(kVersionTableName);
}

// Only PostgreSQL needs citext. The catalogue is checked first, so create extension is tried only
// when it is missing, and a failure is reported with instructions for a database administrator.
void ensureCitext(db::Connection& conn) {
    if (!conn.dialect().isPostgres()) return;
    if (conn.scalar(QStringLiteral("select count(*) from pg_extension where extname = 'citext'")).toInt() > 0)
        return;
    try {
        conn.exec(QStringLiteral("create extension if not exists citext"));
    } catch (const db::DbError& e) {
        throw db::DbError(
            QStringLiteral("无法在数据库“%1”中启用 citext 扩展（不区分大小写的代码列需要它）。"
                           "请由数据库管理员在该数据库中执行“create extension citext”。\n原因：%2")
                .arg(conn.spec().database, e.text()));
    }
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Tracks. To add an upgrade step: put the script into schema/sql/<track>/, list it in schema.qrc and
// add one line with the next version number below.

const Track& accountTrack() {
    // Each step gives its version, its scripts, a callback or nullptr, and then scripts that run
    // only in databases using bureau column names. The account track is a base track: it refuses
    // non-empty databases it did not create.
    static const Track t{QStringLiteral("account"),
                         true,
                         {
                             {1,
                              {QStringLiteral(":/schema/sql/account/001_foundation.sql"),
                               QStringLiteral(":/schema/sql/account/001_seed.sql")},
                              seedAdministrator,
                              {QStringLiteral(":/schema/sql/bureau/001_class.sql")}},
                             {2, {QStringLiteral(":/schema/sql/account/002_codelists.sql")}, nullptr},
                             {3,
                              {QStringLiteral(":/schema/sql/account/003_student.sql")},
                              nullptr,
                              {QStringLiteral(":/schema/sql/bureau/003_student.sql")}},
                             {4, {QStringLiteral(":/schema/sql/account/004_teaching.sql")}, nullptr},
                             {5, {QStringLiteral(":/schema/sql/account/005_public_and_khfs.sql")}, nullptr},
                             {6,
                              {QStringLiteral(":/schema/sql/account/006_scores.sql")},
                              nullptr,
                              {QStringLiteral(":/schema/sql/bureau/006_plans.sql")}},
                             {7, {QStringLiteral(":/schema/sql/account/007_dormitory.sql")}, nullptr},
                             {8, {QStringLiteral(":/schema/sql/account/008_fees.sql")}, nullptr},
                             {9, {QStringLiteral(":/schema/sql/account/009_recordcard.sql")}, nullptr},
                             {10, {QStringLiteral(":/schema/sql/account/010_level_exams.sql")}, nullptr},
                             {11, {QStringLiteral(":/schema/sql/account/011_onescore_work.sql")}, nullptr},
                             {12, {QStringLiteral(":/schema/sql/account/012_import.sql")}, nullptr},
                             {13, {QStringLiteral(":/schema/sql/account/013_exchange.sql")}, nullptr},
                             {14, {QStringLiteral(":/schema/sql/account/014_status.sql")}, nullptr},
                             {15, {QStringLiteral(":/schema/sql/account/015_makeup.sql")}, nullptr},
                             {16, {QStringLiteral(":/schema/sql/account/016_graduation.sql")}, nullptr},
                             {17, {QStringLiteral(":/schema/sql/account/017_bureau.sql")}, nullptr},
                         }};
    return t;
}

const Track& systemTrack() {
    static const Track t{QStringLiteral("system"),
                         true,
                         {
                             {1, {QStringLiteral(":/schema/sql/system/001_foundation.sql")}, nullptr},
                         }};
    return t;
}

// Not a base track, so storedTrackVersion treats a missing row as version 0. Versions need not be
// consecutive: 11 is absent, and a database at 10 goes straight to 12. Steps with no scripts only
// run their callback; step 7 runs its script first and then addDemoResidents.
const Track& demoTrack() {
    static const Track t{QStringLiteral("demo"),
                         false,
                         {
                             {1, {QStringLiteral(":/schema/sql/demo/001_school.sql")}, nullptr},
                             {2, {QStringLiteral(":/schema/sql/demo/002_organisation.sql")}, nullptr},
                             {3, {}, addDemoStudents},
                             {4, {QStringLiteral(":/schema/sql/demo/004_teaching.sql")}, nullptr},
                             {5, {QStringLiteral(":/schema/sql/demo/005_plans.sql")}, nullptr},
                             {6, {}, addDemoScores},
                             {7, {QStringLiteral(":/schema/sql/demo/007_dormitory.sql")}, addDemoResidents},
                             {8, {QStringLiteral(":/schema/sql/demo/008_fees.sql")}, nullptr},
                             {9, {QStringLiteral(":/schema/sql/demo/009_fee_documents.sql")}, nullptr},
                             {10, {}, addDemoStatus},
                             {12, {}, addDemoCards},
                         }};
    return t;
}

// ---------------------------------------------------------------------------------------------

int latestVersion(const Track& track) {
    // Takes the maximum rather than the last entry; for the demonstration track this is 12.
    int v = 0;
    // applyTrack runs steps in list order, so the list must also be in ascending version order.
    for (const Step& s : track.steps)
        v = std::max(v, s.version);
    return v;
}

// Returns 0 when there is nothing to keep, −1 when the database holds data this track did not
// create, and otherwise the stored version.
int storedTrackVersion(db::Connection& conn, const Track& track) {
    if (!hasVersionTable(conn)) {
        if (!track.base) return 0;
        // Without a version table, a base track accepts only a database with no tables at all.
        return conn.tables().isEmpty() ? 0 : -1;
    }
    const QVariant v =
        conn.scalar(QStringLiteral("select Version from tavu_SchemaVersion where Track = :Track"),
                    {{QStringLiteral("Track"), track.name}});
    // A version table without this track's row is foreign for a base track, but for the
    // demonstration track it simply means the demo data has not been added yet.
    if (v.isNull()) return track.base ? -1 : 0;
    return v.toInt();
}

namespace {

// A database uses bureau names exactly when the marker row exists.
bool hasBureauNames(db::Connection& conn) {
    if (!hasVersionTable(conn)) return false;
    return conn.scalar(QStringLiteral("select count(*) from tavu_SchemaVersion where Track = :Track"),
                       {{QStringLiteral("Track"), kBureauNamesTrack}})
               .toInt() > 0;
}

} // namespace

void applyTrack(db::Connection& conn, const Track& track, db::ColumnNames names) {
    const int latest = latestVersion(track);
    const int stored = storedTrackVersion(conn, track);
    const QString where = conn.spec().database;
    // −1 means foreign data: nothing is created or changed.
    if (stored < 0)
        throw db::DbError(QStringLiteral("数据库“%1”中已有不属于本系统的数据表（或它是另一种用途的数据库），"
                                         "系统不会在其中建立或改动数据结构，也没有改动其中任何内容。"
                                         "请选择一个空数据库或本系统的数据库。")
                              .arg(where));
    // A database newer than this program is left untouched.
    if (stored > latest)
        throw db::DbError(QStringLiteral("数据库“%1”的数据结构版本为 %2，高于本程序能识别的版本 %3。"
                                         "请使用新版本的程序打开它；系统没有改动其中任何内容。")
                              .arg(where)
                              .arg(stored)
                              .arg(latest));
    // An up-to-date database opens no transaction and does not check citext.
    if (stored == latest) return;

    // Runs only when an upgrade is due, and before the transaction scope opens.
    ensureCitext(conn);
    try {
        conn.inTransactionScope([&] {
            const db::Dialect& d = conn.dialect();
            // Created here if missing, so the first upgrade of an empty database has a table in
            // which to record its version.
            conn.exec(expandTypes(QStringLiteral("create table if not exists tavu_SchemaVersion ("
                                                 "Track {CODE(20)} not null primary key, "
                                                 "Version integer not null, UpdatedAt {DATETIME})"),
                                  d));
            // Another program may have upgraded the database meanwhile.
            if (conn.scalar(QStringLiteral("select Version from tavu_SchemaVersion where Track = :Track"),
                            {{QStringLiteral("Track"), track.name}})
                    .toInt() != stored)
                throw db::DbError(QStringLiteral("数据库的数据结构正被另一个程序更新，请稍后再试。"));
            // The names are chosen at creation; later steps follow the names the database has.
            const bool bureau =
                track.base && (stored == 0 ? names == db::ColumnNames::Bureau : hasBureauNames(conn));
            for (const Step& step : track.steps) {
                // Steps up to the stored version are already applied; for a database at 9, steps
                // 10 onwards run.
                if (step.version <= stored) continue;
                for (const QString& script : step.scripts)
                    runScript(conn, script);
                if (bureau)
                    for (const QString& script : step.bureauScripts)
                        runScript(conn, script);
                // The callback runs after the step's scripts, inside the same transaction, so it
                // can rely on the tables those scripts created.
                if (step.after) step.after(conn);
            }
            // The marker is written only when the database is created.
            if (bureau && stored == 0)
                conn.exec(QStringLiteral("insert into tavu_SchemaVersion (Track, Version, UpdatedAt) "
                                         "values (:Track, 1, :UpdatedAt)"),
                          {{QStringLiteral("Track"), kBureauNamesTrack},
                           {QStringLiteral("UpdatedAt"), QDateTime::currentDateTime()}});
            // Delete and insert work the same whether or not the row exists yet.
            conn.exec(QStringLiteral("delete from tavu_SchemaVersion where Track = :Track"),
                      {{QStringLiteral("Track"), track.name}});
            conn.exec(QStringLiteral("insert into tavu_SchemaVersion (Track, Version, UpdatedAt) "
                                     "values (:Track, :Version, :UpdatedAt)"),
                      {{QStringLiteral("Track"), track.name},
                       {QStringLiteral("Version"), latest},
                       {QStringLiteral("UpdatedAt"), QDateTime::currentDateTime()}});
        });
    } catch (const db::DbError& e) {
        // The message states that all changes were undone, relying on inTransactionScope to roll
        // back when the exception leaves it.
        throw db::DbError(QStringLiteral("在数据库“%1”中建立或升级数据结构失败，所有改动均已撤销。\n原因：%2")
                              .arg(where, e.text()));
    }
}

// ---------------------------------------------------------------------------------------------

namespace {
const Track& trackOf(DbRole role) {
    // Every role other than System maps to the account track.
    return role == DbRole::System ? systemTrack() : accountTrack();
}
} // namespace

int currentVersion(DbRole role) {
    return latestVersion(trackOf(role));
}
int storedVersion(db::Connection& conn, DbRole role) {
    return storedTrackVersion(conn, trackOf(role));
}
void ensureSchema(db::Connection& conn, DbRole role, db::ColumnNames names) {
    // The system track always uses school names, whatever the caller passes.
    applyTrack(conn, trackOf(role), role == DbRole::Account ? names : db::ColumnNames::School);
}
db::ColumnNames storedColumnNames(db::Connection& conn) {
    return hasBureauNames(conn) ? db::ColumnNames::Bureau : db::ColumnNames::School;
}

int currentDemoVersion() {
    return latestVersion(demoTrack());
}
int storedDemoVersion(db::Connection& conn) {
    return storedTrackVersion(conn, demoTrack());
}

void ensureDemoData(db::Connection& conn) {
    // The account structure comes first because the demonstration steps fill its tables; for
    // example, addDemoStudents reads bs_Class and writes bs_Student.
    ensureSchema(conn, DbRole::Account);
    applyTrack(conn, demoTrack());
}

void ensureAccountSets(db::Connection& conn, const QString& normalDb, const QString& historyDb,
                       const QString& demoDb) {
    struct Row {
        int sort;
        QString code, name, dbName;
    };
    const Row rows[] = {
        {1, QStringLiteral("ACC001"), QStringLiteral("标准数据库"), normalDb},
        {2, QStringLiteral("ACCHistory"), QStringLiteral("历史数据库"), historyDb},
        {3, QStringLiteral("ACCDEMO"), QStringLiteral("系统演示数据库(系统自带测试数据)"), demoDb},
    };
    // Existing codes are skipped, so a row already present keeps its name and DBName even if the
    // arguments differ.
    conn.inTransactionScope([&] {
        for (const Row& r : rows) {
            if (conn.scalar(QStringLiteral("select count(*) from bs_AccInfo where AccCode = :AccCode"),
                            {{QStringLiteral("AccCode"), r.code}})
                    .toInt() > 0)
                continue;
            conn.exec(
                QStringLiteral("insert into bs_AccInfo (SortIndex, AccCode, AccName, DBName, CreateDate, "
                               "IsDisplay, Remark) values (:SortIndex, :AccCode, :AccName, :DBName, "
                               ":CreateDate, 1, null)"),
                {{QStringLiteral("SortIndex"), r.sort},
                 {QStringLiteral("AccCode"), r.code},
                 {QStringLiteral("AccName"), r.name},
                 {QStringLiteral("DBName"), r.dbName},
                 {QStringLiteral("CreateDate"), QDateTime::currentDateTime()}});
        }
    });
}

QString adminInitialPassword() {
    const QString file = programFile(QStringLiteral("SysConFig/SystemSet.ini"));
    // Returns an empty string when the settings file or the key is missing.
    if (!QFile::exists(file)) return {};
    return ReadIniStr(file, QStringLiteral("Security"), QStringLiteral("AdminInitPassword"), QString());
}

// ---------------------------------------------------------------------------------------------

QString expandTypes(const QString& sql, const db::Dialect& dialect) {
    // Matches {NAME} or {NAME(n)} with an upper-case NAME: "{CODE(20)}" becomes
    // dialect.codeType(20), and "{MEMO}" becomes dialect.memoType().
    static const QRegularExpression re(QStringLiteral("\\{([A-Z]+)(?:\\((\\d+)\\))?\\}"));
    QString out;
    qsizetype last = 0;
    auto it = re.globalMatch(sql);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        out += sql.mid(last, m.capturedStart() - last);
        const QString type = m.captured(1);
        const bool hasLength = m.hasCaptured(2) && !m.captured(2).isEmpty();
        const int length = m.captured(2).toInt();
        QString expanded;
        // Only CODE and TEXT take a length.
        if (type == QLatin1String("CODE") && hasLength)
            expanded = dialect.codeType(length);
        else if (type == QLatin1String("TEXT") && hasLength)
            expanded = dialect.textType(length);
        else if (hasLength)
            expanded.clear();
        else if (type == QLatin1String("MEMO"))
            expanded = dialect.memoType();
        else if (type == QLatin1String("DATETIME"))
            expanded = dialect.dateTimeType();
        else if (type == QLatin1String("DATE"))
            expanded = dialect.dateType();
        else if (type == QLatin1String("FLOAT"))
            expanded = dialect.floatType();
        else if (type == QLatin1String("BLOB"))
            expanded = dialect.blobType();
        else if (type == QLatin1String("IDENTITY"))
            expanded = dialect.identityType();
        else if (type == QLatin1String("MONEY"))
            expanded = QStringLiteral("bigint");
        // An unknown name, or a dialect that returns an empty type, stops the script with the full
        // placeholder in the message.
        if (expanded.isEmpty())
            throw db::DbError(QStringLiteral("数据结构脚本中有无法识别的类型 %1").arg(m.captured(0)));
        out += expanded;
        last = m.capturedEnd();
    }
    // Appends the text after the last placeholder, or the whole script if there is none.
    out += sql.mid(last);
    return out;
}

QStringList splitStatements(const QString& script) {
    QStringList out;
    QString current;
    const QStringList lines =
        QString(script).replace(QStringLiteral("\r\n"), QStringLiteral("\n")).split(QLatin1Char('\n'));
    for (const QString& line : lines) {
        const QString t = line.trimmed();
        // Only whole-line comments are dropped; a "--" after code on the same line stays in the
        // statement.
        if (t.isEmpty() || t.startsWith(QLatin1String("--"))) continue;
        current += line + QLatin1Char('\n');
        // A statement ends only where a line ends in ';': "create table a (\n x int);\n--
        // note\ninsert ...;" gives two statements.
        if (t.endsWith(QLatin1Char(';'))) {
            QString s = current.trimmed();
            // The closing ';' is removed. A line holding only ';' leaves an empty statement, which
            // is not added.
            s.chop(1);
            if (!s.trimmed().isEmpty()) out << s.trimmed();
            current.clear();
        }
    }
    // Text after the last ';' still becomes a final statement.
    if (!current.trimmed().isEmpty()) out << current.trimmed();
    return out;
}

} // namespace tavu::schema
