// The approval rules: one descriptor per kind of status-change document says which table holds it,
// whether the student must already exist, what the approval (and for drop-outs and suspensions the
// revocation) changes in the student's row, which status history line it writes or removes and how
// the head counts of the classes involved move. One function applies any of them.

#include "common/core/fieldrules.h"
#include "common/core/maintenance.h"
#include "common/core/tabledesc.h"
#include "libs/approval/fendrix_api.h"
#include "platform/db/command.h"
#include "platform/db/connection.h"
#include "platform/db/dberror.h"
#include "platform/db/transaction.h"

#include <QDate>
#include <QDateTime>
#include <QRegularExpression>
#include <QSqlRecord>
#include <QVariantMap>
#include <QVector>
#include <exception>
#include <optional>

namespace tavu::approval {

namespace {

// What happens to the student's row.
enum class StudentRow {
    NewStudent, // a new row from the document's personal data (transfer-in)
    NewGuest,   // the same, as a guest student with the serial in the class (guest student)
    Update,     // the flags of the effect; XJUnusual always
    MoveClass,  // ClassNO and DepartNO become the document's new class and department, XJUnusual
};

// How the head counts ManNum of bs_Class follow the student (never below 0).
enum class Count {
    None,
    Join,  // the document's class gains him
    Leave, // the document's class loses him
    Move,  // the document's (old) class loses him, its new class gains him
};

enum class History { Insert, Remove };

// One direction (approval or revocation) of a kind.
struct Effect {
    StudentRow row;
    const char* flags;     // Update: the assignments besides XJUnusual (fixed text, no outside values)
    const char* xjUnusual; // status text; %1 the old class, %2 the new one; null writes NULL
    const char* itemName;  // history ItemName; null: the document's OutTypeName
    const char* remark;    // history Remark; %1 old class, %2 new class, %3 OutTypeName; null: none
    History history;
    bool historyByReason; // Remove: the line must also match TheReason and Remark
    Count count;
};

struct Kind {
    const char* windowName;
    const char* table;
    const char* caption;
    bool studentMustExist;
    bool revocable;   // drop-out and suspension: any mode but 1 revokes
    bool hasReturnId; // documents that the returns (or a guest's leave) close with ReturnID 'T'
    Effect approve;
    Effect revoke;
};

// Fills the revoke slot of the kinds that only approve. Their revocable is false, so m_revoke is
// always false for them and this effect is never applied.
constexpr Effect kNoEffect{StudentRow::Update, "",    nullptr,    nullptr, nullptr,
                           History::Insert,    false, Count::None};

// One entry per document window. Every table name and flag text here is fixed text that is spliced
// into SQL; none of it comes from the request.
const Kind kKinds[] = {
    {"fmXJ_TurnSchIn",
     "xj_TurnSchIn",
     "外校转入本校",
     false,
     false,
     false,
     {StudentRow::NewStudent, nullptr, "外校转入", "转学(入)", nullptr, History::Insert, false, Count::Join},
     kNoEffect},
    {"fmXJ_TurnSchOut",
     "xj_TurnSchOut",
     "本校转出",
     true,
     false,
     false,
     {StudentRow::Update, "IsTurnSchoolOut=1, NotInSCH='T'", "已转出本校", "转学(出)", nullptr,
      History::Insert, false, Count::Leave},
     kNoEffect},
    {"fmXJ_TurnClass",
     "xj_TurnClass",
     "转科系/转班",
     true,
     false,
     false,
     {StudentRow::MoveClass, nullptr, "从%1班转入", "转班", "从%1班转入%2班", History::Insert, false,
      Count::Move},
     kNoEffect},
    {"fmXJ_BorrIn",
     "xj_BorrIn",
     "外校学生来本校借读",
     false,
     false,
     true,
     {StudentRow::NewGuest, nullptr, "外校到本校借读", "借读(入)", nullptr, History::Insert, false,
      Count::Join},
     kNoEffect},
    {"fmXJ_BorrOut",
     "xj_BorrOut",
     "本校学生到外校借读",
     true,
     false,
     true,
     {StudentRow::Update, "IsBorrowSTDOut=1, NotInSCH='T'", "去外校借读", "借读(出)", nullptr,
      History::Insert, false, Count::None},
     kNoEffect},
    {"fmXJ_FailGrade",
     "xj_FailGrade",
     "学生留级",
     true,
     false,
     false,
     {StudentRow::MoveClass, nullptr, "从%1留级而来", "留级", "从%1班留级到%2班", History::Insert, false,
      Count::Move},
     kNoEffect},
    {"fmXj_DropOut",
     "xj_DropOut",
     "退学/开除/流失/伤亡",
     true,
     true,
     true,
     {StudentRow::Update, "IsDropOut=1, NotInSCH='T'", "已离退", nullptr, "%3", History::Insert, false,
      Count::Leave},
     {StudentRow::Update, "IsDropOut=0, NotInSCH='F'", nullptr, nullptr, "%3", History::Remove, true,
      Count::Join}},
    {"fmXj_Suspend",
     "xj_Suspend",
     "休学",
     true,
     true,
     true,
     {StudentRow::Update, "IsSuspend=1, NotInSCH='T'", "正在休学", "休学", "休学", History::Insert, false,
      Count::None},
     {StudentRow::Update, "IsSuspend=0, NotInSCH='F'", nullptr, "休学", "休学", History::Remove, false,
      Count::None}},
};

// Matches the request's window name after trimming and without regard to case, so " fmxj_dropout "
// finds the drop-out kind. An unknown name gives null, and applyStatusChange then answers with a
// refusal that has an empty message.
const Kind* findKind(const QString& windowName) {
    const QString name = windowName.trimmed();
    for (const Kind& k : kKinds)
        if (name.compare(QString::fromUtf8(k.windowName), Qt::CaseInsensitive) == 0) return &k;
    return nullptr;
}

// A step failed: its message prefix and the reason.
struct StepFailure {
    // The whole message: the step's prefix followed by the error text.
    QString text;
};

// Turns a database exception into a StepFailure, so each caller reports which write failed.
[[noreturn]] void fail(const QString& prefix, const std::exception& e) {
    throw StepFailure{prefix + core::errorTextOf(e)};
}

// Runs one step; a failure of the database becomes the step's message.
template <class Fn> void step(const QString& prefix, Fn&& fn) {
    try {
        fn();
    } catch (const StepFailure&) {
        throw;
    } catch (const std::exception& e) {
        fail(prefix, e);
    }
}

// A date from text: the date part of "yyyy-MM-dd[ HH:mm:ss]" (also with "/" or "." between the parts).
QDate parseDateText(const QString& text) {
    QString day = text.trimmed();
    // Cuts at the first space or 'T' only when it is not the first character, so the time part is
    // dropped and a bare date is left whole.
    const qsizetype cut = day.indexOf(QRegularExpression(QStringLiteral("[ T]")));
    if (cut > 0) day = day.left(cut);
    // The separators become dashes, so text such as "yyyy/M/d HH:mm:ss" becomes "yyyy-M-d". That
    // fails the two-digit first format and matches the second.
    day.replace(QLatin1Char('/'), QLatin1Char('-')).replace(QLatin1Char('.'), QLatin1Char('-'));
    for (const char* format : {"yyyy-MM-dd", "yyyy-M-d", "yyyyMMdd"}) {
        const QDate d = QDate::fromString(day, QString::fromLatin1(format));
        if (d.isValid()) return d;
    }
    // Empty or unreadable text gives an invalid QDate, which the callers treat as "no date".
    return {};
}

// The date of a stored value (a date-time, a date, or their text as SQLite returns it).
QDate dateOf(const QVariant& v) {
    // A NULL column gives an invalid date, equal to the result for empty text.
    if (v.isNull()) return {};
    if (v.typeId() == QMetaType::QDateTime) return v.toDateTime().date();
    if (v.typeId() == QMetaType::QDate) return v.toDate();
    return parseDateText(v.toString());
}

// Flag columns hold 'T' or 'F'. Any other value, NULL included, counts as not set.
bool isFlagT(const QVariant& v) {
    return v.toString().trimmed().compare(QLatin1String("T"), Qt::CaseInsensitive) == 0;
}

// One row read by a statement, its columns by name without regard to letter case.
class Row {
public:
    // The keys are lower-cased, so doc["OPDate"] finds a column the driver reports as "opdate". A
    // column that is not there gives an invalid QVariant, whose text is empty.
    explicit Row(const QSqlRecord& r) {
        for (int i = 0; i < r.count(); ++i)
            m_values.insert(r.fieldName(i).toLower(), r.value(i));
    }
    QVariant operator[](const char* name) const {
        return m_values.value(QString::fromLatin1(name).toLower());
    }
    // Trimmed text, so a padded fixed-width column compares and binds without its trailing spaces.
    QString text(const char* name) const { return (*this)[name].toString().trimmed(); }

private:
    QVariantMap m_values;
};

// Binds every parameter by name, runs the statement and copies out all rows. It throws whatever
// the command throws, so each caller decides the message.
QVector<Row> readRows(db::Connection& conn, const QString& sql, const QVariantMap& params) {
    db::Command cmd(conn, sql);
    for (auto it = params.begin(); it != params.end(); ++it)
        cmd.bind(it.key(), it.value());
    cmd.exec();
    QVector<Row> rows;
    while (cmd.next())
        rows << Row(cmd.query().record());
    return rows;
}

// Replaces in the order %1, %2, %3. For example, "从%1班转入%2班" with old class A1 and new class B2
// gives "从A1班转入B2班". For kinds that do not move the class, the new class is empty.
QString fill(const char* pattern, const QString& oldClass, const QString& newClass, const QString& outType) {
    QString t = QString::fromUtf8(pattern);
    t.replace(QLatin1String("%1"), oldClass)
        .replace(QLatin1String("%2"), newClass)
        .replace(QLatin1String("%3"), outType);
    return t;
}

QVariant textOrNull(const char* pattern, const QString& oldClass, const QString& newClass,
                    const QString& outType) {
    // A null pattern binds a NULL of string type, so the column is written as NULL rather than as
    // an empty string.
    if (!pattern) return QVariant(QMetaType(QMetaType::QString));
    return fill(pattern, oldClass, newClass, outType);
}

// Wraps the count change in a step, so its failure carries the prefix given by the caller.
void changeCount(db::Connection& conn, const QString& classNo, bool join, const QString& prefix) {
    step(prefix, [&] { changeHeadCount(conn, classNo, join); });
}

class Approval {
public:
    // m_revoke is computed before m_effect in the member order, and m_effect reads it, so these
    // two declarations must keep their order. Mode 1 approves; for revocable kinds any other mode
    // selects the revoke effect.
    Approval(db::Connection& conn, const Kind& kind, const Request& request)
        : m_conn(conn), m_kind(kind), m_revoke(kind.revocable && request.mode != 1),
          m_effect(m_revoke ? kind.revoke : kind.approve), m_studentNo(request.studentNo.trimmed()),
          m_opDate(request.opDate.trimmed()) {}

