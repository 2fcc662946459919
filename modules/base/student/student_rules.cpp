/*
 * Holds the students window's rules apart from its widgets: the name sets of each edition, the
 * settings from the ini file, the list statement of a tree node, the column order, titles and
 * editability of the list, and the checks and cascade a save or delete runs. The name set picked
 * by schoolStudentNames, bureauStudentNames or bureauSchoolStudentNames drives every other
 * function here, mostly through its student table, class column, bureauBuild and browseOnly.
 * applyStudentRules wires the checks into a Maintenance: aroundRowChecks counts the numbers of a
 * save's rows first, then rowCheck checks each row through a StudentRowChecker they share. That
 * checker is rebuilt when the connection changes or after two seconds.
 */
#include "modules/base/student/student_rules.h"

#include "common/core/maintenance.h"
#include "common/core/tabledesc.h"
#include "common/depttree.h"
#include "modules/base/basedata_common.h"
#include "platform/db/command.h"
#include "platform/db/connection.h"
#include "platform/db/dataset.h"
#include "platform/db/dberror.h"
#include "platform/settings/ini.h"

#include <QElapsedTimer>
#include <QSqlRecord>
#include <memory>

namespace tavu::prandel {

StudentWindowNames schoolStudentNames() {
    // The school build takes every default of StudentWindowNames unchanged.
    return {};
}

StudentWindowNames bureauStudentNames() {
    // Only this set has a schoolTable, which makes studentNodeQuery filter by SchoolNO; browseOnly
    // also drops the department grants from the list statement and makes no column editable.
    StudentWindowNames n;
    n.studentTable = QStringLiteral("bs_EduStudent");
    n.classTable = QStringLiteral("bs_EduClass");
    n.departTable = QStringLiteral("bs_EduDepart");
    n.schoolTable = QStringLiteral("bs_EduSchool");
    n.classNo = QStringLiteral("ClassNO_L");
    n.treeRoot = QStringLiteral("所有下属学校");
    n.treeLevel = 3;
    n.departCaption = QStringLiteral("系/学部");
    n.requiredText = QStringLiteral("系/学部代码、班级代码、学号、姓名不可为空！");
    n.bureauBuild = true;
    n.browseOnly = true;
    return n;
}

StudentWindowNames bureauSchoolStudentNames(const QString& classNo) {
    // The school's own default tables with the class column the database uses; bureauBuild without
    // browseOnly keeps editing and the department grants.
    StudentWindowNames n;
    n.classNo = classNo;
    n.treeRoot = QStringLiteral("本校所有系/学部");
    n.departCaption = QStringLiteral("系/学部");
    n.requiredText = QStringLiteral("系/学部代码、班级代码、学号、姓名不可为空！");
    n.bureauBuild = true;
    return n;
}

QString studentClassColumn(db::Connection& conn) {
    // The columns as a statement returns them (the catalogues keep names in their own letter case).
    db::Command q(conn, QStringLiteral("select * from bs_Student where 1=0"));
    q.exec();
    // Any column named ClassNO_L marks a database made for the bureau edition; otherwise ClassNO
    // is assumed.
    const bool bureau = q.record().indexOf(QStringLiteral("ClassNO_L")) >= 0;
    return bureau ? QStringLiteral("ClassNO_L") : QStringLiteral("ClassNO");
}

StudentSettings readStudentSettings(const QString& iniFile) {
    const IniFile ini(iniFile);
    const QString info = QStringLiteral("StudentInfo");
    // A key is on only when its trimmed value is exactly "1"; a missing key takes def, and any
    // other text (for example "yes" or "2") counts as off.
    const auto on = [&](const QString& section, const QString& key, const char* def) {
        return ini.read(section, key, QString::fromLatin1(def)).trimmed() == QLatin1String("1");
    };
    StudentSettings s;
    // The defaults passed here repeat the member defaults of StudentSettings, so an empty ini
    // yields the same settings as a default-built struct.
    s.hideTurnSchOut = on(info, QStringLiteral("HideTurnSchOut"), "1");
    s.hideSuspend = on(info, QStringLiteral("HideSuspend"), "0");
    s.hideDropOut = on(info, QStringLiteral("HideDropOut"), "1");
    s.hideBorrOut = on(info, QStringLiteral("HideBorrOut"), "0");
    s.hideBorrIn = on(info, QStringLiteral("HideBorrIn"), "0");
    s.canMoveRecOnError = on(info, QStringLiteral("CanMoveRecOnError"), "1");
    // The key names are the column names; BodyNO names no column of the list and so never applies.
    for (const char* key :
         {"ClassNO", "SN_NO", "StudentNO", "BirthDay", "BodyNO", "TelNO", "MobileNO", "ZipCode"})
        if (on(QStringLiteral("Student_Wav"), QString::fromLatin1(key), "0"))
            s.wavFields.insert(QString::fromLatin1(key).toLower());
    return s;
}

QString hideFilterSql(const StudentSettings& s) {
    // Starting from " and 1=1 " keeps the result a valid tail of a "where 1=1" statement even when
    // nothing is hidden.
    QString f = kNoHideFilter;
    // Each condition treats NULL the same as 0, so a student whose flag was never set stays
    // visible.
    if (s.hideTurnSchOut) f += QStringLiteral(" and ( ( IsTurnSchoolOut is Null) or (IsTurnSchoolOut =0) ) ");
    if (s.hideSuspend) f += QStringLiteral(" and ( ( IsSuspend is Null) or (IsSuspend =0) ) ");
    if (s.hideDropOut) f += QStringLiteral(" and ( ( IsDropOut is Null) or (IsDropOut =0) ) ");
    if (s.hideBorrOut) f += QStringLiteral(" and ( ( IsBorrowSTDOut is Null) or (IsBorrowSTDOut =0) ) ");
    if (s.hideBorrIn) f += QStringLiteral(" and ( ( IsBorrowSTDIn is Null) or (IsBorrowSTDIn =0) ) ");
    return f;
}

StudentListQuery studentNodeQuery(const StudentWindowNames& n, StudentNode node,
                                  const StudentNodeCodes& codes, const QString& hideFilter,
                                  const DeptRightsFilter& rights) {
    StudentListQuery q;
    // Each later condition starts with " and ", which the "where 1=1" start allows without
    // tracking whether it is the first.
    q.sql = QStringLiteral("select *  from ") + n.studentTable + QStringLiteral(" where 1=1 ");
    const bool bySchool = !n.schoolTable.isEmpty();
    if (bySchool && node != StudentNode::Root) {
        // The same department or class code in two schools: each node keeps to its own school.
        q.sql += QStringLiteral(" and  SchoolNO=:SchoolNO ");
        q.params.insert(QStringLiteral("SchoolNO"), codes.school);
    }
    // In the school build a class node filters only by class code. In the bureau window it also
    // filters by department, since class codes repeat across schools: a Class node there gives
    // "SchoolNO=:SchoolNO and DepartNO=:DepartNO and ClassNO_L=:ClassNO".
    if (node == StudentNode::Depart || (bySchool && node == StudentNode::Class)) {
        q.sql += QStringLiteral(" and  DepartNO=:DepartNO ");
        q.params.insert(QStringLiteral("DepartNO"), codes.depart);
    }
    if (node == StudentNode::Class) {
        q.sql += QStringLiteral(" and  ") + n.classNo + QStringLiteral("=:ClassNO ");
        q.params.insert(QStringLiteral("ClassNO"), codes.classNo);
    }
    q.sql += hideFilter;
    // Only when the window edits does the list keep to the user's departments; the rights filter's
    // own values are merged into the statement's parameters.
    if (!n.browseOnly) {
        q.sql += QStringLiteral(" and  DepartNO in ") + rights.sql;
        q.params = rights.merged(q.params);
    }
    // The class column in the ordering follows the edition, so the bureau list sorts by ClassNO_L.
    q.sql += QStringLiteral(" order by DepartNO,") + n.classNo + QStringLiteral(",SN_NO,StudentNO");
    return q;
}

StudentListQuery studentListQuery(const StudentWindowNames& n, StudentNode node, const QString& code,
                                  const QString& hideFilter, const DeptRightsFilter& rights) {
    // Only the code of the node's own kind is filled; the other two stay empty strings.
    StudentNodeCodes codes;
    if (node == StudentNode::School) codes.school = code;
    if (node == StudentNode::Depart) codes.depart = code;
    if (node == StudentNode::Class) codes.classNo = code;
    return studentNodeQuery(n, node, codes, hideFilter, rights);
}

QString autoStudentNo(const QString& classNo, const QString& snNo, bool padOneDigit) {
    QString sn = snNo.trimmed();
    // Pads only when the trimmed number has at most one character, so an empty number also becomes
    // "0" (class C1 gives C10), while "12" stays C112.
    if (padOneDigit && sn.size() <= 1) sn.prepend(QLatin1Char('0'));
    return classNo.trimmed() + sn;
}

QString generatedNoTooLong(const QString& studentNo) {
    // With kStudentNoLength 15, a 15-character number passes with an empty string and a
    // 16-character one gets the message.
    if (studentNo.size() <= kStudentNoLength) return {};
    return QStringLiteral("自动产生的学号“%1”有%2个字符，超过了学号的最大长度%3个字符，不能使用！\n"
                          "请缩短编号，或取消“允许自动产生学号”后手工输入学号。")
        .arg(studentNo)
        .arg(studentNo.size())
        .arg(kStudentNoLength);
}

QString sexShorthand(const QString& typed) {
    // Only the single letters T or F, in either case, are translated; "TF" or "男" pass through as
    // typed.
    if (typed.compare(QLatin1String("T"), Qt::CaseInsensitive) == 0) return QStringLiteral("男");
    if (typed.compare(QLatin1String("F"), Qt::CaseInsensitive) == 0) return QStringLiteral("女");
    return typed;
}

bool isKeySoundChar(QChar ch) {
    const char16_t c = ch.unicode();
    // ASCII only: full-width digits and letters are not key-sound characters.
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'.';
}

namespace {

// The window's own titles: lower-case field name → title.
const QHash<QString, QString>& columnTitles() {
    // Built once on first call; keys are lower-cased so lookups can ignore the case of the field
    // name.
    static const QHash<QString, QString> titles = [] {
        const char* const table[][2] = {
            {"DepartNO", "科系代码"},
            {"ClassNO", "班级代码"},
            {"SN_NO", "编号"},
            {"StudentNO", "学号"},
            {"StudentName", "姓名"},
            {"OldName", "曾用名"},
            {"Sex", "性别"},
            {"Birthday", "出生日期"},
            {"NationNO", "民族"},
            {"LeagueNO", "政治面貌"},
            {"JiGuan", "籍贯"},
            {"BodyStatus", "健康状况"},
            {"TelNO", "固定电话"},
            {"MobileNO", "移动电话"},
            {"Address", "家庭住址"},
            {"ZipCode", "邮编"},
            {"InSumScore", "入学总分"},
            {"HuKou", "户口"},
            {"BodyID", "身份证号"},
            {"FromSchool", "毕业学校"},
            {"ParentName", "家长姓名"},
            {"Prise", "奖励"},
            {"Punish", "处罚"},
            {"XjUnusual", "学籍异动"},
            {"IsTurnSchoolOut", "转学(转出)"},
            {"IsSuspend", "休学"},
            {"IsDropOut", "离退伤亡"},
            {"IsBorrowSTDOut", "借读(出)"},
            {"IsBorrowSTDIn", "借读(入)"},
            {"WebPassWord", "网上查分密码"},
            {"Remark", "备注"},
            {"Nation", "民族"},
            {"League", "政治面貌"},
            {"EMail", "电子邮箱"},
            {"RoomNO", "宿舍代码"},
            {"BedNO", "床位号"},
            {"LodgeCode", "住宿类型"},
        };
        QHash<QString, QString> h;
        for (const auto& row : table)
            h.insert(QString::fromLatin1(row[0]).toLower(), QString::fromUtf8(row[1]));
        return h;
    }();
    return titles;
}

// The window's own columns, in its order ("ClassNO" stands for the edition's class column).
const char* const kLeadingFields[] = {
    "DepartNO",       "ClassNO",       "SN_NO",      "StudentNO",       "StudentName", "Sex",
    "BirthDay",       "Nation",        "League",     "OldName",         "BodyID",      "JiGuan",
    "HuKou",          "BodyStatus",    "TelNO",      "MobileNO",        "EMail",       "Address",
    "ZipCode",        "ParentName",    "FromSchool", "InSumScore",      "LodgeCode",   "RoomNO",
    "BedNO",          "WebPassWord",   "XjUnusual",  "IsTurnSchoolOut", "IsSuspend",   "IsDropOut",
    "IsBorrowSTDOut", "IsBorrowSTDIn", "Prise",      "Punish",          "Remark",
};

// The base columns the list edits ("ClassNO" stands for the edition's class column).
const char* const kEditableFields[] = {
    "DepartNO",   "ClassNO",    "SN_NO",         "StudentNO",   "StudentName", "Sex",     "BirthDay",
    "Nation",     "League",     "OldName",       "BodyID",      "JiGuan",      "HuKou",   "BodyStatus",
    "TelNO",      "MobileNO",   "PersonalTelNO", "EMail",       "Address",     "ZipCode", "ParentName",
    "FromSchool", "InSumScore", "LodgeCode",     "WebPassWord", "AiHao",       "Remark",
};

QString editionField(const StudentWindowNames& n, const char* field) {
    const QString f = QString::fromLatin1(field);
    // The literal "ClassNO" is matched case-sensitively against the lists above, which spell it
    // that way, and replaced by the edition's class column.
    return f == QLatin1String("ClassNO") ? n.classNo : f;
}

} // namespace

QString studentColumnTitle(const QString& field) {
    // An unknown field falls back to its own name in upper case, so a list column always has a
    // title.
    return columnTitles().value(field.toLower(), field.toUpper());
}

QString reportStudentTitle(const QString& field) {
    // The report's two parallel lists: field and title, in their order.
    static const char* const titles[][2] = {
        {"DepartNO", "科系代码"},
        {"ClassNO_L", "班级代码"},
        {"SN_NO", "编号"},
        {"StudentNO", "学号"},
        {"StudentName", "姓名"},
        {"OldName", "曾用名"},
        {"Sex", "性别"},
        {"Birthday", "出生日期"},
        {"NationNO", "民族"},
        {"LeagueNO", "政治面貌"},
        {"JiGuan", "籍贯"},
        {"BodyStatus", "健康状况"},
        {"StrongSuit", "专长"},
        {"TelNO", "固定电话"},
        {"MobileNO", "移动电话"},
        {"Address", "家庭住址"},
        {"ZipCode", "邮编"},
        {"InSumScore", "入学总分"},
        {"FromSchool", "毕业学校"},
        {"ParentName", "家长姓名"},
        {"Prise", "奖励"},
        {"Punish", "处罚"},
        {"XjUnusual", "学籍异动"},
        {"Nation_CNName", "民族名称"},
        {"League_CNName", "政治面貌名称"},
        {"IsTurnSchoolOut", "转学(转出)"},
        {"IsSuspend", "休学"},
        {"IsDropOut", "离退伤亡"},
        {"IsBorrowSTDOut", "借读(出)"},
        {"IsBorrowSTDIn", "借读(入)"},
        {"WebPassWord", "网上查分密码"},
        {"Remark", "备注"},
        {"Nation", "民族"},
        {"League", "政治面貌"},
        {"EMail", "电子邮箱"},
        {"RoomNO", "宿舍代码"},
        {"BedNO", "床位号"},
        {"HuKou", "户口"},
        {"LastAward_Date", "最近奖惩记录|奖励日期"},
        {"LastAward_Level", "最近奖惩记录|奖励级别"},
        {"LastPunish_Date", "最近奖惩记录|处分日期"},
        {"LastPunish_Level", "最近奖惩记录|处分级别"},
    };
    // A linear, case-insensitive scan; "|" in a title becomes a line break, so "LastAward_Date"
    // shows as two lines under a shared heading.
    for (const auto& t : titles)
        if (field.compare(QLatin1String(t[0]), Qt::CaseInsensitive) == 0)
            return QString::fromUtf8(t[1]).replace(QLatin1Char('|'), QLatin1Char('\n'));
    // Columns the list leaves out (the school, the identity card, columns added later) take the
    // caption of the bureau's student table, which has every column of the report and the school.
    if (const core::TableDesc* bureau = core::findTable(QStringLiteral("bs_EduStudent")))
        if (const core::ColumnDesc* c = bureau->column(field)) return c->caption;
    return field.toUpper();
}

const core::TableDesc& studentTableOf(const StudentWindowNames& n) {
    const core::TableDesc& school = core::table(QStringLiteral("bs_Student"));
    // A database made for the education-bureau edition keeps the class as ClassNO_L.
    const db::ColumnNames names = db::columnNamesOfClassColumn(n.classNo);
    // The edition's own description is used only when it has the edition's class column; otherwise
    // a renamed copy of bs_Student stands in.
    if (const core::TableDesc* own = core::findTable(n.studentTable, names); own && own->column(n.classNo))
        return *own;
    // The bureau's copy of the student table: the same columns under its own names. Kept for the
    // life of the program (one per table name).
    static QHash<QString, std::shared_ptr<const core::TableDesc>> copies;
    const QString key = n.studentTable.toLower() + QLatin1Char('/') + n.classNo.toLower();
    if (auto it = copies.constFind(key); it != copies.constEnd()) return **it;
    auto copy = std::make_shared<core::TableDesc>(
        school.renamed(n.studentTable, QStringLiteral("ClassNO"), n.classNo));
    copies.insert(key, copy);
    return *copy;
}

QStringList studentGridFields(const StudentWindowNames& n) {
    QStringList fields;
    // The bureau's copies lead with the school a student belongs to.
    if (const core::ColumnDesc* c = studentTableOf(n).column(QStringLiteral("SchoolNO"))) fields << c->name;
    for (const char* f : kLeadingFields) {
        // The bureau's build has no lodging column of its own.
        if (n.bureauBuild && QLatin1String(f) == QLatin1String("LodgeCode")) continue;
        fields << editionField(n, f);
    }
    // Appends every remaining column of the table in its order; the case-insensitive check keeps a
    // field from appearing twice when the table spells it differently.
    for (const core::ColumnDesc& c : studentTableOf(n).columns)
        if (!fields.contains(c.name, Qt::CaseInsensitive)) fields << c.name;
    return fields;
}

QString studentGridTitle(const StudentWindowNames& n, const QString& field) {
    // The bureau builds use the report's titles throughout, including its two-line award and
    // punishment headings.
    if (n.bureauBuild) return reportStudentTitle(field);
    const auto it = columnTitles().constFind(field.toLower());
    if (it != columnTitles().constEnd()) return *it;
    if (const core::ColumnDesc* c = studentTableOf(n).column(field)) return c->caption;
    return field.toUpper();
}

bool isStudentGridEditable(const StudentWindowNames& n, const QString& field) {
    // A browse-only window edits nothing, whatever the field.
    if (n.browseOnly) return false;
    for (const char* f : kEditableFields)
        if (editionField(n, f).compare(field, Qt::CaseInsensitive) == 0) return true;
    return false;
}

bool isNewStudentNumber(const db::DataSet& ds, int row) {
    // A row counts as new when the data set marks it so, or when it is the current row while the
    // data set is inserting.
    if (ds.rowState(row) == db::RowState::New) return true;
    if (row == ds.recNo() && ds.state() == db::DataSetState::Insert) return true;
    const int col = ds.fieldIndex(QStringLiteral("StudentNO"));
    // Without a StudentNO column a loaded row never counts as new.
    if (col < 0) return false;
    // Compares current and original numbers trimmed and case-insensitively, so " c101" against
    // "C101" counts as unchanged.
    return ds.value(row, col).toString().trimmed().compare(ds.originalValue(row, col).toString().trimmed(),
                                                           Qt::CaseInsensitive) != 0;
}

StudentRowChecker::StudentRowChecker(db::Connection& conn, const StudentWindowNames& names)
    : m_conn(conn), m_n(names) {}

void StudentRowChecker::loadOrganisation() {
    // Reads the organisation only once per checker; applyStudentRules replaces the checker to read
    // it again.
    if (m_loaded) return;
    const DeptRightsFilter rights = DepartRightsSQL(false);
    {
        db::Command q(m_conn, QStringLiteral("select DepartNO from ") + m_n.departTable +
                                  QStringLiteral(" where DepartNO in ") + rights.sql);
        // The rights statement has placeholders of its own, which are filled in before the query
        // runs.
        rights.bindTo(q);
        q.exec();
        while (q.next())
            m_departs.insert(q.value(0).toString().trimmed().toLower());
    }
    {
        db::Command q(m_conn, QStringLiteral("select ") + m_n.classNo + QStringLiteral(", DepartNO from ") +
                                  m_n.classTable + QStringLiteral(" where DepartNO in ") + rights.sql);
        rights.bindTo(q);
        q.exec();
        while (q.next())
            m_classDepart.insert(q.value(0).toString().trimmed().toLower(),
                                 q.value(1).toString().trimmed().toLower());
    }
    m_loaded = true;
}

core::Refusal checkStudentRequired(const StudentWindowNames& n, const db::DataSet& ds, int row) {
    // Checked in this order, so the refusal names the first empty field among department, class,
    // number and name.
    for (const QString& f :
         {QStringLiteral("DepartNO"), n.classNo, QStringLiteral("StudentNO"), QStringLiteral("StudentName")})
        if (rowText(ds, row, f).isEmpty()) return core::refuse(n.requiredText, row, f);
    return {};
}

core::Refusal StudentRowChecker::checkRequired(const db::DataSet& ds, int row) const {
    return checkStudentRequired(m_n, ds, row);
}

core::Refusal StudentRowChecker::checkRow(const db::DataSet& ds, int row, bool newNumber) {
    loadOrganisation();
    const QString depart = rowText(ds, row, QStringLiteral("DepartNO"));
    // A department code that exists but lies outside the user's rights is refused the same way as
    // one that does not exist.
    if (!m_departs.contains(depart.toLower()))
        return core::refuse(
            QStringLiteral("%1代码[%2]不存在或您无权使用该%1！").arg(m_n.departCaption, depart), row,
            QStringLiteral("DepartNO"));
    const QString cls = rowText(ds, row, m_n.classNo);
    const auto it = m_classDepart.constFind(cls.toLower());
    // The class must exist and belong to the row's department: class C1 of department D1 is
    // refused on a row with department D2.
    if (it == m_classDepart.constEnd() || *it != depart.toLower())
        return core::refuse(
            QStringLiteral("班级代码[%1]不存在或不属于%2[%3]！").arg(cls, m_n.departCaption, depart), row,
            m_n.classNo);

    const QString number = rowText(ds, row, QStringLiteral("StudentNO"));
    // The counts are keyed by the number as rowText returns it, with no lower-casing, unlike the
    // department and class lookups.
    const auto counted = m_keyCounts.constFind(number);
    // A number already counted once in the table is taken for a new row, but an unchanged loaded
    // row may keep it, since that one occurrence is the row itself. A number without a count is
    // checked against the table by itself.
    const bool taken =
        counted != m_keyCounts.constEnd()
            ? (newNumber ? *counted >= 1 : *counted >= 2)
            : isKeyTaken(m_conn, m_n.studentTable, QStringLiteral("StudentNO"), number, newNumber);
    if (taken)
        return core::refuse(m_n.duplicateText + QStringLiteral("\n重复的代码:") + number, row,
                            QStringLiteral("StudentNO"));
    return {};
}

QVector<StudentDependant> studentDependants() {
    return {
        {QStringLiteral("xj_XJCardYD"), QStringLiteral("删除学生学籍异动资料时出错!原因:")},
        {QStringLiteral("bs_StdFamily"), QStringLiteral("删除学生家庭成员资料时出错!原因:")},
        {QStringLiteral("xj_STDHistoryEdu"), QStringLiteral("删除学生教育经历时出错!原因:")},
    };
}

void applyStudentRules(core::Maintenance& m, const StudentWindowNames& n, QString* failedStep) {
    m.duplicateKeyField = QStringLiteral("StudentNO");
    m.duplicateKeyCaption = n.keyCaption;
    // The required check ignores its third argument.
    m.requiredCheck = [n](const db::DataSet& ds, int row, bool) { return checkStudentRequired(n, ds, row); };
    // Departments and classes are read once for the rows of one save: again when the last read is
    // older than a moment.
    // The numbers of the rows of one save are counted in the table together, before their checks.
    struct Cache {
        std::unique_ptr<StudentRowChecker> checker;
        db::Connection* conn = nullptr;
        QElapsedTimer age;
        QHash<QString, int> keyCounts; // while the rows of a save are checked
    };
    // Shared by the three lambdas below, so the counts taken before a save and the checker reach
    // every row check.
    auto cache = std::make_shared<Cache>();
    const auto checkerFor = [n, cache](db::Connection* conn) -> StudentRowChecker& {
        // Rebuilds the checker when there is none, when the connection has changed, or when it is
        // more than 2000 ms old; the new checker reads departments and classes again on its first
        // check.
        if (!cache->checker || cache->conn != conn || cache->age.elapsed() > 2000) {
            cache->checker = std::make_unique<StudentRowChecker>(*conn, n);
            // A rebuilt checker gets the save's counts at once, so rebuilding in mid-save keeps
            // them.
            cache->checker->setKeyCounts(cache->keyCounts);
            cache->conn = conn;
            cache->age.start();
        }
        return *cache->checker;
    };
    m.aroundRowChecks = [n, cache, checkerFor](const db::DataSet& ds, const QVector<int>& rows) {
        // Cleared first, so counts from an earlier save never carry over, even when this save has
        // no rows or no connection.
        cache->keyCounts.clear();
        db::Connection* conn = ds.connection();
        if (conn && !rows.isEmpty()) {
            QStringList numbers;
            numbers.reserve(rows.size());
            for (int row : rows)
                numbers << rowText(ds, row, QStringLiteral("StudentNO"));
            try {
                cache->keyCounts = keyCounts(*conn, n.studentTable, QStringLiteral("StudentNO"), numbers);
            } catch (const db::DbError&) {
                // each row's check asks for its own number, and reports what goes wrong there
            }
        }
        // The checker is reached after the counts are read, so a checker that was not rebuilt also
        // gets this save's counts.
        if (conn) checkerFor(conn).setKeyCounts(cache->keyCounts);
    };
    m.rowCheck = [cache, checkerFor](const db::DataSet& ds, int row, bool) -> core::Refusal {
        db::Connection* conn = ds.connection();
        // Without a connection the row passes unchecked.
        if (!conn) return {};
        return checkerFor(conn).checkRow(ds, row, isNewStudentNumber(ds, row));
    };
    m.cascade = [failedStep](db::Connection& conn, const db::DataSet& ds, int row) {
        // Cleared on every delete, so a message left from an earlier failed delete does not
        // remain.
        if (failedStep) failedStep->clear();
        const QString number = rowText(ds, row, QStringLiteral("StudentNO"));
        for (const StudentDependant& d : studentDependants()) {
            // A table the database does not have yet holds nothing of the student.
            if (!conn.hasTable(d.table)) continue;
            try {
                db::Command del(conn, QStringLiteral("Delete from ") + d.table +
                                          QStringLiteral(" Where StudentNO=:StudentNO"));
                del.bind(QStringLiteral("StudentNO"), number);
                del.exec();
            } catch (const std::exception& e) {
                // The first failing table stops the cascade: its message goes into failedStep, and
                // the thrown error joins that message with the reason, so the remaining tables are
                // not tried.
                if (failedStep) *failedStep = d.failure;
                throw db::DbError(d.failure + QStringLiteral("\n") + core::errorTextOf(e));
            }
        }
    };
}

} // namespace tavu::prandel
