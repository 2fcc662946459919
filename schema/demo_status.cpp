/*
 * Writes the student-status records of a demonstration school, starting from its current register.
 * Filler reads the open classes and the students at school once, at construction. run then writes
 * documents for students the register already flags as suspended, dropped out or transferred out;
 * then, if anyone is at school, approved documents that change student rows, pending ones that do
 * not, and awards and punishments; then graduation rows. Finally it recounts class sizes and
 * copies them into the graduation rows. take hands out distinct students, so no student gets two
 * events while unused ones remain.
 */
#include "schema/demo_status.h"

#include "platform/db/command.h"
#include "platform/db/connection.h"

#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QStringList>
#include <QVariantMap>
#include <QVector>
#include <algorithm>

namespace tavu::schema {

namespace {

// Operator name, login user and host stamped on every document that document builds; kMan also
// serves as the checker and the award operator.
const QString kMan = QStringLiteral("系统管理员");
const QString kUser = QStringLiteral("admin");
const QString kHost = QStringLiteral("JWC-PC01");

// A student as readPupils returns him, with every field trimmed; jiGuan is copied only into
// suspension and drop-out documents.
struct Pupil {
    QString no, name, sex, departNo, classNo, jiGuan;
};

// inYear lets otherClass look for a class of a later year.
struct ClassInfo {
    QString departNo, classNo;
    int inYear = 0;
};

// A time on the given day to the minute; hour and minute default to midnight.
QDateTime at(int y, int m, int d, int h = 0, int min = 0) {
    return QDateTime(QDate(y, m, d), QTime(h, min));
}

// Column names and placeholders come from the same walk over the map, and QVariantMap iterates in
// key order, so the nth name meets the nth placeholder. The map then supplies the bound values,
// while the table and the keys are pasted into the SQL text.
void insertRow(db::Connection& conn, const QString& table, const QVariantMap& values) {
    QStringList names, marks;
    for (auto it = values.begin(); it != values.end(); ++it) {
        names << it.key();
        marks << QLatin1Char(':') + it.key();
    }
    conn.exec(QStringLiteral("insert into %1 (%2) values (%3)")
                  .arg(table, names.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))),
              values);
}

// where is pasted after the join, so it can test both s. and c. columns. Rows come in
// student-number order, which sets the order documents are written and, in the constructor, the
// order take walks.
QVector<Pupil> readPupils(db::Connection& conn, const QString& where) {
    db::Command q(conn,
                  QStringLiteral("select s.StudentNO, s.StudentName, s.Sex, s.DepartNO, s.ClassNO, s.JiGuan "
                                 "from bs_Student s join bs_Class c on c.ClassNO = s.ClassNO where ") +
                      where + QStringLiteral(" order by s.StudentNO"));
    q.exec();
    QVector<Pupil> out;
    while (q.next())
        out.append({q.value(0).toString().trimmed(), q.value(1).toString().trimmed(),
                    q.value(2).toString().trimmed(), q.value(3).toString().trimmed(),
                    q.value(4).toString().trimmed(), q.value(5).toString().trimmed()});
    return out;
}

class Filler {
public:
    // Open classes have IsGraduated null or 0 and are kept in class-number order; otherClass and
    // departOf search only these.
    explicit Filler(db::Connection& conn) : m_conn(conn) {
        db::Command q(
            conn, QStringLiteral("select DepartNO, ClassNO, InYear from bs_Class where IsGraduated is null "
                                 "or IsGraduated = 0 order by ClassNO"));
        q.exec();
        while (q.next())
            m_openClasses.append(
                {q.value(0).toString().trimmed(), q.value(1).toString().trimmed(), q.value(2).toInt()});
        // At school means in an open class with none of the suspended, dropped-out,
        // transferred-out or borrowed-out flags set. The list is read once, so changes made to
        // bs_Student during this run do not shrink it.
        m_atSchool =
            readPupils(conn, QStringLiteral("(c.IsGraduated is null or c.IsGraduated = 0) and "
                                            "coalesce(s.IsSuspend, 0) = 0 and coalesce(s.IsDropOut, 0) = 0 "
                                            "and coalesce(s.IsTurnSchoolOut, 0) = 0 and "
                                            "coalesce(s.IsBorrowSTDOut, 0) = 0"));
        // The stride spreads picks over the list. Example: 100 students give a stride of 2, and 30
        // students give a stride of 1.
        m_stride = m_atSchool.size() > 40 ? m_atSchool.size() / 40 : 1;
    }

