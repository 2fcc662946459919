// Awards and punishments: the search as a table of criteria (every typed value bound), the records'
// checks and a record entered through the window.

#include "tests/modules/status_moves/movesfixture.h"

#include "common/depttree.h"
#include "modules/status/award/award_rules.h"
#include "platform/db/dataset.h"

#include <QComboBox>
#include <QDate>
#include <QDateTime>
#include <QLineEdit>
#include <QTableView>

namespace tavu::test {

using vardosi::AwardCriteria;

// Adds direct record inserts and a search runner on top of the shared school. The searches bypass
// the window and run the query the module builds.
class Awards : public MovesTest {
protected:
    // Every record gets TheLevel 校级 and ShowItInStdDangAnID 'T'. orderDate is a QVariant so a test
    // can store a date-time with a time of day as well as a plain date.
    void addRecord(const QString& depart, const QString& classNo, const QString& student, const QString& name,
                   const QString& flag, const QVariant& orderDate) {
        conn().exec(
            QStringLiteral("insert into xj_Award_Punish (DepartNO, ClassNO, StudentNO, StudentName, "
                           "Award_Punish_ID, TheLevel, OrderDate, ShowItInStdDangAnID) values (:d, :c, :s, "
                           ":n, :f, '校级', :o, 'T')"),
            {{QStringLiteral("d"), depart},
             {QStringLiteral("c"), classNo},
             {QStringLiteral("s"), student},
             {QStringLiteral("n"), name},
             {QStringLiteral("f"), flag},
             {QStringLiteral("o"), orderDate}});
    }
    // The students found, in the list's order.
    QStringList found(const AwardCriteria& c, const QString& user = QStringLiteral("admin")) {
        // The query is built with the rights SQL for user, and that is what narrows the d1 cases
        // below to D01.
        const vardosi::AwardQuery q = vardosi::awardSearchQuery(c, DepartRightsSQL(false, user));
        db::DataSet ds(&conn());
        ds.setCommandText(q.sql);
        // Every parameter the query carries is bound by name before open, so typed values such as
        // O'Brien reach the database as values, not as SQL text.
        for (auto it = q.params.constBegin(); it != q.params.constEnd(); ++it)
            ds.setParam(it.key(), it.value());
        ds.open();
        QStringList out;
        // Rows are read in the result's order, and the cases compare whole lists, so order matters
        // as well as membership.
        for (int r = 0; r < ds.rowCount(); ++r)
            out << ds.value(r, ds.fieldIndex(QStringLiteral("StudentNO"))).toString();
        return out;
    }
};

// S1 "O'Brien" has an award decided on Y-03-10 in the afternoon; S2 a punishment of Y-03-11; S3
// (D02) an award stored as 't' on Y-03-05.
TEST_P(Awards, SearchFindsTheRecordsOfTheCriteria) {
    // y is the server's year, so the March dates below fall in the year the fixture counted from.
    const int y = year();
    addRecord(QStringLiteral("D01"), QStringLiteral("C01"), QStringLiteral("S1"), QStringLiteral("O'Brien"),
              QStringLiteral("T"), QDateTime(QDate(y, 3, 10), QTime(14, 30)));
    addRecord(QStringLiteral("D01"), QStringLiteral("C01"), QStringLiteral("S2"), QStringLiteral("李四"),
              QStringLiteral("F"), QDate(y, 3, 11));
    addRecord(QStringLiteral("D02"), QStringLiteral("C'Q"), QStringLiteral("S3"), QStringLiteral("王五"),
              QStringLiteral("t"), QDate(y, 3, 5));
    addUser(QStringLiteral("d1"), QStringLiteral("fmxj_Award_Punish"), {QStringLiteral("D01")});
    // with builds a default AwardCriteria and lets a lambda set its fields, so each case can be
    // written inline in the const array.
    const auto with = [](auto set) {
        AwardCriteria c;
        set(c);
        return c;
    };
    const struct {
        const char* name;
        AwardCriteria criteria;
        QString user;
        QStringList students;
    } cases[] = {
        {"nothing ticked: by department, class, date",
         {},
         QStringLiteral("admin"),
         {QStringLiteral("S1"), QStringLiteral("S2"), QStringLiteral("S3")}},
        {"department-limited user", {}, QStringLiteral("d1"), {QStringLiteral("S1"), QStringLiteral("S2")}},
        {"name with a quote",
         with([](AwardCriteria& c) {
             // The quote in the name must be matched, not break the statement.
             c.byName = true;
             c.name = QStringLiteral("O'Brien");
         }),
         QStringLiteral("admin"),
         {QStringLiteral("S1")}},
        {"name typed but not ticked",
         with([](AwardCriteria& c) { c.name = QStringLiteral("nobody"); }),
         QStringLiteral("admin"),
         {QStringLiteral("S1"), QStringLiteral("S2"), QStringLiteral("S3")}},
        {"class with a quote",
         with([](AwardCriteria& c) {
             // C'Q belongs to D02, so admin finds only S3.
             c.byClass = true;
             c.classNo = QStringLiteral("C'Q");
         }),
         QStringLiteral("admin"),
         {QStringLiteral("S3")}},
        {"class of another department for a limited user",
         with([](AwardCriteria& c) {
             // The same class for d1 gives nothing: C'Q lies outside D01, even though a record for
             // it exists.
             c.byClass = true;
             c.classNo = QStringLiteral("C'Q");
         }),
         QStringLiteral("d1"),
         {}},
        {"department and number",
         with([](AwardCriteria& c) {
             c.byDepart = true;
             c.departNo = QStringLiteral("D01");
             c.byStudent = true;
             c.studentNo = QStringLiteral("S2");
         }),
         QStringLiteral("admin"),
         {QStringLiteral("S2")}},
        {"end date included",
         with([y](AwardCriteria& c) {
             // S1's record, decided at 14:30 on the last day, is still found, so the upper bound
             // covers that whole day. S2 on the 11th and S3 on the 5th fall outside the range.
             c.byDate = true;
             c.from = QDate(y, 3, 6);
             c.to = QDate(y, 3, 10);
         }),
         QStringLiteral("admin"),
         {QStringLiteral("S1")}},
        {"start date included",
         with([y](AwardCriteria& c) {
             // A one-day range on the 5th still finds S3, so the lower bound includes its own day.
             c.byDate = true;
             c.from = QDate(y, 3, 5);
             c.to = QDate(y, 3, 5);
         }),
         QStringLiteral("admin"),
         {QStringLiteral("S3")}},
        {"awards in either letter case",
         with([](AwardCriteria& c) { c.onlyAwards = true; }),
         QStringLiteral("admin"),
         {QStringLiteral("S1"), QStringLiteral("S3")}},
        {"punishments",
         with([](AwardCriteria& c) { c.onlyPunishments = true; }),
         QStringLiteral("admin"),
         {QStringLiteral("S2")}},
        {"both flags find nothing",
         with([](AwardCriteria& c) {
             // The two flags exclude each other, so ticking both yields an empty list rather than
             // every record.
             c.onlyAwards = true;
             c.onlyPunishments = true;
         }),
         QStringLiteral("admin"),
         {}},
    };
    // SCOPED_TRACE names the failing case, and EXPECT_EQ keeps the loop going so every case is
    // reported.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(found(c.criteria, c.user), c.students);
    }
}

