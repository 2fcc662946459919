/*
 * Edits the CET and computer level exam results of one class's students. Tab1 takes the
 * department, class, optional single student and exam types. Its confirm button reads the students
 * into adoMain and shows one grid column per chosen result on Tab3. Edit unlocks the grid, and
 * Save parses every result, checks the shown results against the snapshot taken at read time, then
 * deletes and re-inserts each shown student's row in one transaction. openList must run before any
 * save, because it both fills adoMain and takes the snapshot the save checks.
 */
#include "modules/scores/cetjsj_window.h"

#include "common/basewin/mbfm_baseinfo.h"
#include "common/core/maintenance.h"
#include "common/core/scorerules.h"
#include "common/dbfuncs.h"
#include "common/globals.h"
#include "common/grid/datagrid.h"
#include "common/msg.h"
#include "common/windowkeys.h"
#include "modules/scores/classpicker.h"
#include "platform/db/command.h"
#include "platform/db/connection.h"
#include "platform/db/dataset.h"
#include "platform/db/transaction.h"
#include "platform/rights/rights.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace tavu::ovelti {

namespace scores = core::scores;

namespace {

// Every result column the save reads and writes, whichever exam types are shown, so results in
// hidden columns are written back as they were read.
const QStringList kResults = {QStringLiteral("CET3"),      QStringLiteral("CET4"), QStringLiteral("CET6"),
                              QStringLiteral("JSJ2"),      QStringLiteral("JSJ3"), QStringLiteral("JSJ4"),
                              QStringLiteral("JSJ_JiNeng")};

// Display hook for result cells: it gives the special word for a stored number, and a null
// QVariant when the value is null, not numeric, or has no word.
QVariant resultDisplay(const QVariant& stored) {
    if (stored.isNull() || !stored.isValid()) return QVariant();
    bool ok = false;
    const double v = stored.toDouble(&ok);
    if (!ok) return QVariant();
    const QString word = scores::specialWord(v);
    return word.isEmpty() ? QVariant() : QVariant(word);
}

// Only editable columns get the display hook; the three identity columns are shown as stored.
db::ColumnSpec column(const QString& field, const QString& title, bool readOnly) {
    db::ColumnSpec c;
    c.field = field;
    c.title = title;
    c.readOnly = readOnly;
    if (!readOnly) c.display = resultDisplay;
    return c;
}

} // namespace

