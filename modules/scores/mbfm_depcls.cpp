/*
 * Builds a two-page window of stacked pages switched only by code: a condition page and a result
 * page. The condition page has graduation radios, a department combo with its name, year and term,
 * an exam-type row hidden by default, and an empty layout for further conditions. The result page
 * has a title, two equal panels side by side and a bar with "上一步" and "关闭". The four data sets are
 * created without a connection, so setConnection must run before btnInitSetClick opens the
 * department and class look-ups. Every button and combo signal runs its handler through guarded.
 */
#include "modules/scores/mbfm_depcls.h"
#include "modules/scores/codecombo.h"

#include "common/dbfuncs.h"
#include "common/depttree.h"
#include "common/globals.h"
#include "common/msg.h"
#include "common/windowkeys.h"
#include "platform/db/dataset.h"
#include "platform/db/dberror.h"
#include "platform/rights/rights.h"

#include <QDate>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <algorithm>

namespace tavu::ovelti {

namespace {

// Used for the name fields shown beside a code combo; NoFocus takes them out of the tab order, so
// keyboard entry moves only between the inputs.
QLineEdit* readOnlyEdit(QWidget* parent, const char* name) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setReadOnly(true);
    e->setFocusPolicy(Qt::NoFocus);
    return e;
}

// A borderless container; Tab2's panels get their own layouts so widgets can be added to them.
QFrame* panel(QWidget* parent, const char* name) {
    auto* f = new QFrame(parent);
    f->setObjectName(QString::fromLatin1(name));
    f->setFrameShape(QFrame::NoFrame);
    return f;
}

} // namespace

