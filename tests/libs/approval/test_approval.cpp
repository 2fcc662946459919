// The approval rules over the eight kinds of status change and the two revocations: the student's
// row, the status history, the head counts of every class, the document left to the caller, and the
// refusals and failures that must leave everything as it was.

#include "tests/libs/approval/approvalfixture.h"

#include <functional>

namespace tavu::test {

namespace {

// One kind of status change: the window name passed to the library, the document table and its
// values, and what the student row, the history and every class's head count must be afterwards.
struct KindCase {
    const char* name;
    QString window; // letter case varies on purpose
    QString table;
    QString studentNo;
    // Values written into the document table through addDoc, which adds the pending mark and date.
    QVariantMap doc;
    QVariantMap student; // expected columns of bs_Student (lower-case names)
    QStringList history; // expected lines of the student
    QStringList counts;  // expected ClassNO|ManNum of every class
    int mode = 1;        // kinds that cannot be revoked approve whatever the mode
};

// The text that ApprovalTest::text gives a null value.
const QString kNull = QStringLiteral("<null>");

std::vector<KindCase> kindCases() {
    // Personal details a new student's document carries; the transfer-in and guest cases expect
    // them copied into bs_Student.
    const QVariantMap personal{{"StudentName", "王五"},
                               {"Sex", "女"},
                               {"BirthDay", QDateTime(QDate(2010, 5, 6), QTime(0, 0))},
                               {"Address", "东街1号"},
                               {"ZipCode", "100001"},
                               {"ParentName", "王大"},
                               {"League", "团员"},
                               {"Nation", "汉族"},
                               {"OldSchoolName", "一中"}};
    // Merges more into a copy of m; on a shared key the value from more wins.
    auto with = [](QVariantMap m, const QVariantMap& more) {
        for (auto it = more.begin(); it != more.end(); ++it)
            m.insert(it.key(), it.value());
        return m;
    };
    // Matches the seeded student S1 in class C1 of department 01.
    const QVariantMap s1{{"StudentNO", "S1"}, {"StudentName", "张三"}, {"Sex", "男"},
                         {"DepartNO", "01"},  {"ClassNO", "C1"},       {"TheReason", "家庭原因"}};
    // Worked counts from the seed of 30, 0 and null: transfer-out, drop-out and repeated year take
    // C1 to 29, a class change moves one head from C1 to C2 (29 and 1), a guest student turns C3's
    // null into 1, and borrow-out and suspension leave every count as it was. Transfer-out runs
    // with mode 0 and still approves.
    return {
        {"transfer-in",
         "FMXJ_TURNSCHIN",
         "xj_TurnSchIn",
         "N1",
         with(personal,
              {{"StudentNO", "N1"}, {"DepartNO", "02"}, {"ClassNO", "C2"}, {"TheReason", "随父母迁居"}}),
         {{"classno", "C2"},
          {"departno", "02"},
          {"studentname", "王五"},
          {"sex", "女"},
          {"birthday", "2010-05-06"},
          {"address", "东街1号"},
          {"zipcode", "100001"},
          {"parentname", "王大"},
          {"league", "团员"},
          {"nation", "汉族"},
          {"xjunusual", "外校转入"},
          {"isturnschoolout", "0"},
          {"issuspend", "0"},
          {"isdropout", "0"},
          {"isborrowstdin", kNull}},
         {"C2|2026-03-02|转学(入)|随父母迁居|<null>"},
         {"C1|30", "C2|1", "C3|<null>"}},
        {"transfer-out",
         "fmxj_TurnSchOut",
         "xj_TurnSchOut",
         "S1",
         with(s1, {{"NewSchoolName", "二中"}}),
         {{"classno", "C1"}, {"isturnschoolout", "1"}, {"notinsch", "T"}, {"xjunusual", "已转出本校"}},
         {"C1|2026-03-02|转学(出)|家庭原因|<null>"},
         {"C1|29", "C2|0", "C3|<null>"},
         0},
        {"class change",
         "fmxj_TurnClass",
         "xj_TurnClass",
         "S1",
         with(s1, {{"NewDepartNO", "02"}, {"NewClassNO", "C2"}}),
         {{"classno", "C2"}, {"departno", "02"}, {"notinsch", "F"}, {"xjunusual", "从C1班转入"}},
         {"C1|2026-03-02|转班|家庭原因|从C1班转入C2班"},
         {"C1|29", "C2|1", "C3|<null>"}},
        {"guest student",
         "fmxj_BorrIn",
         "xj_BorrIn",
         "N2",
         with(personal, {{"StudentNO", "N2"}, {"DepartNO", "02"}, {"ClassNO", "C3"}, {"SN_NO", 7}}),
         {{"classno", "C3"},
          {"sn_no", "7"},
          {"isborrowstdin", "1"},
          {"isborrowstdout", "0"},
          {"isdropout", "0"},
          {"xjunusual", "外校到本校借读"}},
         {"C3|2026-03-02|借读(入)|<null>|<null>"},
         {"C1|30", "C2|0", "C3|1"}},
        {"borrow-out",
         "fmxj_BorrOut",
         "xj_BorrOut",
         "S1",
         with(s1, {{"NewSchoolName", "二中"}}),
         {{"classno", "C1"}, {"isborrowstdout", "1"}, {"notinsch", "T"}, {"xjunusual", "去外校借读"}},
         {"C1|2026-03-02|借读(出)|家庭原因|<null>"},
         {"C1|30", "C2|0", "C3|<null>"}},
        {"repeated year",
         "fmXj_FailGrade",
         "xj_FailGrade",
         "S1",
         with(s1, {{"NewDepartNO", "02"}, {"NewClassNO", "C3"}}),
         {{"classno", "C3"}, {"departno", "02"}, {"xjunusual", "从C1留级而来"}},
         {"C1|2026-03-02|留级|家庭原因|从C1班留级到C3班"},
         {"C1|29", "C2|0", "C3|1"}},
        {"drop-out",
         "fmXj_DropOut",
         "xj_DropOut",
         "S1",
         with(s1, {{"OutTypeName", "退学"}}),
         {{"classno", "C1"}, {"isdropout", "1"}, {"notinsch", "T"}, {"xjunusual", "已离退"}},
         {"C1|2026-03-02|退学|家庭原因|退学"},
         {"C1|29", "C2|0", "C3|<null>"}},
        {"suspension",
         "fmXj_Suspend",
         "xj_Suspend",
         "S1",
         s1,
         {{"classno", "C1"}, {"issuspend", "1"}, {"notinsch", "T"}, {"xjunusual", "正在休学"}},
         {"C1|2026-03-02|休学|家庭原因|休学"},
         {"C1|30", "C2|0", "C3|<null>"}},
    };
}

} // namespace

TEST_P(ApprovalTest, EachKindAppliesItsEffectsAndLeavesTheDocumentToTheCaller) {
    for (const KindCase& c : kindCases()) {
        SCOPED_TRACE(c.name);
        // SetUp runs again here as well as before the test, since each kind needs the seeded state
        // untouched.
        SetUp(); // a fresh school for each kind
        const int rowId = addDoc(c.table, c.doc);
        // Taken before the call, to show afterwards that the library left the document as written.
        const QStringList docBefore = rows(QStringLiteral("select * from %1").arg(c.table));

        const approval::Outcome r = apply(c.window, c.studentNo, QStringLiteral("2026-03-02"), c.mode);
        ASSERT_TRUE(r.ok) << r.message.toStdString();
        EXPECT_TRUE(r.message.isEmpty());
        EXPECT_FALSE(conn().inTransaction()) << "the library commits the transaction it opened";

        const QVariantMap row = student(c.studentNo);
        ASSERT_FALSE(row.isEmpty());
        for (auto it = c.student.begin(); it != c.student.end(); ++it)
            EXPECT_EQ(row.value(it.key()).toString(), it.value().toString()) << it.key().toStdString();
        EXPECT_EQ(history(c.studentNo), c.history);
        EXPECT_EQ(counts(), c.counts);
        // The library never marks the document: that is the caller's part of the same unit of work.
        EXPECT_EQ(rows(QStringLiteral("select * from %1").arg(c.table)), docBefore);
        // The other student is untouched.
        EXPECT_EQ(student(QStringLiteral("S2")).value("xjunusual").toString(), kNull);

        // The document is now marked by the caller; the same call finds nothing left to approve.
        exec(qPrintable(QStringLiteral("update %1 set CheckID='t' where RowID=%2").arg(c.table).arg(rowId)));
        const QStringList after = snapshot();
        const approval::Outcome again = apply(c.window, c.studentNo);
        EXPECT_FALSE(again.ok);
        // The refused second call changes nothing anywhere.
        EXPECT_EQ(snapshot(), after);
    }
}

// Revoking takes back what the approval did, also when the drop-out's reason and leaving type are
// empty; history lines of other events stay.
TEST_P(ApprovalTest, RevokingDropOutAndSuspensionRestoresTheStudent) {
    struct Revocation {
        const char* name;
        QString window;
        QString table;
        QVariantMap doc;
    };
    const Revocation cases[] = {
        {"drop-out without reason or type",
         "fmXj_DropOut",
         "xj_DropOut",
         {{"StudentNO", "S1"}, {"DepartNO", "01"}, {"ClassNO", "C1"}}},
        {"drop-out",
         "fmxj_dropout",
         "xj_DropOut",
         {{"StudentNO", "S1"},
          {"DepartNO", "01"},
          {"ClassNO", "C1"},
          {"TheReason", "病"},
          {"OutTypeName", "伤亡"}}},
        {"suspension",
         "FMXJ_SUSPEND",
         "xj_Suspend",
         {{"StudentNO", "S1"}, {"DepartNO", "01"}, {"ClassNO", "C1"}, {"TheReason", "病休"}}},
    };
    for (const Revocation& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        // An earlier event of the same day with the same class stays.
        exec("insert into xj_Unusal (ClassNO, StudentNO, TheDate, ItemName, Remark) values ('C1', 'S1', :D, "
             "'复学', "
             "'已复学')",
             {{"D", opDay()}});
        // Taken before the document is written, so it holds only the earlier line.
        const QStringList historyBefore = history(QStringLiteral("S1"));
        const int rowId = addDoc(c.table, c.doc);

        ASSERT_TRUE(approveLikeWindow(c.window, c.table, rowId, QStringLiteral("S1")).ok);
        // Approval adds one line to the earlier one.
        EXPECT_EQ(history(QStringLiteral("S1")).size(), 2);
        EXPECT_EQ(rows(QStringLiteral("select CheckID, CheckMan from %1").arg(c.table)),
                  QStringList{QStringLiteral("T|管理员")});

        // Mode -1 revokes; approveLikeWindow then clears the document's mark.
        const approval::Outcome r =
            approveLikeWindow(c.window, c.table, rowId, QStringLiteral("S1"), "2026-03-02", -1);
        ASSERT_TRUE(r.ok) << r.message.toStdString();
        const QVariantMap s = student(QStringLiteral("S1"));
        EXPECT_EQ(s.value("xjunusual").toString(), kNull);
        EXPECT_EQ(s.value("notinsch").toString(), QStringLiteral("F"));
        EXPECT_EQ(s.value("isdropout").toString(), QStringLiteral("0"));
        EXPECT_EQ(s.value("issuspend").toString(), QStringLiteral("0"));
        // The revocation removes only the line its approval added; the earlier line of the same
        // day and class stays.
        EXPECT_EQ(history(QStringLiteral("S1")), historyBefore);
        // Back to the seeded 30: a drop-out's approval took C1 to 29, and a suspension never
        // changed it.
        EXPECT_EQ(manNum(QStringLiteral("C1")), QStringLiteral("30"));
        EXPECT_EQ(rows(QStringLiteral("select CheckID, CheckMan, CheckDate from %1").arg(c.table)),
                  QStringList{QStringLiteral("F|<null>|<null>")});
    }
}

TEST_P(ApprovalTest, HeadCountsNeverGoBelowZero) {
    // A count already at 0 stays 0 when transfer-out takes a student away.
    exec("update bs_Class set ManNum=0 where ClassNO='C1'");
    addDoc(QStringLiteral("xj_TurnSchOut"), {{"StudentNO", "S1"}, {"DepartNO", "01"}, {"ClassNO", "C1"}});
    ASSERT_TRUE(apply(QStringLiteral("fmxj_TurnSchOut"), QStringLiteral("S1")).ok);
    EXPECT_EQ(manNum(QStringLiteral("C1")), QStringLiteral("0"));
    // A null count becomes 0 after a drop-out, not negative and not null.
    exec("update bs_Class set ManNum=null where ClassNO='C1'");
    addDoc(QStringLiteral("xj_DropOut"), {{"StudentNO", "S2"}, {"DepartNO", "01"}, {"ClassNO", "C1"}});
    ASSERT_TRUE(apply(QStringLiteral("fmXj_DropOut"), QStringLiteral("S2")).ok);
    EXPECT_EQ(manNum(QStringLiteral("C1")), QStringLiteral("0"));
}

// Refusals: a clear message, false, and nothing written.
TEST_P(ApprovalTest, RefusalsWriteNothing) {
    // A transfer-in for "s1", which equals the existing S1 apart from letter case.
    addDoc(QStringLiteral("xj_TurnSchIn"), {{"StudentNO", "s1"}, {"DepartNO", "02"}, {"ClassNO", "C2"}});
    // S9 has documents but no student row.
    addDoc(QStringLiteral("xj_TurnSchOut"), {{"StudentNO", "S9"}, {"DepartNO", "01"}, {"ClassNO", "C1"}});
    addDoc(QStringLiteral("xj_DropOut"), {{"StudentNO", "S9"}, {"DepartNO", "01"}, {"ClassNO", "C1"}});
    // S2's only transfer-out is dated 2 March, so asking for 5 March or for a borrow-out finds
    // nothing.
    addDoc(QStringLiteral("xj_TurnSchOut"), {{"StudentNO", "S2"}, {"DepartNO", "01"}, {"ClassNO", "C1"}});
    // An approved suspension marked as returned, which may be neither approved nor revoked again.
    addDoc(QStringLiteral("xj_Suspend"),
           {{"StudentNO", "S2"}, {"DepartNO", "01"}, {"ClassNO", "C1"}, {"CheckID", "T"}, {"ReturnID", "T"}});
    // A class change without its new department and class.
    addDoc(QStringLiteral("xj_TurnClass"), {{"StudentNO", "S2"}, {"DepartNO", "01"}, {"ClassNO", "C1"}});
    const QString longNo = QStringLiteral("N234567890123456");
    // Each malformed number has a pending borrow-in document, so only the number itself is wrong;
    // longNo has 16 characters, one over the limit of 15.
    for (const QString& bad : {longNo, QStringLiteral("N1/2"), QStringLiteral("N1\\2"),
                               QStringLiteral("N1..2"), QStringLiteral("N1\t2")})
        conn().exec(
            QStringLiteral("insert into xj_BorrIn (StudentNO, DepartNO, ClassNO, CheckID, OPDate) values "
                           "(:No, '02', 'C2', 'F', :D)"),
            {{"No", bad}, {"D", opDay()}});
    // Every refusal below must leave the database exactly as this snapshot.
    const QStringList before = snapshot();

    struct Refused {
        const char* name;
        QString window;
        QString studentNo;
        QString opDate;
        int mode;
        QString message; // exact, or the start when it ends with "…"
    };
    // An unknown window name is refused with an empty message, 2026-02-30 is refused as no real
    // date, and a number of spaces only counts as empty.
    const Refused cases[] = {
        {"existing number (other letter case)", "fmxj_TurnSchIn", "s1", "2026-03-02", 1,
         "审核失败！原因：\n学生基本资料表中已经存在相同的学号！\n全校学号都必须唯一。请为该学生编制其它学号"
         "！\n"
         "参与审核的学号：s1"},
        {"missing student", "fmxj_TurnSchOut", "S9", "2026-03-02", 1,
         "审核失败！原因：\n学生基本资料表中无当前学生信息！\n学号：S9"},
        {"missing student, drop-out", "fmXj_DropOut", "S9", "2026-03-02", 1,
         "审核/反审核 失败！原因：\n学生基本资料表中无当前学生信息！\n学号：S9"},
        {"unknown window name", "fmxj_Graduate", "S2", "2026-03-02", 1, ""},
        {"no document on that date", "fmxj_TurnSchOut", "S2", "2026-03-05", 1,
         "审核失败！原因：\n没有找到该学生操作日期为2026-03-05的未审核[本校转出]单据！\n学号：S2"},
        {"no document of that kind", "fmxj_BorrOut", "S2", "2026-03-02", 1,
         "审核失败！原因：\n没有找到该学生操作日期为2026-03-02的未审核[本校学生到外校借读]单据！\n学号：S2"},
        {"revoking a document that is not approved", "fmXj_DropOut", "S1", "2026-03-02", -1,
         "审核/反审核 "
         "失败！原因：\n没有找到该学生操作日期为2026-03-02的已审核[退学/开除/流失/伤亡]单据！\n学号：S1"},
        {"returned suspension", "fmXj_Suspend", "S2", "2026-03-02", 0,
         "审核/反审核 失败！原因：\n该单据的学生已返校(复学)，单据不能再审核或反审核！\n学号：S2"},
        {"class change without a new class", "fmxj_TurnClass", "S2", "2026-03-02", 1,
         "审核失败！原因：\n单据中的新科系代码、新班级代码不可为空！\n学号：S2"},
        {"date that is no date", "fmxj_TurnSchOut", "S2", "2026-02-30", 1,
         "审核失败！原因：\n单据的操作日期不是有效的日期！\n操作日期：2026-02-30"},
        {"empty number", "fmxj_TurnSchOut", "  ", "2026-03-02", 1, "审核失败！原因：\n学号不可为空！"},
        {"number too long", "fmxj_BorrIn", longNo, "2026-03-02", 1,
         "审核失败！原因：\n[学号]最长只能有15个字符！…"},
        {"slash", "fmxj_BorrIn", "N1/2", "2026-03-02", 1,
         "审核失败！原因：\n[学号]中不可含有“/”、“\\”、“..”或控制字符！…"},
        {"backslash", "fmxj_BorrIn", "N1\\2", "2026-03-02", 1, "审核失败！原因：\n[学号]中不可含有…"},
        {"two dots", "fmxj_BorrIn", "N1..2", "2026-03-02", 1, "审核失败！原因：\n[学号]中不可含有…"},
        {"control character", "fmxj_BorrIn", "N1\t2", "2026-03-02", 1, "审核失败！原因：\n[学号]中不可含有…"},
    };
    for (const Refused& c : cases) {
        SCOPED_TRACE(c.name);
        const approval::Outcome r = apply(c.window, c.studentNo, c.opDate, c.mode);
        EXPECT_FALSE(r.ok);
        // A trailing "…" marks a prefix check: chopped(1) drops it and the rest must begin the
        // message.
        if (c.message.endsWith(QStringLiteral("…")))
            EXPECT_TRUE(r.message.startsWith(c.message.chopped(1))) << r.message.toStdString();
        else
            EXPECT_EQ(r.message, c.message);
        // Each refusal closes the transaction it opened itself.
        EXPECT_FALSE(conn().inTransaction());
        EXPECT_EQ(snapshot(), before);
    }
}

// Of two pending documents of one student the one of the given date is applied; two on the same date
// cannot be told apart and are both refused.
TEST_P(ApprovalTest, TheDocumentOfTheGivenDateIsApplied) {
    addDoc(QStringLiteral("xj_TurnClass"), {{"StudentNO", "S1"},
                                            {"DepartNO", "01"},
                                            {"ClassNO", "C1"},
                                            {"NewDepartNO", "02"},
                                            {"NewClassNO", "C2"}});
    addDoc(QStringLiteral("xj_TurnClass"), {{"StudentNO", "S1"},
                                            {"DepartNO", "01"},
                                            {"ClassNO", "C1"},
                                            {"NewDepartNO", "02"},
                                            {"NewClassNO", "C3"},
                                            {"OPDate", QDateTime(QDate(2026, 3, 4), QTime(15, 20))}});
    ASSERT_TRUE(
        apply(QStringLiteral("fmxj_TurnClass"), QStringLiteral("S1"), QStringLiteral("2026-03-04 00:00:00"))
            .ok);
    // The 4 March document, moving S1 to C3, was applied; the 2 March one to C2 stays pending.
    EXPECT_EQ(student(QStringLiteral("S1")).value("classno").toString(), QStringLiteral("C3"));
    EXPECT_EQ(history(QStringLiteral("S1")),
              QStringList{QStringLiteral("C1|2026-03-04|转班|<null>|从C1班转入C3班")});
    EXPECT_EQ(counts(), (QStringList{"C1|29", "C2|0", "C3|1"}));

    addDoc(QStringLiteral("xj_Suspend"), {{"StudentNO", "S2"}, {"DepartNO", "01"}, {"ClassNO", "C1"}});
    // A null mark counts as not approved, so S2 now has two pending suspensions on the same date
    // and the call cannot choose.
    addDoc(QStringLiteral("xj_Suspend"),
           {{"StudentNO", "S2"}, {"DepartNO", "01"}, {"ClassNO", "C1"}, {"CheckID", QVariant()}});
    const QStringList before = snapshot();
    const approval::Outcome r = apply(QStringLiteral("fmXj_Suspend"), QStringLiteral("S2"));
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(
        r.message,
        QStringLiteral("审核/反审核 失败！原因：\n该学生操作日期为2026-03-02的未审核[休学]单据有2张，"
                       "无法确定是哪一张！\n请先修改其中的操作日期，使每张单据的日期各不相同。\n学号：S2"));
    EXPECT_EQ(snapshot(), before);
}

// A failure at any step (student, history, count, the caller's mark) leaves everything as it was,
// with the step's message.
TEST_P(ApprovalTest, AFailureAtAnyStepChangesNothing) {
    struct Failure {
        const char* name;
        QString window;
        QString table;
        QString studentNo;
        QVariantMap doc;
        const char* breakIt; // a statement that makes the step fail
        QString message;     // start of the message
    };
    // Matches the seeded S1; move adds a new department and class for the class-change case.
    const QVariantMap s1{{"StudentNO", "S1"}, {"DepartNO", "01"}, {"ClassNO", "C1"}};
    QVariantMap move = s1;
    move.insert("NewDepartNO", "02");
    move.insert("NewClassNO", "C2");
    // Each case renames a column that its step writes, so that step's statement fails; the message
    // must start with that step's text and carry the database's reason after it.
    const Failure cases[] = {
        {"new student row",
         "fmxj_TurnSchIn",
         "xj_TurnSchIn",
         "N1",
         {{"StudentNO", "N1"}, {"DepartNO", "02"}, {"ClassNO", "C2"}, {"Nation", "汉族"}},
         "alter table bs_Student rename column Nation to Nation2",
         "保存到[学生信息数据库]时出错！原因\n"},
        {"guest row",
         "fmxj_BorrIn",
         "xj_BorrIn",
         "N1",
         {{"StudentNO", "N1"}, {"DepartNO", "02"}, {"ClassNO", "C2"}},
         "alter table bs_Student rename column SN_NO to SN_NO2",
         "更新[学生基本信息数据]时出错！原因：\n"},
        {"student row", "fmxj_TurnSchOut", "xj_TurnSchOut", "S1", s1,
         "alter table bs_Student rename column IsTurnSchoolOut to IsOut2",
         "更新[学生基本信息数据]时出错！原因：\n"},
        {"history", "fmXj_DropOut", "xj_DropOut", "S1", s1,
         "alter table xj_Unusal rename column ItemName to Item2", "更新[学生学籍异动表]时出错！原因：\n"},
        {"count", "fmxj_TurnSchOut", "xj_TurnSchOut", "S1", s1,
         "alter table bs_Class rename column ManNum to Man2", "更改班级人数时出错！原因\n"},
        {"old class count", "fmxj_TurnClass", "xj_TurnClass", "S1", move,
         "alter table bs_Class rename column ManNum to Man2", "更改原班级人数时出错！原因\n"},
    };
    for (const Failure& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        const int rowId = addDoc(c.table, c.doc);
        // Applied after addDoc so the document itself is written before the schema is changed.
        exec(c.breakIt);
        const QStringList before = snapshot();
        // Called alone (its own transaction) and from a window (inside the window's).
        for (const bool window : {false, true}) {
            SCOPED_TRACE(window ? "from a window" : "alone");
            const approval::Outcome r = window ? approveLikeWindow(c.window, c.table, rowId, c.studentNo)
                                               : apply(c.window, c.studentNo);
            EXPECT_FALSE(r.ok);
            EXPECT_TRUE(r.message.startsWith(c.message)) << r.message.toStdString();
            // The database's reason is appended to the step's text, so the message is longer than
            // its start.
            EXPECT_GT(r.message.size(), c.message.size()) << "the reason follows";
            EXPECT_FALSE(conn().inTransaction());
            EXPECT_EQ(snapshot(), before);
        }
    }

    // The caller's mark fails after the library's work: the window's transaction takes it all back.
    SetUp();
    const int rowId = addDoc(QStringLiteral("xj_TurnClass"), move);
    // With CheckMan renamed, the library's work succeeds but the window's mark update fails;
    // approveLikeWindow catches it and the rollback takes the library's changes back as well.
    exec("alter table xj_TurnClass rename column CheckMan to CheckMan2");
    const QStringList before = snapshot();
    EXPECT_FALSE(approveLikeWindow(QStringLiteral("fmxj_TurnClass"), QStringLiteral("xj_TurnClass"), rowId,
                                   QStringLiteral("S1"))
                     .ok);
    EXPECT_FALSE(conn().inTransaction());
    EXPECT_EQ(snapshot(), before);
}

// Inside the caller's transaction the library neither commits nor undoes the caller's own work.
TEST_P(ApprovalTest, TheLibraryWorksInsideTheCallersTransaction) {
    addDoc(QStringLiteral("xj_Suspend"), {{"StudentNO", "S1"}, {"DepartNO", "01"}, {"ClassNO", "C1"}});
    const QStringList before = snapshot();
    {
        db::Transaction tx(conn());
        // The caller's own write, inside the caller's transaction.
        exec("insert into xj_Award_Punish (StudentNO, Award_Punish_ID) values ('S2', 'T')");
        ASSERT_TRUE(apply(QStringLiteral("fmXj_Suspend"), QStringLiteral("S1")).ok);
        // The library did not commit the transaction it found open.
        EXPECT_TRUE(conn().inTransaction());
        // a refused call inside the same transaction
        EXPECT_FALSE(apply(QStringLiteral("fmXj_Suspend"), QStringLiteral("S2")).ok);
        EXPECT_TRUE(conn().inTransaction());
    } // not committed: everything goes
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(conn().scalar(QStringLiteral("select count(*) from xj_Award_Punish")).toInt(), 0);

    {
        db::Transaction tx(conn());
        exec("insert into xj_Award_Punish (StudentNO, Award_Punish_ID) values ('S2', 'T')");
        // The history step now fails, after the student row step has run.
        exec("alter table xj_Unusal rename column Remark to Remark2");
        EXPECT_FALSE(apply(QStringLiteral("fmXj_Suspend"), QStringLiteral("S1")).ok);
        EXPECT_TRUE(conn().inTransaction());
        tx.commit();
    }
    EXPECT_EQ(conn().scalar(QStringLiteral("select count(*) from xj_Award_Punish")).toInt(), 1);
    // S1's suspension flag stayed 0 while the caller's insert was committed: the library took back
    // its own partial work without undoing the caller's.
    EXPECT_EQ(student(QStringLiteral("S1")).value("issuspend").toString(), QStringLiteral("0"));
}

// Runs the suite once for each database kind TAVU_DB_KINDS lists, named by TAVU_DB_KIND_NAME.
INSTANTIATE_TEST_SUITE_P(Db, ApprovalTest, TAVU_DB_KINDS, TAVU_DB_KIND_NAME);

} // namespace tavu::test