// Needs no database, so it is a plain TEST. Lower-case t gives the award word, an unknown flag
// comes back unchanged, and the levels query maps the award word to AWARD, f to PUNISH, and an
// empty flag to a query with two parameters.
TEST(AwardTexts, FlagAndLevels) {
    EXPECT_EQ(vardosi::awardFlagText(QStringLiteral("t")), QStringLiteral("奖励"));
    EXPECT_EQ(vardosi::awardFlagText(QStringLiteral("F")), QStringLiteral("处分"));
    EXPECT_EQ(vardosi::awardFlagText(QStringLiteral("X")), QStringLiteral("X"));
    EXPECT_EQ(vardosi::awardLevelsQuery(QStringLiteral("奖励")).params.value(QStringLiteral("TypeID")),
              QStringLiteral("AWARD"));
    EXPECT_EQ(vardosi::awardLevelsQuery(QStringLiteral("f")).params.value(QStringLiteral("TypeID")),
              QStringLiteral("PUNISH"));
    EXPECT_EQ(vardosi::awardLevelsQuery(QString()).params.size(), 2);
}

// Through the entry: an incomplete record is refused with the full list of fields; a complete one is
// saved with the chosen student's name and shown with the flag's word.
TEST_P(Awards, WindowEntersARecord) {
    // 200 is the window code passed to Load_Vardosi. On failure, the prompts gathered so far are
    // printed to show why no window came back.
    QWidget* w = open(200);
    ASSERT_NE(w, nullptr) << prompts->texts().join('\n').toStdString();
    auto* grid = child<QTableView>(w, "DBGridEhMain");
    click(w, "btnNew");
    // Accepts either a shown editor panel or a window never shown, since isVisible is false for
    // children of a hidden window.
    ASSERT_TRUE(child<QWidget>(w, "pnEditor")->isVisible() || !w->isVisible());
    // Department first, then class, then student, with each pick emitting activated. The student
    // pick fills the name from the S3 row made in SetUp.
    ASSERT_TRUE(choose(w, "edtDepartNO", QStringLiteral("D02")));
    ASSERT_TRUE(choose(w, "edtClassNO", QStringLiteral("C'Q")));
    ASSERT_TRUE(choose(w, "edtStudentNO", QStringLiteral("S3")));
    EXPECT_EQ(child<QLineEdit>(w, "edtStudentName")->text(), QStringLiteral("王五"));
    ASSERT_TRUE(choose(w, "edtAward_PunishType", QStringLiteral("处分")));
    // Cleared so that lastText can only come from this save.
    prompts->clear();
    click(w, "btnSave");
    // Level, archive flag and reason are still empty, so the save is refused and no row is
    // written.
    EXPECT_EQ(prompts->lastText(), vardosi::kAwardIncomplete);
    EXPECT_EQ(count(QStringLiteral("select count(*) from xj_Award_Punish")), 0);
    // the levels follow the flag: punishments only
    const QStringList levels = items(w, "edtTheLevel");
    ASSERT_FALSE(levels.isEmpty());
    // The level list holds as many items as there are PUNISH codes, showing it was reloaded for
    // the punishment flag.
    EXPECT_EQ(count(QStringLiteral("select count(*) from bs_OtherCode where TypeID='PUNISH'")),
              levels.size());
    ASSERT_TRUE(choose(w, "edtTheLevel", levels.first()));
    ASSERT_TRUE(choose(w, "edtShowItInStdDangAnID", QStringLiteral("F")));
    // setText alone does not emit textEdited, so the signal is raised by hand as typing would
    // raise it.
    child<QLineEdit>(w, "edtTheReason")->setText(QStringLiteral("旷课"));
    Q_EMIT child<QLineEdit>(w, "edtTheReason")->textEdited(QStringLiteral("旷课"));
    click(w, "btnSave");
    // Exactly one row holds every chosen value, with the student name taken from the student pick.
    EXPECT_EQ(text(QStringLiteral(
                  "select DepartNO || '|' || ClassNO || '|' || StudentNO || '|' || StudentName || '|' "
                  "|| Award_Punish_ID || '|' || TheLevel || '|' || ShowItInStdDangAnID || '|' || "
                  "TheReason from xj_Award_Punish")),
              QStringLiteral("D02|C'Q|S3|王五|F|") + levels.first() + QStringLiteral("|F|旷课"));
    // OrderDate and OPDate were never entered, yet the save must have filled in both.
    EXPECT_EQ(
        count(QStringLiteral("select count(*) from xj_Award_Punish where OrderDate is not null and OPDate is "
                             "not null")),
        1);
    // The stored F must appear as the word 处分 in some cell of row 0, so the loop checks every
    // column.
    ASSERT_EQ(grid->model()->rowCount(), 1);
    bool shownAsWord = false;
    for (int c = 0; c < grid->model()->columnCount(); ++c)
        shownAsWord |= grid->model()->index(0, c).data().toString() == QStringLiteral("处分");
    EXPECT_TRUE(shownAsWord);
}

