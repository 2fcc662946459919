/*
 * Builds and drives the class graduation window. A browse tab lists the xj_Graduate rows, and a
 * detail tab holds the filter on the left and the classes found, with tick boxes, on the right.
 * The detail tab is shown only while the main data set is editing, that is after 新增. The search
 * fills tvClasses from searchGraduateClasses. Saving passes the codes of the ticked classes to
 * graduateClasses, then drops the unsaved working row and reloads both the list and the search.
 * Deletion uses the base's deleteCurrent together with the undo cascade that the constructor
 * installs.
 */
#include "modules/status/graduate/graduate_window.h"

#include "common/core/tabledesc.h"
#include "common/depttree.h"
#include "common/grid/datagrid.h"
#include "common/helpers.h"
#include "common/msg.h"
#include "modules/status/status_pickers.h"
#include "modules/status/vardosi_windows.h"
#include "platform/db/connection.h"
#include "platform/db/dataset.h"

#include "common/input/dateinput.h"
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace tavu::vardosi {

namespace {

// Makes a named date input showing the given date.
DateInput* dateEdit(QWidget* parent, const char* name, const QDate& d) {
    auto* e = new DateInput(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setDate(d);
    return e;
}

// Column order matters: tickedClasses reads the tick from column 0 and the class code from column
// 2, and btnSeekClassClick fills its cells in this same order.
const QStringList kClassColumns = {QStringLiteral("系/学部代码"), QStringLiteral("系/学部名称"),
                                   QStringLiteral("班级代码"),    QStringLiteral("班级名称"),
                                   QStringLiteral("入学日期"),    QStringLiteral("学制(年)"),
                                   QStringLiteral("班主任")};

} // namespace

TfmXj_Graduate::TfmXj_Graduate(QWidget* parent)
    : TMBFM_BaseInfo(QString::fromLatin1(kWindowKey), QStringLiteral("班级毕业"), parent) {
    setMinimumSize(940, 560);
    // The maintenance object that useTable returns gets the undo cascade here, before any delete
    // can run.
    applyGraduateRules(useTable(core::table(QStringLiteral("xj_Graduate")), QStringLiteral("Graduate.Dat")));

    PageControl1 = new QTabWidget(m_gridHost);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    tsBrowse = new QWidget(PageControl1);
    tsBrowse->setObjectName(QStringLiteral("tsBrowse"));
    auto* browseLay = new QVBoxLayout(tsBrowse);
    browseLay->setContentsMargins(0, 0, 0, 0);
    tsDetail = new QWidget(PageControl1);
    tsDetail->setObjectName(QStringLiteral("tsDetail"));
    PageControl1->addTab(tsBrowse, QStringLiteral("浏览"));
    PageControl1->addTab(tsDetail, QStringLiteral("明细"));
    m_gridHostLayout->addWidget(PageControl1);
    // The main grid is created in m_gridHost and m_gridHostLayout, so both are pointed at the
    // browse tab for that call and then restored.
    QWidget* host = m_gridHost;
    QVBoxLayout* hostLay = m_gridHostLayout;
    m_gridHost = tsBrowse;
    m_gridHostLayout = browseLay;
    createMainGrid(describedColumns(
        {QStringLiteral("DepartNO"), QStringLiteral("ClassNO"), QStringLiteral("ClassName"),
         QStringLiteral("MasterName"), QStringLiteral("ManNum=原有人数"),
         QStringLiteral("GraduateManNum=毕业人数"), QStringLiteral("InDate"),
         QStringLiteral("GraduateDate=毕业日期"), QStringLiteral("OPMan"), QStringLiteral("CheckMan")}));
    m_gridHost = host;
    m_gridHostLayout = hostLay;

    // the detail page: the filter on the left, the classes found on the right
    auto* detailLay = new QHBoxLayout(tsDetail);
    auto* filter = new QGroupBox(QStringLiteral("筛选条件"), tsDetail);
    filter->setObjectName(QStringLiteral("gbFilter"));
    auto* g = new QGridLayout(filter);
    rbManual = new QRadioButton(QStringLiteral("手工筛选"), filter);
    rbManual->setObjectName(QStringLiteral("rbManual"));
    rbManual->setChecked(true);
    rbAuto = new QRadioButton(QStringLiteral("自动筛选"), filter);
    rbAuto->setObjectName(QStringLiteral("rbAuto"));
    g->addWidget(rbManual, 0, 0);
    g->addWidget(rbAuto, 0, 1);
    cbInDate = new QCheckBox(QStringLiteral("入学时间段(从...到): "), filter);
    cbInDate->setObjectName(QStringLiteral("cbInDate"));
    g->addWidget(cbInDate, 1, 0, 1, 3);
    const QDate today = QDate::currentDate();
    // The default entry range starts on 1 September three years before the current year; for a
    // current year Y it runs from 1 September of Y−3 to today.
    edtDate1 = dateEdit(filter, "edtDate1", QDate(today.year() - 3, 9, 1));
    edtDate2 = dateEdit(filter, "edtDate2", today);
    g->addWidget(edtDate1, 2, 0);
    g->addWidget(edtDate2, 2, 1);
    cbDepartNO = new QCheckBox(QStringLiteral("系部/学部代码"), filter);
    cbDepartNO->setObjectName(QStringLiteral("cbDepartNO"));
    edtDepartNO = new QComboBox(filter);
    edtDepartNO->setObjectName(QStringLiteral("edtDepartNO"));
    edtDepartNO->setMinimumWidth(100);
    lbDepartName = new QLabel(filter);
    lbDepartName->setObjectName(QStringLiteral("lbDepartName"));
    g->addWidget(cbDepartNO, 3, 0);
    g->addWidget(edtDepartNO, 3, 1);
    g->addWidget(lbDepartName, 3, 2);
    cbClassNO = new QCheckBox(QStringLiteral("班级代码"), filter);
    cbClassNO->setObjectName(QStringLiteral("cbClassNO"));
    edtClassNO = new QComboBox(filter);
    edtClassNO->setObjectName(QStringLiteral("edtClassNO"));
    edtClassNO->setMinimumWidth(100);
    lbClassName = new QLabel(filter);
    lbClassName->setObjectName(QStringLiteral("lbClassName"));
    g->addWidget(cbClassNO, 4, 0);
    g->addWidget(edtClassNO, 4, 1);
    g->addWidget(lbClassName, 4, 2);
    btnSeekClass = new QPushButton(QStringLiteral("查找"), filter);
    btnSeekClass->setObjectName(QStringLiteral("btnSeekClass"));
    g->addWidget(btnSeekClass, 5, 1);
    auto* lbDate = new QLabel(QStringLiteral("毕业时间登记为: "), filter);
    edtGraduateDate = dateEdit(filter, "edtGraduateDate", today);
    lbDate->setBuddy(edtGraduateDate);
    g->addWidget(lbDate, 6, 0);
    g->addWidget(edtGraduateDate, 6, 1);
    auto* lbMan = new QLabel(QStringLiteral("经办人"), filter);
    edtOPMan = new QLineEdit(filter);
    edtOPMan->setObjectName(QStringLiteral("edtOPMan"));
    edtOPMan->setMaxLength(15);
    lbMan->setBuddy(edtOPMan);
    g->addWidget(lbMan, 7, 0);
    g->addWidget(edtOPMan, 7, 1);
    g->setRowStretch(8, 1);
    detailLay->addWidget(filter);

    auto* right = new QVBoxLayout;
    tvClasses = new QTableWidget(0, kClassColumns.size(), tsDetail);
    tvClasses->setObjectName(QStringLiteral("tvClasses"));
    tvClasses->setHorizontalHeaderLabels(kClassColumns);
    tvClasses->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tvClasses->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    right->addWidget(tvClasses, 1);
    auto* tick = new QHBoxLayout;
    btnSelectAll = new QPushButton(QStringLiteral("全选"), tsDetail);
    btnSelectAll->setObjectName(QStringLiteral("btnSelectAll"));
    btnSelectNone = new QPushButton(QStringLiteral("全否"), tsDetail);
    btnSelectNone->setObjectName(QStringLiteral("btnSelectNone"));
    btnSelectInvert = new QPushButton(QStringLiteral("反选"), tsDetail);
    btnSelectInvert->setObjectName(QStringLiteral("btnSelectInvert"));
    lbCount = new QLabel(QStringLiteral("记录数:"), tsDetail);
    lbCount->setObjectName(QStringLiteral("lbCount"));
    tick->addWidget(btnSelectAll);
    tick->addWidget(btnSelectNone);
    tick->addWidget(btnSelectInvert);
    tick->addStretch();
    tick->addWidget(lbCount);
    right->addLayout(tick);
    detailLay->addLayout(right, 1);

    // Every radio button and tick box reruns btnSetBtnsClick. That enables the date, department
    // and class inputs only in manual mode, and only when their own box is ticked.
    const auto rules = [this] { guarded([this] { btnSetBtnsClick(); }); };
    for (QAbstractButton* b :
         std::initializer_list<QAbstractButton*>{rbManual, rbAuto, cbInDate, cbDepartNO, cbClassNO})
        connect(b, &QAbstractButton::clicked, this, rules);
    connect(btnSeekClass, &QPushButton::clicked, this, [this] { guarded([this] { btnSeekClassClick(); }); });
    // tickAll takes 1 to tick every row, 0 to clear every row and -1 to invert the ticks.
    connect(btnSelectAll, &QPushButton::clicked, this, [this] { tickAll(1); });
    connect(btnSelectNone, &QPushButton::clicked, this, [this] { tickAll(0); });
    connect(btnSelectInvert, &QPushButton::clicked, this, [this] { tickAll(-1); });
    // The labels show the name stored beside each picked code.
    connect(edtDepartNO, &QComboBox::currentIndexChanged, this,
            [this] { lbDepartName->setText(pickerName(edtDepartNO)); });
    connect(edtClassNO, &QComboBox::currentIndexChanged, this,
            [this] { lbClassName->setText(pickerName(edtClassNO)); });
}

void TfmXj_Graduate::btnInitSetClick() {
    // Without this right the window shows the message and throws InitRefused, so the rest of the
    // initialisation never runs.
    if (!initRights(QStringLiteral("A001"))) {
        ErrMsg(QStringLiteral("对不起，在当前模块中您没有任何执行权限！\n系统将强行退出此模块！"));
        throw InitRefused();
    }
    TMBFM_BaseInfo::btnInitSetClick();
    // The list is opened before the pickers are filled. All of them use the same department
    // rights.
    openList();
    const DeptRightsFilter rights = DepartRightsSQL(false);
    fillCodePicker(edtDepartNO, *connection(),
                   QStringLiteral("select DepartNO, DepartName from bs_Depart where DepartNO in ") +
                       rights.sql + QStringLiteral(" order by DepartNO"),
                   rights.params);
    // Only classes not yet graduated are offered in the class picker.
    fillCodePicker(
        edtClassNO, *connection(),
        QStringLiteral("select ClassNO, ClassName from bs_Class where (IsGraduated=0 or IsGraduated is "
                       "Null) and DepartNO in ") +
            rights.sql + QStringLiteral(" order by ClassNO"),
        rights.params);
    // The found table starts empty until a search runs.
    tvClasses->setRowCount(0);
    // Clicking the button reruns btnSetBtnsClick, so the tabs and the enabled inputs match the
    // state of the data set.
    btnSetBtns->click();
}

void TfmXj_Graduate::openList() {
    const DeptRightsFilter rights = DepartRightsSQL(false);
    // The data set is closed and its old parameters cleared before the new statement's rights
    // parameters are bound.
    adoMain->close();
    adoMain->setCommandText(QStringLiteral("select * from xj_Graduate where DepartNO in ") + rights.sql +
                            QStringLiteral(" order by DepartNO, ClassNO"));
    adoMain->clearParams();
    rights.bindTo(*adoMain);
    adoMain->open();
}

void TfmXj_Graduate::btnSetBtnsClick() {
    TMBFM_BaseInfo::btnSetBtnsClick();
    const bool manual = rbManual->isChecked();
    edtDate1->setEnabled(manual && cbInDate->isChecked());
    edtDate2->setEnabled(manual && cbInDate->isChecked());
    edtDepartNO->setEnabled(manual && cbDepartNO->isChecked());
    edtClassNO->setEnabled(manual && cbClassNO->isChecked());
    // Editing means a 新增 is in progress. Only then is the detail tab visible, current and able to
    // take an operator name; otherwise only the browse tab is shown.
    const bool adding = adoMain->isEditing();
    PageControl1->setTabVisible(PageControl1->indexOf(tsDetail), adding);
    PageControl1->setTabVisible(PageControl1->indexOf(tsBrowse), !adding);
    PageControl1->setCurrentWidget(adding ? tsDetail : tsBrowse);
    edtOPMan->setEnabled(adding);
}

void TfmXj_Graduate::btnNewClick() {
    TMBFM_BaseInfo::btnNewClick();
}

GraduateFilter TfmXj_Graduate::currentFilter() const {
    GraduateFilter f;
    // Mode None arises only when neither radio button is checked; rbManual starts checked.
    f.mode = rbManual->isChecked() ? GraduateFilter::Mode::Manual
             : rbAuto->isChecked() ? GraduateFilter::Mode::Automatic
                                   : GraduateFilter::Mode::None;
    // Dates and codes are read even when their boxes are unticked; searchGraduateClasses uses only
    // the ticked ones.
    f.byInDate = cbInDate->isChecked();
    f.inFrom = edtDate1->date();
    f.inTo = edtDate2->date();
    f.byDepart = cbDepartNO->isChecked();
    f.departNo = pickerCode(edtDepartNO);
    f.byClass = cbClassNO->isChecked();
    f.classNo = pickerCode(edtClassNO);
    return f;
}

void TfmXj_Graduate::btnSeekClassClick() {
    // The year comes from the server's clock and not the workstation's, so automatic mode agrees
    // with the database.
    const int year = GetServerNow(connection()).date().year();
    const GraduateSearch found =
        searchGraduateClasses(*connection(), currentFilter(), year, DepartRightsSQL(false));
    // A refusal leaves the table as it was.
    if (!found.refusal.isEmpty()) {
        ErrMsg(found.refusal);
        return;
    }
    tvClasses->setRowCount(0);
    for (const GraduateClass& c : found.classes) {
        const int r = tvClasses->rowCount();
        tvClasses->insertRow(r);
        const QStringList cells = {
            c.departNo,
            c.departName,
            c.classNo,
            c.className,
            c.inDate.isNull() ? QString() : c.inDate.toDate().toString(QStringLiteral("yyyy-MM-dd")),
            c.studyYears.isNull() ? QString() : c.studyYears.toString(),
            c.masterName};
        for (int col = 0; col < cells.size(); ++col) {
            auto* item = new QTableWidgetItem(cells[col]);
            // Only column 0 can be ticked, and it starts ticked, so every class found is ticked by
            // default.
            if (col == 0) {
                item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
                item->setCheckState(Qt::Checked);
            }
            tvClasses->setItem(r, col, item);
        }
    }
    lbCount->setText(QStringLiteral("找到记录数:") + QString::number(found.classes.size()));
}

void TfmXj_Graduate::tickAll(int how) {
    for (int r = 0; r < tvClasses->rowCount(); ++r) {
        QTableWidgetItem* item = tvClasses->item(r, 0);
        // With how -1 each row flips: a ticked row is cleared and an unticked one is ticked. With
        // 0 every row is cleared.
        const bool on = how == 1 || (how == -1 && item->checkState() != Qt::Checked);
        item->setCheckState(on ? Qt::Checked : Qt::Unchecked);
    }
}

QStringList TfmXj_Graduate::tickedClasses() const {
    QStringList out;
    for (int r = 0; r < tvClasses->rowCount(); ++r)
        if (tvClasses->item(r, 0)->checkState() == Qt::Checked) out << tvClasses->item(r, 2)->text();
    return out;
}

void TfmXj_Graduate::btnSaveClick() {
    const QStringList classes = tickedClasses();
    // The empty case is checked here first, with the same message that graduateClasses would
    // return.
    if (classes.isEmpty()) {
        ErrMsg(kGraduateNoneTicked);
        return;
    }
    // An empty error text means every ticked class was graduated.
    const QString error = graduateClasses(*connection(), classes, edtGraduateDate->date(), edtOPMan->text());
    if (!error.isEmpty()) {
        ErrMsg(error);
        return;
    }
    // the working row of "新增" is never saved
    adoMain->cancel();
    // Pending cached changes are dropped as well as the edit of the working row.
    adoMain->cancelUpdates();
    // The list is reloaded, the tabs are reset, and the search is run again, so the newly
    // graduated classes drop out of the table.
    openList();
    btnSetBtns->click();
    btnSeekClassClick();
    MsgBox(kGraduateDone, kGraduateCaption);
}

void TfmXj_Graduate::btnDeleteClick() {
    // Nothing happens when the list is closed or has no rows.
    if (!adoMain->isOpen() || adoMain->isEmpty()) return;
    // The deletion runs the cascade installed in the constructor, which clears the graduated mark
    // of the class; the second text heads any failure message.
    deleteCurrent(graduateUndoQuestion(), kGraduateUndoFailure);
}

} // namespace tavu::vardosi
