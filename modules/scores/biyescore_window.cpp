/*
 * Shows the graduation scores of one class. Tab1 collects the class, the year and term span, the
 * exam type and a pass filter. Confirming Tab1 copies them into m_conditions, and every later
 * query, print, export and rebuild reads that copy rather than the live widgets. Tab2 lists the
 * matching students, the exam sheets and the sheet courses, and shows the selected student's rows
 * in a grid through adoMain. Printing and Excel export build transcripts from
 * grad::transcriptRows. TfmCJ_UpdateBiYeCJ is a non-modal dialog that runs grad::rebuild for the
 * copied class, one dialog at a time.
 */
#include "modules/scores/biyescore_window.h"

#include "modules/scores/windowrights.h"

#include "common/core/scorerules.h"
#include "common/grid/datagrid.h"
#include "common/grid/gridexport.h"
#include "common/helpers.h"
#include "common/msg.h"
#include "common/report/reportoutput.h"
#include "platform/db/connection.h"
#include "platform/db/dataset.h"

#include <QAction>
#include <QDesktopServices>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

namespace tavu::ovelti {

namespace sc = core::scores;

namespace {

// Null, invalid or non-numeric values show as empty. A number for which sc::specialWord gives a
// word shows that word, and any other number shows grad::numberText of the stored value. So the
// word check uses the parsed double, while the shown text keeps the stored form.
QVariant scoreDisplay(const QVariant& stored) {
    if (stored.isNull() || !stored.isValid()) return QVariant();
    bool ok = false;
    const double v = stored.toString().toDouble(&ok);
    if (!ok) return QVariant();
    const QString word = sc::specialWord(v);
    return word.isEmpty() ? QVariant(grad::numberText(stored)) : QVariant(word);
}

// Only score columns get scoreDisplay, so every other column shows its stored value unchanged.
db::ColumnSpec column(const QString& field, const QString& title, bool score = false) {
    db::ColumnSpec c;
    c.field = field;
    c.title = title;
    c.readOnly = true;
    if (score) c.display = scoreDisplay;
    return c;
}

// The list has no tree decoration and its columns resize to their contents; the caller places it
// in a layout.
QTreeWidget* listView(QWidget* parent, const char* name, const QStringList& titles) {
    auto* v = new QTreeWidget(parent);
    v->setObjectName(QString::fromLatin1(name));
    v->setRootIsDecorated(false);
    v->setHeaderLabels(titles);
    v->setAlternatingRowColors(true);
    v->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    return v;
}

// A value of a list row as shown: codes as stored (leading zeros kept), numbers as numbers.
QString text(const QVariantMap& row, const char* field) {
    // A null value shows as empty. Only Int, LongLong and Double go through numberText; every
    // other type, text codes included, is shown as its trimmed string.
    const QVariant v = row.value(QString::fromLatin1(field));
    if (v.isNull()) return {};
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Double:
        return grad::numberText(v);
    default:
        return v.toString().trimmed();
    }
}

// Binds the parameters a statement names.
void bindNamed(db::DataSet* ds, const QString& sql, const QVariantMap& params) {
    // A parameter whose ':name' does not occur in the statement is skipped, so one condition map
    // can serve statements that use only some of its keys.
    for (auto it = params.cbegin(); it != params.cend(); ++it)
        if (sql.contains(QLatin1Char(':') + it.key())) ds->setParam(it.key(), it.value());
}

} // namespace

