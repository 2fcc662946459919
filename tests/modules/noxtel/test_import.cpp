#include "common/globals.h"
#include "libs/examscores/externalcj_window.h"
#include "libs/examscores/importcore.h"
#include "modules/scores/externalcj_launch.h"
#include "platform/db/connection.h"
#include "platform/settings/ini.h"
#include "tests/modules/noxtel/noxtelfixture.h"
#include "tests/support/sheetfiles.h"

#include <QAbstractItemModel>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSet>
#include <QSpinBox>
#include <QTableView>
#include <QTest>

namespace tavu::test {

namespace {

class Import : public NoxtelTest {
protected:
    QTemporaryDir files;

    // The import window of libNoxtel.so as a score-entry window opens it; null when none opened.
    QWidget* open(const QString& field = QStringLiteral("Score1"),
                  const QString& ksno = QStringLiteral("KS001")) {
        const bool called = scores::launchExternalCJ(host(), &conn(), QStringLiteral("Load_ExternalCJ"), ksno,
                                                     field, QStringLiteral("语文"));
        QCoreApplication::processEvents();
        if (!called) return nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == QLatin1String("fmKs_ExternalCJ") && w->isVisible()) return w;
        return nullptr;
    }
    static void press(QWidget* w, const char* name) {
        auto* b = w->findChild<QPushButton*>(QString::fromLatin1(name));
        ASSERT_NE(b, nullptr) << name;
        ASSERT_TRUE(b->isEnabled()) << name;
        b->click();
        QCoreApplication::processEvents();
    }
    static QString status(QWidget* w) {
        return w->findChild<QPlainTextEdit*>(QStringLiteral("memoStatus"))->toPlainText();
    }
    // Pre-reads the file and applies it.
    void importFile(QWidget* w, const QString& path) {
        w->findChild<QLineEdit*>(QStringLiteral("edFileName"))->setText(path);
        press(w, "btnPreRead");
        press(w, "btnOK");
    }
    QString scoresOf(const QString& column) {
        QStringList out;
        for (const char* s : {"S001", "S002", "S003", "S004", "S005"})
            out << score(QStringLiteral("KS001"), QString::fromLatin1(s), column);
        return out.join(QLatin1Char(','));
    }
    QString write(const char* ext, const XRows& rows) {
        const QString path = files.filePath(QStringLiteral("scores.") + QString::fromLatin1(ext));
        const bool ok =
            QString::fromLatin1(ext) == QLatin1String("xls") ? writeXls(path, rows) : writeXlsx(path, rows);
        EXPECT_TRUE(ok);
        return path;
    }
    // The score list of a class as a teacher keeps it: a title, headings in row 3, data from row 4.
    static XRows scoreList() {
        auto t = [](const char* s) { return XCell::t(QString::fromUtf8(s)); };
        return {
            {t("24级计算机1班 语文成绩")},
            {},
            {t("学号"), t("姓名"), t("成绩"), t("不及格门数"), t("综合测评")},
            {t("S001"), t("张三"), t("缺考"), XCell::n(2), XCell::n(80.5)},
            {t("S002"), t("李四"), t(" 旷考 "), XCell::n(0), XCell::n(90)},
            {t("S003"), t("王五"), t("缓考"), XCell{}, XCell{}},
            {t("s004"), t("赵六"), XCell::n(92.5), t("一门"), XCell::n(70)},
            {t("S006"), t("周九"), t("舞弊"), XCell::n(1), XCell::n(60)},
        };
    }
};

} // namespace

