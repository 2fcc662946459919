/*
 * A base window shared by the make-up windows. It is a stacked widget of three pages: the
 * condition page Tab1, the result page Tab2 with a left panel and a main panel for subclasses to
 * fill, and Tab3 with only an empty layout. Four lookup datasets fill the department, exam type,
 * course and class combos. btnInitSetClick loads departments and exam types, then the courses and
 * classes of the chosen department, and shows Tab1. Picking a department reloads courses and
 * classes, and switching the graduation radios reloads classes. btnTab1_YesClick only checks the
 * required conditions and records the outcome in the hidden chkFilterOK; subclasses extend it.
 * Every signal handler runs through guarded.
 */
#include "modules/scores/mbfm_bukaobiye.h"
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
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <algorithm>

namespace tavu::ovelti {

namespace {

// Shows the name beside a code combo. It is read-only, frameless and unfocusable, so Tab skips it;
// the handlers below fill it from comboName.
QLineEdit* nameEdit(QWidget* parent, const char* name) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setReadOnly(true);
    e->setFrame(false);
    e->setFocusPolicy(Qt::NoFocus);
    e->setMinimumWidth(160);
    return e;
}

QComboBox* lookupCombo(QWidget* parent, const char* name) {
    auto* c = new QComboBox(parent); // not editable: only codes of the list can be chosen
    c->setObjectName(QString::fromLatin1(name));
    c->setMinimumWidth(110);
    c->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    return c;
}

// Terms carry 1 and 2 as item data; term1/term2 read 0 only when no item is current.
QComboBox* termCombo(QWidget* parent, const char* name) {
    auto* c = new QComboBox(parent);
    c->setObjectName(QString::fromLatin1(name));
    c->addItem(QStringLiteral("1"), 1);
    c->addItem(QStringLiteral("2"), 2);
    c->setCurrentIndex(0);
    c->setMinimumWidth(50);
    return c;
}

QSpinBox* yearSpin(QWidget* parent, const char* name) {
    auto* s = new QSpinBox(parent);
    s->setObjectName(QString::fromLatin1(name));
    s->setRange(1990, 2099);
    // The clamp keeps today's year inside the range: a clock reading 2100 starts at 2099.
    s->setValue(std::clamp(QDate::currentDate().year(), 1990, 2099));
    s->setMinimumWidth(70);
    return s;
}

QFrame* panel(QWidget* parent, const char* name) {
    auto* f = new QFrame(parent);
    f->setObjectName(QString::fromLatin1(name));
    f->setFrameShape(QFrame::NoFrame);
    return f;
}

QLabel* titleLabel(QWidget* parent, const char* name) {
    auto* l = new QLabel(parent);
    l->setObjectName(QString::fromLatin1(name));
    QFont f = l->font();
    f.setBold(true);
    f.setPointSize(f.pointSize() + 2);
    l->setFont(f);
    return l;
}

} // namespace

