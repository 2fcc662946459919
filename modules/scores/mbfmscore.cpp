/*
 * Builds the three-page score window that the two score-entry windows derive from, and connects
 * its condition page to the database. The constructor creates the data sets, the stacked pages and
 * every condition widget, then routes each picker and button through guarded, so a thrown error is
 * shown instead of leaving the handler. btnInitSetClick needs setConnection to have run first; it
 * loads the departments the user's rights allow and the exam types. Choosing a department loads
 * its classes, filtered by graduation, and btnFilterClick fills the history list from the course
 * notes of the chosen class, year and term.
 */
#include "modules/scores/mbfmscore.h"

#include "common/depttree.h"
#include "common/grid/datagrid.h"
#include "common/msg.h"
#include "common/windowkeys.h"
#include "modules/scores/codecombo.h"
#include "platform/db/dataset.h"

#include <QDate>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QVBoxLayout>

namespace tavu::ovelti {

namespace {

// Makes a read-only line edit with a design object name; the constructor uses it for the hidden
// name boxes that mirror the labels beside the pickers.
QLineEdit* readOnlyEdit(QWidget* parent, const char* name) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setReadOnly(true);
    return e;
}

// Selects the first item whose data matches code, ignoring surrounding spaces and letter case, so
// " d01" finds an item stored as "D01". Returns false and leaves the current index unchanged when
// no item matches, which includes an empty list.
bool chooseCode(QComboBox* box, const QString& code) {
    for (int i = 0; i < box->count(); ++i)
        if (box->itemData(i).toString().trimmed().compare(code.trimmed(), Qt::CaseInsensitive) == 0) {
            box->setCurrentIndex(i);
            return true;
        }
    return false;
}

} // namespace