    void run() {
        // Runs first because it selects students by their flags. The approved documents below set
        // those same flags on other students, and running them earlier would give those students a
        // second document.
        recordEarlierChanges();
        // take and approvedOfEachKind index m_atSchool and divide by its size, so they need at
        // least one student.
        if (!m_atSchool.isEmpty()) {
            approvedOfEachKind();
            pendingOfEachKind();
            awardsAndPunishments();
        }
        // Graduation rows are inserted before the recount, so the second update below replaces
        // their ManNum. That update rewrites every xj_Graduate row, not only the new ones, and a
        // row whose class is not in bs_Class gets nulls.
        graduations();
        // Head counts: the students of each class still on its register (a suspended or borrowed-out
        // student stays a member of his class).
        m_conn.exec(QStringLiteral("update bs_Class set ManNum = (select count(*) from bs_Student s where "
                                   "s.ClassNO = bs_Class.ClassNO and coalesce(s.IsDropOut, 0) = 0 and "
                                   "coalesce(s.IsTurnSchoolOut, 0) = 0)"));
        // Graduations record the head count of the class when it left.
        m_conn.exec(QStringLiteral("update xj_Graduate set ManNum = (select c.ManNum from bs_Class c where "
                                   "c.ClassNO = xj_Graduate.ClassNO), GraduateManNum = (select c.ManNum from "
                                   "bs_Class c where c.ClassNO = xj_Graduate.ClassNO)"));
    }

private:
    // A different student at school for each call, spread over the classes.
    Pupil take() {
        // Example with 100 students and stride 2: calls 0 to 49 pick indexes 0, 2, ..., 98. Calls
        // 50 to 99 reach the same even indexes, all used, so they are skipped. From call 100 the
        // m_taken/size term adds 1 and odd indexes come out. Each further round of size calls
        // shifts the indexes by one more.
        for (;;) {
            const Pupil& p =
                m_atSchool[(m_taken * m_stride + m_taken / m_atSchool.size()) % m_atSchool.size()];
            ++m_taken;
            // Once every student has been handed out, repeats are allowed, which lets the loop
            // end.
            if (!m_used.contains(p.no) || m_used.size() >= m_atSchool.size()) {
                m_used.insert(p.no);
                return p;
            }
        }
    }

    // Another open class of the student's department: a later year first when asked.
    QString otherClass(const Pupil& p, bool laterYear) const {
        // ownYear stays 0 when the student's class is not open, so every candidate counts as a
        // later year.
        int ownYear = 0;
        for (const ClassInfo& c : m_openClasses)
            if (c.classNo == p.classNo) ownYear = c.inYear;
        QString any;
        for (const ClassInfo& c : m_openClasses) {
            // Candidates share the student's department, differ from his class and have class
            // numbers of at most 15 characters. Without laterYear the first candidate in class
            // order wins; with it, the first with a later InYear wins, or failing that the first
            // candidate.
            if (c.departNo != p.departNo || c.classNo == p.classNo || c.classNo.size() > 15) continue;
            if (!laterYear || c.inYear > ownYear) return c.classNo;
            if (any.isEmpty()) any = c.classNo;
        }
        if (!any.isEmpty()) return any;
        // With no candidate in the department, any other open class is taken, whatever its
        // department; with no other open class at all, the student's own class comes back.
        for (const ClassInfo& c : m_openClasses)
            if (c.classNo != p.classNo) return c.classNo;
        return p.classNo;
    }
    // A day some months after the class came to school, before the pending documents of late 2026.
    QDateTime eventDay(const QString& classNo, int offset, int hour) const {
        // Looked up under the upper-cased class number; a class without an entry uses the fixed
        // fallback start.
        QDate start = m_inDates.value(classNo.toUpper());
        if (!start.isValid()) start = QDate(2026, 9, 1);
        // Six months after the start, or 40 days after it if that passes the end-of-October bound,
        // and never past the mid-November bound. offset is taken modulo 20, so offset 21 adds one
        // day and offset 24 adds four.
        QDate day = start.addMonths(6);
        if (day > QDate(2026, 10, 31)) day = start.addDays(40);
        if (day > QDate(2026, 11, 10)) day = QDate(2026, 11, 10);
        return QDateTime(day.addDays(offset % 20), QTime(hour, 0));
    }
    // Returns an empty string for a class that is not open.
    QString departOf(const QString& classNo) const {
        for (const ClassInfo& c : m_openClasses)
            if (c.classNo == classNo) return c.departNo;
        return {};
    }

