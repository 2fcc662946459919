/*
 * Adds family and education rows for demonstration students who have no bs_StdFamily row yet. The
 * students are read into memory inside a block of their own, so the reading command is finished
 * before the two insert commands run. Each insert command is prepared once, then rebound and
 * executed for each student.
 */
#include "schema/demo_cards.h"

#include "platform/db/command.h"
#include "platform/db/connection.h"

#include <QDate>
#include <QVector>

namespace tavu::schema {

void addDemoCards(db::Connection& conn) {
    struct Student {
        QString no, parent, mobile, school;
        QDate birth;
    };
    QVector<Student> students;
    {
        db::Command q(
            conn,
            QStringLiteral("select StudentNO, ParentName, MobileNO, FromSchool, BirthDay from bs_Student "
                           "where StudentNO not in (select StudentNO from bs_StdFamily) order by StudentNO"));
        q.exec();
        // Texts are trimmed, so a value of only blanks counts as empty below. A NULL birthday
        // gives an invalid date, which skips the education row.
        while (q.next())
            students.append({q.value(0).toString().trimmed(), q.value(1).toString().trimmed(),
                             q.value(2).toString().trimmed(), q.value(3).toString().trimmed(),
                             q.value(4).toDateTime().date()});
    }
    db::Command family(conn,
                       QStringLiteral("insert into bs_StdFamily (StudentNO, ParentName1, Relation1, TelNO1) "
                                      "values (:S, :P, :R, :T)"));
    db::Command education(conn,
                          QStringLiteral("insert into xj_STDHistoryEdu (StudentNO, StartDate1, EndDate1, "
                                         "School1, XueLi1) values (:S, :B, :E, :N, :X)"));
    for (const Student& s : students) {
        // A student without a parent name gets no family row; the mobile number is written even
        // when it is empty.
        if (!s.parent.isEmpty()) {
            family.bind(QStringLiteral("S"), s.no)
                .bind(QStringLiteral("P"), s.parent)
                .bind(QStringLiteral("R"), QStringLiteral("家长"))
                .bind(QStringLiteral("T"), s.mobile);
            family.exec();
        }
        if (!s.school.isEmpty() && s.birth.isValid()) {
            // Junior middle school from the autumn of the 12th year to the summer of the 15th.
            education.bind(QStringLiteral("S"), s.no)
                .bind(QStringLiteral("B"), QDate(s.birth.year() + 12, 9, 1))
                .bind(QStringLiteral("E"), QDate(s.birth.year() + 15, 7, 1))
                .bind(QStringLiteral("N"), s.school)
                .bind(QStringLiteral("X"), QStringLiteral("初中"));
            education.exec();
        }
    }
}

} // namespace tavu::schema
