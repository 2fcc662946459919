#include "modules/base/student/student_rules.h"

#include "common/depttree.h"
#include "platform/settings/ini.h"
#include "modules/base/basedata_common.h"
#include "platform/db/command.h"
#include "platform/db/connection.h"
#include "platform/db/dataset.h"

namespace tavu::prandel {

StudentWindowNames schoolStudentNames() {
    return {};
}

StudentWindowNames bureauStudentNames() {
    StudentWindowNames n;
    n.studentTable = QStringLiteral("bs_EduStudent");
    n.classTable = QStringLiteral("bs_EduClass");
    n.departTable = QStringLiteral("bs_EduDepart");
    n.classNo = QStringLiteral("ClassNO_L");
    n.treeRoot = QStringLiteral("所有系/学部");
    n.departCaption = QStringLiteral("系/学部");
    n.requiredText = QStringLiteral("系/学部代码、班级代码、学号、姓名不可为空！");
    return n;
}

StudentSettings readStudentSettings(const QString& iniFile) {
    const IniFile ini(iniFile);
    const QString info = QStringLiteral("StudentInfo");
    const auto on = [&](const QString& section, const QString& key, const char* def) {
        return ini.read(section, key, QString::fromLatin1(def)).trimmed() == QLatin1String("1");
    };
    StudentSettings s;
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
    QString f = kNoHideFilter;
    if (s.hideTurnSchOut) f += QStringLiteral(" and ( ( IsTurnSchoolOut is Null) or (IsTurnSchoolOut =0) ) ");
    if (s.hideSuspend) f += QStringLiteral(" and ( ( IsSuspend is Null) or (IsSuspend =0) ) ");
    if (s.hideDropOut) f += QStringLiteral(" and ( ( IsDropOut is Null) or (IsDropOut =0) ) ");
    if (s.hideBorrOut) f += QStringLiteral(" and ( ( IsBorrowSTDOut is Null) or (IsBorrowSTDOut =0) ) ");
    if (s.hideBorrIn) f += QStringLiteral(" and ( ( IsBorrowSTDIn is Null) or (IsBorrowSTDIn =0) ) ");
    return f;
}

StudentListQuery studentListQuery(const StudentWindowNames& n, StudentNode node, const QString& code,
                                  const QString& hideFilter, const DeptRightsFilter& rights) {
    StudentListQuery q;
    q.sql = QStringLiteral("select *  from ") + n.studentTable + QStringLiteral(" where 1=1 ");
    if (node == StudentNode::Depart) {
        q.sql += QStringLiteral(" and  DepartNO=:DepartNO ");
        q.params.insert(QStringLiteral("DepartNO"), code);
    } else if (node == StudentNode::Class) {
        q.sql += QStringLiteral(" and  ") + n.classNo + QStringLiteral("=:ClassNO ");
        q.params.insert(QStringLiteral("ClassNO"), code);
    }
    q.sql += hideFilter;
    q.sql += QStringLiteral(" and  DepartNO in ") + rights.sql;
    q.params = rights.merged(q.params);
    q.sql += QStringLiteral(" order by DepartNO,") + n.classNo + QStringLiteral(",SN_NO,StudentNO");
    return q;
}

QString autoStudentNo(const QString& classNo, const QString& snNo) {
    QString sn = snNo.trimmed();
    if (sn.size() <= 1) sn.prepend(QLatin1Char('0'));
    return classNo.trimmed() + sn;
}

QString generatedNoTooLong(const QString& studentNo) {
    if (studentNo.size() <= kStudentNoLength) return {};
    return QStringLiteral("自动产生的学号“%1”有%2个字符，超过了学号的最大长度%3个字符，不能使用！\n"
                          "请缩短编号，或取消“允许自动产生学号”后手工输入学号。")
        .arg(studentNo)
        .arg(studentNo.size())
        .arg(kStudentNoLength);
}

QString sexShorthand(const QString& typed) {
    if (typed.compare(QLatin1String("T"), Qt::CaseInsensitive) == 0) return QStringLiteral("男");
    if (typed.compare(QLatin1String("F"), Qt::CaseInsensitive) == 0) return QStringLiteral("女");
    return typed;
}

bool isKeySoundChar(QChar ch) {
    const char16_t c = ch.unicode();
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'.';
}

QString studentColumnTitle(const QString& field) {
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
    return titles.value(field.toLower(), field.toUpper());
}

StudentRowChecker::StudentRowChecker(db::Connection& conn, const StudentWindowNames& names)
    : m_conn(conn), m_n(names) {}

void StudentRowChecker::loadOrganisation() {
    if (m_loaded) return;
    const DeptRightsFilter rights = DepartRightsSQL(false);
    {
        db::Command q(m_conn, QStringLiteral("select DepartNO from ") + m_n.departTable +
                                  QStringLiteral(" where DepartNO in ") + rights.sql);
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

QString StudentRowChecker::checkRequired(const db::DataSet& ds, int row) const {
    for (const QString& f : {QStringLiteral("DepartNO"), m_n.classNo, QStringLiteral("StudentNO"),
                             QStringLiteral("StudentName")})
        if (rowText(ds, row, f).isEmpty()) return m_n.requiredText;
    return {};
}

QString StudentRowChecker::checkRow(const db::DataSet& ds, int row, bool newNumber) {
    using K = FieldRule::Kind;
    const QVector<FieldRule> rules{
        {QStringLiteral("StudentNO"), QStringLiteral("学号"), K::Code, kStudentNoLength},
        {QStringLiteral("DepartNO"), QStringLiteral("科系代码"), K::Code, 3},
        {m_n.classNo, QStringLiteral("班级代码"), K::Code, 15},
        {QStringLiteral("SN_NO"), QStringLiteral("编号"), K::Integer, 0},
        {QStringLiteral("StudentName"), QStringLiteral("姓名"), K::Text, 15},
        {QStringLiteral("OldName"), QStringLiteral("曾用名"), K::Text, 15},
        {QStringLiteral("Sex"), QStringLiteral("性别"), K::Text, 2},
        {QStringLiteral("BirthDay"), QStringLiteral("出生日期"), K::Date, 0},
        {QStringLiteral("BodyID"), QStringLiteral("身份证号"), K::Text, 18},
        {QStringLiteral("Nation"), QStringLiteral("民族"), K::Text, 20},
        {QStringLiteral("League"), QStringLiteral("政治面貌"), K::Text, 30},
        {QStringLiteral("JiGuan"), QStringLiteral("籍贯"), K::Text, 20},
        {QStringLiteral("HuKou"), QStringLiteral("户口"), K::Text, 1},
        {QStringLiteral("BodyStatus"), QStringLiteral("健康状况"), K::Text, 10},
        {QStringLiteral("TelNO"), QStringLiteral("固定电话"), K::Text, 15},
        {QStringLiteral("MobileNO"), QStringLiteral("移动电话"), K::Text, 15},
        {QStringLiteral("EMail"), QStringLiteral("电子邮箱"), K::Text, 50},
        {QStringLiteral("Address"), QStringLiteral("家庭住址"), K::Text, 50},
        {QStringLiteral("ZipCode"), QStringLiteral("邮编"), K::Text, 6},
        {QStringLiteral("ParentName"), QStringLiteral("家长姓名"), K::Text, 15},
        {QStringLiteral("FromSchool"), QStringLiteral("毕业学校"), K::Text, 50},
        {QStringLiteral("LodgeCode"), QStringLiteral("住宿类型"), K::Text, 1},
        {QStringLiteral("WebPassWord"), QStringLiteral("网上查分密码"), K::Text, 15},
        {QStringLiteral("Remark"), QStringLiteral("备注"), K::Text, 255},
    };
    const QString bad = checkFieldRules(ds, row, rules);
    if (!bad.isEmpty()) return bad;

    loadOrganisation();
    const QString depart = rowText(ds, row, QStringLiteral("DepartNO"));
    if (!m_departs.contains(depart.toLower()))
        return QStringLiteral("%1代码[%2]不存在或您无权使用该%1！").arg(m_n.departCaption, depart);
    const QString cls = rowText(ds, row, m_n.classNo);
    const auto it = m_classDepart.constFind(cls.toLower());
    if (it == m_classDepart.constEnd() || *it != depart.toLower())
        return QStringLiteral("班级代码[%1]不存在或不属于%2[%3]！").arg(cls, m_n.departCaption, depart);

    const QString number = rowText(ds, row, QStringLiteral("StudentNO"));
    if (isKeyTaken(m_conn, m_n.studentTable, QStringLiteral("StudentNO"), number, newNumber))
        return m_n.duplicateText + QStringLiteral("\n重复的代码:") + number;
    return {};
}

QString StudentRowChecker::checkAll(const db::DataSet& ds, int row, bool newNumber) {
    const QString why = checkRequired(ds, row);
    return why.isEmpty() ? checkRow(ds, row, newNumber) : why;
}

} // namespace tavu::prandel