// The data sets are children of the window, so they are destroyed with it; their null connection
// is replaced in setConnection.
TMBFM_DepCLS::TMBFM_DepCLS(const QString& name, const QString& caption, QWidget* parent)
    : TMBFM_Normal(name, caption, parent) {
    setWindowState(Qt::WindowMaximized);
    const auto dataSet = [this](const char* n) {
        auto* ds = new db::DataSet(nullptr, this);
        ds->setObjectName(QString::fromLatin1(n));
        return ds;
    };
    adoLookupDepart = dataSet("adoLookupDepart");
    adoLookupClass = dataSet("adoLookupClass");
    adoLookupExamType = dataSet("adoLookupExamType");
    adoTemp = dataSet("adoTemp");

    // Zero margins let the stacked pages fill the whole window.
    auto* main = new QVBoxLayout(this);
    main->setContentsMargins(0, 0, 0, 0);
    // the pages: their tabs are never shown, code switches them
    Page1 = new QStackedWidget(this);
    Page1->setObjectName(QStringLiteral("Page1"));
    main->addWidget(Page1);
    Tab1 = new QWidget(Page1);
    Tab1->setObjectName(QStringLiteral("Tab1"));
    Tab2 = new QWidget(Page1);
    Tab2->setObjectName(QStringLiteral("Tab2"));
    // The order of adding fixes the indexes: Tab1 is page 0 and Tab2 is page 1, which showPage(0)
    // and the callers of showPage rely on.
    Page1->addWidget(Tab1);
    Page1->addWidget(Tab2);

    const auto title = [](QWidget* parent, const char* n) {
        auto* l = new QLabel(parent);
        l->setObjectName(QString::fromLatin1(n));
        QFont f = l->font();
        f.setBold(true);
        f.setPointSize(f.pointSize() + 2);
        l->setFont(f);
        return l;
    };

    // --- the condition page
    auto* t1 = new QVBoxLayout(Tab1);
    PanelTitle1 = title(Tab1, "PanelTitle1");
    t1->addWidget(PanelTitle1);
    auto* centre = new QHBoxLayout;
    t1->addLayout(centre, 0);
    // Equal stretches on both sides keep the conditions column centred horizontally at its natural
    // width.
    centre->addStretch(1);
    auto* conditions = new QVBoxLayout;
    centre->addLayout(conditions, 0);
    centre->addStretch(1);

    gbFilterClass = new QGroupBox(QStringLiteral("第一步：过滤班级"), Tab1);
    gbFilterClass->setObjectName(QStringLiteral("gbFilterClass"));
    auto* fl = new QHBoxLayout(gbFilterClass);
    const auto radio = [this](const char* n, const QString& text) {
        auto* r = new QRadioButton(text, gbFilterClass);
        r->setObjectName(QString::fromLatin1(n));
        return r;
    };
    radNoBiYe = radio("radNoBiYe", QStringLiteral("未毕业"));
    // Not graduated is the default, matching the filter loadClasses uses when neither of the other
    // two radios is checked; the three radios share one parent, so Qt keeps exactly one checked.
    radNoBiYe->setChecked(true);
    radHadBiYe = radio("radHadBiYe", QStringLiteral("已毕业"));
    radAllClass = radio("radAllClass", QStringLiteral("所有"));
    fl->addWidget(radNoBiYe);
    fl->addWidget(radHadBiYe);
    fl->addWidget(radAllClass);
    conditions->addWidget(gbFilterClass);

    auto* gbPick = new QGroupBox(Tab1);
    gbPick->setObjectName(QStringLiteral("gbConditions"));
    conditionGrid = new QGridLayout(gbPick);
    auto* g = conditionGrid;
    edtDepartNO = new QComboBox(gbPick); // not editable: only codes of the list can be chosen
    edtDepartNO->setObjectName(QStringLiteral("edtDepartNO"));
    edtDepartNO->setMinimumWidth(100);
    edtDepartName = readOnlyEdit(gbPick, "edtDepartName");
    edtDepartName->setMinimumWidth(160);
    auto* lbDepart = new QLabel(QStringLiteral("系/学部(&K)："), gbPick);
    lbDepart->setBuddy(edtDepartNO);
    g->addWidget(lbDepart, 0, 0);
    g->addWidget(edtDepartNO, 0, 1);
    g->addWidget(edtDepartName, 0, 2);

    edtTheYear = new QSpinBox(gbPick);
    edtTheYear->setObjectName(QStringLiteral("edtTheYear"));
    edtTheYear->setRange(1990, 2099);
    // The current year is clamped into the spin box range, so a year such as 2100 would show as
    // 2099.
    edtTheYear->setValue(std::clamp(QDate::currentDate().year(), 1990, 2099));
    edtTheTerm = new QComboBox(gbPick);
    edtTheTerm->setObjectName(QStringLiteral("edtTheTerm"));
    edtTheTerm->setAccessibleName(QStringLiteral("学期"));
    // The item data (1 or 2) is what theTerm returns, not the row index.
    edtTheTerm->addItem(QStringLiteral("1"), 1);
    edtTheTerm->addItem(QStringLiteral("2"), 2);
    edtTheTerm->setCurrentIndex(0);
    lbTheYear = new QLabel(QStringLiteral("年份/学期(&N)："), gbPick);
    lbTheYear->setObjectName(QStringLiteral("lbTheYear"));
    lbTheYear->setBuddy(edtTheYear);
    g->addWidget(lbTheYear, 1, 0);
    g->addWidget(edtTheYear, 1, 1);
    g->addWidget(edtTheTerm, 1, 2, Qt::AlignLeft);

    edtExamTypeNO = new QComboBox(gbPick);
    edtExamTypeNO->setObjectName(QStringLiteral("edtExamTypeNO"));
    edtExamTypeNO->setMinimumWidth(100);
    edtExamName = readOnlyEdit(gbPick, "edtExamName");
    lbExamType = new QLabel(QStringLiteral("考试类型(&E)："), gbPick);
    lbExamType->setObjectName(QStringLiteral("lbExamType"));
    lbExamType->setBuddy(edtExamTypeNO);
    g->addWidget(lbExamType, 2, 0);
    g->addWidget(edtExamTypeNO, 2, 1);
    g->addWidget(edtExamName, 2, 2);
    conditions->addWidget(gbPick);
    // The exam-type label, combo and name stay hidden until showExamType(true) is called.
    showExamType(false);

    // Extra conditions go below the grid and above the confirm buttons.
    conditionExtras = new QVBoxLayout;
    conditions->addLayout(conditionExtras);

    auto* buttons = new QHBoxLayout;
    btnYes = new QPushButton(QStringLiteral("确    定(&Y)"), Tab1);
    btnYes->setObjectName(QStringLiteral("btnYes"));
    btnYes->setDefault(true);
    SpeedButton2 = new QPushButton(QStringLiteral("取  消(&Q)"), Tab1);
    SpeedButton2->setObjectName(QStringLiteral("SpeedButton2"));
    btnInitSet = new QPushButton(Tab1);
    btnInitSet->setObjectName(QStringLiteral("btnInitSet"));
    // Never shown; clicking it runs the window's initialisation through the same guarded path as
    // the other buttons.
    btnInitSet->hide();
    buttons->addStretch();
    buttons->addWidget(btnYes);
    buttons->addWidget(SpeedButton2);
    conditions->addLayout(buttons);
    t1->addStretch(1);

    // --- the result page: two panels side by side over the button bar
    auto* t2 = new QVBoxLayout(Tab2);
    PanelTitle2 = title(Tab2, "PanelTitle2");
    t2->addWidget(PanelTitle2);
    auto* heads = new QHBoxLayout;
    // The panel row takes the spare height, and the equal stretch of the two panels splits the
    // width evenly.
    t2->addLayout(heads, 1);
    PanelHead1 = panel(Tab2, "PanelHead1");
    PanelHead2 = panel(Tab2, "PanelHead2");
    head1Layout = new QVBoxLayout(PanelHead1);
    head1Layout->setContentsMargins(0, 0, 0, 0);
    head2Layout = new QVBoxLayout(PanelHead2);
    head2Layout->setContentsMargins(0, 0, 0, 0);
    heads->addWidget(PanelHead1, 1);
    heads->addWidget(PanelHead2, 1);
    PanelTail = panel(Tab2, "PanelTail");
    tailLayout = new QHBoxLayout(PanelTail);
    tailLayout->setContentsMargins(0, 0, 0, 0);
    tailLayout->addStretch();
    SpeedButton3 = new QPushButton(QStringLiteral("上一步"), PanelTail);
    SpeedButton3->setObjectName(QStringLiteral("SpeedButton3"));
    btnClose = new QPushButton(QStringLiteral("关闭"), PanelTail);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    tailLayout->addWidget(SpeedButton3);
    tailLayout->addWidget(btnClose);
    t2->addWidget(PanelTail);

    // activated fires only when the user picks a department, not when fillCombo changes the
    // selection, so filling the list does not reload classes. The exam combo uses
    // currentIndexChanged, which also fires on changes made by code.
    connect(edtDepartNO, &QComboBox::activated, this, [this] { guarded([this] { edtDepartNOCloseUp(); }); });
    connect(edtExamTypeNO, &QComboBox::currentIndexChanged, this,
            [this] { guarded([this] { edtExamTypeNOCloseUp(); }); });
    connect(btnYes, &QPushButton::clicked, this, [this] { guarded([this] { btnYesClick(); }); });
    connect(SpeedButton2, &QPushButton::clicked, this, [this] { guarded([this] { SpeedButton2Click(); }); });
    connect(SpeedButton3, &QPushButton::clicked, this, [this] { guarded([this] { SpeedButton3Click(); }); });
    connect(btnClose, &QPushButton::clicked, this, [this] { guarded([this] { btnCloseClick(); }); });
    connect(btnInitSet, &QPushButton::clicked, this, [this] { guarded([this] { btnInitSetClick(); }); });
}