TMBFM_BuKao_BiYe_Score::TMBFM_BuKao_BiYe_Score(const QString& name, const QString& caption, QWidget* parent)
    : TMBFM_Normal(name, caption, parent) {
    setWindowState(Qt::WindowMaximized);
    setMinimumSize(820, 560);
    // Datasets are owned by the window and get their connection in setConnection.
    const auto dataSet = [this](const char* n) {
        auto* ds = new db::DataSet(nullptr, this);
        ds->setObjectName(QString::fromLatin1(n));
        return ds;
    };
    adoLookupDepart = dataSet("adoLookupDepart");
    adoLookupClass = dataSet("adoLookupClass");
    adoExamType = dataSet("adoExamType");
    adoClassCourse = dataSet("adoClassCourse");

    auto* main = new QVBoxLayout(this);
    main->setContentsMargins(0, 0, 0, 0);
    Page1 = new QStackedWidget(this);
    Page1->setObjectName(QStringLiteral("Page1"));
    main->addWidget(Page1);
    // Pages are added in call order, so Tab1 is index 0, which showPage(0) relies on.
    const auto page = [this](const char* n) {
        auto* w = new QWidget(Page1);
        w->setObjectName(QString::fromLatin1(n));
        Page1->addWidget(w);
        return w;
    };
    Tab1 = page("Tab1");
    Tab2 = page("Tab2");
    Tab3 = page("Tab3");

    // --- the condition page
    auto* t1 = new QVBoxLayout(Tab1);
    pnTitle = titleLabel(Tab1, "pnTitle");
    t1->addWidget(pnTitle);
    // Stretches on both sides keep the condition column centred at its natural width.
    auto* centre = new QHBoxLayout;
    t1->addLayout(centre, 0);
    centre->addStretch(1);
    auto* conditions = new QVBoxLayout;
    centre->addLayout(conditions, 0);
    centre->addStretch(1);

    gbFilterClass = new QGroupBox(QStringLiteral("第一步： 过滤班级"), Tab1);
    gbFilterClass->setObjectName(QStringLiteral("gbFilterClass"));
    auto* fl = new QHBoxLayout(gbFilterClass);
    const auto radio = [](QWidget* parent, QHBoxLayout* l, const char* n, const QString& text) {
        auto* r = new QRadioButton(text, parent);
        r->setObjectName(QString::fromLatin1(n));
        l->addWidget(r);
        return r;
    };
    radNoBiYe = radio(gbFilterClass, fl, "radNoBiYe", QStringLiteral("未毕业"));
    radNoBiYe->setChecked(true);
    radHadBiYe = radio(gbFilterClass, fl, "radHadBiYe", QStringLiteral("已毕业"));
    radAllClass = radio(gbFilterClass, fl, "radAllClass", QStringLiteral("所有"));
    fl->addStretch();
    conditions->addWidget(gbFilterClass);

    gbConditions = new QGroupBox(Tab1);
    gbConditions->setObjectName(QStringLiteral("gbConditions"));
    auto* g = new QGridLayout(gbConditions);
    int row = 0;
    // The label lands in the current row, captured by reference, so it must be called before that
    // row's ++row.
    const auto captionAt = [&](const QString& text, QWidget* buddy) {
        auto* l = new QLabel(text, gbConditions);
        l->setBuddy(buddy);
        g->addWidget(l, row, 0);
        return l;
    };

    edtDepartNO = lookupCombo(gbConditions, "edtDepartNO");
    edtDepartName = nameEdit(gbConditions, "edtDepartName");
    captionAt(QStringLiteral("系/学部(&K)："), edtDepartNO);
    g->addWidget(edtDepartNO, row, 1);
    g->addWidget(edtDepartName, row, 2, 1, 3);
    ++row;

    // "原考试时间" (从...到...)
    edtTheYear1 = yearSpin(gbConditions, "edtTheYear1");
    edtTheTerm1 = termCombo(gbConditions, "edtTheTerm1");
    edtTheYear2 = yearSpin(gbConditions, "edtTheYear2");
    edtTheTerm2 = termCombo(gbConditions, "edtTheTerm2");
    // one line: 从 [年] 年第 [学期] 学期  到 [年] 年第 [学期] 学期, each word beside its field
    captionAt(QStringLiteral("原考试时间(&T)："), edtTheYear1);
    edtTheYear1->setAccessibleName(QStringLiteral("原考试时间从（学年）"));
    edtTheTerm1->setAccessibleName(QStringLiteral("原考试时间从（学期）"));
    edtTheYear2->setAccessibleName(QStringLiteral("原考试时间到（学年）"));
    edtTheTerm2->setAccessibleName(QStringLiteral("原考试时间到（学期）"));
    auto* span = new QHBoxLayout;
    const auto word = [&](const QString& text, QWidget* buddy) {
        auto* l = new QLabel(text, gbConditions);
        if (buddy) l->setBuddy(buddy);
        span->addWidget(l);
    };
    word(QStringLiteral("从"), edtTheYear1);
    span->addWidget(edtTheYear1);
    word(QStringLiteral("年第"), edtTheTerm1);
    span->addWidget(edtTheTerm1);
    word(QStringLiteral("学期    到"), edtTheYear2);
    span->addWidget(edtTheYear2);
    word(QStringLiteral("年第"), edtTheTerm2);
    span->addWidget(edtTheTerm2);
    word(QStringLiteral("学期"), nullptr);
    span->addStretch();
    g->addLayout(span, row, 1, 1, 4);
    ++row;

    edtExamTypeNO = lookupCombo(gbConditions, "edtExamTypeNO");
    edtExamName = nameEdit(gbConditions, "edtExamName");
    captionAt(QStringLiteral("考试类型 (&E)："), edtExamTypeNO);
    g->addWidget(edtExamTypeNO, row, 1);
    g->addWidget(edtExamName, row, 2, 1, 3);
    ++row;

    // Check box in column 0, field in column 1, optional name spanning columns 2–4. The field
    // starts disabled and follows the box. The lambda advances row itself.
    const auto optional = [&](const char* checkName, const QString& text, QWidget* field, QWidget* name) {
        auto* c = new QCheckBox(text, gbConditions);
        c->setObjectName(QString::fromLatin1(checkName));
        g->addWidget(c, row, 0);
        g->addWidget(field, row, 1);
        if (name) g->addWidget(name, row, 2, 1, 3);
        field->setEnabled(false);
        connect(c, &QCheckBox::toggled, field, &QWidget::setEnabled);
        ++row;
        return c;
    };
    edtCourseNO = lookupCombo(gbConditions, "edtCourseNO");
    edtCourseName = nameEdit(gbConditions, "edtCourseName");
    chkSpecifyKC = optional("chkSpecifyKC", QStringLiteral("指定课程"), edtCourseNO, edtCourseName);
    edtClassNO = lookupCombo(gbConditions, "edtClassNO");
    edtClassName = nameEdit(gbConditions, "edtClassName");
    chkClassNO = optional("chkClassNO", QStringLiteral("指定班级"), edtClassNO, edtClassName);
    edtStudentNO = new QLineEdit(gbConditions);
    edtStudentNO->setObjectName(QStringLiteral("edtStudentNO"));
    // Student numbers are limited to 15 characters.
    edtStudentNO->setMaxLength(15);
    edtStudentNO->setMinimumWidth(110);
    chkStudentNO = optional("chkStudentNO", QStringLiteral("指定学生"), edtStudentNO, nullptr);
    conditions->addWidget(gbConditions);

    gbSort = new QGroupBox(QStringLiteral("数据排序优先方式   "), Tab1);
    gbSort->setObjectName(QStringLiteral("gbSort"));
    auto* sl = new QHBoxLayout(gbSort);
    radSort1 = radio(gbSort, sl, "radSort1", QStringLiteral("班级--> 学号--> 课程 "));
    radSort1->setChecked(true);
    radSort2 = radio(gbSort, sl, "radSort2", QStringLiteral("课程--> 班级--> 学号"));
    sl->addStretch();
    conditions->addWidget(gbSort);

    conditionExtras = new QVBoxLayout;
    conditions->addLayout(conditionExtras);

    // A hidden flag: btnTab1_YesClick clears it first and sets it only when every required
    // condition is present.
    chkFilterOK = new QCheckBox(QStringLiteral("条件检测成功?"), Tab1);
    chkFilterOK->setObjectName(QStringLiteral("chkFilterOK"));
    chkFilterOK->hide();
    // Hidden; it holds the span title that subclasses set after confirming.
    edtTwoYearTitle = new QLineEdit(QStringLiteral("****年*季到****年*季"), Tab1);
    edtTwoYearTitle->setObjectName(QStringLiteral("edtTwoYearTitle"));
    edtTwoYearTitle->hide();

    auto* buttons = new QHBoxLayout;
    btnTab1_Yes = new QPushButton(QStringLiteral("确    定(&Y)"), Tab1);
    btnTab1_Yes->setObjectName(QStringLiteral("btnTab1_Yes"));
    btnTab1_Yes->setDefault(true);
    SpeedButton2 = new QPushButton(QStringLiteral("取  消(&Q)"), Tab1);
    SpeedButton2->setObjectName(QStringLiteral("SpeedButton2"));
    // Hidden; it still starts initialisation through the click handler connected below.
    btnInitSet = new QPushButton(Tab1);
    btnInitSet->setObjectName(QStringLiteral("btnInitSet"));
    btnInitSet->hide();
    buttons->addStretch();
    buttons->addWidget(btnTab1_Yes);
    buttons->addWidget(SpeedButton2);
    conditions->addLayout(buttons);
    t1->addStretch(1);

    // --- the result page: a bar, the left list and the main area side by side
    auto* t2 = new QVBoxLayout(Tab2);
    Panel_Tab2_Title = titleLabel(Tab2, "Panel_Tab2_Title");
    t2->addWidget(Panel_Tab2_Title);
    tab2Bar = new QHBoxLayout;
    btnGotoTab1 = new QPushButton(QStringLiteral("上一步"), Tab2);
    btnGotoTab1->setObjectName(QStringLiteral("btnGotoTab1"));
    lbSumRec = new QLabel(QStringLiteral("记录数："), Tab2);
    lbSumRec->setObjectName(QStringLiteral("lbSumRec"));
    lbSumRec->setMinimumWidth(120);
    tab2Bar->addWidget(btnGotoTab1);
    tab2Bar->addStretch();
    tab2Bar->addWidget(lbSumRec);
    t2->addLayout(tab2Bar);
    Splitter1_Tab2 = new QSplitter(Qt::Horizontal, Tab2);
    Splitter1_Tab2->setObjectName(QStringLiteral("Splitter1_Tab2"));
    // Subclasses place their widgets into leftListLayout and mainLayout.
    pnTab2_LeftList = panel(Splitter1_Tab2, "pnTab2_LeftList");
    pnTab2_Main = panel(Splitter1_Tab2, "pnTab2_Main");
    pnTab2_LeftList->setMinimumWidth(200);
    leftListLayout = new QVBoxLayout(pnTab2_LeftList);
    leftListLayout->setContentsMargins(0, 0, 0, 0);
    mainLayout = new QVBoxLayout(pnTab2_Main);
    mainLayout->setContentsMargins(0, 0, 0, 0);
    Splitter1_Tab2->addWidget(pnTab2_LeftList);
    Splitter1_Tab2->addWidget(pnTab2_Main);
    // The left list keeps its width when the window resizes; the main panel takes the extra space.
    Splitter1_Tab2->setStretchFactor(0, 0);
    Splitter1_Tab2->setStretchFactor(1, 1);
    t2->addWidget(Splitter1_Tab2, 1);

    tab3Layout = new QVBoxLayout(Tab3);

    // activated fires only on a user's choice, so filling the combo in code does not reload
    // courses and classes. The department name is set only here.
    connect(edtDepartNO, &QComboBox::activated, this, [this] { guarded([this] { edtDepartNOCloseUp(); }); });
    connect(edtClassNO, &QComboBox::currentIndexChanged, this,
            [this] { edtClassName->setText(comboName(edtClassNO)); });
    connect(edtCourseNO, &QComboBox::currentIndexChanged, this,
            [this] { edtCourseName->setText(comboName(edtCourseNO)); });
    connect(edtExamTypeNO, &QComboBox::currentIndexChanged, this,
            [this] { edtExamName->setText(comboName(edtExamTypeNO)); });
    // choosing the start term fills an empty end term with it
    connect(edtTheTerm1, &QComboBox::activated, this, [this] {
        if (edtTheTerm2->currentIndex() < 0) edtTheTerm2->setCurrentIndex(edtTheTerm1->currentIndex());
    });
    // toggled fires for the button turned off as well; the on check limits reloads to one per
    // switch.
    for (QRadioButton* r : {radNoBiYe, radHadBiYe, radAllClass})
        connect(r, &QRadioButton::toggled, this, [this](bool on) {
            if (on) guarded([this] { loadClasses(); });
        });
    // Both page titles follow the window title whenever the page changes.
    connect(Page1, &QStackedWidget::currentChanged, this, [this] {
        pnTitle->setText(QStringLiteral("     ") + windowTitle());
        Panel_Tab2_Title->setText(QStringLiteral("     ") + windowTitle());
    });
    connect(btnTab1_Yes, &QPushButton::clicked, this, [this] { guarded([this] { btnTab1_YesClick(); }); });
    connect(SpeedButton2, &QPushButton::clicked, this, [this] { guarded([this] { SpeedButton2Click(); }); });
    connect(btnGotoTab1, &QPushButton::clicked, this, [this] { guarded([this] { btnGotoTab1Click(); }); });
    connect(btnInitSet, &QPushButton::clicked, this, [this] { guarded([this] { btnInitSetClick(); }); });
}