    // All checks run before anything is written. Only the three writes share the transaction, and
    // they run in a fixed order: student row, history line, head counts.
    Outcome run() {
        if (auto refusal = checkInput()) return {false, *refusal};
        if (auto refusal = checkStudent()) return {false, *refusal};
        // Stays empty unless pickDocument found exactly one document, so the dereference below
        // happens only after a nullopt return.
        std::optional<Row> doc;
        try {
            if (auto refusal = pickDocument(doc)) return {false, *refusal};
        } catch (const std::exception& e) {
            return {false, QStringLiteral("在查询原始数据时出错!原因:\n") + core::errorTextOf(e)};
        }
        if (auto refusal = checkDocument(*doc)) return {false, *refusal};
        try {
            db::Transaction tx(m_conn);
            writeStudent(*doc);
            writeHistory(*doc);
            writeCounts(*doc);
            // The commit runs as a step too, so a failing commit is reported with the approval
            // prefix instead of escaping.
            step(QStringLiteral("审核时出错！原因：\n"), [&] { tx.commit(); });
        } catch (const StepFailure& f) {
            return {false, f.text};
        }
        return {true, {}};
    }

private:
    // Revocable kinds use the combined approval/revocation head even when approving.
    QString failHead() const {
        return m_kind.revocable ? QStringLiteral("审核/反审核 失败！原因：\n")
                                : QStringLiteral("审核失败！原因：\n");
    }
    QString caption() const { return QString::fromUtf8(m_kind.caption); }

