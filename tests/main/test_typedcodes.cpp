// Codes a clerk types that must name a row of another table, in every window where they are typed:
// each window opened from the main window's menu, the code typed where the clerk types it, the save
// (or the field) refused with the row, the column and the code and nothing written; the same code in
// another letter case and with a blank after it is taken and stored trimmed.
#include "tests/main/dialogwatch.h"
#include "tests/main/gridcells.h"
#include "tests/main/mainwindowfixture.h"
#include "tests/support/testdb.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QTableView>
#include <QTest>
#include <functional>
#include <memory>

namespace tavu::test {
namespace {

const QString kClass = QStringLiteral("2024001010101");

// The demonstration school, with codes that hold letters (a student, a class, a room and a fee item)
// and an open reduction voucher of the class's last student.
class TypedCodes : public DemoProgramTest {
protected:
    void SetUp() override {
        DemoProgramTest::SetUp();
        for (const QString& sql : {
                 QStringLiteral("insert into bs_Class (DepartNO, ClassNO, ClassName) values ('001', 'ZC01', "
                                "'测试班')"),
                 QStringLiteral(
                     "insert into bs_Student (StudentNO, StudentName, DepartNO, ClassNO, Sex) values "
                     "('ZS01', '赵一', '001', :C, '男')"),
                 QStringLiteral("insert into bs_Room (RoomBuildNO, RoomNO, RoomName, RoomSex, BedNum) values "
                                "('1', 'ZR01', '测试间', '男', 4)"),
                 QStringLiteral(
                     "insert into fee_FeeItem (ItemNO, ItemName, StyleNO, IsEnabled) values ('ZF1', "
                     "'杂费', '002', 1)"),
                 QStringLiteral(
                     "insert into fee_Reduce (OS_NO, DepartNO, ClassNO, StudentNO, TaskNO, TheYear, TheTerm, "
                     "SumReduceFee, CreateMan, CreateDate, CheckID, CancelID) select 'JM24099001', DepartNO, "
                     "ClassNO, StudentNO, 'RW001/24090001', 2024, 1, 0, '系统管理员', '2024-09-05 09:00:00', "
                     "'F', 'F' from bs_Student where StudentNO = (select max(StudentNO) from bs_Student "
                     "where ClassNO = :C and StudentNO <> 'ZS01')"),
             })
            account().exec(sql, sql.contains(QLatin1String(":C")) ? QVariantMap{{QStringLiteral("C"), kClass}}
                                                                  : QVariantMap{});
    }
    // A query of the case, with the code bound where it names it.
    QVariant read(const QString& sql, const QString& code) {
        QVariantMap params;
        if (sql.contains(QLatin1String(":V"))) params.insert(QStringLiteral("V"), code);
        return account().scalar(sql, params);
    }
};

// Puts the text where the clerk is: a click on the grid's current cell followed by the keys, or the
// field's text replaced.
void typeHere(const QString& text) {
    if (QTableView* grid = focusedGrid()) {
        clickCell(grid, grid->currentIndex());
    } else if (auto* edit = qobject_cast<QLineEdit*>(focused())) {
        edit->selectAll();
    }
    typeText(text);
}

// The windows where a code is typed into a grid: the branch chosen, 新增 or 修改 pressed, a click on
// the cell of the field in the row (-1: the cursor's row; a text: the row showing it in the field).
std::function<void(QWidget*)> gridCell(QString branch, const char* button, QString field, int row,
                                       QString rowField = {}, QString rowText = {}) {
    return [=](QWidget* w) {
        if (!branch.isNull()) chooseBranch(w, branch);
        pressButton(w, button);
        QTableView* grid = focusedGrid();
        ASSERT_NE(grid, nullptr) << "focus on " << (focused() ? focused()->objectName().toStdString() : "");
        const int at = !rowField.isEmpty() ? rowWith(grid, rowField, rowText)
                       : row < 0           ? grid->currentIndex().row()
                                           : row;
        const QModelIndex cell = cellOf(grid, at, field);
        ASSERT_TRUE(cell.isValid()) << field.toStdString() << " row " << at;
        if (grid->currentIndex() != cell) clickCell(grid, cell);
    };
}

// A voucher's lines: the voucher of the class (its number in the list, or the first one) changed, a
// line added by the Insert key; the cursor is on its item.
std::function<void(QWidget*)> newLine(QString voucher) {
    return [=](QWidget* w) {
        chooseBranch(w, kClass);
        if (!voucher.isEmpty()) {
            auto* list = w->findChild<QTableView*>(QStringLiteral("DBGridEhMain"));
            const int row = rowWith(list, QStringLiteral("OS_NO"), voucher);
            ASSERT_GE(row, 0) << voucher.toStdString();
            clickCell(list, cellOf(list, row, QStringLiteral("OS_NO")));
        }
        pressButton(w, "btnEdit");
        auto* lines = w->findChild<QTableView*>(QStringLiteral("gridDetail"));
        ASSERT_NE(lines, nullptr);
        lines->setFocus();
        sendKey(Qt::Key_Insert);
        const QModelIndex item = cellOf(lines, lines->model()->rowCount() - 1, QStringLiteral("FeeItemNO"));
        if (lines->currentIndex() != item) clickCell(lines, item);
    };
}

struct CodeCase {
    const char* name;
    MenuHandler handler;
    int tag;
    // Leads to where the code is typed, then runs the rest (a dialog's own loop runs it inside).
    std::function<void(QWidget* w, const std::function<void()>& rest)> reach;
    const char* bad;
    bool atTheField; // refused as the field is left (Tab), not at the save
    QString refusal;
    QString unwritten; // counts the rows holding the bad code (:V)
    const char* good;  // another letter case, a blank after it; empty: not saved here
    QString stored;    // reads the code stored (:V the good code trimmed)
};

// Most windows: the place is reached in the window itself.
std::function<void(QWidget*, const std::function<void()>&)> inWindow(std::function<void(QWidget*)> reach) {
    return [reach](QWidget* w, const std::function<void()>& rest) {
        reach(w);
        rest();
    };
}

TEST_P(TypedCodes, ACodeThatNamesNothingIsRefusedWhereverItIsTyped) {
    const QString unknownText = QStringLiteral("第%1行[%2]“%3”在[%4]中不存在！\n请更正后再保存。");
    // clang-format off
    const CodeCase cases[] = {
        // codes that were stored as typed, now refused at the save
        {"宿舍入住人员信息: 学号", MenuHandler::RoomMenuFunc, 304,
         inWindow(gridCell(QStringLiteral("ZR01"), "btnEdit", QStringLiteral("StudentNO"), 0)),
         "S404", false,
         unknownText.arg(1).arg(QStringLiteral("学号"), QStringLiteral("S404"), QStringLiteral("学生信息")),
         QStringLiteral("select count(*) from rm_RoomMan where StudentNO=:V"),
         "zs01 ", QStringLiteral("select StudentNO from rm_RoomMan where RoomNO='ZR01' and StudentNO=:V")},
        {"班级宿舍预留: 所属班级代码列表", MenuHandler::RoomMenuFunc, 303,
         inWindow(gridCell(QStringLiteral("1"), "btnEdit", QStringLiteral("BookedByClassesList"), -1,
                           QStringLiteral("RoomNO"), QStringLiteral("1203"))),
         "2024001010101;C404", false,
         unknownText.arg(9).arg(QStringLiteral("宿舍所属班级代码列表"), QStringLiteral("C404"),
                                QStringLiteral("班级信息")),
         QStringLiteral("select count(*) from bs_Room where BookedByClassesList like '%C404%'"),
         "2024001010101;zc01",
         QStringLiteral("select BookedByClassesList from bs_Room where RoomNO='1203' and BookedByClassesList=:V")},
        {"学籍卡: 宿舍号", MenuHandler::MenuFunc, 105,
         [](QWidget* w, const std::function<void()>& rest) {
             chooseBranch(w, kClass);
             DialogWatch cards([&](QDialog* card) {
                 ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == card; }, 3000));
                 pressButton(card, "btnEdit");
                 auto* room = card->findChild<QLineEdit*>(QStringLiteral("edtRoomNO"));
                 ASSERT_NE(room, nullptr);
                 room->setFocus();
                 rest();
                 card->reject();
             });
             pressButton(w, "btnXJCard");
             cards.stop();
             EXPECT_TRUE(cards.seen());
         },
         "R404", false,
         unknownText.arg(1).arg(QStringLiteral("宿舍代码"), QStringLiteral("R404"), QStringLiteral("宿舍信息")),
         QStringLiteral("select count(*) from bs_Student where RoomNO=:V"),
         "zr01 ", QStringLiteral("select RoomNO from bs_Student where RoomNO=:V")},
        {"应收款: 收费项目", MenuHandler::FeeMenuFunc, 506, inWindow(newLine({})),
         "X404", false,
         unknownText.arg(5).arg(QStringLiteral("收费项目代码"), QStringLiteral("X404"), QStringLiteral("收费项目")),
         QStringLiteral("select count(*) from fee_DueOrderDetail where FeeItemNO=:V"),
         "zf1 ", QStringLiteral("select FeeItemNO from fee_DueOrderDetail where FeeItemNO=:V")},
        {"费用减免: 收费项目", MenuHandler::FeeMenuFunc, 508, inWindow(newLine(QStringLiteral("JM24099001"))),
         "X404", false,
         unknownText.arg(1).arg(QStringLiteral("收费项目代码"), QStringLiteral("X404"), QStringLiteral("收费项目")),
         QStringLiteral("select count(*) from fee_ReduceDetail where FeeItemNO=:V"),
         "zf1 ", QStringLiteral("select FeeItemNO from fee_ReduceDetail where FeeItemNO=:V")},
        {"费用退回: 收费项目", MenuHandler::FeeMenuFunc, 509, inWindow(newLine(QStringLiteral("TK24090001"))),
         "X404", false,
         unknownText.arg(2).arg(QStringLiteral("收费项目代码"), QStringLiteral("X404"), QStringLiteral("收费项目")),
         QStringLiteral("select count(*) from fee_RefundDetail where FeeItemNO=:V"),
         "", {}},
        // codes the windows already refused with the user's departments in view
        {"专业资料: 科系", MenuHandler::MenuFunc, 102,
         inWindow(gridCell(QStringLiteral("001"), "btnEdit", QStringLiteral("DepartNO"), -1)),
         "099", false, QStringLiteral("第1行：科系代码[099]不存在或您无权使用该科系！"),
         QStringLiteral("select count(*) from bs_Major where DepartNO=:V"), "", {}},
        {"班级资料: 科系", MenuHandler::MenuFunc, 103,
         inWindow(gridCell(QStringLiteral("001"), "btnEdit", QStringLiteral("DepartNO"), -1)),
         "099", false, QStringLiteral("第1行：科系代码[099]不存在或您无权使用该科系！"),
         QStringLiteral("select count(*) from bs_Class where DepartNO=:V"), "", {}},
        {"教师基本资料: 科系代码", MenuHandler::MenuFunc, 104,
         inWindow(gridCell(QStringLiteral("001"), "btnEdit", QStringLiteral("DepartNO"), -1)),
         "099", false, QStringLiteral("第1行：科系代码[099]不存在或您无权使用该科系！"),
         QStringLiteral("select count(*) from bs_Teacher where DepartNO=:V"), "", {}},
        {"课程名称资料: 科系", MenuHandler::MenuFunc, 106,
         inWindow(gridCell(QStringLiteral("001"), "btnEdit", QStringLiteral("DepartNO"), -1)),
         "099", false, QStringLiteral("第1行：科系代码[099]不存在或您无权使用该科系！"),
         QStringLiteral("select count(*) from bs_Course where DepartNO=:V"), "", {}},
        {"学生基本资料: 班级代码", MenuHandler::MenuFunc, 105,
         inWindow(gridCell(kClass, "btnEdit", QStringLiteral("ClassNO"), -1)),
         "C404", false, QStringLiteral("班级代码[C404]不存在或不属于科系[001]！"),
         QStringLiteral("select count(*) from bs_Student where ClassNO=:V"),
         "zc01 ", QStringLiteral("select ClassNO from bs_Student where ClassNO=:V")},
        {"外校转入: 科系代码", MenuHandler::XJMenuFunc, 201,
         inWindow([](QWidget* w) {
             pressButton(w, "btnNew");
             auto* depart = w->findChild<QComboBox*>(QStringLiteral("edtXJDepartNO"));
             ASSERT_NE(depart, nullptr);
             depart->setFocus();
         }),
         "099", true, QStringLiteral("指定的科系代码不存在！\n科系代码：099"),
         QStringLiteral("select count(*) from xj_TurnSchIn where DepartNO=:V"), "", {}},
    };
    // clang-format on
    for (const CodeCase& c : cases) {
        SCOPED_TRACE(c.name);
        QApplication::setActiveWindow(m_main.get()); // in front again after a dialog of the case before
        QWidget* w = openFromMenu(*m_main, c.handler, c.tag);
        ASSERT_NE(w, nullptr);
        c.reach(w, [&] {
            prompts->clear();
            typeHere(QString::fromUtf8(c.bad));
            if (c.atTheField)
                sendKey(Qt::Key_Tab);
            else
                sendKey(Qt::Key_S, Qt::ControlModifier);
            EXPECT_EQ(prompts->lastText().toStdString(), c.refusal.toStdString())
                << prompts->texts().join(QLatin1Char('|')).toStdString();
            EXPECT_EQ(read(c.unwritten, QString::fromUtf8(c.bad)).toInt(), 0);
            if (!*c.good) return;
            // where the refusal leaves the cursor, the code put right
            prompts->clear();
            typeHere(QString::fromUtf8(c.good));
            sendKey(Qt::Key_S, Qt::ControlModifier);
            EXPECT_TRUE(prompts->lastText().contains(QStringLiteral("成功")))
                << prompts->texts().join(QLatin1Char('|')).toStdString();
            const QString trimmed = QString::fromUtf8(c.good).trimmed();
            // as typed or as the row it names spells it, without the blank
            EXPECT_EQ(read(c.stored, trimmed).toString().toUpper().toStdString(),
                      trimmed.toUpper().toStdString());
        });
        closeChildWindows(*m_main);
    }
}

INSTANTIATE_TEST_SUITE_P(Db, TypedCodes, TAVU_DB_KINDS, TAVU_DB_KIND_NAME);

} // namespace
} // namespace tavu::test