    // OPDate keeps only the day, while SystemDate keeps the full time. Approved documents also get
    // the checker and a CheckDate one day later; pending ones leave both columns out of the
    // insert.
    QVariantMap document(const Pupil& p, const QString& reason, const QDateTime& opDate, bool approved) {
        QVariantMap d{{QStringLiteral("DepartNO"), p.departNo},
                      {QStringLiteral("ClassNO"), p.classNo},
                      {QStringLiteral("StudentNO"), p.no},
                      {QStringLiteral("StudentName"), p.name},
                      {QStringLiteral("Sex"), p.sex},
                      {QStringLiteral("TheReason"), reason},
                      {QStringLiteral("OPMan"), kMan},
                      {QStringLiteral("OPDate"), QDateTime(opDate.date(), QTime(0, 0))},
                      {QStringLiteral("CheckID"), approved ? QStringLiteral("T") : QStringLiteral("F")},
                      {QStringLiteral("LoginUserID"), kUser},
                      {QStringLiteral("SystemDate"), opDate},
                      {QStringLiteral("HostName"), kHost}};
        if (approved) {
            d.insert(QStringLiteral("CheckMan"), kMan);
            d.insert(QStringLiteral("CheckDate"), QDateTime(opDate.date().addDays(1), QTime(0, 0)));
        }
        return d;
    }

    void history(const Pupil& p, const QDateTime& day, const QString& item, const QVariant& reason,
                 const QVariant& remark) {
        // TheDate drops the time of day; reason and remark may be null QVariants, which are
        // written as nulls.
        insertRow(m_conn, QStringLiteral("xj_Unusal"),
                  {{QStringLiteral("ClassNO"), p.classNo},
                   {QStringLiteral("StudentNO"), p.no},
                   {QStringLiteral("TheDate"), QDateTime(day.date(), QTime(0, 0))},
                   {QStringLiteral("ItemName"), item},
                   {QStringLiteral("TheReason"), reason},
                   {QStringLiteral("Remark"), remark}});
    }

    // assignments is pasted into the SET clause and may use its own placeholders, which are bound
    // from params. StudentNO is inserted last, so it replaces any StudentNO entry the caller
    // passed.
    void setStudent(const QString& no, const QString& assignments, QVariantMap params = {}) {
        params.insert(QStringLiteral("StudentNO"), no);
        m_conn.exec(QStringLiteral("update bs_Student set %1 where StudentNO = :StudentNO").arg(assignments),
                    params);
    }