void TMBFM_BuKao_BiYe_Score::guarded(const std::function<void()>& fn) {
    runGuarded(fn);
}

void TMBFM_BuKao_BiYe_Score::setConnection(db::Connection* conn) {
    // The stored connection also serves the rights lookup in initRights.
    m_conn = conn;
    for (db::DataSet* ds : {adoLookupDepart, adoLookupClass, adoExamType, adoClassCourse})
        ds->setConnection(conn);
}

TmyUserFlag TMBFM_BuKao_BiYe_Score::initRights(const QString& windowKey, const QString& rightsCode) {
    // The flag is kept both in m_flag and in the global gUserFlag, tagged with this window's
    // object name.
    TmyUserFlag f = myGetThisUserFlag(gUserID, windowKey, rightsCode, 1, m_conn);
    f.FormName = objectName();
    m_flag = f;
    gUserFlag = f;
    return f;
}

void TMBFM_BuKao_BiYe_Score::btnInitSetClick() {
    pnTitle->setText(QStringLiteral("     ") + windowTitle());
    Panel_Tab2_Title->setText(QStringLiteral("     ") + windowTitle());
    // Without a connection only the titles are set.
    if (!m_conn) return;
    const DeptRightsFilter rights = DepartRightsSQL(false);
    adoLookupDepart->close();
    adoLookupDepart->clearParams();
    // The rights fragment is spliced between "in" and "order by" with no spaces added, and bindTo
    // binds its parameters.
    adoLookupDepart->setCommandText(QStringLiteral("select * from bs_Depart where DepartNO in") + rights.sql +
                                    QStringLiteral("order by DepartNO"));
    rights.bindTo(*adoLookupDepart);
    adoLookupDepart->open();
    fillCombo(edtDepartNO, adoLookupDepart, QStringLiteral("DepartNO"), QStringLiteral("DepartName"));
    edtDepartName->clear();

    adoExamType->close();
    adoExamType->setCommandText(QStringLiteral("Select * from bs_ExamType Order by SortIndex, ExamTypeNO"));
    adoExamType->open();
    fillCombo(edtExamTypeNO, adoExamType, QStringLiteral("ExamTypeNO"), QStringLiteral("ExamName"));
    edtExamName->clear();

    // Courses and classes are loaded after the department combo is filled, because both queries
    // filter on departNo().
    loadCourses();
    loadClasses();
    showPage(0);
}

