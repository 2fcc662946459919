// The spreadsheet import: the wizard opened through "Load_Lumbrix", its pages, the staging of a
// sheet, the checks, the resident auto-fill and the write; on both database kinds.
#include "common/globals.h"
#include "common/helpers.h"
#include "common/moduleentry.h"
#include "modules/exchange/import/importer.h"
#include "modules/exchange/import/importwizard.h"
#include "platform/db/command.h"
#include "platform/db/connection.h"
#include "platform/spreadsheet/firstsheet.h"
#include "schema/schema.h"
#include "tests/support/scriptedprompter.h"
#include "tests/support/sheetfiles.h"
#include "tests/support/testdb.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLibrary>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QSqlRecord>
#include <QStackedWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <optional>

namespace tavu::test {
namespace {

using namespace tavu::lumbrix;

LoadModuleFn loadEntry() {
    static QLibrary lib(QStringLiteral(TAVU_LUMBRIX_FILE));
    if (!lib.isLoaded() && !lib.load()) return nullptr;
    return reinterpret_cast<LoadModuleFn>(lib.resolve("Load_Lumbrix"));
}

Prompter& hostPrompter() {
    return prompter();
}

XRows textRows(const QVector<QStringList>& rows) {
    XRows out;
    for (const QStringList& r : rows) {
        QVector<XCell> cells;
        for (const QString& c : r)
            cells << (c.isEmpty() ? XCell{} : XCell::t(c));
        out << cells;
    }
    return out;
}

// Cells of the case tables: a text, and a number in a number format (empty: general).
XCell t(const char* s) {
    return XCell::t(QString::fromUtf8(s));
}
XCell n(double v, const char* format = "") {
    return XCell::n(v, QString::fromUtf8(format));
}

class ImportTest : public ::testing::TestWithParam<db::DbKind> {
protected:
    void SetUp() override {
        m_load = loadEntry();
        ASSERT_NE(m_load, nullptr) << "libLumbrix.so or its entry is missing";
        m_db = std::make_unique<TestDatabase>(GetParam());
        schema::ensureSchema(m_db->conn(), schema::DbRole::Account);
        // The rows staged below are this connection's own, as a wizard's are.
        for (ImportKind k :
             {ImportKind::Students, ImportKind::Teachers, ImportKind::Rooms, ImportKind::Residents})
            useStaging(conn(), kindInfo(k));
        exec("insert into bs_Student (StudentNO, StudentName, Sex, DepartNO, ClassNO) values "
             "('S90', '老生', '男', '001', 'C01')");
        exec("insert into bs_Student (StudentNO, StudentName, Sex, DepartNO, ClassNO) values "
             "('S91', '老二', '女', '001', 'C02')");
        exec("insert into bs_Room (RoomBuildNO, RoomNO, RoomName, RoomSex, BedNum) values ('A', 'A101', "
             "'一零一', "
             "'男', 4)");
        // What the staged codes name: departments, classes and a building.
        exec("insert into bs_Depart (DepartNO, DepartName) values ('001', '信息系')");
        exec("insert into bs_Depart (DepartNO, DepartName) values ('002', '管理系')");
        exec("insert into bs_Class (DepartNO, ClassNO, ClassName) values ('001', 'C01', '信息一班')");
        exec("insert into bs_Class (DepartNO, ClassNO, ClassName) values ('001', 'C02', '信息二班')");
        exec("insert into bs_Class (DepartNO, ClassNO, ClassName) values ('002', 'M01', '管理一班')");
        exec("insert into bs_RoomBuild (RoomBuildNO, RoomBuildName) values ('A', '一号楼')");
        m_prompter.emplace();
        m_host.prompter = &hostPrompter;
        ASSERT_TRUE(m_dir.isValid());
    }
    void TearDown() override {
        for (QWidget* w : QApplication::topLevelWidgets())
            w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        m_prompter.reset();
        m_db.reset();
    }

    db::Connection& conn() { return m_db->conn(); }
    ScriptedPrompter& msgs() { return **m_prompter; }
    void exec(const char* sql) { conn().exec(QString::fromUtf8(sql)); }
    int count(const QString& sql) { return conn().scalar(sql).toInt(); }
    QStringList rows(const QString& sql) { return rowsOf(conn(), sql, {}, QStringLiteral("~")); }

    QWidget* open(int code, const QString& user = QStringLiteral("admin")) {
        gUserID = user;
        InitUserPaths();
        const QByteArray u = user.toUtf8();
        QWidget* w = m_load(qApp, &m_host, code, u.constData(), "", &m_db->conn());
        QCoreApplication::processEvents();
        return w;
    }

    QString sheetFile(const XRows& rows, bool xls) {
        const QString path =
            m_dir.filePath(QStringLiteral("s%1.%2").arg(++m_serial).arg(xls ? "xls" : "xlsx"));
        EXPECT_TRUE(xls ? writeXls(path, rows) : writeXlsx(path, rows));
        return path;
    }

    static void press(QWidget* w, const char* name) {
        auto* b = w->findChild<QPushButton*>(QString::fromLatin1(name));
        ASSERT_NE(b, nullptr) << name;
        b->click();
        QCoreApplication::processEvents();
    }
    static void trigger(QWidget* w, const char* name) {
        auto* a = w->findChild<QAction*>(QString::fromLatin1(name));
        ASSERT_NE(a, nullptr) << name;
        a->trigger();
    }
    // Runs the wizard's pages with this file, choosing these captions in this order.
    static void runWizard(QWidget* w, const QString& file, const QStringList& captions) {
        w->findChild<QLineEdit*>(QStringLiteral("edtFile"))->setText(file);
        press(w, "btnNext");
        press(w, "btnNext"); // reads the header
        auto* avail = w->findChild<QListWidget*>(QStringLiteral("lstAvailable"));
        auto* chosen = w->findChild<QListWidget*>(QStringLiteral("lstChosen"));
        while (chosen->count() > 0)
            avail->addItem(chosen->takeItem(0));
        for (const QString& c : captions) {
            const auto found = avail->findItems(c, Qt::MatchExactly);
            ASSERT_EQ(found.size(), 1) << c.toStdString();
            chosen->addItem(avail->takeItem(avail->row(found.first())));
        }
        press(w, "btnNext");
    }

    // Stages the rows, under a title row of the captions, from a workbook (.xls or .xlsx) as the
    // wizard reads it.
    void stageBook(const ImportKindInfo& info, const QStringList& captions, const XRows& rows, bool xls) {
        XRows book;
        QVector<XCell> title;
        for (const QString& caption : captions)
            title << XCell::t(caption);
        book << title << rows;
        const sheet::ReadResult read = readImportSheet(sheetFile(book, xls), 2);
        ASSERT_TRUE(read.ok()) << read.error.toStdString();
        const StageResult staged =
            stageSheet(conn(), info, *read.sheet, measureSheet(*read.sheet, 1, 2), 2, captions, true);
        ASSERT_TRUE(staged.done) << staged.error.toStdString();
    }
    // The validity check's hint to format code columns as text names these columns.
    static void expectTextHint(const CheckResult& valid, const char* columns) {
        ASSERT_GE(valid.lines.size(), 2);
        const QString hint = valid.lines[valid.lines.size() - 2];
        EXPECT_TRUE(hint.contains(QStringLiteral("请把电子表格中的") + QString::fromUtf8(columns) +
                                  QStringLiteral("设为文本格式")))
            << hint.toStdString();
    }

