/*
 * Lets the administrator search, export and delete rows of the module log and the data log, which
 * live in a separate database reached through a connection the window opens itself. The program
 * connection, set through setConnection, serves only the module list; btnInitSetClick fills the
 * module box from it, then opens the log connection from the system entry of DBConFig.Ini and
 * hands it to both log data sets. queryClick turns the checked filters into a LogFilter for each
 * log, keeps both, and reopens the data set of the chosen log; btnDeleteClick deletes with the
 * kept filter, so it queries first. Each action starts with refuseHere, which stops it while there
 * is no log connection.
 */
#include "modules/system/syslog.h"

#include "common/dbfuncs.h"
#include "common/grid/datagrid.h"
#include "common/helpers.h"
#include "common/msg.h"
#include "platform/connection/connlib.h"
#include "platform/db/connection.h"
#include "platform/db/dataset.h"
#include "platform/db/dberror.h"
#include "platform/settings/paths.h"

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
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace tavu {

namespace {

const QString kNL = QStringLiteral("\n");

// Every column is read-only; a field whose name ends in "Time" (LoginTime, LogOutTime, OPTime)
// gets the date-time kind, the rest stay plain. Field names are read as Latin-1, titles as UTF-8.
QVector<db::ColumnSpec> columns(const QList<QPair<const char*, const char*>>& list) {
    QVector<db::ColumnSpec> out;
    for (const auto& [field, title] : list) {
        db::ColumnSpec c;
        c.field = QString::fromLatin1(field);
        c.title = QString::fromUtf8(title);
        c.readOnly = true;
        if (c.field.endsWith(QLatin1String("Time"))) c.kind = db::ColumnSpec::Kind::DateTime;
        out << c;
    }
    return out;
}

} // namespace

TfmSy_SysLog::TfmSy_SysLog(QWidget* parent)
    : TMBFM_BaseInfo(QString::fromLatin1(kWindowKey), QStringLiteral("系统日志管理"), parent) {
    // Log rows are not added or edited in this window, so these four toolbar buttons are hidden.
    for (QToolButton* b : {btnNew, btnEdit, btnSave, btnCancel})
        b->setVisible(false);

    // The three data sets start without a connection: adoMouldNO receives the program connection
    // in setConnection, the two log sets the log connection in btnInitSetClick.
    adoUserLog = new db::DataSet(nullptr, this);
    adoUserLog->setObjectName(QStringLiteral("adoUserLog"));
    // The "Where 1=1 " base lets every filter clause begin with " And "; queryClick rebuilds the
    // same text with the clauses appended.
    adoUserLog->setCommandText(QStringLiteral("Select * from sy_UserLog Where 1=1 "));
    adoDataLog = new db::DataSet(nullptr, this);
    adoDataLog->setObjectName(QStringLiteral("adoDataLog"));
    adoDataLog->setCommandText(QStringLiteral("Select * from sy_DataLog Where 1=1 "));
    adoMouldNO = new db::DataSet(nullptr, this);
    adoMouldNO->setObjectName(QStringLiteral("adoMouldNO"));
    adoMouldNO->setCommandText(QStringLiteral("select PrgModName_EN, PrgModName_CN  from sy_PrgMod"));

    // filters
    auto* filters = new QWidget(pnClient);
    filters->setObjectName(QStringLiteral("pnFilter"));
    auto* grid = new QGridLayout(filters);
    const auto check = [&](const char* name, const QString& text) {
        auto* c = new QCheckBox(text, filters);
        c->setObjectName(QString::fromLatin1(name));
        return c;
    };
    chkUserID = check("chkUserID", QStringLiteral("用户代码  "));
    edtUserID = new QLineEdit(filters);
    edtUserID->setObjectName(QStringLiteral("edtUserID"));
    edtUserID->setAccessibleName(QStringLiteral("用户代码"));
    chkDate = check("chkDate", QStringLiteral("操作/访问日期"));
    dtpFrom = new DateInput(filters);
    dtpFrom->setObjectName(QStringLiteral("dtpFrom"));
    dtpFrom->setAccessibleName(QStringLiteral("操作/访问日期 自"));
    dtpTo = new DateInput(filters);
    dtpTo->setObjectName(QStringLiteral("dtpTo"));
    dtpTo->setAccessibleName(QStringLiteral("操作/访问日期 至"));
    for (DateInput* d : {dtpFrom, dtpTo}) {
        d->setCalendarPopup(true);
        d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    }
    chkMouldNO = check("chkMouldNO", QStringLiteral("模块名"));
    edtMouldNO = new QComboBox(filters);
    edtMouldNO->setObjectName(QStringLiteral("edtMouldNO"));
    // Editable without inserting: typed text never becomes a list item, yet currentQuery reads
    // currentText, so a typed module code filters just as a picked one does.
    edtMouldNO->setEditable(true);
    edtMouldNO->setInsertPolicy(QComboBox::NoInsert);
    edtMouldNO->setAccessibleName(QStringLiteral("模块名"));
    {
        // A two-column model shown in a table view lets the popup list code and name together; the
        // combo shows column 0, so its text is the module code.
        auto* model = new QStandardItemModel(0, 2, edtMouldNO);
        model->setHorizontalHeaderLabels({QStringLiteral("模块代码"), QStringLiteral("模块名称")});
        edtMouldNO->setModel(model);
        auto* view = new QTableView(edtMouldNO);
        view->verticalHeader()->hide();
        view->setSelectionBehavior(QAbstractItemView::SelectRows);
        view->horizontalHeader()->setStretchLastSection(true);
        edtMouldNO->setView(view);
    }
    grid->addWidget(chkUserID, 0, 0);
    grid->addWidget(edtUserID, 0, 1);
    grid->addWidget(chkDate, 0, 2);
    grid->addWidget(dtpFrom, 0, 3);
    grid->addWidget(dtpTo, 0, 4);
    grid->addWidget(chkMouldNO, 1, 0);
    grid->addWidget(edtMouldNO, 1, 1, 1, 2);

    // Only userLogFilter uses host name and host IP, so these options have no effect on a data log
    // query.
    auto* hostGroup = new QGroupBox(QStringLiteral("模块登录日志选项"), filters);
    hostGroup->setObjectName(QStringLiteral("gbUserLogOptions"));
    auto* hostLay = new QHBoxLayout(hostGroup);
    chkHostName = new QCheckBox(QStringLiteral("主机名"), hostGroup);
    chkHostName->setObjectName(QStringLiteral("chkHostName"));
    edtHostName = new QLineEdit(hostGroup);
    edtHostName->setObjectName(QStringLiteral("edtHostName"));
    edtHostName->setAccessibleName(QStringLiteral("主机名"));
    chkHostIP = new QCheckBox(QStringLiteral("主机IP"), hostGroup);
    chkHostIP->setObjectName(QStringLiteral("chkHostIP"));
    edtHostIP = new QLineEdit(hostGroup);
    edtHostIP->setObjectName(QStringLiteral("edtHostIP"));
    edtHostIP->setAccessibleName(QStringLiteral("主机IP"));
    hostLay->addWidget(chkHostName);
    hostLay->addWidget(edtHostName);
    hostLay->addWidget(chkHostIP);
    hostLay->addWidget(edtHostIP);
    grid->addWidget(hostGroup, 2, 0, 1, 5);

    // Both radio buttons share the filters widget and so exclude each other; the module log is
    // chosen at the start.
    rbUserLog = new QRadioButton(QStringLiteral("模块登录日志"), filters);
    rbUserLog->setObjectName(QStringLiteral("rbUserLog"));
    rbUserLog->setChecked(true);
    rbDataLog = new QRadioButton(QStringLiteral("数据操作日志"), filters);
    rbDataLog->setObjectName(QStringLiteral("rbDataLog"));
    btnQuery = new QPushButton(QStringLiteral("查询"), filters);
    btnQuery->setObjectName(QStringLiteral("btnQuery"));
    grid->addWidget(rbUserLog, 1, 3);
    grid->addWidget(rbDataLog, 1, 4);
    grid->addWidget(btnQuery, 0, 5, 2, 1);
    m_gridHostLayout->addWidget(filters);
    connect(btnQuery, &QPushButton::clicked, this, [this] { guarded([this] { queryClick(); }); });

    // pages
    PageControl1 = new QTabWidget(pnClient);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    GridUserLog = new DataGrid(PageControl1);
    GridUserLog->setObjectName(QStringLiteral("GridUserLog"));
    GridUserLog->setAccessibleName(QStringLiteral("模块日志"));
    GridUserLog->setDataSet(adoUserLog, columns({{"UserID", "用户代码"},
                                                 {"RealName", "姓名"},
                                                 {"HostName", "主机名"},
                                                 {"HostIP", "主机IP"},
                                                 {"AccCode", "帐套代码"},
                                                 {"MouldNO", "模块代码"},
                                                 {"MouldName", "模块名称"},
                                                 {"LoginTime", "登录时间"},
                                                 {"LogOutTime", "退出时间"},
                                                 {"PrgVer", "程序版本号"},
                                                 {"PrgType", "程序类别"}}));
    GridDataLog = new DataGrid(PageControl1);
    GridDataLog->setObjectName(QStringLiteral("GridDataLog"));
    GridDataLog->setAccessibleName(QStringLiteral("数据日志"));
    GridDataLog->setDataSet(adoDataLog, columns({{"RecNO", "记录号"},
                                                 {"UserID", "用户代码"},
                                                 {"RealName", "姓名"},
                                                 {"AccCode", "帐套代码"},
                                                 {"MouldNO", "模块代码"},
                                                 {"MouldName", "模块名称"},
                                                 {"OPCode", "操作类别"},
                                                 {"OPTime", "操作时间"},
                                                 {"DataKeyCode", "数据主键"},
                                                 {"Remark", "备注"}}));
    PageControl1->addTab(GridUserLog, QStringLiteral("模块日志"));
    PageControl1->addTab(GridDataLog, QStringLiteral("数据日志"));
    m_gridHostLayout->addWidget(PageControl1, 1);
}

// The log connection is a member and is destroyed right after this body, while the data sets,
// children of the window, are deleted later by the QObject base; hence the explicit closes here.
TfmSy_SysLog::~TfmSy_SysLog() {
    // The grids' data sets go before the connection they read from.
    adoUserLog->close();
    adoDataLog->close();
}

// The log data sets are left alone here; they read from the log connection only.
void TfmSy_SysLog::setConnection(db::Connection* conn) {
    TMBFM_BaseInfo::setConnection(conn);
    adoMouldNO->setConnection(conn);
}

// Order matters: the module list needs the connection set beforehand, the log sets then receive
// the log connection, and only after that are the buttons set.
void TfmSy_SysLog::btnInitSetClick() {
    TMBFM_BaseInfo::btnInitSetClick();
    adoMouldNO->open();
    {
        auto* model = static_cast<QStandardItemModel*>(edtMouldNO->model());
        // Rows are cleared first, so a second start does not list every module twice.
        model->removeRows(0, model->rowCount());
        for (int r = 0; r < adoMouldNO->rowCount(); ++r)
            model->appendRow({new QStandardItem(adoMouldNO->value(r, 0).toString().trimmed()),
                              new QStandardItem(adoMouldNO->value(r, 1).toString().trimmed())});
        // Index -1 leaves the box empty, so no module is preselected.
        edtMouldNO->setCurrentIndex(-1);
    }
    // With a database type of 128 no log connection is opened, so m_logConn stays null and
    // refuseHere turns down every later action.
    if (GetDBType() == 128) {
        MsgBox(QStringLiteral("您无法使用系统日志功能或程序无法打开Tavu软件公用数据库！") + kNL +
                   QStringLiteral("因为系统日志功能只提供给网络版用户！"),
               kCaptionNotice, true);
    } else {
        const TmyDBInfo info = getConnStr(kDbSystem, programFile(QStringLiteral("DBConFig.Ini")));
        try {
            // An empty connection string becomes a DbError carrying the reader's ErrText, so it
            // takes the same message path as a failed open.
            if (info.ConnStr.isEmpty()) throw db::DbError(info.ErrText);
            m_logConn = openConnStr(info.ConnStr);
            for (db::DataSet* ds : {adoUserLog, adoDataLog})
                ds->setConnection(m_logConn.get());
        } catch (const db::DbError& e) {
            // Null after any failure, so refuseHere refuses from now on.
            m_logConn.reset();
            // The connection string is always shown; the database's reason follows only when it
            // has text.
            ErrMsg(QStringLiteral("无法打开Tavu软件系统公用数据库！连接字符串为:") + kNL + info.ConnStr +
                   (e.text().isEmpty() ? QString() : kNL + e.text()));
        }
    }
    btnSetBtns->click();
}

void TfmSy_SysLog::btnSetBtnsClick() {
    TMBFM_BaseInfo::btnSetBtnsClick();
    // The base sets the buttons first; these three are then enabled for the administrator alone,
    // whatever the base decided.
    const bool admin = isAdminUser(gUserID);
    btnDelete->setEnabled(admin);
    btnExport->setEnabled(admin);
    btnQuery->setEnabled(admin);
}

// Returns true, after telling the user, when no log query can run; every caller returns at once.
bool TfmSy_SysLog::refuseHere() {
    if (GetDBType() == 128 || !m_logConn) {
        MsgBox(QStringLiteral("您无法使用系统日志功能或程序无法打开Tavu系统公用数据库！") + kNL +
                   QStringLiteral("因为系统日志功能只提供给网络版用户！"),
               kCaptionNotice, true);
        return true;
    }
    return false;
}

sys::LogQuery TfmSy_SysLog::currentQuery() const {
    sys::LogQuery q;
    // An unchecked filter stays unset and adds no clause; a checked one with an empty box still
    // filters, here on an empty user code.
    if (chkUserID->isChecked()) q.userId = edtUserID->text();
    if (chkHostName->isChecked()) q.hostName = edtHostName->text();
    if (chkHostIP->isChecked()) q.hostIP = edtHostIP->text();
    // Both dates are taken as they stand; a start after the end yields a range that matches no
    // row.
    if (chkDate->isChecked()) q.days = std::make_pair(dtpFrom->date(), dtpTo->date());
    if (chkMouldNO->isChecked()) q.mouldNo = edtMouldNO->currentText();
    return q;
}

// Both filters come from the same controls and are kept, but only the data set of the chosen log
// is reopened; the other page keeps its last result.
void TfmSy_SysLog::queryClick() {
    if (refuseHere()) return;
    const sys::LogQuery q = currentQuery();
    m_userFilter = sys::userLogFilter(q);
    m_dataFilter = sys::dataLogFilter(q);
    const bool userPage = rbUserLog->isChecked();
    // The tab follows the radio button, so after a query the current tab names the queried log.
    PageControl1->setCurrentIndex(userPage ? 0 : 1);
    db::DataSet* ds = userPage ? adoUserLog : adoDataLog;
    const sys::LogFilter& f = userPage ? m_userFilter : m_dataFilter;
    // Parameters of the earlier filter are cleared before the new text, so none of them is left
    // bound.
    ds->close();
    ds->clearParams();
    // For example, with only the user code checked and " u01 " typed, the module log text becomes
    // "Select * from sy_UserLog Where 1=1  And UserID=:UserID Order by LoginTime " with UserID
    // bound to "u01".
    ds->setCommandText(
        (userPage ? QStringLiteral("Select * from sy_UserLog Where 1=1 ")
                  : QStringLiteral("Select * from sy_DataLog Where 1=1 ")) +
        f.where + (userPage ? QStringLiteral(" Order by LoginTime ") : QStringLiteral(" Order by OPTime ")));
    for (auto it = f.params.constBegin(); it != f.params.constEnd(); ++it)
        ds->setParam(it.key(), it.value());
    ds->open();
    btnSetBtns->click();
}

// Nothing happens unless the user agrees. The query before the delete brings the kept filters and
// the tab in line with the controls, so the rows deleted are the rows the query lists; the query
// after shows what is left, also when the delete failed.
void TfmSy_SysLog::btnDeleteClick() {
    if (refuseHere()) return;
    if (!Ask(QStringLiteral("警告：当前操作表示删除查询结果中的日志信息。") + kNL +
                 QStringLiteral("日志信息删除后将无法再恢复，是否继续？"),
             QStringLiteral("日志清空"), true))
        return;
    queryClick();
    const bool userPage = PageControl1->currentIndex() == 0;
    const sys::LogFilter& f = userPage ? m_userFilter : m_dataFilter;
    try {
        // The delete reuses the where text and parameters of the kept filter after the same "
        // Where 1=1 " base, so it matches what the select matched.
        m_logConn->exec(QStringLiteral(" Delete from ") +
                            (userPage ? QStringLiteral("sy_UserLog") : QStringLiteral("sy_DataLog")) +
                            QStringLiteral(" Where 1=1 ") + f.where,
                        f.params);
    } catch (const db::DbError& e) {
        ErrMsg(QStringLiteral("日志删除失败！原因：") + e.text());
    }
    queryClick();
}

void TfmSy_SysLog::btnExportClick() {
    if (refuseHere()) return;
    // The grid is chosen by the current tab, which the user may have switched since the query;
    // nothing is exported while its data set is closed.
    DataGrid* g = PageControl1->currentIndex() == 0 ? GridUserLog : GridDataLog;
    if (g->dataSet() && g->dataSet()->isOpen()) ExportGrid(g, windowTitle(), true, true);
}

} // namespace tavu
