// The bureau's import of its schools' report files (code 703), through the window the entry opens,
// on SQLite and PostgreSQL: the school chosen marks every row, graduated classes stay behind while
// their students come, a second report replaces the same keys and the school's departments, a
// refused batch leaves the school's earlier rows, crafted keys touch nothing else, and a report of
// another school is asked about first.

#include "tests/modules/bureau/bureaufixture.h"

#include "modules/base/student/student_window.h"
#include "modules/bureau/schoolimport.h"
#include "modules/bureau/schoolimport_window.h"
#include "platform/db/connection.h"
#include "platform/db/dataset.h"

#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeWidget>
#include <thread>

namespace tavu::test {

using zentaro::Tfmbs_GetSchoolData;

class BureauImportTest : public BureauTest {
protected:
    // Opens the import window, the file and the school, and presses "确定".
    void import(const QString& file, const QString& schoolNo) {
        auto* w = static_cast<Tfmbs_GetSchoolData*>(open(703));
        ASSERT_NE(w, nullptr) << prompts->texts().join(QLatin1Char('\n')).toStdString();
        w->setFileChooser([&](QWidget*) { return file; });
        child<QPushButton>(w, "btnBrowse")->click();
        auto* school = child<QComboBox>(w, "edtEduSchoolNO");
        school->setCurrentIndex(school->findData(schoolNo));
        auto* ok = child<QPushButton>(w, "btnExport");
        ASSERT_TRUE(ok->isEnabled()) << prompts->texts().join(QLatin1Char('\n')).toStdString();
        ok->click();
        m_lastReport = w->reportText();
        auto* gauge = child<QProgressBar>(w, "pbGauge");
        m_lastGauge = {gauge->value(), gauge->maximum()};
    }
    QStringList students(const char* school) {
        return column(
            QStringLiteral("select StudentNO from bs_EduStudent where SchoolNO=:S order by StudentNO"),
            {{QStringLiteral("S"), QString::fromLatin1(school)}});
    }
    QString m_lastReport;
    std::pair<int, int> m_lastGauge; // value and maximum at the end of the last import
};

// Students of a report in statements of a hundred rows each: (StudentNO, DepartNO, ClassNO, SN_NO,
// StudentName, InSumScore, Remark), each row's values as SQL texts.
QStringList studentInserts(const QStringList& rows) {
    QStringList out;
    for (qsizetype from = 0; from < rows.size(); from += 100)
        out << QStringLiteral("insert into bs_Student (StudentNO, DepartNO, ClassNO, SN_NO, StudentName, "
                              "InSumScore, Remark) values ") +
                   rows.mid(from, 100).join(QStringLiteral(", "));
    return out;
}

TEST_P(BureauImportTest, TwoSchoolsReportsGoUnderTheSchoolsChosen) {
    const QString a = writeReport(schoolA(), QStringLiteral("青禾中学"));
    const QString b = writeReport(schoolB(), QStringLiteral("临江职校"));
    import(a, QStringLiteral("A01"));
    EXPECT_EQ(prompts->lastText(), QStringLiteral("数据导入完毕！"));
    import(b, QStringLiteral("B02"));
    EXPECT_EQ(prompts->lastText(), QStringLiteral("数据导入完毕！"));

    // Every row carries the code chosen; the same student number lives in both schools.
    EXPECT_EQ(students("A01"), (QStringList{"S01", "S02", "S03", "S04", "S05"}));
    EXPECT_EQ(students("B02"), (QStringList{"B02", "S01"}));
    EXPECT_EQ(count(QStringLiteral("select count(*) from bs_EduStudent where SchoolNO not in ('A01','B02')")),
              0);
    EXPECT_EQ(column(QStringLiteral("select DepartName from bs_EduDepart where SchoolNO='B02'")),
              QStringList{"机电系"});
    EXPECT_EQ(column(QStringLiteral("select MajorNO from bs_EduMajor where SchoolNO='A01'")),
              QStringList{"0010001"});
    // The graduated class stays behind, its student comes.
    EXPECT_EQ(
        column(QStringLiteral("select ClassNO_L from bs_EduClass where SchoolNO='A01' order by ClassNO_L")),
        (QStringList{"C2401", "H2401"}));
    EXPECT_EQ(column(QStringLiteral(
                  "select ClassNO_L from bs_EduStudent where SchoolNO='A01' and StudentNO='S05'")),
              QStringList{"G2101"});
    // The class of a student is kept as the school reported it; the password never travelled.
    EXPECT_EQ(column(QStringLiteral(
                  "select StudentName from bs_EduStudent where SchoolNO='B02' and StudentNO='S01'")),
              QStringList{"周一"});
    EXPECT_EQ(count(QStringLiteral("select count(*) from bs_EduStudent where WebPassWord is not null")), 0);
    EXPECT_TRUE(m_lastReport.contains(QStringLiteral("记录读取完毕！源表记录数：2  目标表记录数：2")))
        << m_lastReport.toStdString();
}

// A class's graduated mark in every state a school's file holds: 0 and an empty mark (NULL) are
// current classes and come over, 1 stays behind (its student still comes); the file's class count
// says the same.
TEST_P(BureauImportTest, AClassWithAnEmptyGraduatedMarkIsACurrentClass) {
    QStringList school{"insert into bs_Depart (DepartNO, DepartName, HasMajor) values ('001', '初中部', 0)"};
    const struct {
        const char* cls;
        const char* mark;
    } classes[] = {{"K0", "0"}, {"KN", "null"}, {"K1", "1"}};
    for (const auto& c : classes)
        school << QStringLiteral("insert into bs_Class (DepartNO, ClassNO, ClassName, IsGraduated) values "
                                 "('001', '%1', '%1班', %2)")
                      .arg(QString::fromLatin1(c.cls), QString::fromLatin1(c.mark))
               << QStringLiteral("insert into bs_Student (StudentNO, DepartNO, ClassNO, SN_NO, StudentName) "
                                 "values ('%1-1', '001', '%1', 1, '学生')")
                      .arg(QString::fromLatin1(c.cls));
    import(writeReport(school, QStringLiteral("青禾中学")), QStringLiteral("A01"));
    EXPECT_EQ(
        column(QStringLiteral("select ClassNO_L from bs_EduClass where SchoolNO='A01' order by ClassNO_L"))
            .join(QLatin1Char('|'))
            .toStdString(),
        "K0|KN");
    EXPECT_TRUE(
        m_lastReport.contains(QStringLiteral("\n班级：2（另有已毕业的班级 1 个，不导入；其学生照常导入）\n")))
        << m_lastReport.toStdString();
    EXPECT_EQ(students("A01"), (QStringList{"K0-1", "K1-1", "KN-1"}));
}

// A report of more students than one part of the import's deletes (500) and than one step of its
// gauge, imported twice: the second replaces the first row for row, in every part. Student numbers
// are made only of digits (two differ only by a leading zero); the entrance score is a decimal; the
// remark is NULL, empty or a text by turns, and the second report turns each into another; the
// school's students the second report leaves out stay, and the other school's students of the same
// numbers are not touched.
TEST_P(BureauImportTest, AReportOfMoreStudentsThanOnePartReplacesTheFirstRowForRow) {
    struct Pupil {
        QString no, depart, cls, name;
        int score = 0;  // hundredths
        QString remark; // "~" NULL
    };
    const auto pupil = [](int i, int round) {
        Pupil p;
        p.no = QStringLiteral("2024%1").arg(i, 6, 10, QLatin1Char('0'));
        p.cls = i % 5 == 0 ? QStringLiteral("H2401")
                : i % 2    ? QStringLiteral("C2401")
                           : QStringLiteral("C2402");
        p.depart = i % 5 == 0 ? QStringLiteral("002") : QStringLiteral("001");
        p.name = (round == 1 ? QStringLiteral("甲") : QStringLiteral("乙")) + QString::number(i);
        p.score = (round == 1 ? 40050 : 60025) + i % 100 * 100;
        const int r = (i + round) % 3;
        p.remark = r == 0   ? QStringLiteral("~")
                   : r == 1 ? QString()
                            : QStringLiteral("备注%1-%2").arg(i).arg(round);
        return p;
    };
    const auto sql = [](const Pupil& p, int sn) {
        const QString remark = p.remark == QLatin1String("~")
                                   ? QStringLiteral("null")
                                   : QLatin1Char('\'') + p.remark + QLatin1Char('\'');
        return QStringLiteral("('%1', '%2', '%3', %4, '%5', %6.%7, %8)")
            .arg(p.no, p.depart, p.cls)
            .arg(sn)
            .arg(p.name)
            .arg(p.score / 100)
            .arg(p.score % 100, 2, 10, QLatin1Char('0'))
            .arg(remark);
    };
    const QString newClass = QStringLiteral("insert into bs_Class (DepartNO, ClassNO, ClassName, "
                                            "IsGraduated) values ('001', 'C2402', '初一(2)班', 0)");
    // First report: 1..1200 and the two numbers of one value.
    QMap<QString, Pupil> expected;
    QStringList first;
    for (int i = 1; i <= 1200; ++i) {
        const Pupil p = pupil(i, 1);
        expected.insert(p.no, p);
        first << sql(p, i);
    }
    const Pupil zero{QStringLiteral("0123"),
                     QStringLiteral("001"),
                     QStringLiteral("C2401"),
                     QStringLiteral("零一二三"),
                     10000,
                     QStringLiteral("~")};
    const Pupil plain{QStringLiteral("123"),
                      QStringLiteral("001"),
                      QStringLiteral("C2401"),
                      QStringLiteral("一二三"),
                      20000,
                      QString()};
    for (const Pupil& p : {zero, plain}) {
        expected.insert(p.no, p);
        first << sql(p, 0);
    }
    // Second report: 1..1100 changed, 1101..1200 left out (they stay), 1201..1250 new; "123" changed.
    QStringList second;
    for (int i = 1; i <= 1250; ++i) {
        if (i > 1100 && i <= 1200) continue;
        const Pupil p = pupil(i, 2);
        expected.insert(p.no, p);
        second << sql(p, i);
    }
    Pupil renamed = plain;
    renamed.name = QStringLiteral("一二三改");
    renamed.score = 20050;
    renamed.remark = QStringLiteral("改");
    expected.insert(renamed.no, renamed);
    second << sql(renamed, 0);

    // The other school holds students of some of the same numbers, one in each part.
    QStringList other = schoolB();
    QStringList otherRows;
    for (int i : {1, 600, 1150, 1200})
        otherRows << QStringLiteral("('2024%1', '001', 'M2401', 9, '他校%1', 1.25, null)")
                         .arg(i, 6, 10, QLatin1Char('0'));
    otherRows << QStringLiteral("('0123', '001', 'M2401', 9, '他校0123', 1.25, '')");
    import(writeReport(other + studentInserts(otherRows), QStringLiteral("临江职校")), QStringLiteral("B02"));
    const QString otherSql = QStringLiteral(
        "select StudentNO, StudentName, cast(InSumScore * 100 as integer), coalesce(Remark, '~') from "
        "bs_EduStudent where SchoolNO='B02' order by StudentNO");
    const QStringList otherBefore = rowsOf(conn(), otherSql);
    ASSERT_EQ(otherBefore.size(), 7);

    import(writeReport(schoolA() << newClass << studentInserts(first), QStringLiteral("青禾中学")),
           QStringLiteral("A01"));
    EXPECT_EQ(count(QStringLiteral("select count(*) from bs_EduStudent where SchoolNO='A01'")), 5 + 1202);
    import(writeReport(schoolA() << newClass << studentInserts(second), QStringLiteral("青禾中学")),
           QStringLiteral("A01"));
    EXPECT_EQ(prompts->lastText(), QStringLiteral("数据导入完毕！"))
        << prompts->texts().join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(m_lastReport.contains(QStringLiteral("记录读取完毕！源表记录数：1156  目标表记录数：1156")))
        << m_lastReport.toStdString();
    EXPECT_EQ(m_lastGauge, std::make_pair(1156, 1156));

    QStringList want;
    for (const Pupil& p : std::as_const(expected))
        want << QStringList{p.no, p.depart, p.cls, p.name, QString::number(p.score), p.remark}.join(
            QLatin1Char('|'));
    QStringList got =
        rowsOf(conn(), QStringLiteral("select StudentNO, DepartNO, ClassNO_L, StudentName, "
                                      "cast(InSumScore * 100 as integer), coalesce(Remark, '~') from "
                                      "bs_EduStudent where SchoolNO='A01' and StudentNO not like 'S%'"));
    want.sort();
    got.sort();
    EXPECT_EQ(got.size(), want.size());
    // The rows that differ, a few at most, rather than two lists of twelve hundred.
    QStringList missing, extra;
    for (const QString& r : want)
        if (!got.contains(r)) missing << r;
    for (const QString& r : got)
        if (!want.contains(r)) extra << r;
    EXPECT_TRUE(missing.isEmpty() && extra.isEmpty())
        << "missing: " << missing.mid(0, 5).join(QStringLiteral("; ")).toStdString()
        << "\nextra: " << extra.mid(0, 5).join(QStringLiteral("; ")).toStdString();
    EXPECT_EQ(students("A01").filter(QRegularExpression(QStringLiteral("^S"))),
              (QStringList{"S01", "S02", "S03", "S04", "S05"}));
    EXPECT_EQ(rowsOf(conn(), otherSql), otherBefore);
}

// The file's counts say what the import leaves out: each table's count differs from the others, so a
// count put on the wrong line shows. The import's own report says it again after the classes.
TEST_P(BureauImportTest, TheFilesCountsSayHowManyGraduatedClassesAreLeftOut) {
    QStringList school = schoolA();
    school << "insert into bs_Depart (DepartNO, DepartName, HasMajor) values ('003', '职高部', 0)";
    // A report carries the classes that have students.
    for (const char* cls : {"G2102", "G2103", "G2104"})
        school << QStringLiteral("insert into bs_Class (DepartNO, ClassNO, ClassName, IsGraduated) values "
                                 "('001', '%1', '毕业班', 1)")
                      .arg(QString::fromLatin1(cls))
               << QStringLiteral("insert into bs_Student (StudentNO, DepartNO, ClassNO, SN_NO, StudentName) "
                                 "values ('%1-1', '001', '%1', 1, '毕业生')")
                      .arg(QString::fromLatin1(cls));
    const QString file = writeReport(school, QStringLiteral("青禾中学"));
    auto* w = static_cast<Tfmbs_GetSchoolData*>(open(703));
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(w->openFile(file));
    EXPECT_TRUE(w->reportText().contains(
        QStringLiteral("来源文件记录数：\n系/学部：3\n专业：1\n"
                       "班级：2（另有已毕业的班级 4 个，不导入；其学生照常导入）\n学生：8\n")))
        << w->reportText().toStdString();

    import(file, QStringLiteral("A01"));
    EXPECT_TRUE(m_lastReport.contains(QStringLiteral("记录读取完毕！源表记录数：2  目标表记录数：2\n"
                                                     "另有已毕业的班级 4 个，不导入；其学生照常导入。")))
        << m_lastReport.toStdString();
    EXPECT_EQ(count(QStringLiteral("select count(*) from bs_EduClass where SchoolNO='A01'")), 2);
    EXPECT_EQ(count(QStringLiteral("select count(*) from bs_EduStudent where SchoolNO='A01'")), 8);

    // A file without graduated classes counts its classes alone.
    ASSERT_TRUE(w->openFile(writeReport(schoolB(), QStringLiteral("临江职校"))));
    EXPECT_TRUE(w->reportText().contains(QStringLiteral("\n班级：1\n学生：2\n")))
        << w->reportText().toStdString();
}

// The students window of the bureau shows the classes the bureau holds: a class that had graduated
// when its school reported was left out, so it has no node; its student is listed under the school
// and under the department.
TEST_P(BureauImportTest, AGraduatedClassLeftOutHasNoNodeButItsStudentIsListed) {
    import(writeReport(schoolA(), QStringLiteral("青禾中学")), QStringLiteral("A01"));
    auto* w = static_cast<prandel::Tfmbs_Student*>(open(9902));
    ASSERT_NE(w, nullptr);
    QTreeWidgetItem* school = w->TreeView1->topLevelItem(0)->child(0);
    ASSERT_EQ(school->text(0), QStringLiteral("青禾中学[A01]"));
    QStringList tree;
    for (int d = 0; d < school->childCount(); ++d) {
        QStringList classes;
        for (int c = 0; c < school->child(d)->childCount(); ++c)
            classes << school->child(d)->child(c)->text(0);
        tree << school->child(d)->text(0) + QLatin1Char(':') + classes.join(QLatin1Char(','));
    }
    EXPECT_EQ(tree, (QStringList{"初中部[001]:初一(1)班[C2401]", "高中部[002]:高一(1)班[H2401]"}));
    const auto listed = [&](QTreeWidgetItem* node) {
        w->TreeView1->setCurrentItem(nullptr);
        w->TreeView1->setCurrentItem(node);
        QStringList out;
        for (int r = 0; r < w->adoMain->rowCount(); ++r)
            out << w->adoMain->value(r, w->adoMain->fieldIndex(QStringLiteral("StudentNO"))).toString();
        return out.join(QLatin1Char(','));
    };
    // The dropped-out S03 is hidden by default.
    EXPECT_EQ(listed(school).toStdString(), "S01,S02,S05,S04");
    EXPECT_EQ(listed(school->child(0)).toStdString(), "S01,S02,S05");
    EXPECT_EQ(listed(school->child(0)->child(0)).toStdString(), "S01,S02");
}

TEST_P(BureauImportTest, ASecondReportReplacesTheSameKeysAndTheSchoolsDepartments) {
    import(writeReport(schoolA(), QStringLiteral("青禾中学")), QStringLiteral("A01"));
    import(writeReport(schoolB(), QStringLiteral("临江职校")), QStringLiteral("B02"));
    // School A again: department 002 is gone and S02 was renamed; S04 (of 002) is no longer sent.
    QStringList again = schoolA();
    again.removeIf([](const QString& s) {
        return s.contains(QLatin1String("'002'")) || s.contains(QLatin1String("'H2401'"));
    });
    again << "update bs_Student set StudentName='王二改' where StudentNO='S02'";
    import(writeReport(again, QStringLiteral("青禾中学")), QStringLiteral("A01"));

    EXPECT_EQ(column(QStringLiteral("select DepartNO from bs_EduDepart where SchoolNO='A01'")),
              QStringList{"001"});
    EXPECT_EQ(column(QStringLiteral(
                  "select StudentName from bs_EduStudent where SchoolNO='A01' and StudentNO='S02'")),
              QStringList{"王二改"});
    // Only the same keys are replaced: what the new report does not carry stays.
    EXPECT_EQ(students("A01"), (QStringList{"S01", "S02", "S03", "S04", "S05"}));
    EXPECT_EQ(
        count(QStringLiteral("select count(*) from bs_EduStudent where SchoolNO='A01' and StudentNO='S01'")),
        1);
    // The other school is not touched, its departments included.
    EXPECT_EQ(students("B02"), (QStringList{"B02", "S01"}));
    EXPECT_EQ(count(QStringLiteral("select count(*) from bs_EduDepart where SchoolNO='B02'")), 1);
}

TEST_P(BureauImportTest, ARefusedBatchLeavesTheSchoolsEarlierRows) {
    import(writeReport(schoolA(), QStringLiteral("青禾中学")), QStringLiteral("A01"));
    const QStringList before = students("A01");
    // The database refuses the second report's students (the bureau keeps identity numbers unique
    // here); the table's deletes of that import go back with its batch.
    conn().exec(QStringLiteral("create unique index ux_test_bodyid on bs_EduStudent (SchoolNO, BodyID)"));
    QStringList twice = schoolA();
    twice << "update bs_Student set BodyID='330100200001010011', StudentName='张一新' where StudentNO in "
             "('S01','S02')";
    prompts->clear();
    import(writeReport(twice, QStringLiteral("青禾中学")), QStringLiteral("A01"));
    EXPECT_TRUE(prompts->anyContains(QStringLiteral("批次提交数据时出错！\r表名：bs_EduStudent\r原因如下：")))
        << prompts->texts().join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(m_lastReport.contains(QStringLiteral("批次提交数据时出错！ 表名：bs_EduStudent")));
    EXPECT_EQ(students("A01"), before);
    EXPECT_EQ(column(QStringLiteral(
                  "select StudentName from bs_EduStudent where SchoolNO='A01' and StudentNO='S01'")),
              QStringList{"张一"});
    // The tables before it were imported all the same.
    EXPECT_EQ(prompts->lastText(), QStringLiteral("数据导入完毕！"));

    // A report whose rows the checks refuse (a student number twice) writes nothing of its table.
    const QString dup = writeReport(schoolA(), QStringLiteral("青禾中学"));
    {
        db::ConnectionSpec spec;
        spec.database = dup;
        db::Connection::open(spec)->exec(QStringLiteral(
            "insert into bs_Student (StudentNO, DepartNO, ClassNO_L, StudentName) values ('s01', "
            "'001', 'C2401', '重号')"));
    }
    prompts->clear();
    conn().exec(QStringLiteral("drop index ux_test_bodyid"));
    import(dup, QStringLiteral("A01"));
    EXPECT_TRUE(prompts->anyContains(QStringLiteral("字段名[学号] 是主键")))
        << prompts->texts().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(students("A01"), before);
}

TEST_P(BureauImportTest, CraftedKeysReplaceNothingButTheirOwnRows) {
    import(writeReport(schoolA(), QStringLiteral("青禾中学")), QStringLiteral("A01"));
    import(writeReport(schoolB(), QStringLiteral("临江职校")), QStringLiteral("B02"));
    const QStringList crafted{
        "insert into bs_Depart (DepartNO, DepartName) values ('001', '初中部')",
        "insert into bs_Major (MajorNO, MajorName, DepartNO) values ('''or''1', '专业', '001')",
        "insert into bs_Class (DepartNO, ClassNO, ClassName, IsGraduated) values ('001', 'C'' or 1=1 --', "
        "'班', 0)",
        "insert into bs_Student (StudentNO, DepartNO, ClassNO, StudentName) values "
        "('S01'' or ''''=''', '001', 'C'' or 1=1 --', '注入')",
    };
    import(writeReport(crafted, QStringLiteral("青禾中学")), QStringLiteral("A01"));
    EXPECT_EQ(students("A01"), (QStringList{"S01", "S01' or ''='", "S02", "S03", "S04", "S05"}));
    EXPECT_EQ(students("B02"), (QStringList{"B02", "S01"}));
    EXPECT_EQ(count(QStringLiteral("select count(*) from bs_EduClass where SchoolNO='A01'")), 3);
    EXPECT_EQ(count(QStringLiteral("select count(*) from bs_EduMajor where SchoolNO='A01'")), 2);
}

TEST_P(BureauImportTest, AReportOfAnotherSchoolIsAskedAboutFirst) {
    const QString a = writeReport(schoolA(), QStringLiteral("青禾中学"));
    // Chosen: B02 临江职校, but the remark names 青禾中学.
    prompts->answer(false);
    import(a, QStringLiteral("B02"));
    ASSERT_FALSE(prompts->shown().empty());
    EXPECT_TRUE(prompts->shown().back().question);
    EXPECT_TRUE(prompts->lastText().contains(QStringLiteral("青禾中学")))
        << prompts->lastText().toStdString();
    EXPECT_TRUE(prompts->lastText().contains(QStringLiteral("临江职校")));
    EXPECT_EQ(count(QStringLiteral("select count(*) from bs_EduStudent")), 0);
    EXPECT_EQ(count(QStringLiteral("select count(*) from bs_EduDepart")), 0);

    prompts->answer(true);
    import(a, QStringLiteral("B02"));
    EXPECT_EQ(prompts->lastText(), QStringLiteral("数据导入完毕！"));
    EXPECT_EQ(students("B02").size(), 5);
    // The school that sent it and the one chosen agree: no question.
    EXPECT_EQ(zentaro::senderQuestion(QStringLiteral(" 临江职校 "), QStringLiteral("B02"),
                                      QStringLiteral("临江职校")),
              QString());
    EXPECT_EQ(zentaro::senderQuestion(QString(), QStringLiteral("B02"), QStringLiteral("临江职校")),
              QString());
}

TEST_P(BureauImportTest, BadFilesAndEmptyChoicesAreRefused) {
    auto* w = static_cast<Tfmbs_GetSchoolData*>(open(703));
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(child<QLineEdit>(w, "edtEduSchoolName")->text(), QStringLiteral("[学校名称]"));
    auto* ok = child<QPushButton>(w, "btnExport");
    EXPECT_FALSE(ok->isEnabled());
    w->importFile();
    EXPECT_EQ(prompts->lastText(), QStringLiteral("[来源文件]和[导入到目标学校名称]都不能为空！"));

    // Not a database; a database without the report's tables; a file that is not there.
    const QString text = m_files.filePath(QStringLiteral("note.dat"));
    {
        QFile f(text);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("这不是数据库文件\n");
    }
    const QString other = m_files.filePath(QStringLiteral("other.dat"));
    {
        db::ConnectionSpec spec;
        spec.database = other;
        auto f = db::Connection::open(spec);
        f->exec(QStringLiteral("create table bs_Depart (DepartNO varchar(3))"));
    }
    for (const QString& file : {text, other, m_files.filePath(QStringLiteral("missing.dat"))}) {
        SCOPED_TRACE(file.toStdString());
        prompts->clear();
        w->setFileChooser([&](QWidget*) { return file; });
        child<QPushButton>(w, "btnBrowse")->click();
        EXPECT_TRUE(prompts->lastText().startsWith(QStringLiteral("来源数据库打开失败！原因：\r")))
            << prompts->lastText().toStdString();
        EXPECT_FALSE(ok->isEnabled());
    }
    // Opening never made the missing file.
    EXPECT_FALSE(QFile::exists(m_files.filePath(QStringLiteral("missing.dat"))));
    // A good file after a bad one can be imported.
    w->setFileChooser([&](QWidget*) { return writeReport(schoolB(), QStringLiteral("临江职校")); });
    child<QPushButton>(w, "btnBrowse")->click();
    EXPECT_TRUE(ok->isEnabled());
    EXPECT_TRUE(w->reportText().contains(QStringLiteral("学校名：临江职校")))
        << w->reportText().toStdString();
    EXPECT_TRUE(w->reportText().contains(QStringLiteral("学生：2")));
    // Without a school chosen the import is refused.
    prompts->clear();
    ok->click();
    EXPECT_EQ(prompts->lastText(), QStringLiteral("[来源文件]和[导入到目标学校名称]都不能为空！"));
    EXPECT_EQ(count(QStringLiteral("select count(*) from bs_EduStudent")), 0);
}

// A student number the school wrote with blanks around it replaces the school's row of that number
// instead of refusing the whole student table on a duplicate key; two such numbers are named.
TEST_P(BureauImportTest, KeysAreMatchedTrimmed) {
    import(writeReport(schoolA(), QStringLiteral("青禾中学")), QStringLiteral("A01"));
    QStringList spaced = schoolA();
    spaced << "update bs_Student set StudentNO=' S03 ', StudentName='王三改' where StudentNO='S03'"
           << "update bs_Major set MajorNO=' 0010001', MajorName='普通改' where MajorNO='0010001'";
    prompts->clear();
    import(writeReport(spaced, QStringLiteral("青禾中学")), QStringLiteral("A01"));
    EXPECT_EQ(prompts->lastText(), QStringLiteral("数据导入完毕！"))
        << prompts->texts().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(students("A01"), (QStringList{"S01", "S02", "S03", "S04", "S05"}));
    EXPECT_EQ(
        count(QStringLiteral("select count(*) from bs_EduStudent where SchoolNO='A01' and StudentNO='S03' "
                             "and StudentName='王三改'")),
        1);
    EXPECT_EQ(
        count(QStringLiteral("select count(*) from bs_EduMajor where SchoolNO='A01' and MajorNO='0010001' "
                             "and MajorName='普通改'")),
        1);

    // "S01" and "S01 " in one report are one number twice: refused by name, nothing of the table written.
    QStringList twice = schoolA();
    twice << "insert into bs_Student (StudentNO, DepartNO, ClassNO, StudentName) values ('S01 ', '001', "
             "'C2401', '重号')";
    prompts->clear();
    import(writeReport(twice, QStringLiteral("青禾中学")), QStringLiteral("A01"));
    EXPECT_TRUE(prompts->anyContains(QStringLiteral("字段名[学号] 是主键")))
        << prompts->texts().join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(prompts->anyContains(QStringLiteral("S01")));
    EXPECT_EQ(count(QStringLiteral("select count(*) from bs_EduStudent where StudentName='重号'")), 0);
}

// An import without a progress gauge (no window: a caller of its own) writes the rows all the same
// and says how many.
TEST_P(BureauImportTest, AnImportWithoutAGaugeWritesEveryRow) {
    auto report = zentaro::ReportFile::open(writeReport(schoolA(), QStringLiteral("青禾中学")));
    QStringList errors;
    zentaro::ImportFeedback fb;
    fb.error = [&](const QString& e) { errors << e; };
    const QVector<zentaro::ImportOutcome> out =
        zentaro::importReport(conn(), report->connection(), QStringLiteral("A01"), fb);
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
    ASSERT_EQ(out.size(), 4);
    for (const zentaro::ImportOutcome& o : out) {
        EXPECT_FALSE(o.failed);
        EXPECT_EQ(o.written, o.sourceRows);
    }
    EXPECT_EQ(out.last().written, 5);
    EXPECT_EQ(students("A01"), (QStringList{"S01", "S02", "S03", "S04", "S05"}));
    EXPECT_EQ(count(QStringLiteral("select count(*) from bs_EduDepart where SchoolNO='A01'")), 2);
}

// Two imports of one school at once on the server: the second waits for the first and then replaces
// its rows, instead of both inserting the same keys. Each import runs on its own connection in its
// own thread; a trigger holds the first insert of S01 for a moment, so the two overlap.
TEST_P(BureauImportTest, TwoImportsOfOneSchoolAtOnceWaitForEachOther) {
    if (GetParam() != db::DbKind::PostgreSQL) GTEST_SKIP() << "a file database has one writer at a time";
    const QString file = writeReport(schoolA(), QStringLiteral("青禾中学"));
    conn().exec(QStringLiteral(
        "create function test_slow_insert() returns trigger as $$ begin "
        "if NEW.StudentNO = 'S01' then perform pg_sleep(0.8); end if; return NEW; end $$ language plpgsql"));
    conn().exec(QStringLiteral("create trigger test_slow before insert on bs_EduStudent for each row "
                               "execute function test_slow_insert()"));
    const db::ConnectionSpec spec = m_db->spec();
    QStringList errors[2];
    bool failed[2] = {false, false};
    const auto run = [&](int i) {
        try {
            auto bureau = db::Connection::open(spec);
            auto report = zentaro::ReportFile::open(file);
            zentaro::ImportFeedback fb;
            fb.error = [&](const QString& e) { errors[i] << e; };
            for (const zentaro::ImportOutcome& o :
                 zentaro::importReport(*bureau, report->connection(), QStringLiteral("A01"), fb))
                failed[i] = failed[i] || o.failed;
        } catch (const std::exception& e) {
            errors[i] << QString::fromLocal8Bit(e.what());
            failed[i] = true;
        }
    };
    std::thread first(run, 0);
    std::thread second(run, 1);
    first.join();
    second.join();
    for (int i = 0; i < 2; ++i) {
        EXPECT_FALSE(failed[i]) << errors[i].join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(errors[i].isEmpty()) << errors[i].join(QLatin1Char('\n')).toStdString();
    }
    EXPECT_EQ(students("A01"), (QStringList{"S01", "S02", "S03", "S04", "S05"}));
    EXPECT_EQ(count(QStringLiteral("select count(*) from bs_EduDepart where SchoolNO='A01'")), 2);
}

INSTANTIATE_TEST_SUITE_P(Db, BureauImportTest, TAVU_DB_KINDS, TAVU_DB_KIND_NAME);

} // namespace tavu::test