void TMBFM_BuKao_BiYe_Score::btnTab1_YesClick() {
    chkFilterOK->setChecked(false);
    // Conditions are checked in order: department, then both terms, then exam type. Only the first
    // missing one is reported.
    if (departNo().isEmpty()) {
        ErrMsg(QStringLiteral("请先选择系部/学部！"));
        return;
    }
    if (term1() == 0 || term2() == 0) {
        ErrMsg(QStringLiteral("请先选择原考试时间所属学期！"));
        return;
    }
    if (examTypeNo().isEmpty()) {
        ErrMsg(QStringLiteral("请先选择考试类型！"));
        return;
    }
    chkFilterOK->setChecked(true);
}

void TMBFM_BuKao_BiYe_Score::edtDepartNOCloseUp() {
    edtDepartName->setText(comboName(edtDepartNO));
    loadCourses();
    loadClasses();
}

void TMBFM_BuKao_BiYe_Score::loadCourses() {
    adoClassCourse->close();
    adoClassCourse->clearParams();
    adoClassCourse->setCommandText(QStringLiteral(
        "Select CourseNO, CourseName from bs_Course Where DepartNO=:DepartNO Order by CourseNO"));
    // A blank department code matches no course row.
    adoClassCourse->setParam(QStringLiteral("DepartNO"), departNo());
    adoClassCourse->open();
    fillCombo(edtCourseNO, adoClassCourse, QStringLiteral("CourseNO"), QStringLiteral("CourseName"));
    edtCourseName->clear();
}