TMBFMScore::TMBFMScore(const QString& name, const QString& caption, QWidget* parent)
    : TMBFM_BaseInfo(name, caption, parent) {
    // the data sets
    const auto dataSet = [this](const char* n) {
        // Each data set is created without a connection and owned by the window; setConnection
        // attaches all six later, so none of them may be opened before that.
        auto* ds = new db::DataSet(nullptr, this);
        ds->setObjectName(QString::fromLatin1(n));
        return ds;
    };
    adoLookupDepart = dataSet("adoLookupDepart");
    adoLookupClass = dataSet("adoLookupClass");
    adoExamType = dataSet("adoExamType");
    adoMySeekData = dataSet("adoMySeekData");
    adoClassCourse = dataSet("adoClassCourse");
    adoTJ = dataSet("adoTJ");

    // the pages: the tabs are never shown, code switches them
    Page1 = new QStackedWidget(pnClient);
    Page1->setObjectName(QStringLiteral("Page1"));
    m_gridHostLayout->addWidget(Page1);
    Tab1 = new QWidget(Page1);
    Tab1->setObjectName(QStringLiteral("Tab1"));
    Tab2 = new QWidget(Page1);
    Tab2->setObjectName(QStringLiteral("Tab2"));
    Tab3 = new QWidget(Page1);
    Tab3->setObjectName(QStringLiteral("Tab3"));
    // The order of addWidget fixes the indexes showPage uses: Tab1 is 0 (conditions), Tab2 is 1
    // (sheet), Tab3 is 2 (statistics).
    Page1->addWidget(Tab1);
    Page1->addWidget(Tab2);
    Page1->addWidget(Tab3);

    // --- the condition page: conditions on the left, the history list on the right
    auto* t1 = new QHBoxLayout(Tab1);
    auto* left = new QVBoxLayout;
    // Stretch 0 keeps the condition column at its natural width, while the history column, added
    // with stretch 1, takes the spare space.
    t1->addLayout(left, 0);

    PanelTitle1 = new QLabel(Tab1);
    PanelTitle1->setObjectName(QStringLiteral("PanelTitle1"));
    {
        QFont f = PanelTitle1->font();
        f.setBold(true);
        PanelTitle1->setFont(f);
    }
    left->addWidget(PanelTitle1);

    auto* gbFilter = new QGroupBox(QStringLiteral("第一步：过滤班级"), Tab1);
    gbFilter->setObjectName(QStringLiteral("gbFilterClass"));
    auto* fl = new QHBoxLayout(gbFilter);
    radNoBiYe = new QRadioButton(QStringLiteral("未毕业"), gbFilter);
    radNoBiYe->setObjectName(QStringLiteral("radNoBiYe"));
    // Not graduated is checked by default, which matches the default branch of the filter in
    // loadClasses, so the first class load shows only current classes.
    radNoBiYe->setChecked(true);
    radHadBiYe = new QRadioButton(QStringLiteral("已毕业"), gbFilter);
    radHadBiYe->setObjectName(QStringLiteral("radHadBiYe"));
    radAllClass = new QRadioButton(QStringLiteral("所有"), gbFilter);
    radAllClass->setObjectName(QStringLiteral("radAllClass"));
    fl->addWidget(radNoBiYe);
    fl->addWidget(radHadBiYe);
    fl->addWidget(radAllClass);
    left->addWidget(gbFilter);

    auto* gbPick = new QGroupBox(QStringLiteral("第二步：选择班级和考试"), Tab1);
    gbPick->setObjectName(QStringLiteral("gbPick"));
    auto* g = new QGridLayout(gbPick);
    // r is the grid row being built; the label helper reads it by reference, so each label lands
    // on its picker's row, and the r++ on the last widget of a row moves to the next row.
    int r = 0;
    const auto label = [&](const QString& text, QWidget* buddy) {
        auto* l = new QLabel(text, gbPick);
        l->setBuddy(buddy);
        g->addWidget(l, r, 0);
    };
    edtDepartNO = new QComboBox(gbPick);
    edtDepartNO->setObjectName(QStringLiteral("edtDepartNO"));
    edtDepartNO->setMinimumWidth(90);
    edtDepartNO->setAccessibleName(QStringLiteral("科系"));
    edtDepartName = readOnlyEdit(gbPick, "edtDepartName");
    // The close-up handlers keep each hidden name edit in step with its visible label, so code can
    // read the name from either.
    edtDepartName->hide();
    lbDepartName = new QLabel(gbPick);
    lbDepartName->setObjectName(QStringLiteral("lbDepartName"));
    label(QStringLiteral("科系(&K)："), edtDepartNO);
    g->addWidget(edtDepartNO, r, 1);
    g->addWidget(lbDepartName, r++, 2);

    edtClassNO = new QComboBox(gbPick);
    edtClassNO->setObjectName(QStringLiteral("edtClassNO"));
    edtClassNO->setMinimumWidth(90);
    edtClassNO->setAccessibleName(QStringLiteral("班级"));
    edtClassName = readOnlyEdit(gbPick, "edtClassName");
    edtClassName->hide();
    lbClassName = new QLabel(gbPick);
    lbClassName->setObjectName(QStringLiteral("lbClassName"));
    label(QStringLiteral("班级(&L)："), edtClassNO);
    g->addWidget(edtClassNO, r, 1);
    g->addWidget(lbClassName, r++, 2);

    edtTheYear = new QSpinBox(gbPick);
    edtTheYear->setObjectName(QStringLiteral("edtTheYear"));
    // The range bounds the picker, and clamping the current year keeps the default inside
    // 1990..2099 whatever the system clock says.
    edtTheYear->setRange(1990, 2099);
    edtTheYear->setAccessibleName(QStringLiteral("学年"));
    edtTheYear->setValue(std::clamp(QDate::currentDate().year(), 1990, 2099));
    label(QStringLiteral("学年(&N)："), edtTheYear);
    g->addWidget(edtTheYear, r++, 1);

    edtTheTerm = new QComboBox(gbPick);
    edtTheTerm->setObjectName(QStringLiteral("edtTheTerm"));
    edtTheTerm->setAccessibleName(QStringLiteral("学期"));
    edtTheTerm->setAccessibleName(QStringLiteral("学期"));
    // The item data carries the term number that theTerm returns; the text is only what the user
    // sees.
    edtTheTerm->addItem(QStringLiteral("1"), 1);
    edtTheTerm->addItem(QStringLiteral("2"), 2);
    edtTheTerm->setCurrentIndex(0);
    label(QStringLiteral("学期(&T)："), edtTheTerm);
    g->addWidget(edtTheTerm, r++, 1);

    edtExamTypeNO = new QComboBox(gbPick); // not editable: only codes of the list can be chosen
    edtExamTypeNO->setObjectName(QStringLiteral("edtExamTypeNO"));
    edtExamTypeNO->setMinimumWidth(90);
    edtExamTypeNO->setAccessibleName(QStringLiteral("考试"));
    edtExamName = readOnlyEdit(gbPick, "edtExamName");
    edtExamName->hide();
    lbExamName = new QLabel(gbPick);
    lbExamName->setObjectName(QStringLiteral("lbExamName"));
    label(QStringLiteral("考试(&E)："), edtExamTypeNO);
    g->addWidget(edtExamTypeNO, r, 1);
    g->addWidget(lbExamName, r++, 2);
    left->addWidget(gbPick);

    chkAll = new QCheckBox(QStringLiteral("显示该班本学年全部课程"), Tab1);
    chkAll->setObjectName(QStringLiteral("chkAll"));
    chkAll->setChecked(true);
    chkOnly = new QCheckBox(QStringLiteral("只显示 [班级考试课程设置] 中之科目"), Tab1);
    chkOnly->setObjectName(QStringLiteral("chkOnly"));
    left->addWidget(chkAll);
    left->addWidget(chkOnly);
    // the derived windows show only what concerns them
    chkAll->hide();
    chkOnly->hide();

    // Derived windows put their conditions into conditionExtras, which sits below the pick group
    // and above the stretch and the buttons.
    conditionExtras = new QVBoxLayout;
    left->addLayout(conditionExtras);
    left->addStretch();

    auto* buttons = new QHBoxLayout;
    btnFilter = new QPushButton(QStringLiteral("过滤左表内容"), Tab1);
    btnFilter->setObjectName(QStringLiteral("btnFilter"));
    btnYes = new QPushButton(QStringLiteral("确定(&Y)"), Tab1);
    btnYes->setObjectName(QStringLiteral("btnYes"));
    btnYes->setEnabled(false);
    SpeedButton2 = new QPushButton(QStringLiteral("取  消(&Q)"), Tab1);
    SpeedButton2->setObjectName(QStringLiteral("SpeedButton2"));
    buttons->addWidget(btnFilter);
    buttons->addWidget(btnYes);
    buttons->addWidget(SpeedButton2);
    left->addLayout(buttons);

    auto* right = new QVBoxLayout;
    t1->addLayout(right, 1);
    lbHistory = new QLabel(QStringLiteral("以下为历史记录"), Tab1);
    lbHistory->setObjectName(QStringLiteral("lbHistory"));
    right->addWidget(lbHistory);
    lvHistoryScore = new QTreeWidget(Tab1);
    lvHistoryScore->setObjectName(QStringLiteral("lvHistoryScore"));
    lvHistoryScore->setRootIsDecorated(false);
    lvHistoryScore->setAccessibleName(QStringLiteral("历史记录"));
    lvHistoryScore->setAlternatingRowColors(true);
    // Fifteen column titles, in the same order as the column indexes 0 to 14 that btnFilterClick
    // writes.
    lvHistoryScore->setHeaderLabels(
        {QStringLiteral("审核"), QStringLiteral("流水号"), QStringLiteral("学年"), QStringLiteral("学期"),
         QStringLiteral("考试代码"), QStringLiteral("考试名称"), QStringLiteral("课程代码"),
         QStringLiteral("课程名称"), QStringLiteral("班级代码"), QStringLiteral("录入人"),
         QStringLiteral("录入时间"), QStringLiteral("修改人"), QStringLiteral("修改时间"),
         QStringLiteral("审核人"), QStringLiteral("审核时间")});
    lvHistoryScore->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    right->addWidget(lvHistoryScore, 1);

    // --- the sheet page: the derived window fills it
    sheetLayout = new QVBoxLayout(Tab2);
    // Zero margins let the derived window's sheet fill Tab2 to its edges.
    sheetLayout->setContentsMargins(0, 0, 0, 0);

    // --- the statistics page
    auto* t3 = new QVBoxLayout(Tab3);
    DBGridEhTJ = new DataGrid(Tab3);
    DBGridEhTJ->setObjectName(QStringLiteral("DBGridEhTJ"));
    // The statistics grid reads three columns from adoTJ, each using the same string as its field
    // name and its title.
    QVector<db::ColumnSpec> tj;
    for (const QString& f : {QStringLiteral("项目"), QStringLiteral("数值"), QStringLiteral("百分比")}) {
        db::ColumnSpec c;
        c.field = c.title = f;
        tj << c;
    }
    DBGridEhTJ->setDataSet(adoTJ, tj);
    t3->addWidget(DBGridEhTJ);

    // The department picker reacts to activated, which fires only on a user's choice, so setting
    // its index in code loads no classes; chooseDepart runs the close-up itself for that reason.
    // The class and exam-type pickers react to currentIndexChanged instead, so refilling their
    // lists also updates the name boxes.
    connect(edtDepartNO, &QComboBox::activated, this, [this] { guarded([this] { edtDepartNOCloseUp(); }); });
    connect(edtClassNO, &QComboBox::currentIndexChanged, this,
            [this] { guarded([this] { edtClassNOCloseUp(); }); });
    connect(edtExamTypeNO, &QComboBox::currentIndexChanged, this,
            [this] { guarded([this] { edtExamTypeNOCloseUp(); }); });
    connect(btnFilter, &QPushButton::clicked, this, [this] { guarded([this] { btnFilterClick(); }); });
    connect(btnYes, &QPushButton::clicked, this, [this] { guarded([this] { btnYesClick(); }); });
    connect(SpeedButton2, &QPushButton::clicked, this, [this] { guarded([this] { SpeedButton2Click(); }); });

    // the maintenance toolbar belongs to the sheet page; its main buttons are reached by Alt
    btnNew->hide();
    btnDelete->hide();
    PnToolBar->hide();
    btnEdit->setText(QStringLiteral("修改(&E)"));
    btnSave->setText(QStringLiteral("保存(&A)"));
    btnCancel->setText(QStringLiteral("取消(&Q)"));
}