    // Checks only the request itself, without the database. An empty operation date is accepted
    // and later matches documents without a date.
    std::optional<QString> checkInput() const {
        if (m_studentNo.isEmpty()) return failHead() + QStringLiteral("学号不可为空！");
        if (!m_kind.studentMustExist) {
            // The number becomes the key of a new student: the student table's own rule holds.
            const core::ColumnDesc* column =
                core::table(QStringLiteral("bs_Student")).column(QStringLiteral("StudentNO"));
            // The refusal tests true when the value breaks the column's rule, and its text is put
            // between the head and the number.
            if (const core::Refusal r = core::checkValue(*column, m_studentNo))
                return failHead() + r.text + QStringLiteral("\n参与审核的学号：") + m_studentNo;
        }
        if (!m_opDate.isEmpty() && !parseDateText(m_opDate).isValid())
            return failHead() + QStringLiteral("单据的操作日期不是有效的日期！\n操作日期：") + m_opDate;
        return std::nullopt;
    }

    // The scalar is NULL when no student row has the number. Transfer-in and borrow-in need it
    // absent, because they insert it; every other kind needs it present.
    std::optional<QString> checkStudent() {
        bool exists = false;
        try {
            exists =
                !m_conn
                     .scalar(QStringLiteral("select StudentNO from bs_Student where StudentNO=:StudentNO"),
                             {{QStringLiteral("StudentNO"), m_studentNo}})
                     .isNull();
        } catch (const std::exception& e) {
            return QStringLiteral("在查询原始数据时出错!原因:\n") + core::errorTextOf(e);
        }
        // This refusal keeps the plain approval head, because only non-revocable kinds reach it.
        if (!m_kind.studentMustExist && exists)
            return QStringLiteral("审核失败！原因：\n学生基本资料表中已经存在相同的学号！\n"
                                  "全校学号都必须唯一。请为该学生编制其它学号！\n参与审核的学号：") +
                   m_studentNo;
        if (m_kind.studentMustExist && !exists)
            return failHead() + QStringLiteral("学生基本资料表中无当前学生信息！\n学号：") + m_studentNo;
        return std::nullopt;
    }