// Both file kinds: score words become their values, the grid shows their words, a student missing
// from the file keeps his values and is named, a second identical import changes nothing.
TEST_P(Import, BothFileKindsWithScoreWords) {
    for (const char* ext : {"xlsx", "xls"}) {
        SCOPED_TRACE(ext);
        conn().exec(
            QStringLiteral("update ks_CJDetail set Score3 = 1, FailedNums = null, ZongHeCPScore = null "
                           "where StudentNO <> 'S005'"));
        QWidget* w = open(QStringLiteral("score3"));
        ASSERT_NE(w, nullptr) << shown().toStdString();
        msgs().clear();
        importFile(w, write(ext, scoreList()));
        EXPECT_EQ(
            shown(),
            QStringLiteral("读取数据成功！共读入 5 名学生的成绩。\n成绩尚未写入成绩单：请核对表格中的数据，"
                           "按“确定”导入。 | 成绩已成功导入！共导入 4 个成绩，4 名学生的成绩有改动。\n"
                           "1 名学生不在文件中，成绩未改动。\n文件中有 1 个学号不在成绩单中，未导入。\n"
                           "请在原成绩单表格上刷新数据！"));
        EXPECT_EQ(scoresOf(QStringLiteral("Score3")), QStringLiteral("-901,-901,-902,92.5,"));
        EXPECT_EQ(scoresOf(QStringLiteral("FailedNums")), QStringLiteral("2,0,0,0,1"));
        EXPECT_EQ(scoresOf(QStringLiteral("ZongHeCPScore")), QStringLiteral("80.5,90,0,70,66.5"));
        EXPECT_EQ(scoresOf(QStringLiteral("Score1")), QStringLiteral("90,100,200,240,77"));
        const QString report = status(w);
        EXPECT_TRUE(report.contains(QStringLiteral("S005 钱七"))) << report.toStdString();
        EXPECT_TRUE(report.contains(QStringLiteral("S006"))) << report.toStdString();
        EXPECT_TRUE(report.contains(QStringLiteral("已更新 4 名"))) << report.toStdString();

        auto* grid = w->findChild<QTableView*>(QStringLiteral("DBGridEh1"));
        ASSERT_EQ(grid->model()->rowCount(), 5);
        EXPECT_EQ(grid->model()->index(1, 2).data().toString(), QStringLiteral("缺考"));
        EXPECT_EQ(grid->model()->index(4, 2).data().toString(), QStringLiteral("作弊"));
        EXPECT_EQ(value(QStringLiteral("select count(*) from Mod_ExternalCJ where KSNO = 'KS001'")).toInt(),
                  5);

        msgs().clear();
        press(w, "btnOK");
        EXPECT_TRUE(status(w).contains(QStringLiteral("已更新 0 名"))) << status(w).toStdString();
        EXPECT_EQ(scoresOf(QStringLiteral("Score3")), QStringLiteral("-901,-901,-902,92.5,"));

        // A second window is not opened while this one is.
        EXPECT_TRUE(scores::launchExternalCJ(host(), &conn(), QStringLiteral("ExternalCJ"),
                                             QStringLiteral("KS002"), QStringLiteral("Score1"),
                                             QStringLiteral("数学")));
        EXPECT_EQ(w->findChild<QLineEdit*>(QStringLiteral("edKSNO"))->text(), QStringLiteral("KS001"));
        w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
    EXPECT_FALSE(conn().inTransaction());
}

// Marks are stored as the numbers the cells hold, whatever their format rounds them to; the student
// numbers, typed as numbers, match as the sheet shows them (a "0000000" column keeps its zeros).
TEST_P(Import, MarksKeepTheValuesTheCellsHold) {
    const struct {
        const char* student;
        XCell number; // the student number as typed
        XCell score;
        const char* stored;
        XCell zongHe; // the evaluation score
        const char* zongHeStored;
    } cases[] = {
        {"2024001", XCell::n(2024001), XCell::n(85.5, QStringLiteral("0")), "85.5",
         XCell::n(88.75, QStringLiteral("0.0")), "88.75"},
        {"2024002", XCell::n(2024002), XCell::n(77.25, QStringLiteral("0.0")), "77.25",
         XCell::n(90.5, QStringLiteral("0")), "90.5"},
        {"2024003", XCell::n(2024003), XCell::n(66.35, QStringLiteral("0.00")), "66.35",
         XCell::n(70.25, QStringLiteral("0")), "70.25"},
        {"2024004", XCell::n(2024004), XCell::n(90), "90", XCell::n(80), "80"},
        {"0024005", XCell::n(24005, QStringLiteral("0000000")), XCell::n(59.5, QStringLiteral("0")), "59.5",
         XCell::n(60.5, QStringLiteral("0")), "60.5"},
    };
    XRows rows = {{XCell::t(QStringLiteral("24级计算机1班 语文成绩"))},
                  {},
                  {XCell::t(QStringLiteral("学号")), XCell::t(QStringLiteral("姓名")),
                   XCell::t(QStringLiteral("成绩")), XCell::t(QStringLiteral("不及格门数")),
                   XCell::t(QStringLiteral("综合测评"))}};
    int sn = 10;
    for (const auto& c : cases) {
        conn().exec(QStringLiteral("insert into ks_CJDetail (KSNO, DepartNO, ClassNO, SN_NO, StudentNO, "
                                   "StudentName) values ('KS001', '001', 'C24', :N, :S, '学生')"),
                    {{QStringLiteral("N"), ++sn}, {QStringLiteral("S"), QString::fromLatin1(c.student)}});
        rows.append({c.number, XCell::t(QStringLiteral("学生")), c.score, XCell::n(1, QStringLiteral("0")),
                     c.zongHe});
    }
    for (const char* ext : {"xlsx", "xls"}) {
        SCOPED_TRACE(ext);
        conn().exec(QStringLiteral("update ks_CJDetail set Score1 = null, FailedNums = null, "
                                   "ZongHeCPScore = null where KSNO = 'KS001'"));
        QWidget* w = open();
        ASSERT_NE(w, nullptr) << shown().toStdString();
        msgs().clear();
        importFile(w, write(ext, rows));
        EXPECT_TRUE(msgs().lastText().startsWith(
            QStringLiteral("成绩已成功导入！共导入 5 个成绩，5 名学生的成绩有改动。")))
            << shown().toStdString();
        for (const auto& c : cases) {
            SCOPED_TRACE(c.student);
            const QString student = QString::fromLatin1(c.student);
            EXPECT_EQ(score(QStringLiteral("KS001"), student, QStringLiteral("Score1")),
                      QString::fromLatin1(c.stored));
            EXPECT_EQ(score(QStringLiteral("KS001"), student, QStringLiteral("ZongHeCPScore")),
                      QString::fromLatin1(c.zongHeStored));
            EXPECT_EQ(score(QStringLiteral("KS001"), student, QStringLiteral("FailedNums")),
                      QStringLiteral("1"));
        }
        w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
}

// Refusals: nothing changes and the message says why.
TEST_P(Import, RefusedImportsChangeNothing) {
    addUser(QStringLiteral("teacher"), 0, 1, {QStringLiteral("001")});
    addUser(QStringLiteral("viewer"), 0, 0, {QStringLiteral("001")});
    const QString good = write("xlsx", scoreList());
    const QString notABook = files.filePath(QStringLiteral("scores.xls"));
    {
        QFile f(notABook);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("S001,张三,90\n");
    }
    const QString before =
        scoresOf(QStringLiteral("Score1")) + QLatin1Char('/') + scoresOf(QStringLiteral("Score2"));
    const QString otherBefore =
        score(QStringLiteral("KS002"), QStringLiteral("T001"), QStringLiteral("Score1"));

    const struct {
        const char* user;
        const char* field;
        const char* ksno;
        const char* file;
        const char* message;
    } cases[] = {
        {"teacher", "Score1", "KS001", "bad", "请选择EXCEL电子表格！"},
        {"teacher", "Score1", "KS001' or '1'='1", "good", "无此考试流水号！请重新输入！"},
        {"teacher", "Score1", "KS002", "good", "无此考试流水号！请重新输入！"},
        {"teacher", "Score2", "KS001", "good", "该课程的成绩已审核，不能导入！"},
        {"teacher", "SumScore", "KS001", "good", "不是成绩单中的成绩列"},
        {"teacher", "Score1; delete from ks_CJDetail", "KS001", "good", "不是成绩单中的成绩列"},
        {"viewer", "Score1", "KS001", "good", "您没有录入或修改成绩的权限，不能导入成绩！"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        login(QString::fromLatin1(c.user));
        QWidget* w = open(QString::fromLatin1(c.field), QString::fromLatin1(c.ksno));
        ASSERT_NE(w, nullptr) << shown().toStdString();
        msgs().clear();
        w->findChild<QLineEdit*>(QStringLiteral("edFileName"))
            ->setText(QString::fromLatin1(c.file) == QLatin1String("bad") ? notABook : good);
        press(w, "btnPreRead");
        // A sheet number that is refused is refused by the pre-read already.
        if (w->findChild<QPushButton*>(QStringLiteral("btnOK"))->isEnabled()) press(w, "btnOK");
        EXPECT_TRUE(msgs().lastText().startsWith(QString::fromUtf8(c.message)) ||
                    msgs().lastText().contains(QString::fromUtf8(c.message)))
            << shown().toStdString();
        EXPECT_EQ(msgs().shown().back().caption, QStringLiteral("错误"));
        w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(scoresOf(QStringLiteral("Score1")) + QLatin1Char('/') + scoresOf(QStringLiteral("Score2")),
              before);
    EXPECT_EQ(score(QStringLiteral("KS002"), QStringLiteral("T001"), QStringLiteral("Score1")), otherBefore);
    EXPECT_FALSE(conn().inTransaction());

    // The same user with the edit right imports into his department's sheet.
    login(QStringLiteral("teacher"));
    QWidget* w = open();
    ASSERT_NE(w, nullptr);
    msgs().clear();
    importFile(w, good);
    EXPECT_TRUE(msgs().lastText().startsWith(
        QStringLiteral("成绩已成功导入！共导入 4 个成绩，4 名学生的成绩有改动。")))
        << shown().toStdString();
    EXPECT_EQ(scoresOf(QStringLiteral("Score1")), QStringLiteral("-901,-901,-902,92.5,77"));
}

// Cells that are no score of the course are not written: the student keeps his score and is named
// with the cell's text; an empty cell changes nothing; the message counts both.
TEST_P(Import, CellsThatAreNoScoreKeepTheStoredOnes) {
    auto t = [](const char* s) { return XCell::t(QString::fromUtf8(s)); };
    const XRows rows = {
        {t("成绩单")},
        {},
        {t("学号"), t("姓名"), t("成绩")},
        {t("S001"), t("张三"), t("8O")},       // a letter O typed for a zero
        {t("S002"), t("李四"), XCell::n(850)}, // a mark above the course's highest
        {t("S003"), t("王五"), XCell{}},       // empty: nothing changes
        {t("S004"), t("赵六"), t("旷考")},     // a score word: taken
        {t("S005"), t("钱七"), XCell::n(100)}, // the highest mark: taken
    };
    for (const char* ext : {"xlsx", "xls"}) {
        SCOPED_TRACE(ext);
        conn().exec(QStringLiteral("update ks_CJDetail set Score1 = 50 where KSNO = 'KS001'"));
        QWidget* w = open();
        ASSERT_NE(w, nullptr) << shown().toStdString();
        w->findChild<QCheckBox*>(QStringLiteral("cbImportFailedNums"))->setChecked(false);
        w->findChild<QCheckBox*>(QStringLiteral("cbImportZongHeCP"))->setChecked(false);
        msgs().clear();
        w->findChild<QLineEdit*>(QStringLiteral("edFileName"))->setText(write(ext, rows));
        press(w, "btnPreRead");
        // the unreadable cell is shown as it stands in the file
        auto* grid = w->findChild<QTableView*>(QStringLiteral("DBGridEh1"));
        EXPECT_EQ(grid->model()->index(0, 2).data().toString(), QStringLiteral("8O"));
        press(w, "btnOK");
        EXPECT_EQ(scoresOf(QStringLiteral("Score1")), QStringLiteral("50,50,50,-901,100"));
        // The box names each student whose cell was not taken, with the cell and why.
        EXPECT_EQ(msgs().lastText(),
                  QStringLiteral("成绩导入完毕：共导入 2 个成绩，2 名学生的成绩有改动。\n"
                                 "以下 2 名学生的成绩未导入，原成绩未改动：\n"
                                 "S001 张三：“8O”不是成绩\nS002 李四：“850”超出范围（0～100）\n"
                                 "请在原成绩单表格上刷新数据！"));
        const QString report = status(w);
        EXPECT_TRUE(report.contains(QStringLiteral("S001 张三：“8O”"))) << report.toStdString();
        EXPECT_TRUE(report.contains(QStringLiteral("S002 李四：“850”"))) << report.toStdString();
        EXPECT_FALSE(report.contains(QStringLiteral("王五："))) << report.toStdString();
        w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
    // The same 850 fits nowhere, 130 fits the 150-mark course of Score3.
    QWidget* w = open(QStringLiteral("Score3"));
    ASSERT_NE(w, nullptr);
    msgs().clear();
    importFile(w, write("xlsx", {{},
                                 {},
                                 {t("学号")},
                                 {t("S001"), t("张三"), XCell::n(130)},
                                 {t("S002"), t("李四"), XCell::n(151)}}));
    EXPECT_EQ(score(QStringLiteral("KS001"), QStringLiteral("S001"), QStringLiteral("Score3")),
              QStringLiteral("130"));
    EXPECT_TRUE(score(QStringLiteral("KS001"), QStringLiteral("S002"), QStringLiteral("Score3")).isEmpty());
    EXPECT_TRUE(msgs().lastText().contains(QStringLiteral("S002 李四：“151”超出范围（0～150）")))
        << shown().toStdString();
    EXPECT_FALSE(conn().inTransaction());
}

// Each message says what was done: the pre-read that it read the file and wrote nothing into the
// sheet yet, 确定 what it imported with the counts, a refused 确定 that nothing was written.
TEST_P(Import, EachMessageSaysWhatWasDone) {
    auto t = [](const char* s) { return XCell::t(QString::fromUtf8(s)); };
    const QString file = write("xlsx", scoreList());
    const QString noRows = files.filePath(QStringLiteral("empty.xlsx"));
    ASSERT_TRUE(writeXlsx(noRows, {{t("成绩单")}, {}, {t("学号"), t("姓名"), t("成绩")}, {}, {t("S001")}}));
    const struct {
        const char* field;
        QString file;
        const char* preRead; // the whole information box after 预读数据
        const char* written; // the start of the box after 确定
        const char* caption; // of that box
        const char* scores;  // the field's scores afterwards
    } cases[] = {
        {"Score1", file,
         "读取数据成功！共读入 5 名学生的成绩。\n成绩尚未写入成绩单：请核对表格中的数据，按“确定”导入。",
         "成绩已成功导入！共导入 4 个成绩，4 名学生的成绩有改动。", "保存", "-901,-901,-902,92.5,77"},
        {"Score2", file,
         "读取数据成功！共读入 5 名学生的成绩。\n成绩尚未写入成绩单：请核对表格中的数据，按“确定”导入。",
         "该课程的成绩已审核，不能导入！已审核成绩不能修改。\n成绩未导入，成绩单没有任何改动。", "错误",
         "-901,150,50,,"},
        {"Score3", noRows,
         "没有读到数据：文件第 4 行第 1 "
         "列为空。\n请检查“第几行开始是具体数据(字段值)?”的设置。成绩单没有任何改动。",
         "没有导入任何成绩，成绩单没有改动。\n5 名学生不在文件中，成绩未改动。", "保存", ",,,,"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        const QString field = QString::fromLatin1(c.field);
        const QString before = scoresOf(field);
        QWidget* w = open(field);
        ASSERT_NE(w, nullptr) << shown().toStdString();
        msgs().clear();
        auto* name = w->findChild<QLineEdit*>(QStringLiteral("edFileName"));
        name->setFocus();
        QTest::keyClicks(name, c.file);
        press(w, "btnPreRead");
        ASSERT_EQ(msgs().shown().size(), 1u) << shown().toStdString();
        EXPECT_EQ(msgs().lastText(), QString::fromUtf8(c.preRead));
        EXPECT_EQ(msgs().shown().back().caption, QStringLiteral("数据数据"));
        EXPECT_EQ(scoresOf(field), before); // only read
        EXPECT_FALSE(status(w).contains(QStringLiteral("导入成功"))) << status(w).toStdString();
        EXPECT_TRUE(status(w).contains(QStringLiteral("成绩尚未写入成绩单"))) << status(w).toStdString();

        msgs().clear();
        press(w, "btnOK");
        ASSERT_EQ(msgs().shown().size(), 1u) << shown().toStdString();
        EXPECT_TRUE(msgs().lastText().startsWith(QString::fromUtf8(c.written))) << shown().toStdString();
        EXPECT_EQ(msgs().shown().back().caption, QString::fromUtf8(c.caption));
        EXPECT_EQ(scoresOf(field), QString::fromUtf8(c.scores));
        // The report ends with what 确定 did, never with a success it did not have.
        const QString report = status(w);
        EXPECT_FALSE(report.contains(QStringLiteral("导入成功"))) << report.toStdString();
        if (QString::fromUtf8(c.caption) == QStringLiteral("错误")) {
            EXPECT_TRUE(report.trimmed().endsWith(QStringLiteral("成绩未导入，成绩单没有任何改动。")))
                << report.toStdString();
        }
        w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
}

// Every input of the window is named for a screen reader: by its caption, or by a name of its own
// where it has none (the file name, the optional columns, the grid and the report).
TEST_P(Import, EveryInputHasACaption) {
    QWidget* w = open();
    ASSERT_NE(w, nullptr) << shown().toStdString();
    QSet<const QWidget*> named;
    for (const QLabel* l : w->findChildren<QLabel*>())
        if (l->buddy()) named.insert(l->buddy());
    for (QWidget* input : w->findChildren<QWidget*>()) {
        if (!qobject_cast<QLineEdit*>(input) && !qobject_cast<QAbstractSpinBox*>(input) &&
            !qobject_cast<QTableView*>(input) && !qobject_cast<QPlainTextEdit*>(input))
            continue;
        if (qobject_cast<QAbstractSpinBox*>(input->parentWidget())) continue; // a spin box's own line edit
        EXPECT_TRUE(named.contains(input) || !input->accessibleName().isEmpty())
            << input->objectName().toStdString();
    }
}

// The scores go only into the sheet and course the calling window chose.
TEST_P(Import, OnlyTheChosenSheetAndCourseReceiveTheScores) {
    const QString file = write("xlsx", scoreList());
    // another sheet number typed into the window: refused before anything is read or written
    QWidget* w = open();
    ASSERT_NE(w, nullptr);
    w->findChild<QLineEdit*>(QStringLiteral("edKSNO"))->setText(QStringLiteral("KS002"));
    w->findChild<QLineEdit*>(QStringLiteral("edFileName"))->setText(file);
    msgs().clear();
    press(w, "btnPreRead");
    EXPECT_TRUE(msgs().lastText().contains(QStringLiteral("不是打开导入窗口的成绩单")))
        << shown().toStdString();
    EXPECT_EQ(value(QStringLiteral("select count(*) from Mod_ExternalCJ")).toInt(), 0);
    // ... also when typed after a good pre-read
    w->findChild<QLineEdit*>(QStringLiteral("edKSNO"))->setText(QStringLiteral("KS001"));
    press(w, "btnPreRead");
    w->findChild<QLineEdit*>(QStringLiteral("edKSNO"))->setText(QStringLiteral("KS002"));
    msgs().clear();
    press(w, "btnOK");
    EXPECT_TRUE(msgs().lastText().contains(QStringLiteral("不是打开导入窗口的成绩单")))
        << shown().toStdString();
    EXPECT_EQ(score(QStringLiteral("KS002"), QStringLiteral("T001"), QStringLiteral("Score1")),
              QStringLiteral("50"));

    // the course was taken off the sheet and another one placed in its column meanwhile
    w->findChild<QLineEdit*>(QStringLiteral("edKSNO"))->setText(QStringLiteral("KS001"));
    conn().exec(QStringLiteral("update ks_CJMain set Score1 = 'C09' where KSNO = 'KS001'"));
    msgs().clear();
    press(w, "btnOK");
    EXPECT_TRUE(msgs().lastText().contains(QStringLiteral("已不是课程[C01]的成绩列")))
        << shown().toStdString();
    EXPECT_EQ(scoresOf(QStringLiteral("Score1")), QStringLiteral("90,100,200,240,77"));
    w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();

    // a free column names no course
    w = open(QStringLiteral("Score4"));
    ASSERT_NE(w, nullptr);
    msgs().clear();
    importFile(w, file);
    EXPECT_TRUE(msgs().lastText().contains(QStringLiteral("没有对应的课程"))) << shown().toStdString();
    EXPECT_TRUE(score(QStringLiteral("KS001"), QStringLiteral("S001"), QStringLiteral("Score4")).isEmpty());
}

// A failure of the database is told in Chinese, naming its cause.
TEST(ImportMessages, DatabaseFailuresAreToldInChinese) {
    const struct {
        const char* raw;
        const char* told;
    } cases[] = {
        {"database is locked Unable to fetch row", "数据库正被其他用户或程序占用"},
        {"attempt to write a readonly database", "数据库文件是只读的"},
        {"database or disk is full", "磁盘空间已满"},
        {"file is not a database", "数据库文件已损坏"},
        {"no such table: Mod_ExternalCJ", "缺少成绩导入所需的表"},
        {"ERROR:  relation \"mod_externalcj\" does not exist", "缺少成绩导入所需的表"},
        {"ERROR:  column \"score\" of relation \"mod_externalcj\" does not exist", "缺少成绩导入所需的字段"},
        {"UNIQUE constraint failed: x.y", "约束"},
        {"ERROR:  canceling statement due to lock timeout", "数据库正被其他用户或程序占用"},
        {"与数据库服务器的连接已断开", "与数据库服务器的连接已断开"},
        {"something unheard of", "数据库返回：something unheard of"},
    };
    for (const auto& c : cases) {
        const QString told = examscores::failureCause(QString::fromUtf8(c.raw));
        EXPECT_TRUE(told.contains(QString::fromUtf8(c.told))) << c.raw << " -> " << told.toStdString();
        if (QString::fromUtf8(c.told).startsWith(QStringLiteral("数据库返回"))) continue;
        for (const QChar ch : told)
            EXPECT_FALSE(ch.isLetter() && ch.unicode() < 0x80) << c.raw << " -> " << told.toStdString();
    }
}

// The launch: a missing library, the settings file made before the import and its layout saved.
TEST_P(Import, LaunchAndSettings) {
    useProgramDir(false);
    EXPECT_EQ(open(), nullptr);
    EXPECT_TRUE(msgs().lastText().startsWith(QStringLiteral("加载 DLL 文件失败#1！DLL文件名是 ")))
        << shown().toStdString();
    EXPECT_TRUE(msgs().lastText().endsWith(QStringLiteral("出错原因：DLL 文件不存在！")));
    // A file that is no library, and a library without the entry.
    QTemporaryDir other;
    const QString fake = other.filePath(QStringLiteral("libNoxtel.so"));
    {
        QFile f(fake);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not a library");
    }
    qputenv("TAVU_PROGRAM_DIR", other.path().toLocal8Bit());
    msgs().clear();
    EXPECT_EQ(open(), nullptr);
    EXPECT_TRUE(msgs().lastText().startsWith(QStringLiteral("加载 DLL 文件失败#2！DLL文件名是 ") + fake))
        << shown().toStdString();
    QFile::remove(fake);
    ASSERT_TRUE(QFile::link(QStringLiteral(TAVU_TESTMODULE_FILE), fake));
    msgs().clear();
    EXPECT_EQ(open(), nullptr);
    EXPECT_TRUE(msgs().lastText().startsWith(QStringLiteral("加载DLL文件失败#3！因为其返回值为 Nil ！")))
        << shown().toStdString();
    EXPECT_TRUE(msgs().lastText().endsWith(QStringLiteral("调用时的函数名为：Load_ExternalCJ")));
    useProgramDir(true);

    // The settings file cannot be made: reported, no window.
    const QString blocker = dataDir().filePath(QStringLiteral("TavuXJ"));
    {
        QFile f(blocker);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    login(QStringLiteral("admin"));
    msgs().clear();
    EXPECT_EQ(open(), nullptr);
    EXPECT_TRUE(msgs().lastText().contains(QStringLiteral("无法创建个人配置文件"))) << shown().toStdString();
    QFile::remove(blocker);

    // Made empty before the window reads it: the default layout.
    ASSERT_FALSE(QFileInfo::exists(gMyConfigFile));
    QWidget* w = open();
    ASSERT_NE(w, nullptr) << shown().toStdString();
    EXPECT_TRUE(QFileInfo(gMyConfigFile).isFile());
    EXPECT_EQ(w->findChild<QLineEdit*>(QStringLiteral("edIniFile"))->text(), gMyConfigFile);
    EXPECT_EQ(w->findChild<QSpinBox*>(QStringLiteral("seFieldValue"))->value(), 4);
    EXPECT_EQ(w->findChild<QSpinBox*>(QStringLiteral("seScore_Col"))->value(), 3);

    w->findChild<QSpinBox*>(QStringLiteral("seFieldValue"))->setValue(2);
    w->findChild<QSpinBox*>(QStringLiteral("seScore_Col"))->setValue(5);
    msgs().clear();
    press(w, "btnSaveSet");
    EXPECT_EQ(msgs().lastText(), QStringLiteral("当前设置已成功保存！"));
    EXPECT_EQ(ReadIniInt(gMyConfigFile, QStringLiteral("ExternalCJ"), QStringLiteral("Score_Col"), 0), 5);
    EXPECT_EQ(ReadIniInt(gMyConfigFile, QStringLiteral("externalcj"), QStringLiteral("fieldvalue"), 0), 2);
    EXPECT_EQ(ReadIniInt(gMyConfigFile, QStringLiteral("ExternalCJ"), QStringLiteral("ImportZongHeCP"), 9),
              1);

    // Its layout is read: row 2 is the first data row, the score in column 5.
    auto t = [](const char* s) { return XCell::t(QString::fromUtf8(s)); };
    const QString path = write("xls", {{t("学号")}, {t("S001"), t("张三"), XCell{}, XCell{}, XCell::n(66)}});
    importFile(w, path);
    EXPECT_EQ(score(QStringLiteral("KS001"), QStringLiteral("S001"), QStringLiteral("Score1")),
              QStringLiteral("66"));
    EXPECT_EQ(examscores::ImportLayout::load(gMyConfigFile).scoreCol, 5);
    EXPECT_EQ(examscores::kBrowseFilter, QStringLiteral("Excel File (*.xls *.xlsx)"));
}

// Two offices pre-reading the same sheet at once: each one's staged rows stay its own, so each
// applies the scores of its own file.
TEST_P(Import, PreReadsOfTwoOfficesStayApart) {
    auto other = connectAgain();
    const QString mine = write("xlsx", scoreList());
    XRows theirs = scoreList();
    for (int r = 3; r < theirs.size(); ++r)
        theirs[r][2] = XCell::n(10 + r);
    const QString theirFile = write("xls", theirs);
    const examscores::ImportLayout layout;
    const examscores::ImportTarget target =
        examscores::targetOf(conn(), QStringLiteral("KS001"), QStringLiteral("Score3"));
    ASSERT_TRUE(
        examscores::preRead(conn(), QStringLiteral("admin"), QStringLiteral("KS001"), mine, layout).ok);
    ASSERT_TRUE(
        examscores::preRead(*other, QStringLiteral("admin"), QStringLiteral("KS001"), theirFile, layout).ok);
    ASSERT_TRUE(examscores::applyImport(conn(), QStringLiteral("admin"), target, QStringLiteral("KS001"),
                                        false, false)
                    .ok);
    EXPECT_EQ(scoresOf(QStringLiteral("Score3")), QStringLiteral("-901,-901,-902,92.5,"));
    ASSERT_TRUE(examscores::applyImport(*other, QStringLiteral("admin"), target, QStringLiteral("KS001"),
                                        false, false)
                    .ok);
    EXPECT_EQ(scoresOf(QStringLiteral("Score3")), QStringLiteral("13,14,15,16,"));
}

INSTANTIATE_TEST_SUITE_P(Db, Import, TAVU_DB_KINDS, TAVU_DB_KIND_NAME);

} // namespace tavu::test
