/*
 * Tests the major rules on bs_Major as the admin and as a clerk granted one department. It checks
 * the order in which a candidate row's faults are reported, which departments a user may choose,
 * and that a refused save leaves an enclosing transaction open and intact. SetUp stores two
 * departments, one major '00101' under '001' and the clerk's grant on '002'.
 */
#include "modules/base/major_rules.h"
#include "rulesfixture.h"

#include "common/globals.h"
#include "platform/db/connection.h"
#include "platform/db/transaction.h"

using namespace tavu;
using namespace tavu::test;

namespace {

// The logged-in user for one test.
struct UserScope {
    // Saves the current gUserID and restores it on destruction, so a failing assertion still
    // leaves the next test with the previous user.
    explicit UserScope(const QString& user) : saved(gUserID) { gUserID = user; }
    ~UserScope() { gUserID = saved; }
    QString saved;
};

class MajorRules : public RulesFixture {
protected:
    void SetUp() override {
        RulesFixture::SetUp();
        for (const char* sql : {
                 "insert into bs_Depart (DepartNO, DepartName, HasMajor) values ('001', '信息技术系', 1)",
                 "insert into bs_Depart (DepartNO, DepartName, HasMajor) values ('002', '机电工程系', 1)",
                 "insert into bs_Major (MajorNO, MajorName, DepartNO, StudyYears) values ('00101', "
                 "'计算机应用', '001', 3)",
                 "insert into sy_UsersFlagInDepart (UserID, DepartNO, CanAccess) values ('clerk', '002', 1)",
             })
            conn().exec(QString::fromUtf8(sql));
    }
};

// The department defaults to '001', which already holds major '00101'.
QVariantMap major(const char* code, const char* name, const QVariant& years, const char* depart = "001") {
    return {{QStringLiteral("MajorNO"), QString::fromUtf8(code)},
            {QStringLiteral("MajorName"), QString::fromUtf8(name)},
            {QStringLiteral("StudyYears"), years},
            {QStringLiteral("DepartNO"), QString::fromUtf8(depart)}};
}

// One message covers a missing code, a missing name and a study length that is empty or 0; only
// the column differs.
const QString kRequired = QStringLiteral("专业代码、名称不可为空或学制不可为0！");

TEST_P(MajorRules, RowsAreCheckedInTheWindowsOrder) {
    UserScope admin(QStringLiteral("admin"));
    prandel::applyMajorRules(open(QStringLiteral("bs_Major")));
    expectCases({
        {"fit", major("00102", "电子商务", 3), {}, {}},
        {"no code", major("", "电子商务", 3), kRequired, QStringLiteral("MajorNO")},
        {"no name", major("00102", "", 3), kRequired, QStringLiteral("MajorName")},
        {"no length of study", major("00102", "电子商务", QVariant()), kRequired,
         QStringLiteral("StudyYears")},
        {"length of study 0", major("00102", "电子商务", 0), kRequired, QStringLiteral("StudyYears")},
        {"length of study not a number is named first", major("00102", "电子商务", QStringLiteral("三")),
         QStringLiteral("[学制(年)]必须是整数！"), QStringLiteral("StudyYears")},
        {"a bad code is named before a missing name", major("001/2", "", 3),
         QStringLiteral("[专业代码]中不可含有"), QStringLiteral("MajorNO")},
        {"code too long", major("00102345", "电子商务", 3), QStringLiteral("[专业代码]最长只能有7个字符！"),
         QStringLiteral("MajorNO")},
        {"unknown department", major("00901", "旅游", 3, "009"),
         QStringLiteral("第2行：科系代码[009]不存在或您无权使用该科系！"), QStringLiteral("DepartNO")},
        {"code used by another department's major", major("00101", "重复", 3, "002"),
         QStringLiteral("当前专业代码已经存在!\n重复的代码:00101"), QStringLiteral("MajorNO")},
    });
}

// The clerk may only choose '002', granted in SetUp. Department '001' exists but is refused with
// the same text as an unknown department.
TEST_P(MajorRules, DepartmentMustBeOneTheUserMaySee) {
    UserScope clerk(QStringLiteral("clerk"));
    prandel::applyMajorRules(open(QStringLiteral("bs_Major")));
    expectCases({
        {"granted department", major("00202", "模具", 3, "002"), {}, {}},
        {"department of another user", major("00102", "电子商务", 3, "001"),
         QStringLiteral("第2行：科系代码[001]不存在或您无权使用该科系！"), QStringLiteral("DepartNO")},
    });
}

TEST_P(MajorRules, RefusedSaveLeavesTheCallersTransactionAlone) {
    UserScope admin(QStringLiteral("admin"));
    // The filter leaves major '00101' out of the loaded rows, so the duplicate below can only be
    // found by asking the database.
    core::Maintenance& m = open(QStringLiteral("bs_Major"), QStringLiteral("where DepartNO='002'"));
    prandel::applyMajorRules(m);
    {
        db::Transaction outer(conn());
        // A change made in the outer transaction before the save; it must survive both the refused
        // save and the commit.
        conn().exec(QStringLiteral("update bs_Depart set DepartName='机电系' where DepartNO='002'"));
        ds().append();
        for (auto [field, value] : major("00101", "重复", 3, "002").asKeyValueRange())
            ds().setValue(field, value);
        const core::Result r = m.save();
        ASSERT_EQ(r.outcome, core::Result::Outcome::Refused);
        EXPECT_TRUE(r.refusal.text.startsWith(QStringLiteral("当前专业代码已经存在!")))
            << r.refusal.text.toStdString();
        // The refused save must neither commit nor roll back the caller's transaction.
        EXPECT_TRUE(conn().inTransaction());
        outer.commit();
    }
    EXPECT_EQ(
        conn().scalar(QStringLiteral("select DepartName from bs_Depart where DepartNO='002'")).toString(),
        QStringLiteral("机电系"));
    // Only the major from SetUp is stored; the refused row was never written.
    EXPECT_EQ(conn().scalar(QStringLiteral("select count(*) from bs_Major")).toInt(), 1);
}

INSTANTIATE_TEST_SUITE_P(Db, MajorRules, TAVU_DB_KINDS, TAVU_DB_KIND_NAME);

} // namespace