// Page1 holds Tab1 (conditions) at index 0 and Tab3 (results) at index 1; the navigation buttons
// and btnTab1_YesClick switch by these indexes.
TfmCJ_CET_JSJ::TfmCJ_CET_JSJ(QWidget* parent)
    : TMBFM_Normal(QString::fromLatin1(kWindowKey), QStringLiteral("计算机/英语等级考试"), parent) {
    setMinimumSize(760, 520);
    auto* l = new QVBoxLayout(this);
    Page1 = new QStackedWidget(this);
    Page1->setObjectName(QStringLiteral("Page1"));
    l->addWidget(Page1);
    Tab1 = new QWidget(Page1);
    Tab1->setObjectName(QStringLiteral("Tab1"));
    Tab3 = new QWidget(Page1);
    Tab3->setObjectName(QStringLiteral("Tab3"));
    Page1->addWidget(Tab1);
    Page1->addWidget(Tab3);

    // --- conditions
    auto* t1 = new QVBoxLayout(Tab1);
    auto* title = new QLabel(QStringLiteral("     ") + windowTitle(), Tab1);
    title->setObjectName(QStringLiteral("pnTitle"));
    QFont f = title->font();
    f.setBold(true);
    title->setFont(f);
    t1->addWidget(title);
    auto* gbFilter = new QGroupBox(QStringLiteral("第一步： 过滤班级"), Tab1);
    auto* fl = new QHBoxLayout(gbFilter);
    // toggled fires for the button turned off as well as the one turned on; checking `on` reloads
    // the classes once per change.
    const auto radio = [&](const char* name, const QString& text) {
        auto* r = new QRadioButton(text, gbFilter);
        r->setObjectName(QString::fromLatin1(name));
        fl->addWidget(r);
        connect(r, &QRadioButton::toggled, this, [this](bool on) {
            if (on) TMBFM_BaseInfo::guarded([this] { loadClasses(); });
        });
        return r;
    };
    radNoBiYe = radio("radNoBiYe", QStringLiteral("未毕业"));
    // This toggles before radHadBiYe exists and before any connection is set; loadClasses returns
    // early because m_conn is still null.
    radNoBiYe->setChecked(true);
    radHadBiYe = radio("radHadBiYe", QStringLiteral("已毕业"));
    radAllClass = radio("radAllClass", QStringLiteral("所有"));
    t1->addWidget(gbFilter);

    auto* gbPick = new QGroupBox(QStringLiteral("第二步：选择班级"), Tab1);
    auto* g = new QGridLayout(gbPick);
    // The pointers are taken by reference so the members are assigned; the caption's buddy gives
    // the &K and &L shortcuts to the combo.
    const auto picker = [&](int row, const QString& text, const char* name, const char* nameName,
                            QComboBox*& box, QLineEdit*& nameEdit) {
        box = new QComboBox(gbPick);
        box->setObjectName(QString::fromLatin1(name));
        box->setMinimumWidth(110);
        box->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        nameEdit = new QLineEdit(gbPick);
        nameEdit->setObjectName(QString::fromLatin1(nameName));
        nameEdit->setReadOnly(true);
        nameEdit->setFrame(false);
        auto* caption = new QLabel(text, gbPick);
        caption->setBuddy(box);
        g->addWidget(caption, row, 0);
        g->addWidget(box, row, 1);
        g->addWidget(nameEdit, row, 2);
    };
    picker(0, QStringLiteral("系/学部(&K)："), "edtDepartNO", "edtDepartName", edtDepartNO, edtDepartName);
    picker(1, QStringLiteral("班级(&L)："), "edtClassNO_BY", "edtClassName_BY", edtClassNO_BY,
           edtClassName_BY);
    chkStudentNO = new QCheckBox(QStringLiteral("指定学生"), gbPick);
    chkStudentNO->setObjectName(QStringLiteral("chkStudentNO"));
    edtStudentNO = new QLineEdit(gbPick);
    edtStudentNO->setObjectName(QStringLiteral("edtStudentNO"));
    // Stays disabled until chkStudentNO is ticked (see the toggled connection below).
    edtStudentNO->setMaxLength(15);
    edtStudentNO->setEnabled(false);
    g->addWidget(chkStudentNO, 2, 0);
    g->addWidget(edtStudentNO, 2, 1);
    t1->addWidget(gbPick);

    auto* gbExam = new QGroupBox(QStringLiteral("考试类型"), Tab1);
    auto* el = new QVBoxLayout(gbExam);
    const auto check = [&](const char* name, const QString& text) {
        auto* c = new QCheckBox(text, gbExam);
        c->setObjectName(QString::fromLatin1(name));
        el->addWidget(c);
        return c;
    };
    chkCET = check("chkCET", QStringLiteral("大学英语等级考试(CET)  "));
    chkJSJ = check("chkJSJ", QStringLiteral("全国计算机等级考试"));
    chkJSJ_JiNeng = check("chkJSJ_JiNeng", QStringLiteral("计算机技能考试"));
    t1->addWidget(gbExam);
    t1->addStretch();
    auto* b1 = new QHBoxLayout;
    b1->addStretch();
    btnTab1_Yes = new QPushButton(QStringLiteral("确    定(&Y)"), Tab1);
    btnTab1_Yes->setObjectName(QStringLiteral("btnTab1_Yes"));
    SpeedButton2 = new QPushButton(QStringLiteral("取  消(&Q)"), Tab1);
    SpeedButton2->setObjectName(QStringLiteral("SpeedButton2"));
    b1->addWidget(btnTab1_Yes);
    b1->addWidget(SpeedButton2);
    t1->addLayout(b1);

    // --- results
    auto* t3 = new QVBoxLayout(Tab3);
    auto* bar = new QHBoxLayout;
    const auto button = [&](const char* name, const QString& text) {
        auto* b = new QPushButton(text, Tab3);
        b->setObjectName(QString::fromLatin1(name));
        bar->addWidget(b);
        return b;
    };
    btnEdit = button("btnEdit", QStringLiteral("修改"));
    btnSave = button("btnSave", QStringLiteral("保存"));
    btnCancel = button("btnCancel", QStringLiteral("取消"));
    btnExport = button("btnExport", QStringLiteral("导出"));
    SpeedButton1 = button("SpeedButton1", QStringLiteral("上一步"));
    btnClose = button("btnClose", QStringLiteral("关闭"));
    bar->addStretch();
    t3->addLayout(bar);
    adoMain = new db::DataSet(nullptr, this);
    adoMain->setObjectName(QStringLiteral("adoMain"));
    // New rows are refused at once, so the grid only ever holds the students the query read.
    adoMain->onNewRecord = [](db::DataSet& ds) { ds.cancel(); };
    DBGridEhMain = new DataGrid(Tab3);
    DBGridEhMain->setObjectName(QStringLiteral("DBGridEhMain"));
    DBGridEhMain->setAccessibleName(windowTitle());
    t3->addWidget(DBGridEhMain, 1);

    // activated fires only on a user choice, so the department name and class list follow the user
    // and not programmatic index changes.
    connect(edtDepartNO, &QComboBox::activated, this, [this] {
        TMBFM_BaseInfo::guarded([this] {
            edtDepartName->setText(comboName(edtDepartNO));
            loadClasses();
        });
    });
    // This follows every index change, including the ones a class reload causes; loadClasses
    // clears the name afterwards.
    connect(edtClassNO_BY, &QComboBox::currentIndexChanged, this,
            [this] { edtClassName_BY->setText(comboName(edtClassNO_BY)); });
    connect(chkStudentNO, &QCheckBox::toggled, edtStudentNO, &QWidget::setEnabled);
    // Connects a button to a member slot run inside TMBFM_BaseInfo::guarded.
    const auto on = [this](QPushButton* b, void (TfmCJ_CET_JSJ::*fn)()) {
        connect(b, &QPushButton::clicked, this,
                [this, fn] { TMBFM_BaseInfo::guarded([this, fn] { (this->*fn)(); }); });
    };
    on(btnTab1_Yes, &TfmCJ_CET_JSJ::btnTab1_YesClick);
    connectTypingButton(
        btnEdit, this, [this] { btnEditClick(); }, [this] { return adoMain; });
    on(btnSave, &TfmCJ_CET_JSJ::btnSaveClick);
    on(btnCancel, &TfmCJ_CET_JSJ::btnCancelClick);
    connect(btnExport, &QPushButton::clicked, this, [this] {
        TMBFM_BaseInfo::guarded([this] { ExportGrid(DBGridEhMain, windowTitle(), true, true); });
    });
    // Going back keeps adoMain open; the next confirm reopens it.
    connect(SpeedButton1, &QPushButton::clicked, this, [this] { Page1->setCurrentIndex(0); });
    connect(SpeedButton2, &QPushButton::clicked, this, &QWidget::close);
    connect(btnClose, &QPushButton::clicked, this, &QWidget::close);
}