TfmCJ_BiYeScore::TfmCJ_BiYeScore(QWidget* parent)
    : TMBFM_BuKao_BiYe_Score(QString::fromLatin1(kWindowKey), QStringLiteral("学生毕业成绩"), parent) {
    setMinimumSize(900, 600);
    // The base's course and class filters are not used here; its student filter is.
    for (QWidget* w : std::initializer_list<QWidget*>{chkSpecifyKC, edtCourseNO, edtCourseName, chkClassNO,
                                                      edtClassNO, edtClassName})
        w->hide();

    // --- Tab1: the class and the pass filter
    auto* gbClass = new QGroupBox(QStringLiteral("班级"), Tab1);
    gbClass->setObjectName(QStringLiteral("gbClass_BY"));
    auto* cl = new QHBoxLayout(gbClass);
    edtClassNO_BY = new QComboBox(gbClass);
    edtClassNO_BY->setObjectName(QStringLiteral("edtClassNO_BY"));
    edtClassNO_BY->setMinimumWidth(130);
    edtClassNO_BY->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    edtClassName_BY = new QLineEdit(gbClass);
    edtClassName_BY->setObjectName(QStringLiteral("edtClassName_BY"));
    edtClassName_BY->setReadOnly(true);
    edtClassName_BY->setFrame(false);
    edtClassName_BY->setMinimumWidth(160);
    auto* lbClass = new QLabel(QStringLiteral("班级(&L)："), gbClass);
    // The label's &L mnemonic moves the focus to the class combo.
    lbClass->setBuddy(edtClassNO_BY);
    cl->addWidget(lbClass);
    cl->addWidget(edtClassNO_BY);
    cl->addWidget(edtClassName_BY, 1);
    // The class box and, below, the pass filter box go into the base's conditionExtras layout in
    // this order.
    conditionExtras->addWidget(gbClass);

    GroupBoxCJ = new QGroupBox(QStringLiteral("第三步：成绩过滤"), Tab1);
    GroupBoxCJ->setObjectName(QStringLiteral("GroupBoxCJ"));
    auto* gl = new QVBoxLayout(GroupBoxCJ);
    const auto radio = [&](const char* name, const QString& caption) {
        auto* r = new QRadioButton(caption, GroupBoxCJ);
        r->setObjectName(QString::fromLatin1(name));
        gl->addWidget(r);
        return r;
    };
    // radAllCJ starts checked, so confirming without touching this box gives PassFilter::All in
    // conditions().
    radAllCJ = radio("radAllCJ", QStringLiteral("不考虑毕业成绩及格与否"));
    radAllCJ->setChecked(true);
    radPassedCJ = radio("radPassedCJ", QStringLiteral("只显示毕业成绩全部通过者"));
    radNoPassedCJ = radio("radNoPassedCJ", QStringLiteral("只显示未达到毕业要求者"));
    chkOnlyNoPassCourse = new QCheckBox(QStringLiteral("只显示该生补考未及格的科目"), GroupBoxCJ);
    chkOnlyNoPassCourse->setObjectName(QStringLiteral("chkOnlyNoPassCourse"));
    // chkOnlyNoPassCourse starts checked and feeds onlyFailedCourses of the conditions.
    chkOnlyNoPassCourse->setChecked(true);
    gl->addWidget(chkOnlyNoPassCourse);
    gl->addWidget(new QLabel(QStringLiteral("上述[毕业成绩]指：第二步所含的成绩。"), GroupBoxCJ));
    conditionExtras->addWidget(GroupBoxCJ);

    // --- Tab2: the bar
    const auto barButton = [&](const char* name, const QString& caption) {
        auto* b = new QPushButton(caption, Tab2);
        b->setObjectName(QString::fromLatin1(name));
        // Each control is inserted before the last two items of tab2Bar, so those two stay at its
        // end and the new controls follow in call order. With a two-item bar, btnPrint goes to 0,
        // btnUpdate to 1 and btnClose to 2, and the two original items stay last.
        tab2Bar->insertWidget(tab2Bar->count() - 2, b);
        return b;
    };
    btnPrint = barButton("btnPrint", QStringLiteral("打印>>"));
    btnUpdate = barButton("btnUpdate", QStringLiteral("更新数据..."));
    btnClose = barButton("btnClose", QStringLiteral("关闭"));
    chkReplZero = new QCheckBox(QStringLiteral("成绩为空时用0代替"), Tab2);
    chkReplZero->setObjectName(QStringLiteral("chkReplZero"));
    chkReplZero->setChecked(true);
    ckPrintIMG = new QCheckBox(QStringLiteral("打印相片"), Tab2);
    ckPrintIMG->setObjectName(QStringLiteral("ckPrintIMG"));
    Gauge1 = new QProgressBar(Tab2);
    Gauge1->setObjectName(QStringLiteral("Gauge1"));
    Gauge1->setMaximumWidth(160);
    // The gauge stays hidden except while Excel1Click is running.
    Gauge1->hide();
    tab2Bar->insertWidget(tab2Bar->count() - 2, chkReplZero);
    tab2Bar->insertWidget(tab2Bar->count() - 2, ckPrintIMG);
    tab2Bar->insertWidget(tab2Bar->count() - 2, Gauge1);

    // pmPrint pops up under btnPrint. Its print actions pass tag 11 or 22 to menuPrintAllClick,
    // and its Excel actions pass the same tags to Excel1Click.
    pmPrint = new QMenu(this);
    pmPrint->setObjectName(QStringLiteral("pmPrint"));
    const auto action = [&](const char* name, const QString& caption) {
        QAction* a = pmPrint->addAction(caption);
        a->setObjectName(QString::fromLatin1(name));
        return a;
    };
    menuPrintAll = action("menuPrintAll", QStringLiteral("所有学生(分组打印风格)..."));
    menuPrintCurrent = action("menuPrintCurrent", QStringLiteral("仅当前学生(分组打印风格)..."));
    pmPrint->addSeparator();
    Excel1 = action("Excel1", QStringLiteral("Xuvan专案(所有学生,Excel实现)..."));
    Excel2 = action("Excel2", QStringLiteral("Xuvan专案(当前学生,Excel实现)..."));

    // --- Tab2: the student list on the left
    auto* lbList = new QLabel(QStringLiteral("以下是符合条件的毕业生名单"), pnTab2_LeftList);
    leftListLayout->addWidget(lbList);
    lvLeftList = listView(pnTab2_LeftList, "lvLeftList",
                          {QStringLiteral("学号"), QStringLiteral("姓名"), QStringLiteral("班级代码")});
    lbList->setBuddy(lvLeftList);
    leftListLayout->addWidget(lvLeftList, 1);
    lbSumSTDNum = new QLabel(QStringLiteral("记录数："), pnTab2_LeftList);
    lbSumSTDNum->setObjectName(QStringLiteral("lbSumSTDNum"));
    leftListLayout->addWidget(lbSumSTDNum);

    // --- Tab2: the student's rows, the sheets and the sheet courses
    adoMain = new db::DataSet(nullptr, this);
    // adoMain is created without a connection; btnInitSetClick gives it the window's connection
    // later.
    adoMain->setObjectName(QStringLiteral("adoMain"));
    DBGridEhMain = new DataGrid(pnTab2_Main);
    DBGridEhMain->setObjectName(QStringLiteral("DBGridEhMain"));
    DBGridEhMain->setAccessibleName(windowTitle());
    mainLayout->addWidget(DBGridEhMain, 3);
    // btnMSG is shown by lvLeftListSelectItem only for an empty result, and it is hidden again by
    // btnGotoTab1Click.
    btnMSG = new QPushButton(QStringLiteral("无此人相关毕业成绩记录! 请尝试点[更新数据]按钮！"), pnTab2_Main);
    btnMSG->setObjectName(QStringLiteral("btnMSG"));
    btnMSG->setFlat(true);
    btnMSG->hide();
    mainLayout->addWidget(btnMSG);
    auto* lbMade = new QLabel(QStringLiteral("当前班级毕业成绩  由以下考试成绩构成："), pnTab2_Main);
    mainLayout->addWidget(lbMade);
    auto* lists = new QHBoxLayout;
    lvExam = listView(pnTab2_Main, "lvExam",
                      {QStringLiteral("年"), QStringLiteral("学期"), QStringLiteral("考试名称"),
                       QStringLiteral("考试流水号")});
    lvExamCourse =
        listView(pnTab2_Main, "lvExamCourse",
                 {QStringLiteral("年"), QStringLiteral("学期"), QStringLiteral("课程名称"),
                  QStringLiteral("课程代码"), QStringLiteral("班级代码"), QStringLiteral("考试流水号")});
    lbMade->setBuddy(lvExam);
    lists->addWidget(lvExam, 2);
    lists->addWidget(lvExamCourse, 3);
    mainLayout->addLayout(lists, 2);

    // Keeps the name edit and the base's edtClassNO in step with the chosen class. When the base
    // combo has no item with that code, findData gives -1 and the base combo is left with no
    // selection.
    connect(edtClassNO_BY, &QComboBox::currentIndexChanged, this, [this] {
        edtClassName_BY->setText(comboName(edtClassNO_BY));
        // the base's class fields follow the chosen class
        const int i = edtClassNO->findData(comboCode(edtClassNO_BY));
        edtClassNO->setCurrentIndex(i);
    });
    // Selecting a student reloads that student's rows into the grid.
    connect(lvLeftList, &QTreeWidget::currentItemChanged, this,
            [this] { guarded([this] { lvLeftListSelectItem(); }); });
    connect(btnUpdate, &QPushButton::clicked, this, [this] { guarded([this] { btnUpdateClick(); }); });
    connect(btnClose, &QPushButton::clicked, this, [this] { guarded([this] { btnCloseClick(); }); });
    connect(btnPrint, &QPushButton::clicked, this,
            [this] { pmPrint->popup(btnPrint->mapToGlobal(QPoint(0, btnPrint->height()))); });
    connect(menuPrintAll, &QAction::triggered, this, [this] { guarded([this] { menuPrintAllClick(11); }); });
    connect(menuPrintCurrent, &QAction::triggered, this,
            [this] { guarded([this] { menuPrintAllClick(22); }); });
    connect(Excel1, &QAction::triggered, this, [this] { guarded([this] { Excel1Click(11); }); });
    connect(Excel2, &QAction::triggered, this, [this] { guarded([this] { Excel1Click(22); }); });
    // Keeps lbSumRec in step with adoMain each time the dataset is open after a state change.
    connect(adoMain, &db::DataSet::stateChanged, this, [this] {
        if (adoMain->isOpen())
            lbSumRec->setText(QStringLiteral("课程数：") + QString::number(adoMain->rowCount()));
    });
}