    // The register already shows these students away: the documents that put them there.
    void recordEarlierChanges() {
        int i = 0;
        bool returned = false;
        // i restarts at 0 for each kind, so the nth student of each kind gets the nth day offset.
        for (const Pupil& p : readPupils(m_conn, QStringLiteral("s.IsSuspend = 1"))) {
            const QDateTime day = eventDay(p.classNo, i++, 9);
            QVariantMap d = document(p, QStringLiteral("因病休学"), day, true);
            d.insert(QStringLiteral("JiGuan"), p.jiGuan);
            d.insert(QStringLiteral("PlanStartDate"), QDateTime(day.date(), QTime(0, 0)));
            d.insert(QStringLiteral("PlanStopDate"), QDateTime(day.date().addYears(1), QTime(0, 0)));
            history(p, day, QStringLiteral("休学"), QStringLiteral("因病休学"), QStringLiteral("休学"));
            // Only the first suspended student is marked as returned; the rest stay suspended and
            // out of school.
            if (!returned) {
                // Back at school since: the return closed the document and wrote its own line.
                returned = true;
                // The return comes five months after the event but no later than the
                // start-of-December bound. If that bound is not after the event, the return falls
                // one week after it instead.
                QDate backDay = std::min(day.date().addMonths(5), QDate(2026, 12, 1));
                if (backDay <= day.date()) backDay = day.date().addDays(7);
                const QDateTime back(backDay, QTime(0, 0));
                d.insert(QStringLiteral("ReturnID"), QStringLiteral("T"));
                d.insert(QStringLiteral("NewDepartNO"), p.departNo);
                d.insert(QStringLiteral("NewClassNO"), p.classNo);
                d.insert(QStringLiteral("FactReturnDate"), back);
                d.insert(QStringLiteral("ReturnOPMan"), kMan);
                history(p, back, QStringLiteral("复学"), QVariant(), QStringLiteral("已复学"));
                // IsSuspend is cleared only here; the document is still written below, with the
                // return fields added.
                setStudent(p.no, QStringLiteral("IsSuspend = 0, XJUnusual = '已复学', NotInSCH = 'F'"));
            } else {
                setStudent(p.no, QStringLiteral("XJUnusual = '正在休学', NotInSCH = 'T'"));
            }
            insertRow(m_conn, QStringLiteral("xj_Suspend"), d);
        }
        i = 0;
        for (const Pupil& p : readPupils(m_conn, QStringLiteral("s.IsDropOut = 1"))) {
            const QDateTime day = eventDay(p.classNo, i++, 10);
            QVariantMap d = document(p, QStringLiteral("本人申请退学"), day, true);
            d.insert(QStringLiteral("JiGuan"), p.jiGuan);
            d.insert(QStringLiteral("OutTypeName"), QStringLiteral("退学"));
            insertRow(m_conn, QStringLiteral("xj_DropOut"), d);
            history(p, day, QStringLiteral("退学"), QStringLiteral("本人申请退学"), QStringLiteral("退学"));
            setStudent(p.no, QStringLiteral("XJUnusual = '已离退', NotInSCH = 'T'"));
        }
        i = 0;
        for (const Pupil& p : readPupils(m_conn, QStringLiteral("s.IsTurnSchoolOut = 1"))) {
            const QDateTime day = eventDay(p.classNo, i++, 14);
            QVariantMap d = document(p, QStringLiteral("随父母迁居外地"), day, true);
            d.insert(QStringLiteral("NewSchoolName"), QStringLiteral("市第二职业中等专业学校"));
            insertRow(m_conn, QStringLiteral("xj_TurnSchOut"), d);
            history(p, day, QStringLiteral("转学(出)"), QStringLiteral("随父母迁居外地"), QVariant());
            setStudent(p.no, QStringLiteral("XJUnusual = '已转出本校', NotInSCH = 'T'"));
        }
    }

    // A student who is not on the register yet, with a number of his new class that no one has.
    Pupil newcomer(const QString& classNo, int serial, const QString& name, const QString& sex) {
        // The number is the first 13 characters of the class number followed by the serial.
        // Example: a 13-character class number C with serial 91 gives C91. The serials 91 to 94
        // used below differ, so two newcomers of one class get different numbers.
        return Pupil{classNo.left(13) + QString::number(serial),
                     name,
                     sex,
                     departOf(classNo),
                     classNo,
                     QStringLiteral("浙江杭州")};
    }

    // Returns a copy of d with the personal fields a newcomer's document carries; addNewStudent
    // copies most of them into bs_Student.
    QVariantMap personal(QVariantMap d, const QDate& birth) {
        d.insert(QStringLiteral("BirthDay"), QDateTime(birth, QTime(0, 0)));
        d.insert(QStringLiteral("League"), QStringLiteral("共青团员"));
        d.insert(QStringLiteral("Nation"), QStringLiteral("汉族"));
        d.insert(QStringLiteral("ZipCode"), QStringLiteral("310000"));
        d.insert(QStringLiteral("Address"), QStringLiteral("杭州市西湖区文三路88号"));
        d.insert(QStringLiteral("ParentName"), QStringLiteral("林国平"));
        d.insert(QStringLiteral("OldSchoolName"), QStringLiteral("杭州市第一职业学校"));
        return d;
    }