// Both the window's queries and adoMain use this connection; initSet and loadClasses do nothing
// until it is set.
void TfmCJ_CET_JSJ::setConnection(db::Connection* conn) {
    m_conn = conn;
    adoMain->setConnection(conn);
}

// Reads this user's rights for the window (code A001), then fills the department and class combos
// and shows the conditions page.
void TfmCJ_CET_JSJ::initSet() {
    if (!m_conn) return;
    m_flag = myGetThisUserFlag(gUserID, QString::fromLatin1(kWindowKey), QStringLiteral("A001"), 1, m_conn);
    loadDepartCombo(edtDepartNO, *m_conn);
    loadClasses();
    Page1->setCurrentIndex(0);
}

// The class filter comes from the 未毕业/已毕业 radios, and the class name is cleared because the reload
// may change the selection.
void TfmCJ_CET_JSJ::loadClasses() {
    if (!m_conn) return;
    loadClassCombo(edtClassNO_BY, *m_conn, comboCode(edtDepartNO), classFilterOf(radNoBiYe, radHadBiYe));
    edtClassName_BY->clear();
}

QString TfmCJ_CET_JSJ::chosenStudent() const {
    return chkStudentNO->isChecked() ? edtStudentNO->text().trimmed() : QString();
}

// Checks run in order: department, class, at least one exam type, then a student number if 指定学生 is
// ticked. The first failure shows its message and leaves the page as it was.
void TfmCJ_CET_JSJ::btnTab1_YesClick() {
    if (comboCode(edtDepartNO).isEmpty()) {
        ErrMsg(QStringLiteral("请先选择系部/学部！"));
        return;
    }
    if (comboCode(edtClassNO_BY).isEmpty()) {
        ErrMsg(QStringLiteral("请先选择班级！"));
        return;
    }
    if (!chkCET->isChecked() && !chkJSJ->isChecked() && !chkJSJ_JiNeng->isChecked()) {
        ErrMsg(QStringLiteral("请先选择考试类型！"));
        return;
    }
    if (chkStudentNO->isChecked() && chosenStudent().isEmpty()) {
        ErrMsg(QStringLiteral("请输入指定学生的学号！"));
        return;
    }
    openList();
    // Columns are three read-only identity columns followed by the ticked exam results. For
    // example, CET and 计算机技能考试 ticked gives 3 + 3 + 1 = 7 columns: CET3, CET4, CET6 and JSJ_JiNeng
    // after the identity ones.
    QVector<db::ColumnSpec> cols = {column(QStringLiteral("StudentNO_Base"), QStringLiteral("学号"), true),
                                    column(QStringLiteral("StudentName"), QStringLiteral("姓名"), true),
                                    column(QStringLiteral("ClassNO"), QStringLiteral("班级代码"), true)};
    if (chkCET->isChecked())
        for (const char* c : {"CET3", "CET4", "CET6"})
            cols << column(QString::fromLatin1(c), QString::fromLatin1(c), false);
    if (chkJSJ->isChecked())
        for (int level : {2, 3, 4})
            cols << column(QStringLiteral("JSJ%1").arg(level), QStringLiteral("计算机%1级").arg(level),
                           false);
    if (chkJSJ_JiNeng->isChecked())
        cols << column(QStringLiteral("JSJ_JiNeng"), QStringLiteral("计算机技能考试"), false);
    // The grid opens read-only; btnSetBtnsClick unlocks it only after Edit.
    DBGridEhMain->setDataSet(adoMain, cols);
    m_editing = false;
    btnSetBtnsClick();
    Page1->setCurrentIndex(1);
}