TfmCJ_BiYeScore::~TfmCJ_BiYeScore() {
    // The rebuild dialog has WA_DeleteOnClose, so closing it here also deletes it.
    if (m_update) m_update->close();
}

void TfmCJ_BiYeScore::btnInitSetClick() {
    // The base setup runs first, then adoMain receives the window's connection before any query.
    TMBFM_BuKao_BiYe_Score::btnInitSetClick();
    adoMain->setConnection(connection());
    const TmyUserFlag f = initRights(QString::fromLatin1(kWindowKey), QStringLiteral("A001"));
    // The message does not stop the setup: each control below is still enabled or disabled by its
    // own right.
    if (f.NoRight != 0) ErrMsg(QStringLiteral("对不起,在当前模块中您没有任何执行权限！"));
    // rebuilding writes the class's graduation scores; transcripts are printed or exported
    btnUpdate->setEnabled(mayWrite(f));
    // btnPrint only opens the menu holding both the print and the export actions, so either right
    // enables it, while each action follows its own right.
    btnPrint->setEnabled(mayPrint(f) || mayExport(f));
    menuPrintAll->setEnabled(mayPrint(f));
    menuPrintCurrent->setEnabled(mayPrint(f));
    Excel1->setEnabled(mayExport(f));
    Excel2->setEnabled(mayExport(f));
}

