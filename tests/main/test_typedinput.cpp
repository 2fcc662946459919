// Codes typed into the pick-lists and dates typed into the date editors of every grid and form where
// the clerk meets them: each window opened from the main window's menu, the text typed into the
// focused cell or field, the cell or field left (Enter in a grid, Tab in a form) and the window saved;
// what the database holds read back. A code that names no item and a date that names no day are
// refused with what was typed and change nothing; a code is stored as its item spells it, a date as
// typed, with or without separators.
#include "tests/main/dialogwatch.h"
#include "tests/main/gridcells.h"
#include "tests/main/mainwindowfixture.h"
#include "tests/support/testdb.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QTableView>
#include <QTest>
#include <functional>

namespace tavu::test {
namespace {

// The demonstration school with a major and a class whose codes hold letters, a student of that
// class (the only one, so the record card shows him) and one course of its plan.
class TypedInput : public DemoProgramTest {
protected:
    void SetUp() override {
        DemoProgramTest::SetUp();
        for (const char* sql : {
                 "insert into bs_Major (MajorNO, MajorName, DepartNO, StudyYears) values ('ZM01', "
                 "'测试专业', '001', 3)",
                 "insert into bs_Class (DepartNO, MajorNO, ClassNO, ClassName, InDate, StudyYears, "
                 "NewCLassID, "
                 "IsGraduated) values ('001', '00101', 'ZC01', '测试班', '2024-09-01', 3, 'F', 0)",
                 "insert into bs_Student (StudentNO, StudentName, DepartNO, ClassNO, Sex) values ('ZS01', "
                 "'赵一', "
                 "'001', 'ZC01', '男')",
                 "insert into bs_ClassCourse (DepartNO, ClassNO, TheYear, TheTerm, CourseNO, TeacherNO, "
                 "KHFS_ID) "
                 "values ('001', 'ZC01', 2025, 1, '00002', 'T0102', 'T')",
             })
            account().exec(QString::fromUtf8(sql));
    }
    // What a query reads, as text: a date as yyyy-MM-dd.
    QString read(const QString& sql) {
        const QVariant v = account().scalar(sql);
        if (v.typeId() == QMetaType::QDateTime) return v.toDateTime().date().toString(Qt::ISODate);
        if (v.typeId() == QMetaType::QDate) return v.toDate().toString(Qt::ISODate);
        const QString s = v.toString().trimmed();
        static const QRegularExpression stamp(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}[ T]"));
        return stamp.match(s).hasMatch() ? s.left(10) : s;
    }
};

// A grid's cell: the branch chosen, 修改 pressed, a click on the cell of the field in the row that
// shows the text in rowField (or the first row).
std::function<void(QWidget*)> gridCell(QString branch, QString field, QString rowField = {},
                                       QString rowText = {}) {
    return [=](QWidget* w) {
        chooseBranch(w, branch);
        pressButton(w, "btnEdit");
        QTableView* grid = focusedGrid();
        ASSERT_NE(grid, nullptr) << "focus on " << (focused() ? focused()->objectName().toStdString() : "");
        const int row = rowField.isEmpty() ? 0 : rowWith(grid, rowField, rowText);
        const QModelIndex cell = cellOf(grid, row, field);
        ASSERT_TRUE(cell.isValid()) << field.toStdString() << " row " << row;
        clickCell(grid, cell);
    };
}

// A field of a form: a click on it, as the clerk puts the cursor there.
void clickField(QWidget* w, const char* name) {
    auto* field = w->findChild<QWidget*>(QString::fromLatin1(name));
    ASSERT_NE(field, nullptr) << name;
    ASSERT_TRUE(field->isVisible()) << name;
    QWidget* target = field;
    if (auto* box = qobject_cast<QComboBox*>(field); box && box->lineEdit()) target = box->lineEdit();
    if (auto* spin = qobject_cast<QAbstractSpinBox*>(field)) target = spin->findChild<QLineEdit*>();
    QTest::mouseClick(target, Qt::LeftButton, {}, QPoint(target->width() / 2, target->height() / 2));
    QCoreApplication::processEvents();
    ASSERT_TRUE(field == focused() || field->isAncestorOf(focused())) << name;
}

// The 休学 form of a new document: 新增, the department (and the class) typed as the clerk does.
std::function<void(QWidget*)> suspendForm(const char* field, bool withClass = false) {
    return [=](QWidget* w) {
        pressButton(w, "btnNew");
        if (QString::fromLatin1(field) != QLatin1String("edtXJDepartNO")) {
            clickField(w, "edtXJDepartNO");
            typeText(QStringLiteral("001"));
            sendKey(Qt::Key_Tab);
        }
        if (withClass) {
            clickField(w, "edtXJClassNO");
            typeText(QStringLiteral("zc01"));
            sendKey(Qt::Key_Tab);
        }
        clickField(w, field);
    };
}

// The record card of the class ZC01 (its one student) from the students window, being edited, the
// cursor in a field; the dialog's own loop runs the rest.
void onRecordCard(QWidget* w, const char* field, const std::function<void()>& rest) {
    chooseBranch(w, QStringLiteral("ZC01"));
    DialogWatch cards([&](QDialog* card) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == card; }, 3000));
        pressButton(card, "btnEdit");
        clickField(card, field);
        rest();
        card->reject();
    });
    pressButton(w, "btnXJCard");
    cards.stop();
    EXPECT_TRUE(cards.seen());
}