    // Stages rows straight into a staging table.
    void stage(const QString& table, const QStringList& columns, const QVector<QStringList>& values) {
        for (const QStringList& v : values) {
            db::Command c(
                conn(), QStringLiteral("insert into %1 (%2) values (:%3)")
                            .arg(table, columns.join(QLatin1Char(',')), columns.join(QStringLiteral(",:"))));
            for (int i = 0; i < columns.size(); ++i)
                c.bind(columns[i], v[i].isEmpty() ? QVariant() : QVariant(v[i]));
            c.exec();
        }
    }

    std::unique_ptr<TestDatabase> m_db;
    std::optional<PrompterScope> m_prompter;
    HostScreen m_host;
    LoadModuleFn m_load = nullptr;
    QTemporaryDir m_dir;
    int m_serial = 0;
};

TEST_P(ImportTest, EntryOpensOneWizardForTheFourKindsAndRefusesWithoutRights) {
    EXPECT_EQ(open(99), nullptr);
    EXPECT_TRUE(msgs().texts().isEmpty());

    // Without any right the students' import says so once and leaves no window.
    conn().exec(QStringLiteral("insert into sy_Users (UserID, RealName, IsEnabled, NoLimitForDepart) values "
                               "('clerk', 'clerk', 1, 'F')"));
    EXPECT_EQ(open(11, QStringLiteral("clerk")), nullptr);
    EXPECT_EQ(msgs().texts(), QStringList{QStringLiteral("在当前模块中，您没有任何执行权限！")});
    for (QWidget* w : QApplication::topLevelWidgets())
        EXPECT_NE(w->objectName(), QStringLiteral("MBParaSet")) << "a wizard stayed open";

    msgs().clear();
    QWidget* w = open(22);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("教师基本信息导入#1"));
    // While it is open, every kind's code gets the same window, whatever it shows.
    for (int code : {11, 33, 44})
        EXPECT_EQ(open(code), w);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("教师基本信息导入#1"));
    EXPECT_TRUE(msgs().texts().isEmpty()) << msgs().texts().join(QLatin1Char('|')).toStdString();
}