    // The one document of the student on the given operation date in the state this call expects.
    std::optional<QString> pickDocument(std::optional<Row>& picked) {
        // Invalid when the request has no date. It then matches only documents whose OPDate is
        // NULL or unreadable.
        const QDate wanted = parseDateText(m_opDate);
        const QVector<Row> docs = readRows(m_conn,
                                           QStringLiteral("select * from %1 where StudentNO=:StudentNO")
                                               .arg(QString::fromUtf8(m_kind.table)),
                                           {{QStringLiteral("StudentNO"), m_studentNo}});
        QVector<Row> candidates;
        bool returned = false;
        for (const Row& d : docs) {
            // An approval looks for documents not yet approved (CheckID not 'T'); a revocation
            // looks for approved ones.
            if (isFlagT(d["CheckID"]) != m_revoke) continue;
            if (dateOf(d["OPDate"]) != wanted) continue; // both invalid: a document without a date
            // A document already closed by a return is not a candidate. It is only remembered so
            // that the refusal can name the return.
            if (m_kind.hasReturnId && isFlagT(d["ReturnID"])) {
                returned = true;
                continue;
            }
            candidates << d;
        }
        const QString state = m_revoke ? QStringLiteral("已审核") : QStringLiteral("未审核");
        const QString day =
            wanted.isValid() ? wanted.toString(QStringLiteral("yyyy-MM-dd")) : QStringLiteral("(空)");
        // Exactly one match is required. For example, two unapproved documents of the same student
        // on one date give the refusal "有2张", which asks the clerk to make the dates differ.
        if (candidates.size() == 1) {
            picked = candidates.front();
            return std::nullopt;
        }
        // The return message wins only when nothing else matched; a single open document next to a
        // returned one is still picked.
        if (candidates.isEmpty() && returned)
            return failHead() + QStringLiteral("该单据的学生已返校(复学)，单据不能再审核或反审核！\n学号：") +
                   m_studentNo;
        if (candidates.isEmpty())
            return failHead() +
                   QStringLiteral("没有找到该学生操作日期为%1的%2[%3]单据！\n学号：")
                       .arg(day, state, caption()) +
                   m_studentNo;
        return failHead() +
               QStringLiteral("该学生操作日期为%1的%2[%3]单据有%4张，无法确定是哪一张！\n"
                              "请先修改其中的操作日期，使每张单据的日期各不相同。\n学号：")
                   .arg(day, state, caption())
                   .arg(candidates.size()) +
               m_studentNo;
    }

