#pragma once

// A score sheet with the shapes schools have, for every path that totals, ranks or checks its scores:
// student numbers made only of digits (one with a leading zero), marks with decimals whose sums have
// no exact binary form (77.3 + 66.35), two such totals that are equal, special values and empty
// cells, a course in the last score column, courses of three grading systems (100, 150 and 120
// marks), and a sheet of another class and department that holds one of the same student numbers
// with a total and rank of its own.

#include <QString>
#include <QVariant>
#include <QVector>

namespace tavu::db {
class Connection;
}

namespace tavu::test {

struct ShapedStudent {
    QString studentNo;
    QString name;
    QVariant first;  // Score1: a course of 100 marks
    QVariant second; // Score2: a course of 150 marks
    QVariant last;   // the last score column: a course of 120 marks
    double total;    // negative and empty scores count nothing
    int competition; // rank by total, 1, 2, 2, 4
    int dense;       // rank by total, 1, 2, 2, 3
};

struct ShapedSheet {
    QString ksno;
    QString classNo;
    QString departNo;
    int year = 0;
    int term = 0;
    QString examTypeNo;
    QString courses[3]; // the courses of Score1, Score2 and the last score column
    QString lastColumn; // the last score column's name (Score40)
    QVector<ShapedStudent> students;
    // The other sheet: one student with this sheet's first student number, a total and rank that
    // no path of this sheet may touch.
    QString otherKsno;
    double otherTotal = 0;
    int otherRank = 0;
};

// The sheet's facts: its class, department, year, term, exam type and three courses as given. With
// fillers, that many more students without a score follow (numbers 2025xxxx), for paths that work
// through a sheet in parts.
ShapedSheet shapedSheet(const QString& classNo, const QString& departNo, int year, int term,
                        const QString& examTypeNo, const QString& first, const QString& second,
                        const QString& last, int fillers = 0);

// Writes both sheets, their course notes (grading systems "A", "C", "B") and student rows. The
// students are not added to bs_Student.
void addShapedSheet(db::Connection& conn, const ShapedSheet& sheet);

} // namespace tavu::test