// Reads every student of the class, or just the chosen one, with that student's results. It also
// records the snapshot the next save checks against.
void TfmCJ_CET_JSJ::openList() {
    // The LEFT JOIN lists students who have no ks_CET_JSJ row yet, with null results.
    // StudentNO_Base is the bs_Student number, so it is never null, unlike b.StudentNO.
    QString sql = QStringLiteral(
        "SELECT a.StudentNO as StudentNO_Base, a.StudentName, a.ClassNO, a.DepartNO, b.StudentNO, b.CET3, "
        "b.CET4, b.CET6, b.JSJ2, b.JSJ3, b.JSJ4, b.JSJ_JiNeng, b.IsSelected "
        "FROM bs_Student a LEFT JOIN ks_CET_JSJ b ON b.StudentNO=a.StudentNO WHERE a.ClassNO=:ClassNO");
    const QString student = chosenStudent();
    if (!student.isEmpty()) sql += QStringLiteral(" and a.StudentNO=:StudentNO");
    sql += QStringLiteral(" order by a.SN_NO, a.StudentNO");
    adoMain->close();
    adoMain->clearParams();
    adoMain->setCommandText(sql);
    const QString cls = comboCode(edtClassNO_BY);
    adoMain->setParam(QStringLiteral("ClassNO"), cls);
    if (!student.isEmpty()) adoMain->setParam(QStringLiteral("StudentNO"), student);
    // The save writes the results of the students shown as a whole: it holds them against these.
    core::RowSet shown{
        QStringLiteral("ks_CET_JSJ"),
        {QStringLiteral("ClassNO")},
        {cls},
        QStringLiteral("StudentNO in (select StudentNO from bs_Student where ClassNO = :ClassNO"),
        {{QStringLiteral("ClassNO"), cls}},
        {}};
    // With a chosen student, the snapshot narrows to that student. The key gains StudentNO and the
    // subquery gains a second condition.
    if (!student.isEmpty()) {
        shown.keyColumns << QStringLiteral("StudentNO");
        shown.keyValues << student;
        shown.where += QStringLiteral(" and StudentNO = :StudentNO");
        shown.params.insert(QStringLiteral("StudentNO"), student);
    }
    // Closes the subquery opened in the where text only after the optional student condition,
    // giving e.g. "StudentNO in (select StudentNO from bs_Student where ClassNO = :ClassNO and
    // StudentNO = :StudentNO)".
    shown.where += QLatin1Char(')');
    // Taken before adoMain opens, so the snapshot and the grid reflect the same read.
    m_shownResults.remember(*m_conn, {shown});
    adoMain->open();
}

