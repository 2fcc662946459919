/*
 * For each listed class that has a bs_Class row, writes two exam sheets. Each sheet gets one
 * ks_CJMain row naming its courses in the score columns, one ks_CJNote row per course built from
 * the course catalogue, and one ks_CJDetail row per student with generated marks, total, failed
 * count and rank. Marks come from a DemoRandom with a fixed seed, drawn in a fixed order.
 * Everything runs inside one transaction that is committed at the end.
 */
#include "schema/demo_scores.h"

#include "platform/db/command.h"
#include "platform/db/connection.h"
#include "platform/db/transaction.h"
#include "schema/demo_students.h"

#include <QDateTime>
#include <QStringList>
#include <QVector>
#include <algorithm>

namespace tavu::schema {

namespace {

// One class to fill: its department, its class number and its courses in sheet column order, so
// Score1 holds the first course.
struct DemoSheetClass {
    const char* departNo;
    const char* classNo;
    QStringList courses;
};

// audited decides the checked flag and the check fields of the course notes; stamp is parsed with
// the yyyy-MM-dd HH:mm:ss format.
struct DemoExam {
    const char* examTypeNo;
    const char* examName;
    const char* serial; // year, month and counter of the sheet number
    bool audited;
    const char* stamp; // when the scores were entered
};

} // namespace

void addDemoScores(db::Connection& conn) {
    const QStringList common{QStringLiteral("00001"), QStringLiteral("00002"), QStringLiteral("00003")};
    const QVector<DemoSheetClass> classes{
        {"001", "2024001010101", common + QStringList{QStringLiteral("01002"), QStringLiteral("01003")}},
        {"001", "2024001020101", common + QStringList{QStringLiteral("01005"), QStringLiteral("01004")}},
        {"002", "2024002010101", common + QStringList{QStringLiteral("02001"), QStringLiteral("02002")}},
    };
    const DemoExam exams[] = {
        {"02", "期中考试", "2511", true, "2025-11-14 16:20:00"},
        {"03", "期末考试", "2601", false, "2026-01-16 10:05:00"},
    };
    const int year = 2025, term = 1;
    // Draws are used class by class, exam by exam, student by student and course by course, so
    // adding or reordering anything shifts every later mark.
    DemoRandom rnd(20250901);
    db::Transaction tx(conn);
    // Sheet counter across all classes and exams; a skipped class takes no numbers.
    int serial = 0;
    for (const DemoSheetClass& c : classes) {
        const QString classNo = QString::fromLatin1(c.classNo);
        const QString departNo = QString::fromLatin1(c.departNo);
        // the class must be there (a demonstration database of an older catalogue is left alone)
        db::Command has(conn, QStringLiteral("select count(*) from bs_Class where ClassNO=:c"));
        has.bind(QStringLiteral("c"), classNo);
        // A class with no row is skipped before it uses any serial numbers or random draws.
        if (has.scalar().toInt() == 0) continue;
        for (const DemoExam& e : exams) {
            ++serial;
            // Example: department 001, serial text 2511 and counter 1 give KS001/25110001. The
            // first arg fills %1 and %2, and the second pads the counter to four digits for %3.
            const QString ksno = QStringLiteral("KS%1/%2%3")
                                     .arg(departNo, QString::fromLatin1(e.serial))
                                     .arg(serial, 4, 10, QLatin1Char('0'));
            // the sheet row: one score column per course, in course order
            QStringList cols{QStringLiteral("KSNO"),     QStringLiteral("ClassNO"),
                             QStringLiteral("DepartNO"), QStringLiteral("TheYear"),
                             QStringLiteral("TheTerm"),  QStringLiteral("ExamTypeNO"),
                             QStringLiteral("ExamName"), QStringLiteral("MingCiStyle")};
            QStringList params;
            for (const QString& col : cols)
                params << QLatin1Char(':') + col;
            // Score columns are numbered from 1 up to the course count, so the column list grows
            // with the class's courses.
            for (int i = 0; i < c.courses.size(); ++i) {
                cols << QStringLiteral("Score%1").arg(i + 1);
                params << QStringLiteral(":Score%1").arg(i + 1);
            }
            db::Command sheet(conn,
                              QStringLiteral("insert into ks_CJMain (%1) values (%2)")
                                  .arg(cols.join(QStringLiteral(", ")), params.join(QStringLiteral(", "))));
            sheet.bind(QStringLiteral("KSNO"), ksno);
            sheet.bind(QStringLiteral("ClassNO"), classNo);
            sheet.bind(QStringLiteral("DepartNO"), departNo);
            sheet.bind(QStringLiteral("TheYear"), year);
            sheet.bind(QStringLiteral("TheTerm"), term);
            sheet.bind(QStringLiteral("ExamTypeNO"), QString::fromLatin1(e.examTypeNo));
            sheet.bind(QStringLiteral("ExamName"), QString::fromUtf8(e.examName));
            sheet.bind(QStringLiteral("MingCiStyle"), QStringLiteral("1"));
            // The course numbers themselves go into Score1..ScoreN of the sheet row, which records
            // the course each detail column holds.
            for (int i = 0; i < c.courses.size(); ++i)
                sheet.bind(QStringLiteral("Score%1").arg(i + 1), c.courses[i]);
            sheet.exec();

            // the course notes, with the course type and credit of the catalogue
            const QDateTime stamp =
                QDateTime::fromString(QString::fromLatin1(e.stamp), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
            // The note is an insert from a select on bs_Course, so a course number missing from
            // the catalogue writes no note row. The passing score is fixed at 60.
            for (const QString& course : c.courses) {
                db::Command note(
                    conn,
                    QStringLiteral(
                        "insert into ks_CJNote (KSNO, ClassNO, DepartNO, TheYear, TheTerm, ExamTypeNO, "
                        "ExamName, CourseNO, PassedScore, KHFS_ID, JiFenZhi_ID, CourseTypeID, XueFen, "
                        "CHK_ID, Input_UserID, Input_UserRealName, Input_DateTime, CHK_UserID, "
                        "CHK_UserRealName, CHK_DateTime) select :KSNO, :ClassNO, :DepartNO, :TheYear, "
                        ":TheTerm, :ExamTypeNO, :ExamName, CourseNO, 60, 'T', 'A', CourseTypeID, XueFen, "
                        ":CHK_ID, 'admin', '系统管理员', :Stamp, :ChkUser, :ChkName, :ChkTime from bs_Course "
                        "where CourseNO=:CourseNO"));
                note.bind(QStringLiteral("KSNO"), ksno);
                note.bind(QStringLiteral("ClassNO"), classNo);
                note.bind(QStringLiteral("DepartNO"), departNo);
                note.bind(QStringLiteral("TheYear"), year);
                note.bind(QStringLiteral("TheTerm"), term);
                note.bind(QStringLiteral("ExamTypeNO"), QString::fromLatin1(e.examTypeNo));
                note.bind(QStringLiteral("ExamName"), QString::fromUtf8(e.examName));
                note.bind(QStringLiteral("CHK_ID"), e.audited ? QStringLiteral("T") : QStringLiteral("F"));
                note.bind(QStringLiteral("Stamp"), stamp);
                note.bind(QStringLiteral("ChkUser"),
                          e.audited ? QVariant(QStringLiteral("admin")) : QVariant());
                note.bind(QStringLiteral("ChkName"),
                          e.audited ? QVariant(QStringLiteral("系统管理员")) : QVariant());
                // Audited notes get the check user, the name and a check time three days after the
                // entry stamp; the others get nulls through empty QVariants.
                note.bind(QStringLiteral("ChkTime"), e.audited ? QVariant(stamp.addDays(3)) : QVariant());
                note.bind(QStringLiteral("CourseNO"), course);
                note.exec();
            }

            // the students: marks mostly between 55 and 98, now and then one absent or deferred
            QStringList students;
            {
                // This list fixes the order of sums, and the ranking below indexes both lists
                // together.
                db::Command q(
                    conn,
                    QStringLiteral("select StudentNO from bs_Student where ClassNO=:c order by StudentNO"));
                q.bind(QStringLiteral("c"), classNo);
                q.exec();
                while (q.next())
                    students << q.value(0).toString();
            }
            // One detail row per student of the class is copied straight from bs_Student; the
            // update below fills its marks, matched on KSNO and StudentNO.
            db::Command row(
                conn, QStringLiteral("insert into ks_CJDetail (KSNO, DepartNO, ClassNO, SN_NO, StudentNO, "
                                     "StudentName, IsEditID) select :KSNO, DepartNO, ClassNO, SN_NO, "
                                     "StudentNO, StudentName, 'T' from bs_Student where ClassNO=:c"));
            row.bind(QStringLiteral("KSNO"), ksno);
            row.bind(QStringLiteral("c"), classNo);
            row.exec();
            QStringList sets;
            for (int i = 0; i < c.courses.size(); ++i)
                sets << QStringLiteral("Score%1=:s%1").arg(i + 1);
            db::Command scores(conn,
                               QStringLiteral("update ks_CJDetail set %1, SumScore=:Sum, FailedNums=:Failed "
                                              "where KSNO=:KSNO and StudentNO=:StudentNO")
                                   .arg(sets.join(QStringLiteral(", "))));
            QVector<double> sums;
            for (const QString& s : students) {
                // Each student gets one ability draw, and each course mark is that ability plus an
                // offset drawn between -12 and 10, held to 30..100 by clamp. Example: ability 70
                // with offset -12 gives 58, which counts as failed.
                const int ability = rnd.between(58, 92);
                double sum = 0;
                int failed = 0;
                for (int i = 0; i < c.courses.size(); ++i) {
                    double v = std::clamp(ability + rnd.between(-12, 10), 30, 100);
                    // Some marks are replaced by one of two negative codes. These are left out of
                    // the sum but, being below 60, are counted as failed.
                    if (rnd.chance(2)) v = rnd.chance(70) ? -901 : -902;
                    // Half points go only to marks strictly between 0 and 100, so 100 and the
                    // negative codes stay whole numbers.
                    if (rnd.chance(40) && v > 0 && v < 100) v += 0.5;
                    scores.bind(QStringLiteral("s%1").arg(i + 1), v);
                    if (v > 0) sum += v;
                    if (v < 60) ++failed;
                }
                scores.bind(QStringLiteral("Sum"), sum);
                scores.bind(QStringLiteral("Failed"), failed);
                scores.bind(QStringLiteral("KSNO"), ksno);
                scores.bind(QStringLiteral("StudentNO"), s);
                scores.exec();
                sums << sum;
            }
            // ranks by total, competition style (1, 2, 2, 4)
            db::Command rank(
                conn, QStringLiteral("update ks_CJDetail set ZMingCi=:r where KSNO=:KSNO and StudentNO=:s"));
            // A student's rank is one more than the number of strictly higher totals. Example:
            // totals 250, 240, 240 and 230 have 0, 1, 1 and 3 higher totals, giving ranks 1, 2, 2
            // and 4.
            for (int i = 0; i < students.size(); ++i) {
                int higher = 0;
                for (double other : sums)
                    if (other > sums[i]) ++higher;
                rank.bind(QStringLiteral("r"), higher + 1);
                rank.bind(QStringLiteral("KSNO"), ksno);
                rank.bind(QStringLiteral("s"), students[i]);
                rank.exec();
            }
        }
    }
    // Committed only after every class and exam has been written.
    tx.commit();
}

} // namespace tavu::schema