void TfmCJ_BiYeScore::classesLoaded() {
    // The class combo is filled from the base's adoLookupClass, with codes from ClassNO and names
    // from ClassName, and the name edit is emptied afterwards.
    fillCombo(edtClassNO_BY, adoLookupClass, QStringLiteral("ClassNO"), QStringLiteral("ClassName"));
    edtClassName_BY->clear();
}

QString TfmCJ_BiYeScore::classNo() const {
    return comboCode(edtClassNO_BY);
}

// radPassedCJ wins over radNoPassedCJ, and with neither checked the filter is All.
grad::Conditions TfmCJ_BiYeScore::conditions() const {
    grad::Conditions c;
    c.classNo = classNo();
    c.span = {year1(), term1(), year2(), term2()};
    c.examTypeNo = examTypeNo();
    c.filter = radPassedCJ->isChecked()     ? grad::PassFilter::Passed
               : radNoPassedCJ->isChecked() ? grad::PassFilter::Failed
                                            : grad::PassFilter::All;
    c.onlyFailedCourses = chkOnlyNoPassCourse->isChecked();
    return c;
}

void TfmCJ_BiYeScore::btnTab1_YesClick() {
    // The base's confirm runs first; when conditionsOk then fails, nothing here changes.
    TMBFM_BuKao_BiYe_Score::btnTab1_YesClick();
    if (!conditionsOk()) return;
    if (classNo().isEmpty()) {
        ErrMsg(QStringLiteral("请选择班级！"));
        edtClassNO_BY->setFocus();
        return;
    }
    // From here on every Tab2 query, print, export and rebuild uses this copy, so editing Tab1
    // later has no effect until it is confirmed again.
    m_conditions = conditions();
    db::Connection& conn = *connection();
    edtTwoYearTitle->setText(spanTitle());

    // Signals are blocked while the list is rebuilt, so clearing it and adding items does not
    // query a student's rows at each change.
    lvLeftList->blockSignals(true);
    lvLeftList->clear();
    const auto people = grad::students(conn, m_conditions);
    for (const QVariantMap& s : people)
        lvLeftList->addTopLevelItem(
            new QTreeWidgetItem({text(s, "StudentNO"), text(s, "StudentName"), text(s, "ClassNO")}));
    lvLeftList->blockSignals(false);
    lbSumSTDNum->setText(QStringLiteral("记录数：") + QString::number(people.size()));

    lvExam->clear();
    for (const QVariantMap& s : grad::sheets(conn, m_conditions))
        lvExam->addTopLevelItem(new QTreeWidgetItem(
            {text(s, "TheYear"), text(s, "TheTerm"), text(s, "ExamName"), text(s, "KSNO")}));
    lvExamCourse->clear();
    for (const QVariantMap& s : grad::sheetCourses(conn, m_conditions))
        lvExamCourse->addTopLevelItem(
            new QTreeWidgetItem({text(s, "TheYear"), text(s, "TheTerm"), text(s, "CourseName"),
                                 text(s, "CourseNO"), text(s, "ClassNO"), text(s, "KSNO")}));
    // Selecting the first item emits currentItemChanged and loads that student's rows. An empty
    // list sends no signal, so the grid is reloaded directly, for an empty student.
    if (lvLeftList->topLevelItemCount() > 0)
        lvLeftList->setCurrentItem(lvLeftList->topLevelItem(0));
    else
        lvLeftListSelectItem();
    showPage(1);
    lvLeftList->setFocus();
}