// Edit needs the new or edit right and is off while editing. Save and Cancel work only while
// editing, and Export is off then so unsaved typing is not exported.
void TfmCJ_CET_JSJ::btnSetBtnsClick() {
    btnEdit->setEnabled(!m_editing && (m_flag.CanNew != 0 || m_flag.CanEdit != 0));
    btnSave->setEnabled(m_editing);
    btnCancel->setEnabled(m_editing);
    btnExport->setEnabled(!m_editing);
    DBGridEhMain->setGridReadOnly(!m_editing);
}

// NoRight wins over CanNew and CanEdit; either of the last two alone is enough to edit.
void TfmCJ_CET_JSJ::btnEditClick() {
    if (m_flag.NoRight != 0 || (m_flag.CanNew == 0 && m_flag.CanEdit == 0)) {
        MsgBox(QStringLiteral("对不起，您没有修改等级考试成绩的权限！"), kCaptionNotice, true);
        return;
    }
    m_editing = true;
    btnSetBtnsClick();
}

// The row being typed is dropped first, then every pending change. A failure is reported but still
// ends editing.
void TfmCJ_CET_JSJ::btnCancelClick() {
    if (!m_editing) return;
    try {
        if (adoMain->isEditing()) adoMain->cancel();
        adoMain->cancelUpdates();
    } catch (const std::exception& e) {
        ErrMsg(QString::fromUtf8(e.what()));
    }
    m_editing = false;
    btnSetBtnsClick();
}