// Passes the connection to the base first, then to each of the six data sets made in the
// constructor, so every look-up and list here uses the host's connection.
void TMBFMScore::setConnection(db::Connection* conn) {
    TMBFM_BaseInfo::setConnection(conn);
    for (db::DataSet* ds :
         {adoLookupDepart, adoLookupClass, adoExamType, adoMySeekData, adoClassCourse, adoTJ})
        ds->setConnection(conn);
}

void TMBFMScore::fillCombo(QComboBox* box, db::DataSet* ds, const QString& codeField,
                           const QString& nameField) {
    fillCodeCombo(box, ds, codeField, nameField);
}

// Runs the base initialisation first, then goes back to the condition page before reloading, so
// running it again from the sheet page starts over on the conditions.
void TMBFMScore::btnInitSetClick() {
    TMBFM_BaseInfo::btnInitSetClick();
    showPage(0);
    // The rights filter supplies an SQL fragment that follows "in" together with its own
    // parameters; bindTo comes after clearParams so those values are not wiped.
    const DeptRightsFilter rights = DepartRightsSQL(false);
    adoLookupDepart->close();
    adoLookupDepart->clearParams();
    adoLookupDepart->setCommandText(QStringLiteral("select * from bs_Depart where DepartNO in") + rights.sql +
                                    QStringLiteral("order by DepartNO"));
    rights.bindTo(*adoLookupDepart);
    adoLookupDepart->open();
    // Classes are not loaded here; they follow the department chosen later in edtDepartNO.
    fillCombo(edtDepartNO, adoLookupDepart, QStringLiteral("DepartNO"), QStringLiteral("DepartName"));

    adoExamType->close();
    // Exam types are sorted by SortIndex, with the code breaking ties.
    adoExamType->setCommandText(QStringLiteral("Select * from bs_ExamType Order by SortIndex, ExamTypeNO"));
    adoExamType->open();
    fillCombo(edtExamTypeNO, adoExamType, QStringLiteral("ExamTypeNO"), QStringLiteral("ExamName"));
    // The leading spaces indent the caption inside the title label.
    PanelTitle1->setText(QStringLiteral("     ") + windowTitle());
}

