// The status records of the demonstration school agree with its register, and each pending document
// can be approved.

#include "tests/libs/approval/approvalfixture.h"

namespace tavu::test {

namespace {

class DemoStatusTest : public ApprovalTest {
protected:
    void SetUp() override {
        m_db = std::make_unique<TestDatabase>(GetParam());
        schema::ensureDemoData(conn());
    }
    int count(const QString& sql) { return conn().scalar(sql).toInt(); }
};

// The window name, the table and the student flag an approved document leaves set ("" for none).
struct KindOfDemo {
    const char* window;
    const char* table;
    const char* flag;
};
const KindOfDemo kKinds[] = {
    {"fmxj_TurnSchIn", "xj_TurnSchIn", ""},           {"fmxj_TurnSchOut", "xj_TurnSchOut", "IsTurnSchoolOut"},
    {"fmxj_TurnClass", "xj_TurnClass", ""},           {"fmxj_BorrIn", "xj_BorrIn", "IsBorrowSTDIn"},
    {"fmxj_BorrOut", "xj_BorrOut", "IsBorrowSTDOut"}, {"fmXj_FailGrade", "xj_FailGrade", ""},
    {"fmXj_DropOut", "xj_DropOut", "IsDropOut"},      {"fmXj_Suspend", "xj_Suspend", "IsSuspend"},
};

} // namespace

TEST_P(DemoStatusTest, RecordsAgreeWithTheRegisterAndPendingDocumentsApprove) {
    for (const KindOfDemo& k : kKinds) {
        SCOPED_TRACE(k.table);
        const QString table = QString::fromLatin1(k.table);
        EXPECT_GE(count(QStringLiteral("select count(*) from %1 where CheckID = 'T'").arg(table)), 1);
        EXPECT_GE(count(QStringLiteral("select count(*) from %1 where CheckID = 'F'").arg(table)), 1);
        // Every approved document has its history line, and (until a return) its flag on the student.
        const bool returns =
            table == "xj_BorrIn" || table == "xj_BorrOut" || table == "xj_DropOut" || table == "xj_Suspend";
        const QString sql = QStringLiteral("select StudentNO, OPDate, %1 from %2 where CheckID = 'T'")
                                .arg(returns ? QStringLiteral("ReturnID") : QStringLiteral("'F'"), table);
        for (const QString& doc : rows(sql)) {
            const QStringList f = doc.split('|');
            EXPECT_EQ(
                rows(QStringLiteral("select StudentNO from xj_Unusal where StudentNO = :No and TheDate = :D"),
                     {{"No", f[0]}, {"D", QDateTime(QDate::fromString(f[1], "yyyy-MM-dd"), QTime(0, 0))}})
                    .size(),
                1)
                << doc.toStdString();
            if (*k.flag && f[2] != QStringLiteral("T")) {
                EXPECT_EQ(student(f[0]).value(QString::fromLatin1(k.flag).toLower()).toString(),
                          QStringLiteral("1"))
                    << doc.toStdString();
            }
        }
    }
    // Head counts are the students on each class's register; graduations keep the count they left with.
    EXPECT_EQ(count("select count(*) from bs_Class c where coalesce(c.ManNum, 0) <> (select count(*) from "
                    "bs_Student s where s.ClassNO = c.ClassNO and coalesce(s.IsDropOut, 0) = 0 and "
                    "coalesce(s.IsTurnSchoolOut, 0) = 0)"),
              0);
    EXPECT_GT(count("select count(*) from xj_Graduate"), 0);
    EXPECT_EQ(count("select count(*) from xj_Graduate"),
              count("select count(*) from bs_Class where IsGraduated = 1"));
    EXPECT_EQ(count("select count(*) from xj_Graduate where GraduateManNum <> ManNum or CheckID <> 'T'"), 0);
    EXPECT_GE(count("select count(*) from xj_Award_Punish where Award_Punish_ID = 'T'"), 1);
    EXPECT_GE(count("select count(*) from xj_Award_Punish where Award_Punish_ID = 'F'"), 1);
    EXPECT_EQ(
        count("select count(*) from xj_Award_Punish a left join bs_Student s on s.StudentNO = a.StudentNO "
              "where s.StudentNO is null"),
        0);

    // Each pending document goes through the approval as a window would send it.
    for (const KindOfDemo& k : kKinds) {
        SCOPED_TRACE(k.table);
        const QStringList pending =
            rows(QStringLiteral("select RowID, StudentNO, OPDate from %1 where CheckID = 'F'").arg(k.table));
        ASSERT_FALSE(pending.isEmpty());
        const QStringList f = pending.front().split('|');
        const approval::Outcome r = approveLikeWindow(QString::fromLatin1(k.window),
                                                      QString::fromLatin1(k.table), f[0].toInt(), f[1], f[2]);
        EXPECT_TRUE(r.ok) << r.message.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Db, DemoStatusTest, TAVU_DB_KINDS, TAVU_DB_KIND_NAME);

} // namespace tavu::test