// What a clerk types and what comes of it: refused with the text (%1: the row of the cell, counted
// from 1), or stored as the query reads it back.
struct Typed {
    const char* text;
    QString refusal;
    QString stored;
};

struct Place {
    const char* name;
    MenuHandler handler;
    int tag;
    std::function<void(QWidget*, const std::function<void()>&)> reach;
    QString readBack;
    std::vector<Typed> typed;
    const char* focusAfterRefusal = nullptr; // the field the cursor is in after a refusal
};

std::function<void(QWidget*, const std::function<void()>&)> inWindow(std::function<void(QWidget*)> reach) {
    return [reach](QWidget* w, const std::function<void()>& rest) {
        reach(w);
        rest();
    };
}

QString pickRefusal(const char* caption, const char* typed, bool inGrid = true) {
    return (inGrid ? QStringLiteral("第%1行") : QString()) +
           QStringLiteral("[%1]“%2”在列表中不存在！\n请从列表中选择，或输入列表中的代码。")
               .arg(QString::fromUtf8(caption), QString::fromUtf8(typed));
}

QString dateRefusal(const char* caption, const char* typed, bool inGrid = true) {
    return (inGrid ? QStringLiteral("第%1行") : QString()) +
           QStringLiteral(
               "[%1]“%2”不是有效的日期！\n日期请按 年-月-日 输入，如 2026-09-01、2026/9/1 或 20260901。")
               .arg(QString::fromUtf8(caption), QString::fromUtf8(typed));
}

// The four ways of typing a date, each a day of its own, and a day that does not exist.
std::vector<Typed> dates(const char* caption, bool inGrid = true) {
    return {{"2026-09-01", {}, QStringLiteral("2026-09-01")},
            {"2026/9/2", {}, QStringLiteral("2026-09-02")},
            {"2026.09.03", {}, QStringLiteral("2026-09-03")},
            {"20260904", {}, QStringLiteral("2026-09-04")},
            {"2026-02-30", dateRefusal(caption, "2026-02-30", inGrid), {}}};
}