// The right is checked again here because Save can be reached only after Edit, and the flag is
// read just once in initSet.
void TfmCJ_CET_JSJ::btnSaveClick() {
    if (m_flag.NoRight != 0 || (m_flag.CanNew == 0 && m_flag.CanEdit == 0)) {
        MsgBox(QStringLiteral("对不起，您没有保存等级考试成绩的权限！"), kCaptionNotice, true);
        return;
    }
    try {
        // Posts the row being typed so its values are part of the rows read below.
        if (adoMain->isEditing()) adoMain->post();
    } catch (const std::exception& e) {
        ErrMsg(QStringLiteral("预提交学生成绩时失败!原因:\r") + QString::fromUtf8(e.what()));
        return;
    }
    // every result as a number (typed special words become their values) before anything is written
    QList<QVariantMap> rows;
    // Every row and all seven results are parsed before the transaction. One bad value aborts with
    // nothing written and the grid still in edit mode.
    for (int r = 0; r < adoMain->rowCount(); ++r) {
        QVariantMap row;
        for (const char* f : {"StudentNO_Base", "ClassNO", "DepartNO"})
            row.insert(QString::fromLatin1(f),
                       adoMain->value(r, adoMain->fieldIndex(QString::fromLatin1(f))));
        for (const QString& f : kResults) {
            const QVariant v = adoMain->value(r, adoMain->fieldIndex(f));
            QVariant stored;
            if (!v.isNull() && v.isValid()) {
                // parseScore returns no value for text it cannot read as a score; an empty cell
                // stays null and is not parsed.
                const std::optional<QVariant> parsed = scores::parseScore(v.toString().trimmed());
                if (!parsed) {
                    ErrMsg(QStringLiteral("学号[%1]的成绩[%2]不是有效的成绩！")
                               .arg(row.value(QStringLiteral("StudentNO_Base")).toString().trimmed(),
                                    v.toString()));
                    return;
                }
                stored = *parsed;
            }
            row.insert(f, stored);
        }
        rows << row;
    }

    // The check, deletes and inserts share this transaction; every failure path rolls it back, so
    // either all shown rows are replaced or none.
    db::Transaction tx(*m_conn);
    // Results another office saved for these students since they were read refuse the save; what was
    // typed stays.
    try {
        // A refusal means the shown students' results changed in the database after openList read
        // them. The save stops and the typed values stay in the grid.
        if (const core::Refusal r = m_shownResults.check(*m_conn)) {
            tx.rollback();
            ErrMsg(r.text);
            return;
        }
    } catch (const std::exception& e) {
        tx.rollback();
        ErrMsg(QStringLiteral("保存成绩时出错！原因：\r") + core::errorTextOf(e));
        return;
    }
    // Deletes by student number alone, not class, so a row saved under the student's former class
    // is removed too.
    db::Command del(*m_conn, QStringLiteral("Delete From ks_CET_JSJ Where StudentNO=:StudentNO"));
    try {
        for (const QVariantMap& row : rows) {
            del.bind(QStringLiteral("StudentNO"),
                     row.value(QStringLiteral("StudentNO_Base")).toString().trimmed());
            del.exec();
        }
    } catch (const std::exception& e) {
        tx.rollback();
        ErrMsg(QStringLiteral("删除原有成绩时出错！原因：\r") + QString::fromUtf8(e.what()));
        return;
    }
    // Every shown student is inserted, including those whose results are all null. DepartNO and
    // ClassNO come from bs_Student, so the row takes the student's current class.
    db::Command ins(*m_conn,
                    QStringLiteral("Insert into ks_CET_JSJ (DepartNO, ClassNO, StudentNO, CET3, CET4, "
                                   "CET6, JSJ2, JSJ3, JSJ4, JSJ_JiNeng) values (:DepartNO, :ClassNO, "
                                   ":StudentNO, :CET3, :CET4, :CET6, :JSJ2, :JSJ3, :JSJ4, :JSJ_JiNeng)"));
    try {
        for (const QVariantMap& row : rows) {
            ins.bind(QStringLiteral("DepartNO"), row.value(QStringLiteral("DepartNO")).toString().trimmed());
            ins.bind(QStringLiteral("ClassNO"), row.value(QStringLiteral("ClassNO")).toString().trimmed());
            ins.bind(QStringLiteral("StudentNO"),
                     row.value(QStringLiteral("StudentNO_Base")).toString().trimmed());
            for (const QString& f : kResults) {
                const QVariant v = row.value(f);
                // A null result is bound as a null of type Double, and any other result is bound
                // as its number.
                ins.bind(f, v.isNull() ? QVariant(QMetaType(QMetaType::Double)) : QVariant(v.toDouble()));
            }
            ins.exec();
        }
        tx.commit();
    } catch (const std::exception& e) {
        tx.rollback();
        ErrMsg(QStringLiteral("保存成绩时出错！原因：\r") + QString::fromUtf8(e.what()));
        return;
    }
    m_editing = false;
    // Reopening reloads the saved values and takes a fresh snapshot for the next save.
    openList();
    btnSetBtnsClick();
    MsgBox(QStringLiteral("数据保存成功！"), QStringLiteral("保存"));
}

} // namespace tavu::ovelti