QString TfmCJ_BiYeScore::currentStudent() const {
    // A student chosen in the base's student filter takes precedence over the list selection.
    if (chkStudentNO->isChecked()) return chosenStudent();
    const QTreeWidgetItem* item = lvLeftList->currentItem();
    return item ? item->text(0).trimmed() : QString();
}

void TfmCJ_BiYeScore::lvLeftListSelectItem() {
    const QString student = currentStudent();
    // The statement comes from the copied conditions. The dataset is closed and its old parameters
    // are cleared before the new text and bindings are set, so nothing from the previous student
    // stays bound.
    const QString sql = grad::studentRowsSql(m_conditions);
    adoMain->close();
    adoMain->clearParams();
    adoMain->setCommandText(sql);
    // An empty student number is bound as a single space, never as an empty string.
    bindNamed(adoMain, sql,
              grad::bindConditions(m_conditions, student.isEmpty() ? QStringLiteral(" ") : student));
    adoMain->open();
    if (!m_gridBound) { // the grid's columns, once the first rows are there
        m_gridBound = true;
        // Only FirstScore and BKScore go through scoreDisplay. The columns are set on the first
        // load only, and later reloads reuse them.
        DBGridEhMain->setDataSet(adoMain,
                                 {column(QStringLiteral("TheYear"), QStringLiteral("年度")),
                                  column(QStringLiteral("TheTerm"), QStringLiteral("学期")),
                                  column(QStringLiteral("CourseName"), QStringLiteral("课程名称")),
                                  column(QStringLiteral("FirstScore"), QStringLiteral("原始成绩"), true),
                                  column(QStringLiteral("BKScore"), QStringLiteral("补考成绩"), true),
                                  column(QStringLiteral("PassedScore"), QStringLiteral("及格线")),
                                  column(QStringLiteral("KSNO"), QStringLiteral("考试流水号")),
                                  column(QStringLiteral("StudentNO"), QStringLiteral("学号")),
                                  column(QStringLiteral("CourseNO"), QStringLiteral("课程代码"))});
    }
    lbSumRec->setText(QStringLiteral("课程数：") + QString::number(adoMain->rowCount()));
    // btnMSG appears only when the student's query returns no rows.
    btnMSG->setVisible(adoMain->isEmpty());
}