void TMBFM_BuKao_BiYe_Score::loadClasses() {
    // Not graduated also covers classes whose IsGraduated is null. "1=1" keeps the query shape
    // when every class is wanted.
    QString filter = QStringLiteral(" and (IsGraduated=0 or IsGraduated is Null) ");
    if (graduation() == Graduation::Graduated) filter = QStringLiteral(" and (IsGraduated=1) ");
    if (graduation() == Graduation::All) filter = QStringLiteral(" and 1=1 ");
    const DeptRightsFilter rights = DepartRightsSQL(false);
    adoLookupClass->close();
    adoLookupClass->clearParams();
    adoLookupClass->setCommandText(
        QStringLiteral("Select DepartNO, MajorNO, ClassNO, ClassName, IsGraduated, InYear from bs_Class "
                       "Where DepartNO=:DepartNO and DepartNO in") +
        rights.sql + filter + QStringLiteral(" Order by ClassNO"));
    adoLookupClass->setParam(QStringLiteral("DepartNO"), departNo());
    rights.bindTo(*adoLookupClass);
    adoLookupClass->open();
    fillCombo(edtClassNO, adoLookupClass, QStringLiteral("ClassNO"), QStringLiteral("ClassName"));
    edtClassName->clear();
    // Subclasses are told once the class combo is refilled.
    classesLoaded();
}