// The index goes straight to the stack; the toolbar shows only for page 1, the sheet page, and
// focus moves to the first input of the page now shown.
void TMBFMScore::showPage(int page) {
    Page1->setCurrentIndex(page);
    PnToolBar->setVisible(page == 1);
    focusFirstInput(Page1->currentWidget()); // the page's own first field (or its grid)
}

// Copies the chosen department's name into the hidden edit and the label, then reloads the
// classes, so the class picker always belongs to the department shown.
void TMBFMScore::edtDepartNOCloseUp() {
    const QString name = chosenName(edtDepartNO);
    edtDepartName->setText(name);
    lbDepartName->setText(name);
    loadClasses();
}

void TMBFMScore::loadClasses() {
    // Defaults to not graduated, where a Null IsGraduated counts as not graduated; the later
    // checks overwrite it, with the always-true " and 1=1 " for all classes. With radHadBiYe
    // checked the query ends in " and (IsGraduated=1)  Order by ClassNO".
    QString filter = QStringLiteral(" and (IsGraduated=0 or IsGraduated is Null) ");
    if (radHadBiYe->isChecked()) filter = QStringLiteral(" and (IsGraduated=1) ");
    if (radAllClass->isChecked()) filter = QStringLiteral(" and 1=1 ");
    // Classes are limited twice, to the chosen department by :DepartNO and to the departments the
    // user's rights allow, so a department code outside those rights yields no classes.
    const DeptRightsFilter rights = DepartRightsSQL(false);
    adoLookupClass->close();
    adoLookupClass->clearParams();
    adoLookupClass->setCommandText(
        QStringLiteral(
            "Select DepartNO, MajorNO, ClassNO, ClassName, MasterName, IsGraduated, InYear from bs_Class "
            "Where DepartNO=:DepartNO and DepartNO in") +
        rights.sql + filter + QStringLiteral(" Order by ClassNO"));
    adoLookupClass->setParam(QStringLiteral("DepartNO"), departNo());
    rights.bindTo(*adoLookupClass);
    adoLookupClass->open();
    fillCombo(edtClassNO, adoLookupClass, QStringLiteral("ClassNO"), QStringLiteral("ClassName"));
    // Run directly so the class name boxes match the refilled list even when its current index did
    // not change and no signal fired.
    edtClassNOCloseUp();
}