void TfmCJ_BiYeScore::btnGotoTab1Click() {
    // Leaving Tab2 closes adoMain and hides the empty-result message before the first page is
    // shown.
    adoMain->close();
    btnMSG->hide();
    showPage(0);
}

void TfmCJ_BiYeScore::btnUpdateClick() {
    // The right is checked again at click time, not only through btnUpdate's enabled state.
    if (!mayWrite(userFlag())) {
        MsgBox(kNoWriteRight);
        return;
    }
    if (m_update) return; // one dialog at a time
    // Before the first confirm the copied conditions have no class, so the click does nothing.
    if (m_conditions.classNo.isEmpty()) return;
    // The dialog gets the copied class, span and exam type, with this window as its parent. It is
    // non-modal, so both windows stay usable.
    m_update = new TfmCJ_UpdateBiYeCJ(connection(), m_conditions.classNo, m_conditions.span,
                                      m_conditions.examTypeNo, windowTitle(), this);
    m_update->show();
}

QString TfmCJ_BiYeScore::printStudent(int tag) const {
    // Any tag but 22 gives an empty student. For tag 22 the StudentNO of adoMain's current row is
    // preferred, and currentStudent is used when the dataset is closed or empty, or when that
    // field is blank.
    if (tag != 22) return {};
    if (adoMain->isOpen() && !adoMain->isEmpty()) {
        const QString s = adoMain->value(QStringLiteral("StudentNO")).toString().trimmed();
        if (!s.isEmpty()) return s;
    }
    return currentStudent();
}

void TfmCJ_BiYeScore::menuPrintAllClick(int tag) {
    if (!mayPrint(userFlag())) {
        MsgBox(kNoPrintRight);
        return;
    }
    const QString student = printStudent(tag);
    // With tag 22 and no student the click ends without a message.
    if (tag == 22 && student.isEmpty()) return;
    const auto rows = grad::transcriptRows(*connection(), m_conditions, student);
    grad::TranscriptInfo info;
    info.schoolName = GetSchoolName();
    info.departNo = departNo();
    // The department and class names are read from the combos as they stand at the click.
    info.departName = comboName(edtDepartNO);
    info.className = comboName(edtClassNO_BY);
    info.zeroForEmpty = chkReplZero->isChecked();
    info.photos = ckPrintIMG->isChecked();
    info.printDate = QDate::currentDate();
    // The transcripts are built from the rows and the info, then previewed with this window as
    // parent.
    report::previewReport(grad::buildTranscripts(info, rows), this);
}