    // Builds the bs_Student row from the document's own values so the two agree, with every status
    // flag at 0. A guest also gets the document's SN_NO and the borrowed-in flag.
    void addNewStudent(const QVariantMap& d, const QString& xjUnusual, bool guest) {
        QVariantMap s{{QStringLiteral("StudentNO"), d.value(QStringLiteral("StudentNO"))},
                      {QStringLiteral("StudentName"), d.value(QStringLiteral("StudentName"))},
                      {QStringLiteral("Sex"), d.value(QStringLiteral("Sex"))},
                      {QStringLiteral("ClassNO"), d.value(QStringLiteral("ClassNO"))},
                      {QStringLiteral("DepartNO"), d.value(QStringLiteral("DepartNO"))},
                      {QStringLiteral("BirthDay"), d.value(QStringLiteral("BirthDay"))},
                      {QStringLiteral("Address"), d.value(QStringLiteral("Address"))},
                      {QStringLiteral("ZipCode"), d.value(QStringLiteral("ZipCode"))},
                      {QStringLiteral("ParentName"), d.value(QStringLiteral("ParentName"))},
                      {QStringLiteral("League"), d.value(QStringLiteral("League"))},
                      {QStringLiteral("Nation"), d.value(QStringLiteral("Nation"))},
                      {QStringLiteral("XJUnusual"), xjUnusual},
                      {QStringLiteral("IsTurnSchoolOut"), 0},
                      {QStringLiteral("IsSuspend"), 0},
                      {QStringLiteral("IsDropOut"), 0}};
        if (guest) {
            s.insert(QStringLiteral("SN_NO"), d.value(QStringLiteral("SN_NO")));
            s.insert(QStringLiteral("IsBorrowSTDIn"), 1);
            s.insert(QStringLiteral("IsBorrowSTDOut"), 0);
        }
        insertRow(m_conn, QStringLiteral("bs_Student"), s);
    }