TEST_P(TypedInput, CodesAndDatesLandAsTypedOrAreRefused) {
    const QString zc01 = QStringLiteral(" from bs_Class where ClassNO='ZC01'");
    // clang-format off
    const Place places[] = {
        // pick-list cells of the grids
        {"班级信息: 专业代码", MenuHandler::MenuFunc, 103,
         inWindow(gridCell(QStringLiteral("001"), QStringLiteral("MajorNO"), QStringLiteral("ClassNO"),
                           QStringLiteral("ZC01"))),
         QStringLiteral("select MajorNO") + zc01,
         {{"00199", pickRefusal("专业代码", "00199"), {}},
          {"001", pickRefusal("专业代码", "001"), {}},
          {"zm01 ", {}, QStringLiteral("ZM01")},
          {"00102", {}, QStringLiteral("00102")}}},
        {"班级信息: 正在招生", MenuHandler::MenuFunc, 103,
         inWindow(gridCell(QStringLiteral("001"), QStringLiteral("NewCLassID"), QStringLiteral("ClassNO"),
                           QStringLiteral("ZC01"))),
         QStringLiteral("select NewCLassID") + zc01,
         {{"X", pickRefusal("正在招生", "X"), {}}, {"是", {}, QStringLiteral("T")}}},
        {"班级课程设置: 课程代码", MenuHandler::MenuFunc, 107,
         inWindow(gridCell(QStringLiteral("ZC01"), QStringLiteral("CourseNO"))),
         QStringLiteral("select CourseNO from bs_ClassCourse where ClassNO='ZC01'"),
         {{"09999", pickRefusal("课程代码", "09999"), {}}, {"00003", {}, QStringLiteral("00003")}}},
        {"班级课程设置: 教师", MenuHandler::MenuFunc, 107,
         inWindow(gridCell(QStringLiteral("ZC01"), QStringLiteral("TeacherNO"))),
         QStringLiteral("select TeacherNO from bs_ClassCourse where ClassNO='ZC01'"),
         {{"T9999", pickRefusal("教师", "T9999"), {}}, {"t0103", {}, QStringLiteral("T0103")}}},
        {"教师信息: 工作性质", MenuHandler::MenuFunc, 104,
         inWindow(gridCell(QStringLiteral("001"), QStringLiteral("WorkType"), QStringLiteral("TeacherNO"),
                           QStringLiteral("T0102"))),
         QStringLiteral("select WorkType from bs_Teacher where TeacherNO='T0102'"),
         {{"临时", pickRefusal("工作性质", "临时"), {}}, {"兼职", {}, QStringLiteral("兼职")}}},
        {"房间与床位信息: 科系代码", MenuHandler::RoomMenuFunc, 302,
         inWindow(gridCell(QStringLiteral("1"), QStringLiteral("DepartNO"), QStringLiteral("RoomNO"),
                           QStringLiteral("1203"))),
         QStringLiteral("select DepartNO from bs_Room where RoomNO='1203'"),
         {{"099", pickRefusal("科系代码", "099"), {}}, {"002", {}, QStringLiteral("002")}}},
        // date cells of the grids
        {"班级信息: 入校时间", MenuHandler::MenuFunc, 103,
         inWindow(gridCell(QStringLiteral("001"), QStringLiteral("InDate"), QStringLiteral("ClassNO"),
                           QStringLiteral("ZC01"))),
         QStringLiteral("select InDate") + zc01, dates("入校时间")},
        {"教师信息: 出生日期", MenuHandler::MenuFunc, 104,
         inWindow(gridCell(QStringLiteral("001"), QStringLiteral("BirthDay"), QStringLiteral("TeacherNO"),
                           QStringLiteral("T0102"))),
         QStringLiteral("select BirthDay from bs_Teacher where TeacherNO='T0102'"), dates("出生日期")},
        // pick-lists and dates of the forms
        {"休学: 科系代码", MenuHandler::XJMenuFunc, 209, inWindow(suspendForm("edtXJDepartNO")), {},
         {{"099", QStringLiteral("指定的科系代码不存在！\n科系代码：099"), {}}}, "edtXJDepartNO"},
        {"休学: 班级代码", MenuHandler::XJMenuFunc, 209, inWindow(suspendForm("edtXJClassNO")), {},
         {{"2024001019999", pickRefusal("班级代码", "2024001019999", false), {}}}, "edtXJClassNO"},
        {"休学: 选择学生", MenuHandler::XJMenuFunc, 209, inWindow(suspendForm("edtXJStudentNO_Lookup", true)), {},
         {{"S404", pickRefusal("选择学生", "S404", false), {}}}, "edtXJStudentNO_Lookup"},
        {"休学: 异动日期", MenuHandler::XJMenuFunc, 209, inWindow(suspendForm("edtXJTurnDate")), {},
         {{"2026-02-30", dateRefusal("异动日期", "2026-02-30", false), {}}}, "edtXJTurnDate"},
        {"学籍卡: 住宿类型", MenuHandler::MenuFunc, 105,
         [](QWidget* w, const std::function<void()>& rest) { onRecordCard(w, "edtLodgeCode", rest); },
         QStringLiteral("select LodgeCode from bs_Student where StudentNO='ZS01'"),
         {{"寄宿", pickRefusal("住宿类型", "寄宿", false), {}},
          {"走读", {}, QStringLiteral("0")},
          {"住校", {}, QStringLiteral("1")}}, "edtLodgeCode"},
        {"学籍卡: 出生日期", MenuHandler::MenuFunc, 105,
         [](QWidget* w, const std::function<void()>& rest) { onRecordCard(w, "edtBirthDay", rest); },
         QStringLiteral("select BirthDay from bs_Student where StudentNO='ZS01'"),
         {{"2026-09-01", {}, QStringLiteral("2026-09-01")},
          {"2026/9/2", {}, QStringLiteral("2026-09-02")},
          {"2026.09.03", {}, QStringLiteral("2026-09-03")},
          {"20260904", {}, QStringLiteral("2026-09-04")},
          {"2026-02-30", QStringLiteral("[出生日期]的输入不正确：2026-02-30\n日期请按 年-月-日 输入，如 2024-09-01。"), {}}}},
    };
    // clang-format on
    for (const Place& p : places) {
        for (const Typed& t : p.typed) {
            SCOPED_TRACE(std::string(p.name) + " ← " + t.text);
            QApplication::setActiveWindow(m_main.get()); // in front again after the card of the case before
            const QString before = p.readBack.isEmpty() ? QString() : read(p.readBack);
            QWidget* w = openFromMenu(*m_main, p.handler, p.tag);
            ASSERT_NE(w, nullptr);
            p.reach(w, [&] {
                prompts->clear();
                QTableView* grid = focusedGrid();
                const int row = grid ? grid->currentIndex().row() + 1 : 0;
                // a form's field: what it shows is typed over
                if (auto* box = qobject_cast<QComboBox*>(focused()); box && box->lineEdit())
                    box->lineEdit()->selectAll();
                else if (auto* edit = qobject_cast<QLineEdit*>(focused()))
                    edit->selectAll();
                typeText(QString::fromUtf8(t.text));
                sendKey(grid ? Qt::Key_Return : Qt::Key_Tab);
                if (!t.refusal.isEmpty()) {
                    const QString refusal = grid ? t.refusal.arg(row) : t.refusal;
                    EXPECT_EQ(prompts->texts().join(QLatin1Char('|')).toStdString(), refusal.toStdString());
                    if (p.focusAfterRefusal)
                        EXPECT_EQ(focused() ? focused()->objectName().toStdString() : std::string(),
                                  p.focusAfterRefusal);
                    if (grid) EXPECT_EQ(grid->currentIndex().row() + 1, row);
                }
                if (p.readBack.isEmpty()) return;
                sendKey(Qt::Key_S, Qt::ControlModifier);
                EXPECT_EQ(read(p.readBack).toStdString(),
                          (t.refusal.isEmpty() ? t.stored : before).toStdString())
                    << prompts->texts().join(QLatin1Char('|')).toStdString();
            });
            closeChildWindows(*m_main);
        }
    }
}

// The 休学 form as the clerk fills it by keys alone: department, class, student and date typed, the
// document saved and read back.
TEST_P(TypedInput, ASuspensionTypedByKeysIsStoredAsTyped) {
    QWidget* w = openFromMenu(*m_main, MenuHandler::XJMenuFunc, 209);
    ASSERT_NE(w, nullptr);
    suspendForm("edtXJStudentNO_Lookup", true)(w);
    typeText(QStringLiteral("zs01"));
    sendKey(Qt::Key_Tab);
    clickField(w, "edtXJTurnDate");
    typeText(QStringLiteral("2026.9.1"));
    sendKey(Qt::Key_Tab);
    sendKey(Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(
        read(QStringLiteral("select count(*) from xj_Suspend where DepartNO='001' and ClassNO='ZC01' and "
                            "StudentNO='ZS01'")),
        QStringLiteral("1"))
        << prompts->texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(read(QStringLiteral("select OPDate from xj_Suspend where StudentNO='ZS01'")),
              QStringLiteral("2026-09-01"));
}

INSTANTIATE_TEST_SUITE_P(Db, TypedInput, TAVU_DB_KINDS, TAVU_DB_KIND_NAME);

} // namespace
} // namespace tavu::test