// Delegates to runGuarded so each slot's exceptions are handled in one place.
void TMBFM_DepCLS::guarded(const std::function<void()>& fn) {
    runGuarded(fn);
}

// Must precede btnInitSetClick; all four data sets share the one connection.
void TMBFM_DepCLS::setConnection(db::Connection* conn) {
    m_conn = conn;
    for (db::DataSet* ds : {adoLookupDepart, adoLookupClass, adoLookupExamType, adoTemp})
        ds->setConnection(conn);
}

// Returns true only when NoRight is 0. The flag is also written to the global gUserFlag, so
// whichever window calls this last determines the global value.
bool TMBFM_DepCLS::initRights(const QString& windowKey, const QString& rightsCode) {
    TmyUserFlag f = myGetThisUserFlag(gUserID, windowKey, rightsCode, 1, m_conn);
    f.FormName = objectName();
    m_flag = f;
    gUserFlag = f;
    return f.NoRight == 0;
}

// Both titles get the window title after five spaces. rights.sql is joined with no added spaces,
// so its own text must supply the parenthesised list and the spacing before "order by". Its
// parameters are bound after the command text is set.
void TMBFM_DepCLS::btnInitSetClick() {
    PanelTitle1->setText(QStringLiteral("     ") + windowTitle());
    PanelTitle2->setText(QStringLiteral("     ") + windowTitle());
    const DeptRightsFilter rights = DepartRightsSQL(false);
    adoLookupDepart->close();
    adoLookupDepart->clearParams();
    adoLookupDepart->setCommandText(QStringLiteral("select * from bs_Depart where DepartNO in") + rights.sql +
                                    QStringLiteral("order by DepartNO"));
    // Binding happens after clearParams and setCommandText, so the rights parameters are not
    // wiped.
    rights.bindTo(*adoLookupDepart);
    adoLookupDepart->open();
    fillCombo(edtDepartNO, adoLookupDepart, QStringLiteral("DepartNO"), QStringLiteral("DepartName"));
    edtDepartName->clear();
    // Called explicitly because filling the department combo emits no activated signal.
    loadClasses();
    showPage(0);
}