    void approvedOfEachKind() {
        // m_atSchool is in student-number order, so these are the classes of the lowest- and
        // highest-numbered students at school.
        const QString firstClass = m_atSchool.front().classNo;
        const QString lastClass = m_atSchool.back().classNo;
        {
            // The document is written before the student row and the history line, and all three
            // use the same values.
            const Pupil p = newcomer(firstClass, 91, QStringLiteral("林晓彤"), QStringLiteral("女"));
            const QDateTime day = eventDay(p.classNo, 3, 9);
            QVariantMap d =
                personal(document(p, QStringLiteral("随父母工作调动转入"), day, true), QDate(2009, 6, 18));
            d.insert(QStringLiteral("XJUnusual"), QStringLiteral("外校转入"));
            insertRow(m_conn, QStringLiteral("xj_TurnSchIn"), d);
            addNewStudent(d, QStringLiteral("外校转入"), false);
            history(p, day, QStringLiteral("转学(入)"), QStringLiteral("随父母工作调动转入"), QVariant());
        }
        {
            // Each block that takes a student updates his bs_Student flags, so the recount in run
            // sees the change. m_atSchool still holds him, and m_used stops take from handing him
            // out again.
            const Pupil p = take();
            const QDateTime day = eventDay(p.classNo, 6, 10);
            QVariantMap d = document(p, QStringLiteral("家庭搬迁"), day, true);
            d.insert(QStringLiteral("NewSchoolName"), QStringLiteral("宁波市职业技术学校"));
            insertRow(m_conn, QStringLiteral("xj_TurnSchOut"), d);
            history(p, day, QStringLiteral("转学(出)"), QStringLiteral("家庭搬迁"), QVariant());
            setStudent(p.no, QStringLiteral("IsTurnSchoolOut = 1, NotInSCH = 'T', XJUnusual = '已转出本校'"));
        }
        {
            const Pupil p = take();
            const QDateTime day = eventDay(p.classNo, 9, 11);
            // otherClass prefers a class of the student's own department, so the new department is
            // often the old one.
            const QString to = otherClass(p, false);
            QVariantMap d = document(p, QStringLiteral("本人申请调换专业"), day, true);
            d.insert(QStringLiteral("NewDepartNO"), departOf(to));
            d.insert(QStringLiteral("NewClassNO"), to);
            insertRow(m_conn, QStringLiteral("xj_TurnClass"), d);
            history(p, day, QStringLiteral("转班"), QStringLiteral("本人申请调换专业"),
                    QStringLiteral("从%1班转入%2班").arg(p.classNo, to));
            // The student row moves to the new class and that class's department; the XJUnusual
            // text names the old class.
            setStudent(p.no, QStringLiteral("ClassNO = :To, DepartNO = :Depart, XJUnusual = :Text"),
                       {{QStringLiteral("To"), to},
                        {QStringLiteral("Depart"), departOf(to)},
                        {QStringLiteral("Text"), QStringLiteral("从%1班转入").arg(p.classNo)}});
        }
        {
            const Pupil p = newcomer(lastClass, 92, QStringLiteral("周子墨"), QStringLiteral("男"));
            const QDateTime day = eventDay(p.classNo, 12, 8);
            QVariantMap d =
                personal(document(p, QStringLiteral("交流借读一学期"), day, true), QDate(2009, 11, 2));
            d.insert(QStringLiteral("SN_NO"), 92);
            insertRow(m_conn, QStringLiteral("xj_BorrIn"), d);
            addNewStudent(d, QStringLiteral("外校到本校借读"), true);
            history(p, day, QStringLiteral("借读(入)"), QStringLiteral("交流借读一学期"), QVariant());
        }
        {
            const Pupil p = take();
            const QDateTime day = eventDay(p.classNo, 15, 15);
            QVariantMap d = document(p, QStringLiteral("参加校企合作项目"), day, true);
            d.insert(QStringLiteral("NewSchoolName"), QStringLiteral("杭州市技师学院"));
            insertRow(m_conn, QStringLiteral("xj_BorrOut"), d);
            history(p, day, QStringLiteral("借读(出)"), QStringLiteral("参加校企合作项目"), QVariant());
            setStudent(p.no, QStringLiteral("IsBorrowSTDOut = 1, NotInSCH = 'T', XJUnusual = '去外校借读'"));
        }
        {
            const Pupil p = take();
            const QDateTime day = eventDay(p.classNo, 18, 9);
            // A later-year class when the department has one; otherwise otherClass falls back as
            // described there.
            const QString to = otherClass(p, true);
            QVariantMap d = document(p, QStringLiteral("成绩不合格，留级一年"), day, true);
            d.insert(QStringLiteral("NewDepartNO"), departOf(to));
            d.insert(QStringLiteral("NewClassNO"), to);
            insertRow(m_conn, QStringLiteral("xj_FailGrade"), d);
            history(p, day, QStringLiteral("留级"), QStringLiteral("成绩不合格，留级一年"),
                    QStringLiteral("从%1班留级到%2班").arg(p.classNo, to));
            setStudent(p.no, QStringLiteral("ClassNO = :To, DepartNO = :Depart, XJUnusual = :Text"),
                       {{QStringLiteral("To"), to},
                        {QStringLiteral("Depart"), departOf(to)},
                        {QStringLiteral("Text"), QStringLiteral("从%1留级而来").arg(p.classNo)}});
        }
        {
            const Pupil p = take();
            const QDateTime day = eventDay(p.classNo, 21, 10);
            QVariantMap d = document(p, QStringLiteral("长期旷课，联系不上"), day, true);
            d.insert(QStringLiteral("JiGuan"), p.jiGuan);
            d.insert(QStringLiteral("OutTypeName"), QStringLiteral("流失"));
            insertRow(m_conn, QStringLiteral("xj_DropOut"), d);
            history(p, day, QStringLiteral("流失"), QStringLiteral("长期旷课，联系不上"),
                    QStringLiteral("流失"));
            setStudent(p.no, QStringLiteral("IsDropOut = 1, NotInSCH = 'T', XJUnusual = '已离退'"));
        }
        {
            const Pupil p = take();
            const QDateTime day = eventDay(p.classNo, 24, 9);
            QVariantMap d = document(p, QStringLiteral("骨折需静养"), day, true);
            d.insert(QStringLiteral("JiGuan"), p.jiGuan);
            d.insert(QStringLiteral("PlanStartDate"), QDateTime(day.date(), QTime(0, 0)));
            d.insert(QStringLiteral("PlanStopDate"), QDateTime(day.date().addMonths(9), QTime(0, 0)));
            insertRow(m_conn, QStringLiteral("xj_Suspend"), d);
            history(p, day, QStringLiteral("休学"), QStringLiteral("骨折需静养"), QStringLiteral("休学"));
            setStudent(p.no, QStringLiteral("IsSuspend = 1, NotInSCH = 'T', XJUnusual = '正在休学'"));
        }
    }