void TfmCJ_BiYeScore::Excel1Click(int tag) {
    if (!mayExport(userFlag())) {
        MsgBox(kNoExportRight);
        return;
    }
    const QString student = printStudent(tag);
    if (tag == 22 && student.isEmpty()) return;
    // Reading the template is inside the try, so an ExportError from it is shown in the same way
    // as one from building or writing the sheet.
    try {
        const grad::TemplatePage tpl = grad::readTemplate();
        const auto rows = grad::transcriptRows(*connection(), m_conditions, student);
        // An empty result stops before the gauge is shown or a file name is asked for.
        if (rows.empty()) {
            MsgBox(QStringLiteral("没有符合条件的毕业成绩记录，无须导出！请先点[更新数据]按钮。"));
            return;
        }
        grad::SheetHeader header = grad::classHeader(*connection(), m_conditions.classNo);
        header.schoolName = GetSchoolName();
        header.departName = comboName(edtDepartNO);
        // The gauge has two steps: 1 once the sheet is built, and 2 once it is written.
        Gauge1->setRange(0, 2);
        Gauge1->setValue(0);
        Gauge1->show();
        int pages = 0;
        const CellSheet sheet = grad::transcriptSheet(tpl, header, rows, &pages);
        Gauge1->setValue(1);

        QFileDialog dlg(this, QStringLiteral("保存成绩单"), QString(),
                        QStringLiteral("MS-Excel文件 (*.xlsx)"));
        dlg.setObjectName(QStringLiteral("dlgSaveTranscript"));
        dlg.setOption(QFileDialog::DontUseNativeDialog);
        dlg.setAcceptMode(QFileDialog::AcceptSave);
        dlg.setDefaultSuffix(QStringLiteral("xlsx"));
        dlg.selectFile(QStringLiteral("毕业成绩单_") + m_conditions.classNo + QStringLiteral(".xlsx"));
        // Cancelling, or accepting without a file, hides the gauge and writes nothing.
        if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) {
            Gauge1->hide();
            return;
        }
        // The chosen name passes through exportFileName for the Excel kind, and this same path is
        // written and then opened.
        const QString path = exportFileName(dlg.selectedFiles().constFirst(), ExportKind::Excel);
        writeCellSheet(path, sheet);
        Gauge1->setValue(2);
        Gauge1->hide();
        QDesktopServices::openUrl(QUrl::fromLocalFile(path));
    } catch (const ExportError& e) {
        Gauge1->hide();
        ErrMsg(e.text());
    }
}

// ---------------------------------------------------------------------------------------------

