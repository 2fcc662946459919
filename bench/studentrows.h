/*
 * Writes benchmark school rows. insertDepartments adds numbered departments, each with its own
 * statement. insertStudents writes one bs_Student row per generated DemoStudent through a single
 * prepared command, rebound for each student.
 */
#pragma once

// The departments and generated students of the benchmarks' large schools (the caller holds the
// transaction).

#include "platform/db/command.h"
#include "platform/db/connection.h"
#include "schema/demo_students.h"

#include <QVector>

namespace tavu::bench {

// Departments 001, 002, ... named 第1系, 第2系, ..., without majors.
inline void insertDepartments(db::Connection& conn, int count) {
    // Numbers are padded to three digits: d=7 gives "007" and "第7系". A count of zero or less
    // inserts nothing.
    for (int d = 1; d <= count; ++d)
        conn.exec(QStringLiteral("insert into bs_Depart (DepartNO, DepartName, HasMajor) values (:D, :N, 0)"),
                  {{QStringLiteral("D"), QStringLiteral("%1").arg(d, 3, 10, QLatin1Char('0'))},
                   {QStringLiteral("N"), QStringLiteral("第%1系").arg(d)}});
}

// One prepared statement, a row per student.

inline void insertStudents(db::Connection& conn, const QVector<schema::DemoStudent>& students) {
    // Prepared once and rebound for each student. Each of the 12 columns takes the DemoStudent
    // field of the same name. An empty vector inserts nothing.
    db::Command ins(
        conn, QStringLiteral("insert into bs_Student (StudentNO, DepartNO, ClassNO, SN_NO, StudentName, Sex, "
                             "BirthDay, BodyID, Nation, JiGuan, Address, MobileNO) values (:StudentNO, "
                             ":DepartNO, :ClassNO, :SN_NO, :StudentName, :Sex, :BirthDay, :BodyID, "
                             ":Nation, :JiGuan, :Address, :MobileNO)"));
    for (const schema::DemoStudent& s : students) {
        ins.bind(QStringLiteral("StudentNO"), s.studentNo)
            .bind(QStringLiteral("DepartNO"), s.departNo)
            .bind(QStringLiteral("ClassNO"), s.classNo)
            .bind(QStringLiteral("SN_NO"), s.snNo)
            .bind(QStringLiteral("StudentName"), s.name)
            .bind(QStringLiteral("Sex"), s.sex)
            .bind(QStringLiteral("BirthDay"), s.birthDay)
            .bind(QStringLiteral("BodyID"), s.bodyId)
            .bind(QStringLiteral("Nation"), s.nation)
            .bind(QStringLiteral("JiGuan"), s.jiGuan)
            .bind(QStringLiteral("Address"), s.address)
            .bind(QStringLiteral("MobileNO"), s.mobileNo);
        // Each of the 12 binds above replaces the previous student's value before this exec.
        ins.exec();
    }
}

} // namespace tavu::bench