    // Entered and waiting for approval, one of each kind.
    void pendingOfEachKind() {
        // The class of the middle student in number order.
        const QString someClass = m_atSchool[m_atSchool.size() / 2].classNo;
        {
            // Pending documents carry CheckID F and fixed December days. No bs_Student row,
            // history line or student update is written, so these newcomers exist only as
            // documents.
            const Pupil p = newcomer(someClass, 93, QStringLiteral("陈思远"), QStringLiteral("男"));
            QVariantMap d =
                personal(document(p, QStringLiteral("户籍迁入本市"), at(2026, 11, 30, 9, 0), false),
                         QDate(2010, 3, 9));
            insertRow(m_conn, QStringLiteral("xj_TurnSchIn"), d);
        }
        {
            // take still marks the student as used, so pending documents go to students no
            // approved document touched, unless every student has already been handed out.
            QVariantMap d = document(take(), QStringLiteral("随家长出国"), at(2026, 12, 1, 10, 0), false);
            d.insert(QStringLiteral("NewSchoolName"), QStringLiteral("温哥华国际学校"));
            insertRow(m_conn, QStringLiteral("xj_TurnSchOut"), d);
        }
        {
            const Pupil p = take();
            const QString to = otherClass(p, false);
            QVariantMap d = document(p, QStringLiteral("兴趣转向，申请转班"), at(2026, 12, 2, 11, 0), false);
            d.insert(QStringLiteral("NewDepartNO"), departOf(to));
            d.insert(QStringLiteral("NewClassNO"), to);
            insertRow(m_conn, QStringLiteral("xj_TurnClass"), d);
        }
        {
            const Pupil p = newcomer(someClass, 94, QStringLiteral("何雨桐"), QStringLiteral("女"));
            QVariantMap d =
                personal(document(p, QStringLiteral("结对学校交流"), at(2026, 12, 3, 9, 30), false),
                         QDate(2010, 8, 21));
            // SN_NO matches the serial at the end of the newcomer's student number.
            d.insert(QStringLiteral("SN_NO"), 94);
            insertRow(m_conn, QStringLiteral("xj_BorrIn"), d);
        }
        {
            QVariantMap d = document(take(), QStringLiteral("赴合作学校学习"), at(2026, 12, 4, 14, 0), false);
            d.insert(QStringLiteral("NewSchoolName"), QStringLiteral("上海市信息管理学校"));
            insertRow(m_conn, QStringLiteral("xj_BorrOut"), d);
        }
        {
            const Pupil p = take();
            const QString to = otherClass(p, true);
            QVariantMap d = document(p, QStringLiteral("缺课过多，申请留级"), at(2026, 12, 7, 9, 0), false);
            d.insert(QStringLiteral("NewDepartNO"), departOf(to));
            d.insert(QStringLiteral("NewClassNO"), to);
            insertRow(m_conn, QStringLiteral("xj_FailGrade"), d);
        }
        {
            const Pupil p = take();
            QVariantMap d = document(p, QStringLiteral("本人申请退学就业"), at(2026, 12, 8, 10, 0), false);
            d.insert(QStringLiteral("JiGuan"), p.jiGuan);
            d.insert(QStringLiteral("OutTypeName"), QStringLiteral("退学"));
            insertRow(m_conn, QStringLiteral("xj_DropOut"), d);
        }
        {
            const Pupil p = take();
            QVariantMap d = document(p, QStringLiteral("家庭变故"), at(2026, 12, 9, 15, 0), false);
            d.insert(QStringLiteral("JiGuan"), p.jiGuan);
            d.insert(QStringLiteral("PlanStartDate"), at(2026, 12, 10));
            d.insert(QStringLiteral("PlanStopDate"), at(2027, 9, 1));
            insertRow(m_conn, QStringLiteral("xj_Suspend"), d);
        }
    }