// Each kind's window shows its caption and the fields its workbook must have, each one a field the
// kind can import (one of the captions the mapping page offers).
TEST_P(ImportTest, EachKindShowsItsCaptionAndTheFieldsItsWorkbookMustHave) {
    const struct {
        int code;
        const char* caption;
        const char* mustHave;
    } kinds[] = {
        {11, "学生基本信息导入#1", "科系代码,班级代码,学号,姓名,性别"},
        {22, "教师基本信息导入#1", "科系代码,教师代码,姓名"},
        {33, "宿舍基本信息导入", "楼宇代码,宿舍代码,房间性别"},
        {44, "宿舍入住人员信息导入", "学号,宿舍代码"},
    };
    for (const auto& k : kinds) {
        SCOPED_TRACE(k.code);
        QWidget* w = open(k.code);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->windowTitle(), QString::fromUtf8(k.caption));
        EXPECT_EQ(w->findChild<QLabel*>(QStringLiteral("lblSample"))->text(),
                  QStringLiteral("Excel文件中必须有以下字段信息:  ") + QString::fromUtf8(k.mustHave));
        auto* offered = w->findChild<QListWidget*>(QStringLiteral("lstAvailable"));
        for (const QString& field : QString::fromUtf8(k.mustHave).split(QLatin1Char(','))) {
            bool found = false;
            for (int i = 0; i < offered->count(); ++i)
                found = found || offered->item(i)->text().contains(field);
            EXPECT_TRUE(found) << field.toStdString() << " is no field of the kind";
        }
        w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// A workbook of several sheets: only the first is read, and the wizard says so once (in a box and
// in its status), naming the sheets left unread; read again, it says nothing more. A workbook of one
// sheet is read without a word.
TEST_P(ImportTest, AWorkbookOfSeveralSheetsIsToldOnceWhichAreLeftUnread) {
    const XRows title{{t("学号"), t("姓名"), t("性别")}};
    const QString book = m_dir.filePath(QStringLiteral("classes.xlsx"));
    ASSERT_TRUE(writeXlsxSheets(book, {{QStringLiteral("一班"), title + XRows{{t("S11"), t("甲"), t("男")}}},
                                       {QStringLiteral("二班"), title + XRows{{t("S21"), t("乙"), t("女")}}},
                                       {QStringLiteral("填写说明"), {{t("请按第一张表填写")}}}}));
    QWidget* w = open(11);
    ASSERT_NE(w, nullptr);
    w->show();
    QApplication::setActiveWindow(w);
    // The file typed into its box, where the clerk clicks.
    auto* edit = w->findChild<QLineEdit*>(QStringLiteral("edtFile"));
    QTest::mouseClick(edit, Qt::LeftButton);
    ASSERT_EQ(QApplication::focusWidget(), edit);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(QApplication::focusWidget(), book);
    ASSERT_EQ(edit->text(), book);
    msgs().clear();
    press(w, "btnNext");
    press(w, "btnNext"); // reads the header
    const QString notice = QStringLiteral(
        "这个工作簿有 3 个工作表，只读取第一个工作表“一班”，以下工作表没有读取：“二班”、“填写说明”。\r"
        "如要导入其他工作表中的数据，请把它移到第一个，或另存为单独的文件后再导入。");
    EXPECT_EQ(msgs().texts(), QStringList{notice});
    press(w, "btnPrior");
    press(w, "btnNext"); // read again
    EXPECT_EQ(msgs().texts(), QStringList{notice});
    const QString status = w->findChild<QPlainTextEdit*>(QStringLiteral("memoStatus"))->toPlainText();
    EXPECT_EQ(status.count(QStringLiteral("只读取第一个工作表")), 1) << status.toStdString();
    auto* avail = w->findChild<QListWidget*>(QStringLiteral("lstAvailable"));
    auto* chosen = w->findChild<QListWidget*>(QStringLiteral("lstChosen"));
    for (const QString& c : {QStringLiteral("学号"), QStringLiteral("姓名"), QStringLiteral("性别")})
        chosen->addItem(avail->takeItem(avail->row(avail->findItems(c, Qt::MatchExactly).first())));
    msgs().clear();
    press(w, "btnNext");
    EXPECT_EQ(msgs().texts(), QStringList{QStringLiteral("MS-Excel数据已成功读出!\r总记录数: 1")});
    EXPECT_EQ(rows(QStringLiteral("select StudentNO, StudentName from bsMod_Student")),
              QStringList{QStringLiteral("S11|甲")});

    // A workbook of one sheet: no word of other sheets.
    press(w, "btnBackToWizard");
    msgs().clear();
    runWizard(w, sheetFile(title + XRows{{t("S31"), t("丙"), t("男")}}, false),
              {QStringLiteral("学号"), QStringLiteral("姓名"), QStringLiteral("性别")});
    EXPECT_EQ(msgs().texts(), QStringList{QStringLiteral("MS-Excel数据已成功读出!\r总记录数: 1")});
}

TEST_P(ImportTest, WizardStagesColumnsByPositionAndRefusesBadCells) {
    for (const bool xls : {false, true}) {
        SCOPED_TRACE(xls ? "xls" : "xlsx");
        conn().exec(QStringLiteral("delete from bsMod_Student"));
        // The sheet's header texts are not matched: the i-th column goes to the i-th chosen field.
        XRows sheet = textRows({{"姓名", "学号", "编号", "出生日期", "班级"},
                                {"张三", "S01", "7", "2008年3月5日", "C01"},
                                {"李四", "S0123456789012345", "abc", "2008/3/6", "C01"},
                                {"王五", "S03", "", "2008.3.7", "C0/1"},
                                {"", "S04", "", "", ""},
                                {"赵六", "S05", "", "", ""}});
        sheet[1][2] = XCell::n(7);
        QWidget* w = open(11);
        ASSERT_NE(w, nullptr);
        const QString file = sheetFile(sheet, xls);

        // Fewer chosen fields than the sheet's columns: refused, nothing staged.
        msgs().clear();
        runWizard(w, file, {QStringLiteral("姓名"), QStringLiteral("学号")});
        EXPECT_EQ(msgs().lastText(),
                  QStringLiteral("要导入到系统中的字段数与当前Excel文件中的字段数不相同!请重新选择!"));
        EXPECT_EQ(count(QStringLiteral("select count(*) from bsMod_Student")), 0);

        msgs().clear();
        runWizard(w, file,
                  {QStringLiteral("学号"), QStringLiteral("姓名"), QStringLiteral("编号"),
                   QStringLiteral("出生日期"), QStringLiteral("班级代码")});
        EXPECT_EQ(msgs().lastText(), QStringLiteral("MS-Excel数据已成功读出!\r总记录数: 3"));
        // Rows end at the first empty cell of column 1; the names went to StudentNO as chosen.
        EXPECT_EQ(
            rows(QStringLiteral("select StudentNO, StudentName, SN_NO, CBirthDay, ClassNO from bsMod_Student "
                                "order by RowID")),
            (QStringList{QStringLiteral("张三|S01|7|2008年3月5日|C01"),
                         QStringLiteral("李四|~|~|2008/3/6|C01"), QStringLiteral("王五|S03|~|2008.3.7|~")}));
        // Each birthday that reads as a date is kept as one at once, at midnight of that day.
        QStringList days;
        for (const QString& d : rows(QStringLiteral("select BirthDay from bsMod_Student order by RowID")))
            days << d.left(10) + QLatin1Char(' ') + d.mid(11, 8);
        EXPECT_EQ(days,
                  (QStringList{QStringLiteral("2008-03-05 00:00:00"), QStringLiteral("2008-03-06 00:00:00"),
                               QStringLiteral("2008-03-07 00:00:00")}));
        const QString memo = w->findChild<QPlainTextEdit*>(QStringLiteral("memoDataCheck"))->toPlainText();
        // Row by row: the row, its columns one by one, a rule.
        EXPECT_TRUE(memo.contains(QStringLiteral(
            "以下开始读取Excel中第 2行:\n>>正在追加空行......\n>>正在遍历当前行的所有列......\n"
            "中文字段:学号   英文:StudentNO\n中文字段:姓名   英文:StudentName\n中文字段:编号   英文:SN_NO\n"
            "中文字段:出生日期   英文:CBirthDay\n中文字段:班级代码   英文:ClassNO\n----------\n"
            "以下开始读取Excel中第 3行:")))
            << memo.toStdString();
        EXPECT_TRUE(memo.contains(
            QStringLiteral("向临时表写数据时出错！行号(字符型字段):3 [姓名]最长只能有15个字符")));
        EXPECT_TRUE(
            memo.contains(QStringLiteral("向临时表写数据时出错！行号(字符型字段):3 [编号]必须是整数")));
        EXPECT_TRUE(
            memo.contains(QStringLiteral("向临时表写数据时出错！行号(字符型字段):4 [班级代码]中不可含有")));
        w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_P(ImportTest, ChecksFindDuplicatesInsideAndAgainstExistingRowsAndEmptyValues) {
    const QStringList cols{QStringLiteral("DepartNO"),  QStringLiteral("ClassNO"),
                           QStringLiteral("StudentNO"), QStringLiteral("StudentName"),
                           QStringLiteral("Sex"),       QStringLiteral("CBirthDay")};
    stage(QStringLiteral("bsMod_Student"), cols,
          {{"001", "C01", "S01", "甲", "男", "2008-1-1"},
           {"001", "C01", "s01", "乙", "男", "2008-1-1"},
           {"001", "C01", "K", "丙", "女", ""},
           {"001", "C01", "K", "丁", "女", "2008-1-1"},
           {"001", "C01", "K", "戊", "女", "2008-1-1"},
           {"", "", "s90", "己", "", "2008-1-1"}});
    const ImportKindInfo& info = kindInfo(ImportKind::Students);

    const CheckResult inside = duplicatesInside(conn(), info);
    EXPECT_EQ(inside.found, 3); // K three times is two pairs; S01 and s01 one
    EXPECT_EQ(inside.lines.mid(0, 5),
              (QStringList{QStringLiteral("  #1学号 重复:K"), QStringLiteral("　姓名：丙"),
                           QStringLiteral("　姓名：丁"), QStringLiteral("　姓名：戊"),
                           QStringLiteral("--------------------")}));
    EXPECT_TRUE(inside.lines.contains(QStringLiteral("　姓名：乙")));

    const CheckResult existing = duplicatesExisting(conn(), info);
    EXPECT_EQ(existing.found, 1);
    EXPECT_EQ(existing.lines.last(), QStringLiteral("学号:s90==姓名:己==班级:"));

    const CheckResult valid = checkValidity(conn(), info);
    EXPECT_EQ(valid.lines, (QStringList{QStringLiteral("丙>>     无出生日期."),
                                        QStringLiteral("己>>无系/学部代码.     无班级代码.     无性别."),
                                        QStringLiteral("数据有效性检测完毕！")}));

    // The same through the window's menu: the boxes.
    QWidget* w = open(11);
    ASSERT_NE(w, nullptr);
    msgs().clear();
    trigger(w, "actCheckInside");
    EXPECT_EQ(msgs().lastText(), QStringLiteral("上表中以下类型的代码有重复！\r[学号]"));
    trigger(w, "actCheckExisting");
    EXPECT_EQ(
        msgs().lastText(),
        QStringLiteral("系统发现您刚才导入的学生信息与已有学生数据之学号发生重复!请改正!\r重复记录数:1"));
    trigger(w, "actCheckValid");
    EXPECT_EQ(msgs().lastText(), QStringLiteral("数据有效性检测完毕!"));

    // Writing anyway: the existing number (in another letter case) fails the whole write.
    msgs().clear();
    const int before = count(QStringLiteral("select count(*) from bs_Student"));
    press(w, "btnWrite");
    EXPECT_TRUE(msgs().lastText().startsWith(QStringLiteral("批次提交保存到[基本信息]数据库时出错！原因\r")))
        << msgs().lastText().toStdString();
    EXPECT_EQ(count(QStringLiteral("select count(*) from bs_Student")), before);
}

TEST_P(ImportTest, WriteIsAllOrNothingAndReadsTheBirthdayForms) {
    const ImportKindInfo& info = kindInfo(ImportKind::Teachers);
    const QStringList cols{QStringLiteral("DepartNO"), QStringLiteral("TeacherNO"),
                           QStringLiteral("TeacherName"), QStringLiteral("CBirthDay"),
                           QStringLiteral("EMail")};
    // An e-mail longer than the real table holds stops the write before anything stays.
    stage(QStringLiteral("bsMod_Teacher"), cols,
          {{"001", "T1", "一", "1980-01-02", ""},
           {"001", "T2", "二", "1981/2/3", ""},
           {"001", "T3", "三", "1982.3.4", "a-very-long-address@school.example"}});
    WriteResult r = writeStaged(conn(), info);
    EXPECT_FALSE(r.done);
    EXPECT_TRUE(
        r.memoLine.startsWith(QStringLiteral("数据写入时出错！原因：第3行 [电子邮箱]最长只能有20个字符")))
        << r.memoLine.toStdString();
    EXPECT_EQ(count(QStringLiteral("select count(*) from bs_Teacher")), 0);

    conn().exec(QStringLiteral("update bsMod_Teacher set EMail = null"));
    stage(QStringLiteral("bsMod_Teacher"), cols,
          {{"001", "T4", "四", "1983年4月5日", ""}, {"001", "T5", "五", "昨天", ""}});
    r = writeStaged(conn(), info);
    EXPECT_TRUE(r.done) << r.error.toStdString() << r.memoLine.toStdString();
    EXPECT_EQ(
        rows(QStringLiteral("select TeacherNO, BirthDay, AtPOS from bs_Teacher order by TeacherNO")).size(),
        5);
    QStringList days;
    for (const QString& row :
         rows(QStringLiteral("select TeacherNO, BirthDay from bs_Teacher order by TeacherNO")))
        days << row.left(row.indexOf(QLatin1Char('|')) + 11);
    EXPECT_EQ(days, (QStringList{QStringLiteral("T1|1980-01-02"), QStringLiteral("T2|1981-02-03"),
                                 QStringLiteral("T3|1982-03-04"), QStringLiteral("T4|1983-04-05"),
                                 QStringLiteral("T5|~")}));
    EXPECT_EQ(count(QStringLiteral("select count(*) from bs_Teacher where AtPOS = 1")), 5);
    // The staging rows hold the converted birthdays too.
    QStringList staged;
    for (const QString& row :
         rows(QStringLiteral("select TeacherNO, BirthDay from bsMod_Teacher order by TeacherNO")))
        staged << row.left(row.indexOf(QLatin1Char('|')) + 11);
    EXPECT_EQ(staged.mid(3), (QStringList{QStringLiteral("T4|1983-04-05"), QStringLiteral("T5|~")}));

    // The same rows again: every key exists, nothing more is written.
    r = writeStaged(conn(), info);
    EXPECT_FALSE(r.done);
    EXPECT_FALSE(r.error.isEmpty());
    EXPECT_EQ(count(QStringLiteral("select count(*) from bs_Teacher")), 5);

    // A cancelled write writes nothing.
    conn().exec(QStringLiteral("delete from bs_Teacher"));
    r = writeStaged(conn(), info, [](int done, int) { return done < 4; });
    EXPECT_TRUE(r.cancelled);
    EXPECT_EQ(count(QStringLiteral("select count(*) from bs_Teacher")), 0);

    // An empty staging table writes nothing and succeeds.
    conn().exec(QStringLiteral("delete from bsMod_Teacher"));
    EXPECT_TRUE(writeStaged(conn(), info).done);
}

// Birthday texts corrected in the staging rows after they were read: the write takes the date of
// each text that reads as one, and leaves the kept date where the text reads as none.
TEST_P(ImportTest, WriteTakesTheBirthdaysOfTextsCorrectedAfterStaging) {
    const ImportKindInfo& info = kindInfo(ImportKind::Students);
    const struct {
        const char* no;
        const char* text; // nullptr: none
        QDate kept;       // the date read when the row was staged (null: none)
        const char* written;
    } cases[] = {
        {"S1", "2008-01-05", QDate(2008, 1, 5), "2008-01-05"},  // as staged
        {"S2", "2008-02-02", QDate(2008, 1, 1), "2008-02-02"},  // corrected in the same form
        {"S3", "2008/3/3", QDate(2008, 1, 1), "2008-03-03"},    // corrected in another form
        {"S4", "2008-04-04", QDate(), "2008-04-04"},            // no date kept
        {"S5", "昨天", QDate(2008, 1, 1), "2008-01-01"},        // no date in the text
        {"S6", nullptr, QDate(2008, 6, 6), "2008-06-06"},       // no text
        {"S7", " 2008-07-07", QDate(2008, 1, 1), "2008-07-07"}, // the same date text after a blank
    };
    for (const auto& c : cases) {
        db::Command ins(conn(), QStringLiteral("insert into bsMod_Student (DepartNO, ClassNO, StudentNO, "
                                               "StudentName, Sex, CBirthDay, BirthDay) values ('001', 'C01', "
                                               ":N, '新生', '女', :T, :D)"));
        ins.bind(QStringLiteral("N"), QString::fromUtf8(c.no))
            .bind(QStringLiteral("T"), c.text ? QVariant(QString::fromUtf8(c.text)) : QVariant())
            .bind(QStringLiteral("D"),
                  c.kept.isValid() ? QVariant(QDateTime(c.kept, QTime(0, 0), Qt::UTC)) : QVariant())
            .exec();
    }
    QPair<int, int> last;
    const WriteResult r = writeStaged(conn(), info, [&](int done, int total) {
        last = {done, total};
        return true;
    });
    ASSERT_TRUE(r.done) << r.error.toStdString() << r.memoLine.toStdString();
    EXPECT_EQ(last, (QPair<int, int>(7, 7))); // the gauge reaches its end
    QStringList days, expected;
    for (const QString& row : rows(QStringLiteral(
             "select StudentNO, BirthDay from bs_Student where StudentNO like 'S_' order by StudentNO")))
        days << row.left(row.indexOf(QLatin1Char('|')) + 11);
    for (const auto& c : cases)
        expected << QString::fromUtf8(c.no) + QLatin1Char('|') + QString::fromUtf8(c.written);
    EXPECT_EQ(days, expected);
}

// Codes as a clerk's workbook holds them, for each kind and both forms of workbook: typed as text,
// typed as numbers in a column formatted "000" (read as the sheet shows them), typed as numbers in a
// general column (001 became 1) and codes that name nothing at all. The validity check lists each
// code that names nothing with its row, column and code, and says to keep the column as text; the
// write refuses and writes nothing. Corrected in the staged rows, they are written as they stand.
TEST_P(ImportTest, CodesThatNameNothingAreListedAndNeverWritten) {
    // Codes made of digits only: a class, a building, a room and a student number.
    exec("insert into bs_Class (DepartNO, ClassNO, ClassName) values ('002', '0101', '管理二班')");
    exec("insert into bs_RoomBuild (RoomBuildNO, RoomBuildName) values ('01', '东区一号楼')");
    exec("insert into bs_Room (RoomBuildNO, RoomNO, RoomName, RoomSex, BedNum) values ('01', '0102', "
         "'东一零二', '女', 4)");
    exec("insert into bs_Student (StudentNO, StudentName, Sex, DepartNO, ClassNO) values "
         "('2024001', '数字', '女', '002', '0101')");
    const struct {
        ImportKind kind;
        QStringList captions;
        XRows rows;          // under a title row
        QStringList listed;  // the validity check's lines for the codes
        const char* columns; // the columns its hint names
        const char* first;   // the first code the write's refusal names
        const char* correct; // the correction made in the staged rows
        const char* written; // the rows then written: a query of the real table
        QStringList stored;
        const char* clear; // the rows written, taken out again for the next workbook
    } cases[] = {
        {ImportKind::Students,
         {"科系代码", "班级代码", "学号", "姓名", "性别"},
         {{n(1, "000"), t("C01"), t("S01"), t("甲"), t("男")},
          {t("001"), t("c02"), t("S02"), t("乙"), t("女")},
          {n(1), t("C01"), t("S03"), t("丙"), t("男")},
          {t("002"), t("C9"), t("S04"), t("丁"), t("女")},
          {n(2, "000"), n(101, "0000"), t("S05"), t("戊"), t("男")},
          {n(2), n(101), t("S06"), t("己"), t("女")}},
         {"上表第 3 行 丙>>[学部代码]“1”在系统中找不到.", "上表第 4 行 丁>>[班级代码]“C9”在系统中找不到.",
          "上表第 6 行 己>>[学部代码]“2”在系统中找不到.  [班级代码]“101”在系统中找不到."},
         "[科系代码]（上表的[学部代码]）、[班级代码]列",
         "上表第 3 行[学部代码]“1”",
         "update bsMod_Student set DepartNO = case when length(DepartNO) = 1 then '00' || DepartNO else "
         "DepartNO end, ClassNO = case when ClassNO = '101' then '0101' when ClassNO = 'C9' then 'M01' else "
         "ClassNO end",
         "select StudentNO, DepartNO, ClassNO from bs_Student where StudentNO like 'S0%' order by StudentNO",
         {"S01|001|C01", "S02|001|c02", "S03|001|C01", "S04|002|M01", "S05|002|0101", "S06|002|0101"},
         "delete from bs_Student where StudentNO like 'S0%'"},
        {ImportKind::Teachers,
         {"科系代码", "教师代码", "教师姓名"},
         {{n(1, "000"), t("T1"), t("一")},
          {t("002"), t("T2"), t("二")},
          {n(2), t("T3"), t("三")},
          {t("009"), t("T4"), t("四")}},
         {"上表第 3 行 三>>[科系代码]“2”在系统中找不到.", "上表第 4 行 四>>[科系代码]“009”在系统中找不到."},
         "[科系代码]列",
         "上表第 3 行[科系代码]“2”",
         "update bsMod_Teacher set DepartNO = '002' where DepartNO in ('2', '009')",
         "select TeacherNO, DepartNO from bs_Teacher order by TeacherNO",
         {"T1|001", "T2|002", "T3|002", "T4|002"},
         "delete from bs_Teacher"},
        {ImportKind::Rooms,
         {"楼宇代码", "宿舍代码(必须唯一)", "房间性别"},
         {{n(1, "00"), t("R1"), t("男")},
          {t("a"), t("R2"), t("女")},
          {n(1), t("R3"), t("男")},
          {t("B"), t("R4"), t("女")}},
         {"上表第 3 行 1>>[楼宇代码]“1”在系统中找不到.", "上表第 4 行 B>>[楼宇代码]“B”在系统中找不到."},
         "[楼宇代码]列",
         "上表第 3 行[楼宇代码]“1”",
         "update bsMod_Room set RoomBuildNO = '01' where RoomBuildNO in ('1', 'B')",
         "select RoomNO, RoomBuildNO from bs_Room where RoomNO like 'R%' order by RoomNO",
         {"R1|01", "R2|a", "R3|01", "R4|01"},
         "delete from bs_Room where RoomNO like 'R%'"},
        {ImportKind::Residents,
         {"学号", "宿舍代码", "班级代码", "姓名"},
         {{t("S90"), t("a101"), t("C01"), t("老生")},
          {n(2024001), n(102, "0000"), t("0101"), t("数字")},
          {t("S91"), n(102), t("C02"), t("老二")},
          {t("S99"), t("A101"), t("C01"), t("无名")}},
         {"上表第 3 行 老二>>[宿舍代码]“102”在系统中找不到.", "上表第 4 行 无名>>[学号]“S99”在系统中找不到."},
         "[宿舍代码]、[学号]列",
         "上表第 3 行[宿舍代码]“102”",
         "update bsMod_RoomMan set RoomNO = case when RoomNO = '102' then '0102' else RoomNO end, StudentNO "
         "= "
         "case when StudentNO = 'S99' then 'S91' else StudentNO end",
         "select StudentNO, RoomNO from rm_RoomMan order by RoomNO, StudentNO",
         {"2024001|0102", "S91|0102", "S90|a101", "S91|A101"},
         "delete from rm_RoomMan"},
    };
    for (const auto& c : cases) {
        const ImportKindInfo& info = kindInfo(c.kind);
        for (const bool xls : {true, false}) {
            SCOPED_TRACE(QStringLiteral("%1 %2").arg(info.caption, xls ? "xls" : "xlsx").toStdString());
            conn().exec(QString::fromUtf8(c.clear));
            ASSERT_NO_FATAL_FAILURE(stageBook(info, c.captions, c.rows, xls));

            const CheckResult valid = checkValidity(conn(), info);
            const QStringList codeLines = valid.lines.filter(QStringLiteral("在系统中找不到."));
            EXPECT_EQ(codeLines, c.listed);
            expectTextHint(valid, c.columns);

            const int before =
                count(QStringLiteral("select count(*) from ") + QString::fromLatin1(info.target));
            const WriteResult refused = writeStaged(conn(), info);
            EXPECT_FALSE(refused.done);
            EXPECT_EQ(
                refused.memoLine,
                QStringLiteral("数据写入时出错！原因：上表中有 %1 行的代码在系统中找不到（第一处：%2），"
                               "没有写入任何数据。请用“数据检测>>检测数据的有效性”查看这些行，改正后再写入。")
                    .arg(c.listed.size())
                    .arg(QString::fromUtf8(c.first)));
            EXPECT_EQ(count(QStringLiteral("select count(*) from ") + QString::fromLatin1(info.target)),
                      before);

            conn().exec(QString::fromUtf8(c.correct));
            EXPECT_TRUE(checkValidity(conn(), info).lines.filter(QStringLiteral("在系统中找不到")).isEmpty());
            const WriteResult written = writeStaged(conn(), info);
            ASSERT_TRUE(written.done) << written.error.toStdString() << written.memoLine.toStdString();
            EXPECT_EQ(rows(QString::fromUtf8(c.written)), c.stored);
        }
    }
}

// The same where the clerk meets it: a student workbook with 001 typed as a number in a general
// column, read through the wizard's pages; the validity check lists it, and the write refuses with
// the reason in its box and the memo, writing nothing.
TEST_P(ImportTest, WizardListsACodeTypedAsANumberAndWritesNothing) {
    QWidget* w = open(11);
    ASSERT_NE(w, nullptr);
    const XRows sheet{{XCell::t(QStringLiteral("科系代码")), XCell::t(QStringLiteral("班级代码")),
                       XCell::t(QStringLiteral("学号")), XCell::t(QStringLiteral("姓名")),
                       XCell::t(QStringLiteral("性别"))},
                      {XCell::n(1), XCell::t(QStringLiteral("C01")), XCell::t(QStringLiteral("S01")),
                       XCell::t(QStringLiteral("张三")), XCell::t(QStringLiteral("男"))},
                      {XCell::n(1, QStringLiteral("000")), XCell::t(QStringLiteral("C01")),
                       XCell::t(QStringLiteral("S02")), XCell::t(QStringLiteral("李四")),
                       XCell::t(QStringLiteral("女"))}};
    runWizard(w, sheetFile(sheet, true),
              {QStringLiteral("科系代码"), QStringLiteral("班级代码"), QStringLiteral("学号"),
               QStringLiteral("姓名"), QStringLiteral("性别")});
    ASSERT_EQ(msgs().lastText(), QStringLiteral("MS-Excel数据已成功读出!\r总记录数: 2"));
    EXPECT_EQ(rows(QStringLiteral("select DepartNO from bsMod_Student order by RowID")),
              (QStringList{QStringLiteral("1"), QStringLiteral("001")}));

    // The check names the column as the grid above it is titled.
    auto* grid = w->findChild<QTableView*>(QStringLiteral("DBGridImport"));
    ASSERT_NE(grid, nullptr);
    QStringList titles;
    for (int c = 0; c < grid->model()->columnCount(); ++c)
        titles << grid->model()->headerData(c, Qt::Horizontal).toString();
    const QString departTitle = QStringLiteral("学部代码");
    EXPECT_TRUE(titles.contains(departTitle)) << titles.join(QLatin1Char(' ')).toStdString();
    auto* memo = w->findChild<QPlainTextEdit*>(QStringLiteral("memoDataCheck"));
    msgs().clear();
    trigger(w, "actCheckValid");
    EXPECT_EQ(msgs().lastText(), QStringLiteral("数据有效性检测完毕!"));
    EXPECT_TRUE(memo->toPlainText().contains(
        QStringLiteral("上表第 1 行 张三>>[%1]“1”在系统中找不到.").arg(departTitle)))
        << memo->toPlainText().toStdString();
    // The hint about the workbook names the column as the workbook and the mapping page call it too.
    EXPECT_TRUE(memo->toPlainText().contains(
        QStringLiteral("请把电子表格中的[科系代码]（上表的[%1]）列设为文本格式").arg(departTitle)))
        << memo->toPlainText().toStdString();

    msgs().clear();
    const int before = count(QStringLiteral("select count(*) from bs_Student"));
    press(w, "btnWrite");
    EXPECT_TRUE(msgs().lastText().startsWith(QStringLiteral(
        "数据写入时出错！原因：上表中有 1 行的代码在系统中找不到（第一处：上表第 1 行[学部代码]“1”）")))
        << msgs().lastText().toStdString();
    EXPECT_TRUE(memo->toPlainText().endsWith(msgs().lastText()));
    EXPECT_EQ(count(QStringLiteral("select count(*) from bs_Student")), before);
}

// New codes typed as numbers in general cells (0101 kept as 101) where the table writes its codes
// of digits led by 0 or all of one width: the validity check lists them row by row with the hint to
// format the column as text. Codes kept by their cells (text, "0000"), codes as long as the
// table's, and tables without one form to go by are left alone.
TEST_P(ImportTest, NewCodesThatLostTheirLeadingZerosAreTold) {
    exec(
        "insert into bs_Room (RoomBuildNO, RoomNO, RoomName, RoomSex, BedNum) values ('A', '0201', '二零一', "
        "'男', 4)");
    exec("insert into bs_Room (RoomBuildNO, RoomNO, RoomName, RoomSex, BedNum) values ('A', '301', "
         "'三零一', "
         "'女', 4)");
    exec("insert into bs_Student (StudentNO, StudentName, Sex, DepartNO, ClassNO) values "
         "('2024001', '数字', '女', '001', 'C01')");
    exec("insert into bs_Teacher (TeacherNO, TeacherName, DepartNO) values ('101', '甲', '001')");
    exec("insert into bs_Teacher (TeacherNO, TeacherName, DepartNO) values ('1002', '乙', '001')");
    const struct {
        ImportKind kind;
        QStringList captions;
        XRows rows;         // under a title row
        QStringList listed; // the lines of the codes told
        const char* column; // the column the hint names
    } cases[] = {
        // Rooms led by 0 (0201, beside 301): 101 and 7 have lost theirs; 0102 as "0000", 0103 as text
        // and 1104 as long as 0201 are kept.
        {ImportKind::Rooms,
         {"楼宇代码", "宿舍代码(必须唯一)", "房间性别"},
         {{t("A"), n(101), t("男")},
          {t("A"), n(102, "0000"), t("女")},
          {t("A"), t("0103"), t("男")},
          {t("A"), n(1104), t("女")},
          {t("A"), n(7), t("男")}},
         {"上表第 1 行 A>>[宿舍代码(必须唯一)]“101”可能丢了开头的 0（系统中已有的代码如“0201”）.",
          "上表第 5 行 A>>[宿舍代码(必须唯一)]“7”可能丢了开头的 0（系统中已有的代码如“0201”）."},
         "[宿舍代码(必须唯一)]列"},
        // Student numbers of digits all seven wide (S90 and S91 are no numbers): 24002 is short.
        {ImportKind::Students,
         {"科系代码", "班级代码", "学号", "姓名", "性别"},
         {{t("001"), t("C01"), n(24002), t("甲"), t("男")},
          {t("001"), t("C01"), n(2024003), t("乙"), t("女")},
          {t("001"), t("C01"), t("S05"), t("丙"), t("男")}},
         {"上表第 1 行 甲>>[学号]“24002”可能丢了开头的 0（系统中已有的代码如“2024001”）."},
         "[学号]列"},
        // Teacher codes of several widths, none led by 0: nothing to go by.
        {ImportKind::Teachers, {"科系代码", "教师代码", "教师姓名"}, {{t("001"), n(7), t("丙")}}, {}, ""},
    };
    for (const auto& c : cases) {
        const ImportKindInfo& info = kindInfo(c.kind);
        for (const bool xls : {true, false}) {
            SCOPED_TRACE(QStringLiteral("%1 %2").arg(info.caption, xls ? "xls" : "xlsx").toStdString());
            ASSERT_NO_FATAL_FAILURE(stageBook(info, c.captions, c.rows, xls));

            const CheckResult valid = checkValidity(conn(), info);
            EXPECT_EQ(valid.lines.filter(QStringLiteral("可能丢了开头的 0")), c.listed);
            if (c.listed.isEmpty()) continue;
            expectTextHint(valid, c.column);
        }
    }
}

TEST_P(ImportTest, ResidentAutoFillAndBedNumbers) {
    stage(QStringLiteral("bsMod_RoomMan"), {QStringLiteral("StudentNO"), QStringLiteral("RoomNO")},
          {{"s90", "A101"}, {"S91", "A101"}, {"S99", "B1"}});
    EXPECT_EQ(fillResidentClass(conn()), 2);
    fillResidentBuilding(conn());
    EXPECT_TRUE(numberResidentBeds(conn()).isEmpty());
    EXPECT_EQ(
        rows(QStringLiteral("select StudentNO, ClassNO, StudentName, RoomBuildNO, BedNO from bsMod_RoomMan "
                            "order by RowID")),
        (QStringList{QStringLiteral("s90|C01|老生|A|1"), QStringLiteral("S91|C02|老二|A|2"),
                     QStringLiteral("S99|~|~|~|1")}));

    // 200 residents of one room are numbered 1 to 200; the 201st stops the numbering unsaved.
    conn().exec(QStringLiteral("delete from bsMod_RoomMan"));
    QVector<QStringList> many;
    for (int i = 1; i <= 200; ++i)
        many << QStringList{QStringLiteral("N%1").arg(i, 3, 10, QLatin1Char('0')), "R1"};
    stage(QStringLiteral("bsMod_RoomMan"), {QStringLiteral("StudentNO"), QStringLiteral("RoomNO")}, many);
    EXPECT_TRUE(numberResidentBeds(conn()).isEmpty());
    EXPECT_EQ(count(QStringLiteral("select max(BedNO) from bsMod_RoomMan")), 200);
    conn().exec(QStringLiteral("update bsMod_RoomMan set BedNO = null"));
    stage(QStringLiteral("bsMod_RoomMan"), {QStringLiteral("StudentNO"), QStringLiteral("RoomNO")},
          {{"N201", "R1"}});
    QWidget* w = open(44);
    ASSERT_NE(w, nullptr);
    msgs().clear();
    press(w, "btnFillBed");
    EXPECT_TRUE(msgs().lastText().startsWith(QStringLiteral("床位号太大！现在自动编排的床位号已大于200！")));
    EXPECT_EQ(count(QStringLiteral("select count(*) from bsMod_RoomMan where BedNO is not null")), 0);
}

TEST_P(ImportTest, CancelledReadingLeavesTheStagingTableAsItWas) {
    stage(QStringLiteral("bsMod_Room"), {QStringLiteral("RoomBuildNO"), QStringLiteral("RoomNO")},
          {{"A", "OLD"}});
    const sheet::ReadResult read = sheet::readFirstSheet(
        sheetFile(textRows({{"房间", "楼"}, {"R1", "A"}, {"R2", "A"}, {"R3", "A"}}), false));
    ASSERT_TRUE(read.ok()) << read.error.toStdString();
    const SheetLayout layout = measureSheet(*read.sheet, 1, 2);
    const ImportKindInfo& info = kindInfo(ImportKind::Rooms);
    const QStringList chosen{QStringLiteral("宿舍代码(必须唯一)"), QStringLiteral("楼宇代码")};
    // Cancelled while reading the cells and while storing them: the old row stays alone.
    for (const int stopAt : {2, 5}) {
        const StageResult r = stageSheet(conn(), info, *read.sheet, layout, 2, chosen, true,
                                         [&](int done, int) { return done < stopAt; });
        EXPECT_TRUE(r.cancelled);
        EXPECT_EQ(rows(QStringLiteral("select RoomNO from bsMod_Room")), QStringList{QStringLiteral("OLD")});
    }

    // Through the window: "取消" of the progress box.
    QWidget* w = open(33);
    ASSERT_NE(w, nullptr);
    msgs().clear();
    QTimer canceller;
    QObject::connect(&canceller, &QTimer::timeout, [&] {
        if (auto* d = w->findChild<QProgressDialog*>(QStringLiteral("dlgProgress"))) {
            d->cancel();
            canceller.stop();
        }
    });
    canceller.start(0);
    runWizard(w, m_dir.filePath(QStringLiteral("s1.xlsx")), chosen);
    EXPECT_EQ(msgs().lastText(), QStringLiteral("已取消读取，临时表中的数据没有改动。"));
    EXPECT_EQ(rows(QStringLiteral("select RoomNO from bsMod_Room")), QStringList{QStringLiteral("OLD")});
}

// A sheet of more rows than one part of the staging holds (5,000): cancelled in the second part the
// staging table keeps what it held; read through, every row arrives as the sheet has it, in its
// order, and then in the real table. Room codes are made only of digits (two differ only by a
// leading zero), the meter readings are decimals, and empty cells stay empty (NULL) beside values.
TEST_P(ImportTest, ASheetOfMoreRowsThanOnePartIsStagedAndWrittenWhole) {
    exec("insert into bs_RoomBuild (RoomBuildNO, RoomBuildName) values ('B', '二号楼')");
    stage(QStringLiteral("bsMod_Room"), {QStringLiteral("RoomBuildNO"), QStringLiteral("RoomNO")},
          {{"A", "OLD"}});
    const int n = 5150;
    sheet::Sheet sheet;
    const QStringList chosen{QStringLiteral("楼宇代码"), QStringLiteral("宿舍代码(必须唯一)"),
                             QStringLiteral("床位数"), QStringLiteral("上次用电读数"),
                             QStringLiteral("备注")};
    for (int c = 0; c < chosen.size(); ++c)
        sheet.set(1, c + 1, chosen[c]);
    QStringList expected{QStringLiteral("A|OLD|~|~|~")};
    for (int i = 1; i <= n; ++i) {
        const QString code = i == 1   ? QStringLiteral("0101")
                             : i == 2 ? QStringLiteral("101")
                                      : QString::number(100000 + i);
        const QString build = i % 2 ? QStringLiteral("A") : QStringLiteral("B");
        const QString beds = i % 9 == 0 ? QString() : QString::number(i % 8 + 1);
        const QString reading = i % 4 == 0 ? QString() : QStringLiteral("%1.25").arg(i);
        const QString remark = i % 3 == 0 ? QString() : QStringLiteral("备注%1").arg(i);
        const QStringList cells{build, code, beds, reading, remark};
        for (int c = 0; c < cells.size(); ++c)
            if (!cells[c].isEmpty()) sheet.set(i + 1, c + 1, cells[c]);
        expected << QStringList{build, code, beds.isEmpty() ? QStringLiteral("~") : beds,
                                reading.isEmpty() ? QStringLiteral("~") : QString::number(i * 100 + 25),
                                remark.isEmpty() ? QStringLiteral("~") : remark}
                        .join(QLatin1Char('|'));
    }
    const SheetLayout layout = measureSheet(sheet, 1, 2);
    ASSERT_EQ(layout.rows, n);
    const ImportKindInfo& info = kindInfo(ImportKind::Rooms);
    const QString picture = QStringLiteral(
        "select RoomBuildNO, RoomNO, BedNum, cast(LastElecNum * 100 as integer), Remark from %1 order by %2");

    // The progress counts each row read, then each row stored: stopped at the second part's first row.
    const StageResult stopped = stageSheet(conn(), info, sheet, layout, 2, chosen, true,
                                           [&](int done, int) { return done <= n + 5000; });
    EXPECT_TRUE(stopped.cancelled);
    EXPECT_EQ(rows(picture.arg(QStringLiteral("bsMod_Room"), QStringLiteral("RowID"))),
              QStringList{QStringLiteral("A|OLD|~|~|~")});

    std::pair<int, int> last;
    const StageResult r = stageSheet(conn(), info, sheet, layout, 2, chosen, false, [&](int done, int total) {
        last = {done, total};
        return true;
    });
    ASSERT_TRUE(r.done) << r.error.toStdString();
    EXPECT_EQ(r.stagedRows, n + 1);
    EXPECT_EQ(last, std::make_pair(2 * n, 2 * n));
    EXPECT_EQ(rows(picture.arg(QStringLiteral("bsMod_Room"), QStringLiteral("RowID"))), expected);

    const WriteResult w = writeStaged(conn(), info, {});
    ASSERT_TRUE(w.error.isEmpty() && w.memoLine.isEmpty()) << (w.error + w.memoLine).toStdString();
    EXPECT_EQ(w.rows, n + 1);
    QStringList written =
        rows(picture.arg(QStringLiteral("bs_Room where RoomNO <> 'A101'"), QStringLiteral("RoomNO")));
    written.sort();
    expected.sort();
    EXPECT_EQ(written, expected);
}

TEST_P(ImportTest, AnUnreadableWorkbookKeepsTheWizardOnItsPageWithNothingOfTheLastOne) {
    QWidget* w = open(11);
    ASSERT_NE(w, nullptr);
    const QStringList chosen{QStringLiteral("科系代码"), QStringLiteral("班级代码"), QStringLiteral("学号"),
                             QStringLiteral("姓名"), QStringLiteral("性别")};
    runWizard(
        w,
        sheetFile(textRows({{"系", "班", "学号", "姓名", "性别"}, {"001", "C01", "S01", "甲", "男"}}), false),
        chosen);
    ASSERT_EQ(msgs().lastText(), QStringLiteral("MS-Excel数据已成功读出!\r总记录数: 1"));
    press(w, "btnBackToWizard");

    // A file that is no workbook: the box, and the wizard stays where it is, the headers gone.
    const QString text = m_dir.filePath(QStringLiteral("list.xlsx"));
    {
        QFile f(text);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("学号,姓名\nS02,乙\n");
    }
    w->findChild<QLineEdit*>(QStringLiteral("edtFile"))->setText(text);
    auto* pages = w->findChild<QStackedWidget*>(QStringLiteral("pgcWizard"));
    press(w, "btnNext");
    ASSERT_EQ(pages->currentIndex(), 1);
    for (int i = 0; i < 2; ++i) {
        msgs().clear();
        press(w, "btnNext");
        EXPECT_TRUE(msgs().lastText().startsWith(QStringLiteral("请选择EXCEL电子表格!引起出错的原因:\r")))
            << msgs().lastText().toStdString();
        EXPECT_EQ(pages->currentIndex(), 1);
        EXPECT_TRUE(w->findChild<QPlainTextEdit*>(QStringLiteral("memoHeaders"))->toPlainText().isEmpty());
    }
    EXPECT_EQ(rows(QStringLiteral("select StudentNO from bsMod_Student")),
              QStringList{QStringLiteral("S01")});
    EXPECT_EQ(count(QStringLiteral("select count(*) from bs_Student where StudentNO = 'S01'")), 0);
}

TEST_P(ImportTest, TwoOfficesImportingAtOnceEachWriteTheirOwnRows) {
    auto otherConn = m_db->connect();
    gUserID = QStringLiteral("admin");
    InitUserPaths();
    TMBParaSet a, b;
    a.setConnection(&conn());
    b.setConnection(otherConn.get());
    ASSERT_TRUE(a.setUpKind(ImportKind::Students));
    ASSERT_TRUE(b.setUpKind(ImportKind::Students));
    const QStringList chosen{QStringLiteral("科系代码"), QStringLiteral("班级代码"), QStringLiteral("学号"),
                             QStringLiteral("姓名"), QStringLiteral("性别")};
    const QVector<QStringList> head{{"系", "班", "学号", "姓名", "性别"}};
    runWizard(&a,
              sheetFile(textRows(head + QVector<QStringList>{{"001", "C01", "A01", "甲", "男"},
                                                             {"001", "C01", "A02", "乙", "女"}}),
                        false),
              chosen);
    // The second office stages while the first looks at its rows (emptying "its" staging table).
    runWizard(&b,
              sheetFile(textRows(head + QVector<QStringList>{{"002", "M01", "B01", "丙", "男"},
                                                             {"002", "M01", "B02", "丁", "女"},
                                                             {"002", "M01", "B03", "戊", "男"}}),
                        true),
              chosen);
    EXPECT_EQ(a.findChild<QTableView*>(QStringLiteral("DBGridImport"))->model()->rowCount(), 2);
    EXPECT_EQ(b.findChild<QTableView*>(QStringLiteral("DBGridImport"))->model()->rowCount(), 3);

    msgs().clear();
    press(&a, "btnWrite");
    EXPECT_EQ(msgs().lastText(), QStringLiteral("数据已经成功写入基本信息数据库中！"));
    EXPECT_EQ(rows(QStringLiteral("select StudentNO from bs_Student where StudentNO not like 'S9%' "
                                  "order by StudentNO")),
              (QStringList{QStringLiteral("A01"), QStringLiteral("A02")}));
    msgs().clear();
    press(&b, "btnWrite");
    EXPECT_EQ(msgs().lastText(), QStringLiteral("数据已经成功写入基本信息数据库中！"));
    EXPECT_EQ(rows(QStringLiteral("select StudentNO || ':' || DepartNO from bs_Student where StudentNO not "
                                  "like 'S9%' order by StudentNO")),
              (QStringList{QStringLiteral("A01:001"), QStringLiteral("A02:001"), QStringLiteral("B01:002"),
                           QStringLiteral("B02:002"), QStringLiteral("B03:002")}));
}

TEST_P(ImportTest, ALongSheetTellsItsFirstRowsInFullAndEveryRefusedCell) {
    sheet::Sheet sheet;
    sheet.set(1, 1, QStringLiteral("房间"));
    sheet.set(1, 2, QStringLiteral("楼"));
    for (int r = 2; r <= 503; ++r) {
        sheet.set(r, 1, QStringLiteral("R%1").arg(r));
        sheet.set(r, 2, r == 503 ? QStringLiteral("A/B") : QStringLiteral("A"));
    }
    const SheetLayout layout = measureSheet(sheet, 1, 2);
    ASSERT_EQ(layout.rows, 502);
    const StageResult r =
        stageSheet(conn(), kindInfo(ImportKind::Rooms), sheet, layout, 2,
                   {QStringLiteral("宿舍代码(必须唯一)"), QStringLiteral("楼宇代码")}, true);
    ASSERT_TRUE(r.done);
    EXPECT_EQ(r.stagedRows, 502);
    EXPECT_TRUE(r.lines.contains(QStringLiteral("以下开始读取Excel中第 501行:")));
    EXPECT_FALSE(r.lines.contains(QStringLiteral("以下开始读取Excel中第 502行:")));
    EXPECT_TRUE(
        r.lines.contains(QStringLiteral("第 502 行以后的逐行状态从略，读取出错的单元格仍逐一列出。")));
    EXPECT_EQ(r.lines.filter(QStringLiteral("向临时表写数据时出错！行号(字符型字段):503 [楼宇代码]")).size(),
              1);
    EXPECT_EQ(r.lines.count(QStringLiteral("----------")), 500);
}

// The import reads up to 100,000 students under the title row. A workbook declaring more rows in its
// dimensions is refused on that alone, before its cells are read (here it holds only three).
TEST(ImportSheetLimit, HundredThousandStudentsUnderTheTitleRow) {
    QTemporaryDir dir;
    const auto workbook = [&](int students, const QString& declared) {
        XRows rows{{XCell::t(QStringLiteral("学号"))}};
        for (int i = 1; i <= students; ++i)
            rows << QVector<XCell>{XCell::n(i)};
        auto parts = xlsxParts(rows);
        if (!declared.isEmpty())
            for (auto& [name, data] : parts)
                if (name == QLatin1String("xl/worksheets/sheet1.xml"))
                    data.replace("<sheetData>",
                                 QStringLiteral("<dimension ref=\"%1\"/><sheetData>").arg(declared).toUtf8());
        const QString path = dir.filePath(QStringLiteral("s%1-%2.xlsx").arg(students).arg(declared));
        EXPECT_TRUE(writeZip(path, parts));
        return path;
    };
    const QString refusal = QStringLiteral("电子表格的数据超过 100000 行，不能读取！");
    const sheet::ReadResult full = readImportSheet(workbook(100000, QStringLiteral("A1:A100001")), 2);
    ASSERT_TRUE(full.ok()) << full.error.toStdString();
    EXPECT_EQ(full.sheet->rowCount(), 100001);
    EXPECT_EQ(full.sheet->cell(100001, 1), QStringLiteral("100000"));
    EXPECT_EQ(readImportSheet(workbook(100001, QString()), 2).error, refusal);
    EXPECT_EQ(readImportSheet(workbook(3, QStringLiteral("A1:A100002")), 2).error, refusal);
    // With the titles on row 1 and the data from row 3, one more row is allowed.
    EXPECT_TRUE(readImportSheet(workbook(3, QStringLiteral("A1:A100002")), 3).ok());
}

TEST(ImportBirthday, FourFormsAndNothingElse) {
    const struct {
        const char* text;
        QDate date;
    } cases[] = {{"2008-03-05", QDate(2008, 3, 5)},
                 {"2008-3-5", QDate(2008, 3, 5)},
                 {"2008/3/5", QDate(2008, 3, 5)},
                 {"2008.03.05", QDate(2008, 3, 5)},
                 {"2008年3月5日", QDate(2008, 3, 5)},
                 {" 2008-03-05 00:00:00", QDate(2008, 3, 5)},
                 {"2008-2-30", QDate()},
                 {"05/03/2008", QDate()},
                 {"2008/3-5", QDate()},
                 {"二〇〇八年三月五日", QDate()}};
    for (const auto& c : cases)
        EXPECT_EQ(readBirthday(QString::fromUtf8(c.text)), c.date) << c.text;
}

INSTANTIATE_TEST_SUITE_P(Db, ImportTest, TAVU_DB_KINDS, TAVU_DB_KIND_NAME);

} // namespace
} // namespace tavu::test