    // Checks the columns the writes will copy into bs_Student: a new row needs its class and
    // department, and a move needs the new ones.
    std::optional<QString> checkDocument(const Row& doc) const {
        const bool newRow = m_effect.row == StudentRow::NewStudent || m_effect.row == StudentRow::NewGuest;
        if (newRow && (doc.text("DepartNO").isEmpty() || doc.text("ClassNO").isEmpty()))
            return failHead() + QStringLiteral("单据中的科系代码、班级代码不可为空！\n学号：") + m_studentNo;
        if (m_effect.row == StudentRow::MoveClass &&
            (doc.text("NewDepartNO").isEmpty() || doc.text("NewClassNO").isEmpty()))
            return failHead() + QStringLiteral("单据中的新科系代码、新班级代码不可为空！\n学号：") +
                   m_studentNo;
        return std::nullopt;
    }

    QString oldClass(const Row& doc) const { return doc.text("ClassNO"); }
    // Empty unless the class moves, so %2 in a pattern becomes empty for every other kind.
    QString newClass(const Row& doc) const {
        return m_effect.row == StudentRow::MoveClass ? doc.text("NewClassNO") : QString();
    }
    // The leaving type of a drop-out (other kinds have none).
    QString outType(const Row& doc) const { return doc.text("OutTypeName"); }
    // For example, a class transfer from A1 gives "从A1班转入", and a revoked drop-out gives NULL.
    QVariant xjUnusual(const Row& doc) const {
        return textOrNull(m_effect.xjUnusual, oldClass(doc), newClass(doc), outType(doc));
    }

