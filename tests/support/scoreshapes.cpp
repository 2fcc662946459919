/*
 * Builds the sheet described in scoreshapes.h and writes it with its counterpart of another class.
 * shapedSheet fills a ShapedSheet in memory with fixed students and their expected totals and
 * ranks; addShapedSheet inserts it as one ks_CJMain header, three ks_CJNote course rows and one
 * ks_CJDetail row a student, then the other class's header and single detail row. Both sheets
 * share year, term and exam type, and only the other sheet's detail row carries a total and ranks.
 */
#include "tests/support/scoreshapes.h"

#include "platform/db/connection.h"

namespace tavu::test {

ShapedSheet shapedSheet(const QString& classNo, const QString& departNo, int year, int term,
                        const QString& examTypeNo, const QString& first, const QString& second,
                        const QString& last, int fillers) {
    ShapedSheet s;
    // "KS", the department and a fixed suffix: department "101" gives "KS101/2607001".
    s.ksno = QStringLiteral("KS%1/%2").arg(departNo, QStringLiteral("2607001"));
    s.classNo = classNo;
    s.departNo = departNo;
    s.year = year;
    s.term = term;
    s.examTypeNo = examTypeNo;
    s.courses[0] = first;
    s.courses[1] = second;
    s.courses[2] = last;
    s.lastColumn = QStringLiteral("Score40");
    // A null QVariant binds as an empty cell.
    const QVariant none;
    // Traced: 郑三's -901 counts nothing, so 90 + 40.5 = 130.5. Totals 150, 143.65, 143.65, 130.5,
    // 100, 0 give competition ranks 1, 2, 2, 4, 5, 6 and dense ranks 1, 2, 2, 3, 4, 5, and every
    // filler ties 陈五 at 0.
    s.students = {
        // 77.3 + 66.35 is 143.64999… in binary: a total cut to hundredths would be 143.64
        {QStringLiteral("2024001"), QStringLiteral("周一"), 77.3, 66.35, none, 143.65, 2, 2},
        {QStringLiteral("2024002"), QStringLiteral("吴二"), 70, 73.65, none, 143.65, 2, 2},
        {QStringLiteral("0024003"), QStringLiteral("郑三"), 90, -901, 40.5, 130.5, 4, 3},
        {QStringLiteral("2024010"), QStringLiteral("王十"), none, 150, none, 150, 1, 1},
        {QStringLiteral("2024004"), QStringLiteral("冯四"), -902, 55.55, 44.45, 100, 5, 4},
        {QStringLiteral("2024005"), QStringLiteral("陈五"), none, none, -903, 0, 6, 5},
    };
    // no score at all: a total of 0, ranked with 陈五
    for (int i = 1; i <= fillers; ++i)
        s.students.push_back({QStringLiteral("2025%1").arg(i, 4, 10, QLatin1Char('0')),
                              QStringLiteral("学生%1").arg(i), none, none, none, 0, 6, 5});
    // Department 999 in the exam number, matching the class and department written for this sheet
    // in addShapedSheet.
    s.otherKsno = QStringLiteral("KS999/2607002");
    s.otherTotal = 11.5;
    s.otherRank = 9;
    return s;
}

void addShapedSheet(db::Connection& conn, const ShapedSheet& s) {
    // The last column's name is put into the SQL text, since column names cannot be bound; all
    // values are bound.
    conn.exec(QStringLiteral("insert into ks_CJMain (KSNO, ClassNO, DepartNO, TheYear, TheTerm, ExamTypeNO, "
                             "ExamName, Score1, Score2, %1) values (:K, :C, :D, :Y, :T, :E, '形状考试', "
                             ":S1, :S2, :S3)")
                  .arg(s.lastColumn),
              {{QStringLiteral("K"), s.ksno},
               {QStringLiteral("C"), s.classNo},
               {QStringLiteral("D"), s.departNo},
               {QStringLiteral("Y"), s.year},
               {QStringLiteral("T"), s.term},
               {QStringLiteral("E"), s.examTypeNo},
               {QStringLiteral("S1"), s.courses[0]},
               {QStringLiteral("S2"), s.courses[1]},
               {QStringLiteral("S3"), s.courses[2]}});
    // Course i gets grading[i]: Score1 A, Score2 C, the last column B.
    const char* grading[3] = {"A", "C", "B"};
    for (int i = 0; i < 3; ++i)
        conn.exec(
            QStringLiteral("insert into ks_CJNote (KSNO, ClassNO, DepartNO, TheYear, TheTerm, ExamTypeNO, "
                           "ExamName, CourseNO, KHFS_ID, JiFenZhi_ID, CHK_ID) values (:K, :C, :D, :Y, :T, "
                           ":E, '形状考试', :N, 'T', :G, 'F')"),
            {{QStringLiteral("K"), s.ksno},
             {QStringLiteral("C"), s.classNo},
             {QStringLiteral("D"), s.departNo},
             {QStringLiteral("Y"), s.year},
             {QStringLiteral("T"), s.term},
             {QStringLiteral("E"), s.examTypeNo},
             {QStringLiteral("N"), s.courses[i]},
             {QStringLiteral("G"), QString::fromLatin1(grading[i])}});
    // SN_NO numbers the students from 1 in list order.
    int sn = 0;
    for (const ShapedStudent& st : s.students)
        conn.exec(QStringLiteral("insert into ks_CJDetail (KSNO, DepartNO, ClassNO, SN_NO, StudentNO, "
                                 "StudentName, IsEditID, Score1, Score2, %1) values (:K, :D, :C, :N, :S, "
                                 ":Name, 'T', :A, :B, :L)")
                      .arg(s.lastColumn),
                  {{QStringLiteral("K"), s.ksno},
                   {QStringLiteral("D"), s.departNo},
                   {QStringLiteral("C"), s.classNo},
                   {QStringLiteral("N"), ++sn},
                   {QStringLiteral("S"), st.studentNo},
                   {QStringLiteral("Name"), st.name},
                   {QStringLiteral("A"), st.first},
                   {QStringLiteral("B"), st.second},
                   {QStringLiteral("L"), st.last}});
    // the other class's sheet: the same first student number, scores of its own
    conn.exec(
        QStringLiteral("insert into ks_CJMain (KSNO, ClassNO, DepartNO, TheYear, TheTerm, ExamTypeNO, "
                       "ExamName, Score1) values (:K, '2024999010101', '999', :Y, :T, :E, '形状考试', :S1)"),
        {{QStringLiteral("K"), s.otherKsno},
         {QStringLiteral("Y"), s.year},
         {QStringLiteral("T"), s.term},
         {QStringLiteral("E"), s.examTypeNo},
         {QStringLiteral("S1"), s.courses[0]}});
    // Only this row sets SumScore and ZMingCi, with the same values in TempSumScore and
    // TempMingCi, so any write to the wrong sheet changes otherTotal or otherRank.
    conn.exec(
        QStringLiteral("insert into ks_CJDetail (KSNO, DepartNO, ClassNO, SN_NO, StudentNO, StudentName, "
                       "Score1, SumScore, ZMingCi, TempSumScore, TempMingCi) values (:K, '999', "
                       "'2024999010101', 1, :S, '周一', 95, :T, :R, :T, :R)"),
        {{QStringLiteral("K"), s.otherKsno},
         {QStringLiteral("S"), s.students.first().studentNo},
         {QStringLiteral("T"), s.otherTotal},
         {QStringLiteral("R"), s.otherRank}});
}

} // namespace tavu::test