    // Each entry holds T or F for award or punishment, the level, the reason, the ordering unit
    // and whether it shows in the student's file.
    void awardsAndPunishments() {
        struct Entry {
            bool award;
            const char* level;
            const char* reason;
            const char* unit;
            bool inFile;
        };
        const Entry entries[] = {
            {true, "国家级", "全国职业院校技能大赛网络布线项目一等奖", "教育部", true},
            {true, "省级", "省中职学生文明风采大赛二等奖", "省教育厅", true},
            {true, "市级", "市级优秀学生干部", "市教育局", true},
            {true, "校级", "三好学生", "学生处", true},
            {true, "校级", "运动会男子1500米第一名", "体育组", false},
            {false, "警告", "多次上课使用手机", "学生处", false},
            {false, "严重警告", "考试作弊", "教务处", true},
            {false, "记过", "夜不归宿", "学生处", true},
        };
        // Offsets 1, 3, 5 and so on give each entry a different day from eventDay at midnight;
        // OPDate follows two days later.
        int n = 0;
        for (const Entry& e : entries) {
            const Pupil p = take();
            const QDateTime order = eventDay(p.classNo, 1 + 2 * n++, 0);
            insertRow(
                m_conn, QStringLiteral("xj_Award_Punish"),
                {{QStringLiteral("DepartNO"), p.departNo},
                 {QStringLiteral("ClassNO"), p.classNo},
                 {QStringLiteral("StudentNO"), p.no},
                 {QStringLiteral("StudentName"), p.name},
                 {QStringLiteral("Award_Punish_ID"), e.award ? QStringLiteral("T") : QStringLiteral("F")},
                 {QStringLiteral("TheLevel"), QString::fromUtf8(e.level)},
                 {QStringLiteral("TheReason"), QString::fromUtf8(e.reason)},
                 {QStringLiteral("TheOrderUnit"), QString::fromUtf8(e.unit)},
                 {QStringLiteral("OrderDate"), order},
                 {QStringLiteral("ShowItInStdDangAnID"),
                  e.inFile ? QStringLiteral("T") : QStringLiteral("F")},
                 {QStringLiteral("OPMan"), kMan},
                 {QStringLiteral("OPDate"), order.addDays(2)}});
        }
    }

    // Every class the register shows graduated has its graduation row.
    void graduations() {
        // One row per class flagged as graduated, with InDate and OutDate copied and OutDate also
        // used as the operation date. Man and Man2 both carry kMan, for the operator and the
        // checker.
        m_conn.exec(
            QStringLiteral(
                "insert into xj_Graduate (DepartNO, ClassNO, ClassName, MasterName, ManNum, GraduateManNum, "
                "InDate, GraduateDate, OPID, OPDate, OPMan, CheckID, CheckMan) select DepartNO, ClassNO, "
                "ClassName, MasterName, ManNum, ManNum, InDate, OutDate, 'T', OutDate, :Man, 'T', :Man2 "
                "from bs_Class where IsGraduated = 1 order by ClassNO"),
            {{QStringLiteral("Man"), kMan}, {QStringLiteral("Man2"), kMan}});
    }

    db::Connection& m_conn;
    // Open classes in class-number order.
    QVector<ClassInfo> m_openClasses;
    // In-dates keyed by upper-cased class number, read by eventDay.
    QHash<QString, QDate> m_inDates;
    QVector<Pupil> m_atSchool;
    // Student numbers that take has already handed out.
    QSet<QString> m_used;
    // m_stride is the step between picks and m_taken counts take's attempts, skipped ones
    // included; together they give the next index.
    qsizetype m_stride = 1;
    qsizetype m_taken = 0;
};

} // namespace

// Uses one Filler per call; its writes go straight through conn, with no transaction opened here.
void addDemoStatus(db::Connection& conn) {
    Filler(conn).run();
}

} // namespace tavu::schema