void TMBFMScore::edtClassNOCloseUp() {
    const QString name = chosenName(edtClassNO);
    lbClassName->setText(name);
    edtClassName->setText(name);
}

void TMBFMScore::edtExamTypeNOCloseUp() {
    const QString name = chosenName(edtExamTypeNO);
    edtExamName->setText(name);
    lbExamName->setText(name);
}

// The checks run class first, then term; each failure tells the user and returns false before the
// list is touched, so the previous history stays visible.
bool TMBFMScore::btnFilterClick() {
    if (classNo().isEmpty()) {
        MsgBox(QStringLiteral("请选择班级!"));
        return false;
    }
    // A current index below zero means no term is chosen; theTerm would give 0 then.
    if (edtTheTerm->currentIndex() < 0) {
        MsgBox(QStringLiteral("请先选择学期 ！"));
        return false;
    }
    // Only database errors are caught here: they are shown with their text and answered with
    // false, while other exceptions go on to the caller's guarded.
    try {
        adoMySeekData->close();
        adoMySeekData->clearParams();
        // Takes the class's notes for one year and term across every exam type, adding course
        // names; the left join keeps notes whose course has no row in bs_Course, and their
        // CourseName is then null.
        adoMySeekData->setCommandText(QStringLiteral(
            "Select a.*, b.CourseName from ks_CJNote a left join bs_Course b on a.CourseNO = b.CourseNO "
            "where a.TheYear=:TheYear and a.TheTerm=:TheTerm and a.ClassNO=:ClassNO "
            "Order by a.TheYear desc, a.TheTerm, a.ExamTypeNO, a.CourseNO"));
        adoMySeekData->setParam(QStringLiteral("TheYear"), theYear());
        adoMySeekData->setParam(QStringLiteral("TheTerm"), theTerm());
        adoMySeekData->setParam(QStringLiteral("ClassNO"), classNo());
        adoMySeekData->open();
    } catch (const db::DbError& e) {
        ErrMsg(QStringLiteral("打开历史成绩表出错！原因：\r") + e.text());
        return false;
    }
    // one item per course note
    lvHistoryScore->clear();
    // text returns an empty string for a field the result lacks, formats date-times as yyyy-MM-dd
    // HH:mm:ss and trims every other value, so fixed-width padding does not show.
    const auto text = [this](int row, const char* f) {
        const int c = adoMySeekData->fieldIndex(QString::fromLatin1(f));
        if (c < 0) return QString();
        const QVariant v = adoMySeekData->value(row, c);
        if (v.metaType().id() == QMetaType::QDateTime)
            return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        return v.toString().trimmed();
    };
    // user joins an id with its name as "id[name]", so "u1" and "Name" give "u1[Name]"; without an
    // id the cell stays empty even if a name exists.
    const auto user = [&](int row, const char* id, const char* name) {
        const QString u = text(row, id);
        return u.isEmpty() ? QString() : u + QLatin1Char('[') + text(row, name) + QLatin1Char(']');
    };
    // Each row of adoMySeekData becomes one item in the query's order, with its columns matching
    // the header labels by index.
    for (int row = 0; row < adoMySeekData->rowCount(); ++row) {
        auto* item = new QTreeWidgetItem(lvHistoryScore);
        item->setText(0, text(row, "CHK_ID"));
        item->setText(1, text(row, "KSNO"));
        item->setText(2, text(row, "TheYear"));
        item->setText(3, text(row, "TheTerm"));
        item->setText(4, text(row, "ExamTypeNO"));
        item->setText(5, text(row, "ExamName"));
        item->setText(6, text(row, "CourseNO"));
        item->setText(7, text(row, "CourseName"));
        item->setText(8, text(row, "ClassNO"));
        item->setText(9, user(row, "Input_UserID", "Input_UserRealName"));
        item->setText(10, text(row, "Input_DateTime"));
        item->setText(11, user(row, "Edit_UserID", "Edit_UserRealName"));
        item->setText(12, text(row, "Edit_DateTime"));
        item->setText(13, user(row, "CHK_UserID", "CHK_UserRealName"));
        item->setText(14, text(row, "CHK_DateTime"));
    }
    // The caption shows the number of rows just listed, so 12 notes give "(记录数:12)".
    lbHistory->setText(QStringLiteral("以下为历史记录(记录数:%1)").arg(adoMySeekData->rowCount()));
    return true;
}

QString TMBFMScore::departNo() const {
    return chosenCode(edtDepartNO);
}

QString TMBFMScore::classNo() const {
    return chosenCode(edtClassNO);
}

// Returns 0 when no term is chosen, otherwise the item's data, 1 or 2.
int TMBFMScore::theTerm() const {
    return edtTheTerm->currentIndex() < 0 ? 0 : edtTheTerm->currentData().toInt();
}

QString TMBFMScore::examTypeNo() const {
    return chosenCode(edtExamTypeNO);
}

// Selecting in code does not emit activated, so the department close-up runs here, guarded, to
// load that department's classes as a user's choice would.
bool TMBFMScore::chooseDepart(const QString& code) {
    if (!chooseCode(edtDepartNO, code)) return false;
    guarded([this] { edtDepartNOCloseUp(); });
    return true;
}

// No extra call is needed: the currentIndexChanged connection updates the class name boxes
// whenever the index moves.
bool TMBFMScore::chooseClass(const QString& code) {
    return chooseCode(edtClassNO, code);
}

bool TMBFMScore::chooseExamType(const QString& code) {
    return chooseCode(edtExamTypeNO, code);
}

} // namespace tavu::ovelti