// A limited user lists only the records of his departments and picks only them.
TEST_P(Awards, WindowFollowsDepartmentRights) {
    addRecord(QStringLiteral("D01"), QStringLiteral("C01"), QStringLiteral("S1"), QStringLiteral("张三"),
              QStringLiteral("T"), QDate(year(), 3, 1));
    addRecord(QStringLiteral("D02"), QStringLiteral("C'Q"), QStringLiteral("S3"), QStringLiteral("王五"),
              QStringLiteral("F"), QDate(year(), 3, 2));
    // The window key is in lower case here, unlike in the search test, and d2 must still reach the
    // window with it.
    addUser(QStringLiteral("d2"), QStringLiteral("fmxj_award_punish"), {QStringLiteral("D02")});
    QWidget* w = open(200, QStringLiteral("d2"));
    ASSERT_NE(w, nullptr);
    // Only the D02 record is listed, and both department combos, the editor's and the search's,
    // offer D02 alone.
    EXPECT_EQ(child<QTableView>(w, "DBGridEhMain")->model()->rowCount(), 1);
    EXPECT_EQ(items(w, "edtDepartNO"), QStringList{QStringLiteral("D02  机电系")});
    EXPECT_EQ(items(w, "edtSeekDepartNO"), QStringList{QStringLiteral("D02  机电系")});
}

// Runs every Awards TEST_P once per kind in TAVU_DB_KINDS, naming each instance with
// TAVU_DB_KIND_NAME.
INSTANTIATE_TEST_SUITE_P(Db, Awards, TAVU_DB_KINDS, TAVU_DB_KIND_NAME);

} // namespace tavu::test