TfmCJ_UpdateBiYeCJ::TfmCJ_UpdateBiYeCJ(db::Connection* conn, const QString& classNo, const grad::Span& span,
                                       const QString& examTypeNo, const QString& caption, QWidget* parent)
    : QDialog(parent), m_conn(conn), m_classNo(classNo), m_span(span), m_examTypeNo(examTypeNo) {
    setObjectName(QStringLiteral("fmCJ_UpdateBiYeCJ"));
    setWindowTitle(QStringLiteral("更新毕业成绩数据"));
    // WA_DeleteOnClose deletes the dialog whenever it is closed, through btnCancel or through the
    // owner's destructor alike.
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    setMinimumWidth(420);
    auto* l = new QVBoxLayout(this);
    // arg(caption, classNo) fills %1 and %2. The four span values then fill %3 to %6, and
    // examTypeNo fills %7, because each arg takes the lowest marker still left.
    auto* what =
        new QLabel(QStringLiteral("%1\n待更新班级：%2\n时间：%3年第%4学期 到 %5年第%6学期\n考试类型：%7")
                       .arg(caption, classNo)
                       .arg(span.year1)
                       .arg(span.term1)
                       .arg(span.year2)
                       .arg(span.term2)
                       .arg(examTypeNo),
                   this);
    l->addWidget(what);
    l->addWidget(
        new QLabel(QStringLiteral("注意：更新将删除该班级原有的全部毕业成绩，再按上述条件重新生成。"), this));
    // Each step label starts hidden, and btnGOClick shows it when grad::rebuild reports that step.
    const auto tick = [&](const char* name, const QString& caption) {
        auto* t = new QLabel(QStringLiteral("√ ") + caption, this);
        t->setObjectName(QString::fromLatin1(name));
        t->hide();
        l->addWidget(t);
        return t;
    };
    lbStep1 = tick("lbStep1", QStringLiteral("删除原有毕业成绩：成功！"));
    lbStep2 = tick("lbStep2", QStringLiteral("加载原始成绩：成功！"));
    lbStep3 = tick("lbStep3", QStringLiteral("加载补考成绩：成功！"));
    Gauge1 = new QProgressBar(this);
    Gauge1->setObjectName(QStringLiteral("Gauge1"));
    Gauge1->hide();
    l->addWidget(Gauge1);
    auto* bar = new QHBoxLayout;
    bar->addStretch();
    btnGO = new QPushButton(QStringLiteral("确定"), this);
    btnGO->setObjectName(QStringLiteral("btnGO"));
    btnCancel = new QPushButton(QStringLiteral("关闭"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    bar->addWidget(btnGO);
    bar->addWidget(btnCancel);
    l->addLayout(bar);
    connect(btnGO, &QPushButton::clicked, this,
            [this] { TMBFM_BuKao_BiYe_Score::guarded([this] { btnGOClick(); }); });
    connect(btnCancel, &QPushButton::clicked, this, &QWidget::close);
}

void TfmCJ_UpdateBiYeCJ::btnGOClick() {
    // A run starts with every tick hidden and the gauge at 0. btnGO stays disabled until the
    // rebuild returns or throws, so this dialog cannot start a second run in the meantime.
    for (QLabel* t : {lbStep1, lbStep2, lbStep3})
        t->hide();
    Gauge1->setValue(0);
    Gauge1->show();
    btnGO->setEnabled(false);
    try {
        grad::rebuild(*m_conn, m_classNo, m_span, m_examTypeNo, [this](const grad::RebuildProgress& p) {
            switch (p.step) {
            case 1:
                lbStep1->show();
                // Step 1 sets the gauge's range from the sheet count. With 0 sheets the maximum is
                // raised to 1, because a QProgressBar whose minimum and maximum are both 0 shows a
                // busy indicator instead of progress.
                Gauge1->setRange(0, std::max(1, p.sheetCount));
                break;
            case 2:
                lbStep2->show();
                break;
            case 3:
                lbStep3->show();
                break;
            default:
                // Any step other than 1 to 3 reports progress, and its sheetsDone becomes the
                // gauge value.
                Gauge1->setValue(p.sheetsDone);
                break;
            }
        });
    } catch (const grad::RebuildError& e) {
        // A RebuildError is shown here and leaves the dialog ready for another run.
        Gauge1->hide();
        btnGO->setEnabled(true);
        ErrMsg(e.text());
        return;
    } catch (...) {
        // Any other exception restores the gauge and the button, then is rethrown to guarded.
        Gauge1->hide();
        btnGO->setEnabled(true);
        throw;
    }
    Gauge1->hide();
    btnGO->setEnabled(true);
    // Success is reported only after rebuild has returned normally.
    MsgBox(QStringLiteral("恭喜！毕业成绩已成功更新！"), QStringLiteral("更新"));
}

} // namespace tavu::ovelti