    // Uses the document's own trimmed StudentNO, which matched the request's number in
    // pickDocument's query.
    void writeStudent(const Row& doc) {
        const QString studentNo = doc.text("StudentNO");
        switch (m_effect.row) {
        case StudentRow::NewStudent:
        case StudentRow::NewGuest: {
            const bool guest = m_effect.row == StudentRow::NewGuest;
            step(
                guest ? QStringLiteral("更新[学生基本信息数据]时出错！原因：\n")
                      : QStringLiteral("保存到[学生信息数据库]时出错！原因\n"),
                [&] {
                    QString columns = QStringLiteral(
                        "StudentNO, StudentName, Sex, ClassNO, DepartNO, BirthDay, Address, ZipCode, "
                        "ParentName, League, Nation, XJUnusual, IsTurnSchoolOut, IsSuspend, IsDropOut");
                    QString values = QStringLiteral(
                        ":StudentNO, :StudentName, :Sex, :ClassNO, :DepartNO, :BirthDay, :Address, :ZipCode, "
                        ":ParentName, :League, :Nation, :XJUnusual, 0, 0, 0");
                    QVariantMap params{
                        {QStringLiteral("StudentNO"), studentNo},
                        {QStringLiteral("StudentName"), doc["StudentName"]},
                        {QStringLiteral("Sex"), doc["Sex"]},
                        {QStringLiteral("ClassNO"), doc.text("ClassNO")},
                        {QStringLiteral("DepartNO"), doc.text("DepartNO")},
                        {QStringLiteral("BirthDay"), doc["BirthDay"]},
                        {QStringLiteral("Address"), doc["Address"]},
                        {QStringLiteral("ZipCode"), doc["ZipCode"]},
                        {QStringLiteral("ParentName"), doc["ParentName"]},
                        {QStringLiteral("League"), doc["League"]},
                        {QStringLiteral("Nation"), doc["Nation"]},
                        {QStringLiteral("XJUnusual"), xjUnusual(doc)},
                    };
                    // A guest student also keeps the document's serial number and is marked as
                    // borrowed in, not out.
                    if (guest) {
                        columns += QStringLiteral(", SN_NO, IsBorrowSTDIn, IsBorrowSTDOut");
                        values += QStringLiteral(", :SN_NO, 1, 0");
                        params.insert(QStringLiteral("SN_NO"), doc["SN_NO"]);
                    }
                    m_conn.exec(
                        QStringLiteral("insert into bs_Student (%1) values (%2)").arg(columns, values),
                        params);
                });
            return;
        }
        case StudentRow::Update:
        case StudentRow::MoveClass:
            step(QStringLiteral("更新[学生基本信息数据]时出错！原因：\n"), [&] {
                QVariantMap params{{QStringLiteral("StudentNO"), studentNo},
                                   {QStringLiteral("XJUnusual"), xjUnusual(doc)}};
                QString set = QStringLiteral("XJUnusual=:XJUnusual");
                // A move sets only the status text and the new class and department; the effect's
                // flags text is null for these kinds and is not used.
                if (m_effect.row == StudentRow::MoveClass) {
                    set += QStringLiteral(", ClassNO=:NewClassNO, DepartNO=:NewDepartNO");
                    params.insert(QStringLiteral("NewClassNO"), doc.text("NewClassNO"));
                    params.insert(QStringLiteral("NewDepartNO"), doc.text("NewDepartNO"));
                } else {
                    // Appends the fixed flag assignments. For a drop-out approval the SET clause
                    // becomes "XJUnusual=:XJUnusual, IsDropOut=1, NotInSCH='T'".
                    set += QStringLiteral(", ") + QString::fromUtf8(m_effect.flags);
                }
                m_conn.exec(QStringLiteral("update bs_Student set %1 where StudentNO=:StudentNO").arg(set),
                            params);
            });
            return;
        }
    }

    // Without a fixed name, as for drop-outs, the history line is named after the document's
    // leaving type.
    QString itemName(const Row& doc) const {
        return m_effect.itemName ? QString::fromUtf8(m_effect.itemName) : outType(doc);
    }

    // Insert writes one status line dated at midnight of OPDate. Remove deletes at most one
    // earlier line; when none matches, nothing is deleted and the step still succeeds.
    void writeHistory(const Row& doc) {
        step(QStringLiteral("更新[学生学籍异动表]时出错！原因：\n"), [&] {
            const QDate day = dateOf(doc["OPDate"]);
            const QString reason = doc["TheReason"].toString();
            const QVariant remark = textOrNull(m_effect.remark, oldClass(doc), newClass(doc), outType(doc));
            if (m_effect.history == History::Insert) {
                m_conn.exec(
                    QStringLiteral("insert into xj_Unusal (ClassNO, StudentNO, TheDate, ItemName, TheReason, "
                                   "Remark) values (:ClassNO, :StudentNO, :TheDate, :ItemName, :TheReason, "
                                   ":Remark)"),
                    {{QStringLiteral("ClassNO"), oldClass(doc)},
                     {QStringLiteral("StudentNO"), doc.text("StudentNO")},
                     {QStringLiteral("TheDate"), day.isValid() ? QVariant(QDateTime(day, QTime(0, 0)))
                                                               : QVariant(QMetaType(QMetaType::QDateTime))},
                     {QStringLiteral("ItemName"), itemName(doc)},
                     {QStringLiteral("TheReason"), doc["TheReason"]},
                     {QStringLiteral("Remark"), remark}});
                return;
            }
            // The line the approval wrote: the newest one with the same values. An empty reason, leaving
            // type or date matches a NULL one.
            const QVector<Row> lines = readRows(
                m_conn,
                QStringLiteral("select RowID, ClassNO, TheDate, ItemName, TheReason, Remark from xj_Unusal "
                               "where StudentNO=:StudentNO order by RowID desc"),
                {{QStringLiteral("StudentNO"), doc.text("StudentNO")}});
            const auto same = [](const QString& a, const QString& b) {
                return a.trimmed().compare(b.trimmed(), Qt::CaseInsensitive) == 0;
            };
            // Lines are read newest RowID first, so the first line that matches is the newest one,
            // and only it is deleted.
            for (const Row& line : lines) {
                if (!same(line.text("ClassNO"), oldClass(doc))) continue;
                if (dateOf(line["TheDate"]) != day) continue;
                // Unlike the class check above, the item name is compared with letter case.
                if (line["ItemName"].toString().trimmed() != itemName(doc).trimmed()) continue;
                // Only the drop-out revocation sets historyByReason. Its remark is the leaving
                // type, so the reason and that type must both equal the approved line's.
                if (m_effect.historyByReason && (line["TheReason"].toString() != reason ||
                                                 line["Remark"].toString() != remark.toString()))
                    continue;
                m_conn.exec(QStringLiteral("delete from xj_Unusal where RowID=:RowID"),
                            {{QStringLiteral("RowID"), line["RowID"]}});
                return;
            }
        });
    }

