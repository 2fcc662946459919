/*
 * Builds the free-bed statistics window: a criterion group (all rooms, one building, one
 * department or one class), a simple-count switch, and two grids of which only one is shown at a
 * time. count() runs one of two paths. The simple path opens adoSimple on the SQL from
 * simpleCountSql and shows it in gridSimple. The full path takes the rows of analyseFreeBeds,
 * appends them to adoFreeBed (opened on rm_FreeBed) and shows them in gridFull. setConnection must
 * come before initSet and count, since both read m_conn and the two data sets take their
 * connection from it.
 */
#include "modules/dormitory/freebed/freebed_window.h"

#include "common/dbfuncs.h"
#include "common/depttree.h"
#include "common/globals.h"
#include "common/grid/datagrid.h"
#include "common/msg.h"
#include "modules/dormitory/hulvane_windows.h"
#include "modules/dormitory/residence_steps.h"
#include "modules/dormitory/residence_widgets.h"
#include "platform/db/dataset.h"
#include "platform/db/dberror.h"
#include "platform/rights/rights.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace tavu::hulvane {

namespace {

// Sets the object name and hands the same pointer back, so a widget can be created, named and
// stored in one expression.
template <class W> W* named(W* w, const char* name) {
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

// Every grid column built here is read-only; the field name is Latin-1 and the title is UTF-8 so
// the Chinese captions survive.
db::ColumnSpec col(const char* field, const char* title) {
    db::ColumnSpec c;
    c.field = QString::fromLatin1(field);
    c.title = QString::fromUtf8(title);
    c.readOnly = true;
    return c;
}

} // namespace

Tfmrm_FreeBed::Tfmrm_FreeBed(QWidget* parent) : QWidget(parent) {
    setObjectName(QString::fromLatin1(kWindowKey));
    setWindowTitle(QStringLiteral("空闲床位统计"));
    resize(860, 560);
    auto* main = new QVBoxLayout(this);
    pnTitle = named(new QLabel(this), "pnTitle");
    main->addWidget(pnTitle);
    auto* criteria = new QGroupBox(QStringLiteral("统计条件"), this);
    auto* grid = new QGridLayout(criteria);
    rbAll = named(new QRadioButton(QStringLiteral("全部宿舍"), criteria), "rbAll");
    rbBuild = named(new QRadioButton(QStringLiteral("指定建筑体"), criteria), "rbBuild");
    cbBuild = named(new QComboBox(criteria), "cbBuild");
    cbBuild->setAccessibleName(QStringLiteral("建筑体"));
    rbDepart = named(new QRadioButton(QStringLiteral("指定科系"), criteria), "rbDepart");
    cbDepart = named(new QComboBox(criteria), "cbDepart");
    cbDepart->setAccessibleName(QStringLiteral("科系"));
    rbClass = named(new QRadioButton(QStringLiteral("指定班级 "), criteria), "rbClass");
    edtClassNO = named(new QLineEdit(criteria), "edtClassNO");
    edtClassNO->setAccessibleName(QStringLiteral("班级代码"));
    rbAll->setChecked(true);
    grid->addWidget(rbAll, 0, 0);
    grid->addWidget(rbBuild, 1, 0);
    grid->addWidget(cbBuild, 1, 1);
    grid->addWidget(rbDepart, 2, 0);
    grid->addWidget(cbDepart, 2, 1);
    grid->addWidget(rbClass, 3, 0);
    grid->addWidget(edtClassNO, 3, 1);
    ckSimple = named(
        new QCheckBox(QStringLiteral("不分析 [空闲床位列表] （适合于未填写学生床位编号的情况）"), criteria),
        "ckSimple");
    grid->addWidget(ckSimple, 4, 0, 1, 3);
    auto* note =
        new QLabel(QStringLiteral("1、如果按科系/学部/班级找不到信息,请查看空闲宿舍所属班级是否正确。 "
                                  "2、学生分配宿舍时必须填写床位号，否则[空闲床位列表]不准确。"),
                   criteria);
    note->setWordWrap(true);
    grid->addWidget(note, 0, 2, 4, 1);
    main->addWidget(criteria);

    auto* buttons = new QHBoxLayout;
    btnCount = named(new QPushButton(QStringLiteral("统计"), this), "btnCount");
    btnExport = named(new QPushButton(QStringLiteral("导出"), this), "btnExport");
    btnExport->setEnabled(false);
    btnClose = named(new QPushButton(QStringLiteral("关闭"), this), "btnClose");
    lbAnalysing = named(new QLabel(QStringLiteral("正在分析房间床位状态,请稍候..."), this), "lbAnalysing");
    lbAnalysing->hide();
    buttons->addWidget(btnCount);
    buttons->addWidget(btnExport);
    buttons->addWidget(lbAnalysing);
    buttons->addStretch();
    buttons->addWidget(btnClose);
    main->addLayout(buttons);

    // Neither data set has a connection yet; setConnection gives both the window's connection
    // later.
    adoFreeBed = new db::DataSet(nullptr, this);
    adoSimple = new db::DataSet(nullptr, this);
    // Both grids take the window title as their accessible name, and gridSimple starts hidden, so
    // the full grid is the one shown until a simple count runs.
    gridFull = named(new DataGrid(this), "gridFull");
    gridFull->setAccessibleName(windowTitle());
    gridSimple = named(new DataGrid(this), "gridSimple");
    gridSimple->setAccessibleName(windowTitle());
    gridSimple->hide();
    main->addWidget(gridFull, 1);
    main->addWidget(gridSimple, 1);

    connect(btnCount, &QPushButton::clicked, this, [this] { count(); });
    // Export takes whichever grid is visible, so it always writes the result of the last path that
    // ran.
    connect(btnExport, &QPushButton::clicked, this, [this] {
        ExportGrid(gridSimple->isVisible() ? gridSimple : gridFull, windowTitle(), true, true);
    });
    connect(btnClose, &QPushButton::clicked, this, &QWidget::close);
}

Tfmrm_FreeBed::~Tfmrm_FreeBed() {
    // The analysis rows live only here: they are thrown away, never written.
    if (adoFreeBed->isOpen()) adoFreeBed->cancelUpdates();
}

void Tfmrm_FreeBed::setConnection(db::Connection* conn) {
    m_conn = conn;
    adoFreeBed->setConnection(conn);
    adoSimple->setConnection(conn);
}

// Runs the rights check for this window's key. It fills the two pickers only when the user has
// some right; m_ok records the outcome for initOk().
void Tfmrm_FreeBed::initSet() {
    pnTitle->setText(QStringLiteral("     ") + windowTitle());
    const TmyUserFlag flag =
        myGetThisUserFlag(gUserID, QString::fromLatin1(kWindowKey), QStringLiteral("A001"), 1, m_conn);
    // Any non-zero NoRight stops here, leaving both pickers empty and m_ok false.
    if (flag.NoRight != 0) {
        ErrMsg(QStringLiteral("对不起，在当前模块中您没有任何执行权限！\r系统将强行退出此模块！"));
        m_ok = false;
        return;
    }
    m_ok = true;
    const DeptRightsFilter rights = DepartRightsSQL(false);
    fillPicker(cbBuild, *m_conn, QStringLiteral("select * from bs_RoomBuild Order by RoomBuildNO"),
               QStringLiteral("RoomBuildNO"), QStringLiteral("RoomBuildName"));
    // rights.sql is placed straight between "in" and "order by", so it must carry the
    // parenthesised list and its own spacing; its parameters are bound through rights.params.
    fillPicker(cbDepart, *m_conn,
               QStringLiteral("select * from bs_Depart where DepartNO in") + rights.sql +
                   QStringLiteral("order by DepartNO"),
               QStringLiteral("DepartNO"), QStringLiteral("DepartName"), rights.params);
}

// The radio buttons are tested in a fixed order, and All is the fallback when none of the other
// three is checked.
FreeBedCriterion Tfmrm_FreeBed::criterion() const {
    if (rbBuild->isChecked()) return FreeBedCriterion::Building;
    if (rbDepart->isChecked()) return FreeBedCriterion::Department;
    if (rbClass->isChecked()) return FreeBedCriterion::Class;
    return FreeBedCriterion::All;
}

// Gives the code that goes with the criterion: the picked building or department code, or the
// typed class number trimmed of blanks; All gives an empty string.
QString Tfmrm_FreeBed::criterionCode() const {
    switch (criterion()) {
    case FreeBedCriterion::Building:
        return pickedCode(cbBuild);
    case FreeBedCriterion::Department:
        return pickedCode(cbDepart);
    case FreeBedCriterion::Class:
        return edtClassNO->text().trimmed();
    case FreeBedCriterion::All:
        break;
    }
    return {};
}

// The criterion and its code are read once at the start, so both paths work on the same choice.
void Tfmrm_FreeBed::count() {
    const FreeBedCriterion c = criterion();
    const QString code = criterionCode();
    try {
        if (ckSimple->isChecked()) {
            adoSimple->close();
            adoSimple->clearParams();
            // The data set is closed and its parameters cleared before the new SQL is set, so no
            // binding from an earlier count carries over.
            adoSimple->setCommandText(simpleCountSql(c));
            const QString p = simpleCountParam(c);
            // The parameter name comes from the criterion; when simpleCountParam gives an empty
            // name, nothing is bound and the code is not used.
            if (!p.isEmpty()) adoSimple->setParam(p, code);
            // A failure to open is reported with the SQL text and ends the count before the grids
            // switch, so the previous view stays as it was.
            try {
                adoSimple->open();
            } catch (const db::DbError& e) {
                ErrMsg(openFailureText(e.text(), adoSimple->commandText()));
                return;
            }
            db::ColumnSpec beds = col("BedNum", "床位总数");
            // Only a null bed count gets a display value, 未设置; every other value gets an invalid
            // QVariant.
            beds.display = [](const QVariant& v) -> QVariant {
                return v.isNull() ? QVariant(QStringLiteral("未设置")) : QVariant();
            };
            gridSimple->setDataSet(adoSimple,
                                   {col("RoomBuildNO", "建筑体代码"), col("RoomNO", "房间代码"), beds,
                                    col("UsedBedNum", "已用床位数"), col("FreeBedNum", "空闲床位数"),
                                    col("FreeBedList", "空闲床位列表"),
                                    col("BookedByClassesList", "宿舍所属班级(含预留)")});
            // In simple mode export is enabled even when the query returns no rows.
            gridFull->hide();
            gridSimple->show();
            btnExport->setEnabled(true);
            return;
        }
        // The full path switches to gridFull and disables export before the analysis starts, so
        // export stays off if the analysis stops.
        gridSimple->hide();
        gridFull->show();
        btnExport->setEnabled(false);
        lbAnalysing->show();
        // Pending paint events are processed, without user input, so the waiting label shows
        // before analyseFreeBeds blocks the thread.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        const FreeBedResult result = analyseFreeBeds(*m_conn, c, code);
        // A stopped analysis leaves the grid as it was; a stop with an empty message ends
        // silently.
        if (result.stopped) {
            lbAnalysing->hide();
            if (!result.stopMessage.isEmpty()) ErrMsg(result.stopMessage);
            return;
        }
        // Rows appended by an earlier count are cancelled before closing, so every count starts
        // from the table's own rows.
        if (adoFreeBed->isOpen()) adoFreeBed->cancelUpdates();
        adoFreeBed->close();
        adoFreeBed->setCommandText(QStringLiteral("Select * from rm_FreeBed "));
        adoFreeBed->open();
        // Each analysis row is appended and posted one by one into the open data set; UsedBedNum
        // is not set on this path.
        for (const FreeBedRow& row : result.rows) {
            adoFreeBed->append();
            adoFreeBed->setValue(QStringLiteral("RoomBuildNO"), row.roomBuildNo);
            adoFreeBed->setValue(QStringLiteral("RoomNO"), row.roomNo);
            adoFreeBed->setValue(QStringLiteral("BedNum"), row.bedNum);
            adoFreeBed->setValue(QStringLiteral("FreeBedNum"), row.freeBedNum);
            adoFreeBed->setValue(QStringLiteral("FreeBedList"), row.freeBedList);
            adoFreeBed->setValue(QStringLiteral("BookedByClassesList"), row.bookedByClassesList);
            adoFreeBed->post();
        }
        // The cursor goes back to the first row before the grid is bound, so the grid starts at
        // the top.
        adoFreeBed->first();
        gridFull->setDataSet(adoFreeBed, {col("RoomBuildNO", "建筑体代码"), col("RoomNO", "房间代码"),
                                          col("BedNum", "床位总数"), col("FreeBedList", "空闲床位列表"),
                                          col("BookedByClassesList", "宿舍所属班级(含预留)")});
        lbAnalysing->hide();
        // In full mode export is enabled only when the analysis produced at least one row.
        btnExport->setEnabled(!result.rows.empty());
    } catch (const db::DbError& e) {
        // Any other database error also hides the waiting label, so it is not left on screen after
        // a failure.
        lbAnalysing->hide();
        ErrMsg(e.text());
    }
}

// Opens the window through the shared openWindow helper with the host and connection given.
QWidget* openFreeBed(HostScreen* host, db::Connection* conn) {
    return openWindow<Tfmrm_FreeBed>(host, conn);
}

} // namespace tavu::hulvane