// The label, code combo and name field are shown or hidden together, so the grid row never appears
// half-filled.
void TMBFM_DepCLS::showExamType(bool shown) {
    for (QWidget* w : std::initializer_list<QWidget*>{lbExamType, edtExamTypeNO, edtExamName})
        w->setVisible(shown);
}

// Orders by SortIndex first and then by code. The name field is emptied so it does not show a name
// left over from the previous list.
void TMBFM_DepCLS::loadExamTypes() {
    adoLookupExamType->close();
    adoLookupExamType->setCommandText(
        QStringLiteral("Select * from bs_ExamType Order by SortIndex, ExamTypeNO"));
    adoLookupExamType->open();
    fillCombo(edtExamTypeNO, adoLookupExamType, QStringLiteral("ExamTypeNO"), QStringLiteral("ExamName"));
    edtExamName->clear();
}

// page indexes follow the addWidget order; focus then moves to the first input of the page now
// shown.
void TMBFM_DepCLS::showPage(int page) {
    Page1->setCurrentIndex(page);
    focusFirstInput(Page1->currentWidget()); // the page's own first field (or its grid)
}

void TMBFM_DepCLS::fillCombo(QComboBox* box, db::DataSet* ds, const QString& codeField,
                             const QString& nameField) {
    fillCodeCombo(box, ds, codeField, nameField);
}

QString TMBFM_DepCLS::comboCode(const QComboBox* box) {
    return chosenCode(box);
}

QString TMBFM_DepCLS::comboName(const QComboBox* box) {
    return chosenName(box);
}

void TMBFM_DepCLS::edtDepartNOCloseUp() {
    // Shows the chosen department's name, then reloads classes for that department with the
    // current graduation filter.
    edtDepartName->setText(comboName(edtDepartNO));
    loadClasses();
}

void TMBFM_DepCLS::edtExamTypeNOCloseUp() {
    edtExamName->setText(comboName(edtExamTypeNO));
}

// Three filters are possible: the default keeps classes with IsGraduated 0 or Null; Graduated
// gives " and (IsGraduated=1) "; All gives " and 1=1 ", which keeps the query shape. For example,
// Graduated yields "...DepartNO in<rights> and (IsGraduated=1)  Order by ClassNO".
void TMBFM_DepCLS::loadClasses() {
    QString filter = QStringLiteral(" and (IsGraduated=0 or IsGraduated is Null) ");
    if (radHadBiYe->isChecked()) filter = QStringLiteral(" and (IsGraduated=1) ");
    if (radAllClass->isChecked()) filter = QStringLiteral(" and 1=1 ");
    // The rights filter is applied again here, so a department code outside the user's rights
    // yields no classes even when it is passed as :DepartNO.
    const DeptRightsFilter rights = DepartRightsSQL(false);
    try {
        adoLookupClass->close();
        adoLookupClass->clearParams();
        adoLookupClass->setCommandText(
            QStringLiteral("Select DepartNO, MajorNO, ClassNO, ClassName, IsGraduated, InYear from bs_Class "
                           "Where DepartNO=:DepartNO and DepartNO in") +
            rights.sql + filter + QStringLiteral(" Order by ClassNO"));
        adoLookupClass->setParam(QStringLiteral("DepartNO"), departNo());
        rights.bindTo(*adoLookupClass);
        adoLookupClass->open();
    } catch (const db::DbError&) {
        // the class list stays empty; the department list above still works
        adoLookupClass->close();
    }
    // Runs whether the query succeeded or failed, so derived windows always refresh from the class
    // data set's current state.
    classesLoaded();
}

QString TMBFM_DepCLS::departNo() const {
    return comboCode(edtDepartNO);
}

int TMBFM_DepCLS::theTerm() const {
    // Returns 0 when nothing is selected; otherwise the item data, 1 or 2.
    return edtTheTerm->currentIndex() < 0 ? 0 : edtTheTerm->currentData().toInt();
}

QString TMBFM_DepCLS::examTypeNo() const {
    return comboCode(edtExamTypeNO);
}

} // namespace tavu::ovelti