TMBFM_BuKao_BiYe_Score::Graduation TMBFM_BuKao_BiYe_Score::graduation() const {
    // With neither other radio checked, the default is not graduated.
    if (radHadBiYe->isChecked()) return Graduation::Graduated;
    if (radAllClass->isChecked()) return Graduation::All;
    return Graduation::NotGraduated;
}

QString TMBFM_BuKao_BiYe_Score::departNo() const {
    return comboCode(edtDepartNO);
}

QString TMBFM_BuKao_BiYe_Score::examTypeNo() const {
    return comboCode(edtExamTypeNO);
}

int TMBFM_BuKao_BiYe_Score::term1() const {
    return edtTheTerm1->currentIndex() < 0 ? 0 : edtTheTerm1->currentData().toInt();
}

int TMBFM_BuKao_BiYe_Score::term2() const {
    return edtTheTerm2->currentIndex() < 0 ? 0 : edtTheTerm2->currentData().toInt();
}

QString TMBFM_BuKao_BiYe_Score::chosenCourse() const {
    // An unchecked box means "any": an empty code, whatever the disabled field still shows.
    return chkSpecifyKC->isChecked() ? comboCode(edtCourseNO) : QString();
}

QString TMBFM_BuKao_BiYe_Score::chosenClass() const {
    return chkClassNO->isChecked() ? comboCode(edtClassNO) : QString();
}

QString TMBFM_BuKao_BiYe_Score::chosenStudent() const {
    // The typed student number is trimmed; an unchecked box gives an empty string.
    return chkStudentNO->isChecked() ? edtStudentNO->text().trimmed() : QString();
}

QString TMBFM_BuKao_BiYe_Score::spanTitle() const {
    // Example: 2025, term 1 to 2026, term 2 gives "2025年第1学期--2026年第2学期".
    return QStringLiteral("%1年第%2学期--%3年第%4学期").arg(year1()).arg(term1()).arg(year2()).arg(term2());
}

void TMBFM_BuKao_BiYe_Score::showPage(int page) {
    Page1->setCurrentIndex(page);
    focusFirstInput(Page1->currentWidget()); // the page's own first field (or its grid)
}

void TMBFM_BuKao_BiYe_Score::showPage(QWidget* page) {
    Page1->setCurrentWidget(page);
    focusFirstInput(Page1->currentWidget()); // the page's own first field (or its grid)
}

void TMBFM_BuKao_BiYe_Score::fillCombo(QComboBox* box, db::DataSet* ds, const QString& codeField,
                                       const QString& nameField) {
    fillCodeCombo(box, ds, codeField, nameField);
}

QString TMBFM_BuKao_BiYe_Score::comboCode(const QComboBox* box) {
    return chosenCode(box);
}

QString TMBFM_BuKao_BiYe_Score::comboName(const QComboBox* box) {
    return chosenName(box);
}

} // namespace tavu::ovelti