    // The head counts are changed after the student and history writes, within the same
    // transaction.
    void writeCounts(const Row& doc) {
        switch (m_effect.count) {
        case Count::None:
            return;
        case Count::Join:
        case Count::Leave:
            changeCount(m_conn, oldClass(doc), m_effect.count == Count::Join,
                        QStringLiteral("更改班级人数时出错！原因\n"));
            return;
        // The old class loses the student before the new one gains him. Both counts change even if
        // the two class numbers are the same.
        case Count::Move:
            changeCount(m_conn, oldClass(doc), false, QStringLiteral("更改原班级人数时出错！原因\n"));
            changeCount(m_conn, newClass(doc), true, QStringLiteral("更改新班级人数时出错！原因\n"));
            return;
        }
    }

    // All three references point into the static kKinds entry, so they stay valid for the object's
    // whole life.
    db::Connection& m_conn;
    const Kind& m_kind;
    bool m_revoke;
    const Effect& m_effect;
    // The request's number, trimmed; checkInput refuses it when empty.
    QString m_studentNo;
    // The request's operation date as trimmed text; empty means "no date".
    QString m_opDate;
};

} // namespace

// A class number with no row in bs_Class changes no row, and this is not an error.
void changeHeadCount(db::Connection& conn, const QString& classNo, bool join) {
    // A count that is NULL or negative becomes 1 on join. On leave, a count that is NULL or below
    // 1 becomes 0. For example, 0 stays 0 on leave, and -3 becomes 1 on join.
    const QString sql =
        join ? QStringLiteral("update bs_Class set ManNum = case when ManNum is null or ManNum < 0 then 1 "
                              "else ManNum + 1 end where ClassNO=:ClassNO")
             : QStringLiteral("update bs_Class set ManNum = case when ManNum is null or ManNum < 1 then 0 "
                              "else ManNum - 1 end where ClassNO=:ClassNO");
    conn.exec(sql, {{QStringLiteral("ClassNO"), classNo}});
}

// Never throws: unknown kinds, refusals, database errors and foreign exceptions all become an
// Outcome with ok false.
Outcome applyStatusChange(db::Connection& conn, const Request& request) noexcept {
    try {
        const Kind* kind = findKind(request.windowName);
        if (!kind) return Outcome{false, {}};
        return Approval(conn, *kind, request).run();
    } catch (const std::exception& e) {
        // Building the message may throw as well; the outer fallback then answers instead.
        try {
            return Outcome{false, QStringLiteral("审核失败！原因：\n") + core::errorTextOf(e)};
        } catch (...) {
        }
    } catch (...) {
    }
    // The fallback for non-standard exceptions and for a failure while building the message.
    return Outcome{false, QStringLiteral("审核失败！原因：\n未知错误")};
}

} // namespace tavu::approval
