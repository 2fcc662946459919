/*
 * Builds the database manager's main window, where buttons on the left switch a stacked widget
 * among the start, account, creation, backup, restore and SQL pages. The start page holds server,
 * user and password. Every server action builds a ServerLogin from them through login(), calls
 * preparePassword so that the password file is written first, then calls the kestrane core
 * functions and shows failures in message boxes or report memos. The account page keeps a
 * connection, a DataSet and its model open between clicks, and its buttons follow the DataSet's
 * state through setAccountButtons.
 */
#include "tools/database/kestrane_window.h"

#include "common/msg.h"
#include "platform/db/dataset.h"
#include "platform/db/datasetmodel.h"
#include "platform/db/dberror.h"
#include "platform/settings/paths.h"

#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTime>
#include <QVBoxLayout>

namespace tavu::kestrane {

namespace {

// Sets the object name and returns the widget, so creating and naming fit in one expression;
// button() later finds buttons by these names.
template <typename W> W* named(W* w, const char* name) {
    w->setObjectName(QLatin1String(name));
    return w;
}

QLabel* note(const QString& text, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setWordWrap(true);
    return l;
}

QPushButton* makeButton(const QString& text, const char* name, QWidget* parent) {
    return named(new QPushButton(text, parent), name);
}

// Read-only by default; the SQL command box passes false so that it can be typed into.
QPlainTextEdit* memo(const char* name, QWidget* parent, bool readOnly = true) {
    auto* m = named(new QPlainTextEdit(parent), name);
    m->setReadOnly(readOnly);
    return m;
}

void addLine(QPlainTextEdit* m, const QString& text) {
    m->appendPlainText(text);
}

const QString kSeparator = QStringLiteral("-----------------------------------");

// Renders a table as "Create Table name(" followed by one column per indented line, e.g. "Create
// Table t(\n    a integer,\n    b integer\n)".
QString tableText(const char* name, const QStringList& columns) {
    return QStringLiteral("Create Table ") + QLatin1String(name) + QStringLiteral("(\n    ") +
           columns.join(QStringLiteral(",\n    ")) + QStringLiteral("\n)");
}

} // namespace

// Text of the "常用命令" tab: a heading and four table definitions, each followed by the separator
// line.
QString referenceTexts() {
    QStringList parts{QStringLiteral("帐套信息表(Tables)"), kSeparator};
    parts << tableText("sy_IniConfig",
                       {"AccNO varchar(10)", "IniFile varchar(20)", "TheSection varchar(50)",
                        "TheIdent varchar(50)", "TheValue varchar(50)", "Remark varchar(200)"})
          << kSeparator;
    parts << tableText("sy_UserLog", {"UserID varchar(15)", "RealName varchar(15)", "HostName varchar(50)",
                                      "HostIP varchar(30)", "AccCode varchar(10)", "MouldNO varchar(50)",
                                      "MouldName varchar(50)", "LoginTime timestamp", "LogOutTime timestamp",
                                      "PrgVer varchar(15)", "PrgType varchar(10)"})
          << kSeparator;
    parts << tableText("sy_DataLog",
                       {"RecNO integer", "UserID varchar(15)", "RealName varchar(15)", "AccCode varchar(10)",
                        "MouldNO varchar(50)", "MouldName varchar(50)", "OPCode varchar(10)",
                        "OPTime timestamp", "DataKeyCode varchar(50)", "Remark varchar(200)"})
          << kSeparator;
    parts << tableText("bs_AccInfo", {"SortIndex integer", "AccCode varchar(10) primary key",
                                      "AccName varchar(50)", "DBName varchar(50)", "CreateDate timestamp",
                                      "IsDisplay integer", "Remark varchar(200)"})
          << kSeparator;
    return parts.join(QLatin1Char('\n'));
}

// The buttons are made from this table in order, and each one captures its page by value. showPage
// passes the Page value as the stack index, so the pages below have to be added in the order of
// those values.
TfmMain::TfmMain(QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("TfmMain"));
    setWindowTitle(QStringLiteral("Kestrane 数据库管理工具 1.0"));
    auto* central = new QWidget(this);
    auto* row = new QHBoxLayout(central);
    auto* buttons = new QVBoxLayout;
    m_pages = named(new QStackedWidget(central), "pcMain");
    const struct {
        const char* text;
        const char* name;
        Page page;
    } pageButtons[] = {
        {"欢迎", "btnWelcome", StartPage},
        {"账套管理", "btnAccounts", AccountPage},
        {"数据库建立", "btnCreatePage", CreatePage},
        {"数据库备份", "btnBackupPage", BackupPage},
        {"数据库还原", "btnRestorePage", RestorePage},
        {"数据库命令执行", "btnSqlPage", SqlPage},
    };
    for (const auto& b : pageButtons) {
        auto* btn = makeButton(QString::fromUtf8(b.text), b.name, central);
        btn->setMinimumHeight(40);
        buttons->addWidget(btn);
        const Page page = b.page;
        connect(btn, &QPushButton::clicked, this, [this, page] { showPage(page); });
    }
    buttons->addStretch(1);
    row->addLayout(buttons);
    row->addWidget(m_pages, 1);
    // Same order as the page buttons' Page values; moving one of these lines would make a button
    // show the wrong page.
    m_pages->addWidget(buildStartPage());
    m_pages->addWidget(buildAccountPage());
    m_pages->addWidget(buildCreatePage());
    m_pages->addWidget(buildBackupPage());
    m_pages->addWidget(buildRestorePage());
    m_pages->addWidget(buildSqlPage());
    setCentralWidget(central);
    resize(860, 600);
    // Runs once here so the account buttons start disabled, since no DataSet is open yet.
    showPage(StartPage);
    setAccountButtons();
}

// The DataSet is released before the connection it was built on; the model pointer is only
// cleared, because the model is a child of the window.
TfmMain::~TfmMain() {
    m_accModel = nullptr;
    m_accSets.reset();
    m_accConn.reset();
}

// Finds a button by object name anywhere below the window; a name that was never set gives
// nullptr.
QPushButton* TfmMain::button(const QString& objectName) const {
    return findChild<QPushButton*>(objectName);
}

// The creation page also puts the cursor in its name box.
void TfmMain::showPage(Page page) {
    m_pages->setCurrentIndex(page);
    if (page == CreatePage) m_newDb->setFocus();
}

int TfmMain::currentPage() const {
    return m_pages->currentIndex();
}

// Server and user are trimmed; the password is taken as typed.
ServerLogin TfmMain::login() const {
    return {m_server->text().trimmed(), m_user->text().trimmed(), m_password->text()};
}

// Called before each server action so that the password file matches the current password field;
// on failure the action stops after the message.
bool TfmMain::preparePassword() {
    if (m_passwordFile.apply(login())) return true;
    ErrMsg(QStringLiteral("无法建立临时口令文件，不能连接数据库服务器。"));
    return false;
}

// The kind box holds a single PostgreSQL entry. The server defaults to "(local)", which
// parseServer turns into no host and no port.
QWidget* TfmMain::buildStartPage() {
    auto* page = named(new QWidget(this), "tsStart");
    auto* v = new QVBoxLayout(page);
    auto* welcome = new QLabel(QStringLiteral("欢迎使用 Kestrane 数据库管理工具"), page);
    QFont f = welcome->font();
    f.setPointSizeF(f.pointSizeF() * 1.6);
    f.setBold(true);
    welcome->setFont(f);
    v->addWidget(welcome);
    v->addWidget(note(QStringLiteral("账套、建库、备份、还原，一处管好学校的数据库。"), page));
    auto* form = new QFormLayout;
    auto* kind = named(new QComboBox(page), "cbDBType");
    kind->addItem(QStringLiteral("网络版 (PostgreSQL)"));
    form->addRow(QStringLiteral("数据库类型："), kind);
    m_server = named(new QLineEdit(QStringLiteral("(local)"), page), "edtServer");
    m_server->setToolTip(QStringLiteral("“(local)”为本机的服务器；其他服务器写作“主机名”或“主机名:端口”。"));
    form->addRow(QStringLiteral("数据库服务器："), m_server);
    m_user = named(new QLineEdit(QStringLiteral("postgres"), page), "edtUser");
    form->addRow(QStringLiteral("数据库用户名："), m_user);
    m_password = named(new QLineEdit(page), "edtPassword");
    m_password->setEchoMode(QLineEdit::Password);
    form->addRow(QStringLiteral("数据库密码："), m_password);
    v->addLayout(form);
    v->addWidget(note(
        QStringLiteral("密码只在本程序运行期间保存在内存和一个仅本用户可读的临时文件中，程序退出即删除。"),
        page));
    v->addStretch(1);
    return page;
}

// Only builds widgets and connects buttons; no database is opened until "打开账套" is clicked.
QWidget* TfmMain::buildAccountPage() {
    auto* page = named(new QWidget(this), "tsAccounts");
    auto* v = new QVBoxLayout(page);
    v->addWidget(note(QStringLiteral("请在此管理账套数据。"), page));
    v->addWidget(
        note(QStringLiteral(
                 "在账套信息中新增、修改记录，不会影响物理数据库文件。同样，如果要新增一个数据库，必须："),
             page));
    v->addWidget(note(QStringLiteral("1、先建立账套信息；  2、建立空白数据库，以产生物理文件。"), page));
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("账套数据库名：   "), page));
    m_accDb = named(new QLineEdit(QStringLiteral("TavuSystem"), page), "edtAccDB");
    top->addWidget(m_accDb, 1);
    auto* open = makeButton(QStringLiteral("打开账套"), "btnOpenAcc", page);
    top->addWidget(open);
    v->addLayout(top);
    m_accGrid = named(new QTableView(page), "dbgAccInfo");
    v->addWidget(m_accGrid, 1);
    auto* bar = new QHBoxLayout;
    bar->addStretch(1);
    auto* add = makeButton(QStringLiteral("新增"), "btnAccAdd", page);
    auto* edit = makeButton(QStringLiteral("修改"), "btnAccEdit", page);
    auto* del = makeButton(QStringLiteral("删除"), "btnAccDelete", page);
    auto* save = makeButton(QStringLiteral("保存"), "btnAccSave", page);
    auto* cancel = makeButton(QStringLiteral("取消"), "btnAccCancel", page);
    for (QPushButton* b : {add, edit, del, save, cancel})
        bar->addWidget(b);
    v->addLayout(bar);
    connect(open, &QPushButton::clicked, this, &TfmMain::openAccountSets);
    connect(add, &QPushButton::clicked, this, &TfmMain::addAccountSet);
    connect(edit, &QPushButton::clicked, this, &TfmMain::editAccountSet);
    connect(del, &QPushButton::clicked, this, &TfmMain::deleteAccountSet);
    connect(save, &QPushButton::clicked, this, &TfmMain::saveAccountSet);
    connect(cancel, &QPushButton::clicked, this, &TfmMain::cancelAccountSet);
    return page;
}

QWidget* TfmMain::buildCreatePage() {
    auto* page = named(new QWidget(this), "tsCreate");
    auto* v = new QVBoxLayout(page);
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("数据库名：  "), page));
    m_newDb = named(new QLineEdit(page), "edtDBName");
    top->addWidget(m_newDb, 1);
    auto* create = makeButton(QStringLiteral("建立空白数据库"), "btnCreate", page);
    top->addWidget(create);
    v->addLayout(top);
    v->addWidget(
        note(QStringLiteral("新数据库建立在服务器上，并带有本系统账套数据库的全部数据表（不含演示数据）。"),
             page));
    m_createReport = memo("memCreate", page);
    v->addWidget(m_createReport, 1);
    connect(create, &QPushButton::clicked, this, &TfmMain::createDatabase);
    return page;
}

// The database box is not editable, so only names fetched from the server can be chosen; the fill
// button passes this box to fillDatabaseList.
QWidget* TfmMain::buildBackupPage() {
    auto* page = named(new QWidget(this), "tsBackup");
    auto* v = new QVBoxLayout(page);
    v->addWidget(note(QStringLiteral("SQL数据库备份。"), page));
    v->addWidget(note(QStringLiteral("在此备份的数据库文件，保存在运行本程序的计算机上。"), page));
    auto* form = new QFormLayout;
    auto* listRow = new QHBoxLayout;
    m_backupDb = named(new QComboBox(page), "cbBackupDB");
    m_backupDb->setEditable(false);
    auto* fill = makeButton(QStringLiteral("获取指定服务器所含数据库"), "btnBackupList", page);
    listRow->addWidget(m_backupDb, 1);
    listRow->addWidget(fill);
    form->addRow(QStringLiteral("数据库名称："), listRow);
    m_backupFile =
        named(new QLineEdit(programDir() + QStringLiteral("/BackUp/BAK_Temp"), page), "edtBackupFile");
    form->addRow(QStringLiteral("备份路径及文件名："), m_backupFile);
    v->addLayout(form);
    auto* run = makeButton(QStringLiteral("立即备份"), "btnBackup", page);
    v->addWidget(run, 0, Qt::AlignLeft);
    // Shown only while backupNow waits for pg_dump.
    m_backupBusy = named(new QLabel(QStringLiteral("数据库正在备份中，请稍候......"), page), "lblBackupBusy");
    m_backupBusy->hide();
    v->addWidget(m_backupBusy);
    v->addStretch(1);
    connect(fill, &QPushButton::clicked, this, [this] { fillDatabaseList(m_backupDb); });
    connect(run, &QPushButton::clicked, this, &TfmMain::backupNow);
    return page;
}

// The browse dialog starts at the current source text and accepts any file. Choosing an entry in
// the database list copies its name into the target box, which the user can still edit.
QWidget* TfmMain::buildRestorePage() {
    auto* page = named(new QWidget(this), "tsRestore");
    auto* v = new QVBoxLayout(page);
    v->addWidget(note(QStringLiteral("SQL数据库还原。"), page));
    v->addWidget(note(QStringLiteral("1、数据库还原到服务器上：还原完成之前，原有数据库保持不变。"), page));
    v->addWidget(
        note(QStringLiteral("2、还原数据库时，若目标数据库是已存在的数据库，则原有数据将被覆盖。"), page));
    auto* form = new QFormLayout;
    auto* srcRow = new QHBoxLayout;
    m_restoreSource = named(new QLineEdit(page), "edtRestoreSource");
    auto* browse = makeButton(QStringLiteral("浏览..."), "btnRestoreBrowse", page);
    srcRow->addWidget(m_restoreSource, 1);
    srcRow->addWidget(browse);
    form->addRow(QStringLiteral("来源路径及文件名："), srcRow);
    auto* listRow = new QHBoxLayout;
    m_restoreList = named(new QListWidget(page), "lstDatabases");
    m_restoreList->setMaximumHeight(110);
    auto* fill = makeButton(QStringLiteral("获取清单"), "btnRestoreList", page);
    listRow->addWidget(m_restoreList, 1);
    listRow->addWidget(fill, 0, Qt::AlignTop);
    form->addRow(QStringLiteral("已有数据库清单： "), listRow);
    m_restoreTarget = named(new QLineEdit(page), "edtRestoreTarget");
    form->addRow(QStringLiteral("还原成数据库名称："), m_restoreTarget);
    v->addLayout(form);
    auto* run = makeButton(QStringLiteral("立即还原"), "btnRestore", page);
    v->addWidget(run, 0, Qt::AlignLeft);
    m_restoreReport = memo("memRestore", page);
    m_restoreReport->setPlainText(QStringLiteral("状态报告"));
    v->addWidget(m_restoreReport, 1);
    connect(browse, &QPushButton::clicked, this, [this] {
        const QString f =
            QFileDialog::getOpenFileName(this, QString(), m_restoreSource->text(), QStringLiteral("*.* (*)"));
        if (!f.isEmpty()) m_restoreSource->setText(f);
    });
    connect(fill, &QPushButton::clicked, this, &TfmMain::fillRestoreList);
    connect(m_restoreList, &QListWidget::currentTextChanged, m_restoreTarget, &QLineEdit::setText);
    connect(run, &QPushButton::clicked, this, &TfmMain::restoreNow);
    return page;
}

// The result tabs are grid, status and reference at indexes 0, 1 and 2; runSqlNow switches between
// the first two by index. The grid is read-only.
QWidget* TfmMain::buildSqlPage() {
    auto* page = named(new QWidget(this), "tsSql");
    auto* v = new QVBoxLayout(page);
    auto* listRow = new QHBoxLayout;
    listRow->addWidget(new QLabel(QStringLiteral("数据库名称："), page));
    m_sqlDb = named(new QComboBox(page), "cbSqlDB");
    listRow->addWidget(m_sqlDb, 1);
    auto* fill = makeButton(QStringLiteral("获取指定服务器所含数据库"), "btnSqlList", page);
    listRow->addWidget(fill);
    v->addLayout(listRow);
    v->addWidget(new QLabel(QStringLiteral("命令语句"), page));
    m_sqlText = memo("memSQL", page, false);
    v->addWidget(m_sqlText, 1);
    auto* run = makeButton(QStringLiteral("执行命令"), "btnRunSQL", page);
    v->addWidget(run, 0, Qt::AlignLeft);
    m_sqlPages = named(new QTabWidget(page), "pcSqlResult");
    m_sqlGrid = named(new QTableWidget(m_sqlPages), "dbgResult");
    m_sqlGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_sqlStatus = memo("memStatus", m_sqlPages);
    auto* reference = memo("memReference", m_sqlPages);
    reference->setPlainText(referenceTexts());
    m_sqlPages->addTab(m_sqlGrid, QStringLiteral("查询结果"));
    m_sqlPages->addTab(m_sqlStatus, QStringLiteral("执行状态"));
    m_sqlPages->addTab(reference, QStringLiteral("常用命令"));
    v->addWidget(m_sqlPages, 2);
    connect(fill, &QPushButton::clicked, this, [this] { fillDatabaseList(m_sqlDb); });
    connect(run, &QPushButton::clicked, this, &TfmMain::runSqlNow);
    return page;
}

// ---- account sets ----

void TfmMain::setAccountButtons() {
    // Browsing needs an open DataSet in browse state. Because of short-circuit evaluation, the
    // isEmpty calls below run only when browsing is true, so m_accSets is never null there.
    const bool browsing = m_accSets && m_accSets->isOpen() && m_accSets->isBrowsing();
    const bool editing = m_accSets && m_accSets->isEditing();
    button(QStringLiteral("btnAccAdd"))->setEnabled(browsing);
    button(QStringLiteral("btnAccEdit"))->setEnabled(browsing && !m_accSets->isEmpty());
    button(QStringLiteral("btnAccDelete"))->setEnabled(browsing && !m_accSets->isEmpty());
    button(QStringLiteral("btnAccSave"))->setEnabled(editing);
    button(QStringLiteral("btnAccCancel"))->setEnabled(editing);
}

// The old grid model, model, DataSet and connection are released in that order before opening, so
// the view never points at a deleted model. On any failure all of them stay empty, and the buttons
// end up disabled.
void TfmMain::openAccountSets() {
    m_accGrid->setModel(nullptr);
    delete m_accModel;
    m_accModel = nullptr;
    m_accSets.reset();
    m_accConn.reset();
    const ServerLogin l = login();
    const QString database = m_accDb->text().trimmed();
    if (preparePassword()) {
        try {
            m_accConn = openDatabase(l, database);
            m_accSets = std::make_unique<db::DataSet>(m_accConn.get());
            // Updates go to bs_AccInfo keyed by AccCode, AccCode values are trimmed, and each new
            // record starts with IsDisplay set to 1.
            m_accSets->setCommandText(
                QStringLiteral("select * from bs_AccInfo\r\n order by SortIndex, AccCode"));
            m_accSets->setUpdateTable(QStringLiteral("bs_AccInfo"), {QStringLiteral("AccCode")});
            m_accSets->setTrimColumns({QStringLiteral("AccCode")});
            m_accSets->onNewRecord = [](db::DataSet& ds) { ds.setValue(QStringLiteral("IsDisplay"), 1); };
            m_accSets->open();
            m_accModel = new db::DataSetModel(m_accSets.get(), this);
            using K = db::ColumnSpec::Kind;
            QVector<db::ColumnSpec> cols;
            const std::pair<const char*, const char*> titles[] = {
                {"SortIndex", "序号"},  {"AccCode", "账套代码"},    {"AccName", "账套名称"},
                {"DBName", "数据库名"}, {"CreateDate", "建立日期"}, {"IsDisplay", "显示否"},
                {"Remark", "备注"}};
            for (const auto& [field, title] : titles) {
                db::ColumnSpec c;
                c.field = QLatin1String(field);
                c.title = QString::fromUtf8(title);
                // IsDisplay shows as a check box and CreateDate as a date and time; the other
                // fields keep the default kind.
                if (c.field == QLatin1String("IsDisplay")) c.kind = K::Check;
                if (c.field == QLatin1String("CreateDate")) c.kind = K::DateTime;
                cols << c;
            }
            m_accModel->setColumns(cols);
            m_accGrid->setModel(m_accModel);
            m_accGrid->resizeColumnsToContents();
            // Each state change of the DataSet refreshes the account buttons, and each change of
            // the current record moves the grid's selection.
            connect(m_accSets.get(), &db::DataSet::stateChanged, this, &TfmMain::setAccountButtons);
            connect(m_accSets.get(), &db::DataSet::currentChanged, this,
                    [this](int row) { m_accGrid->selectRow(row); });
        } catch (const db::DbError& e) {
            m_accSets.reset();
            m_accConn.reset();
            // The connection description comes from specFor, which carries no password.
            ErrMsg(QStringLiteral("账套数据库打开失败！原因：\r") + e.text() +
                   QStringLiteral("\r连接字符串为：\r") + specFor(l, database).describe());
        }
    }
    setAccountButtons();
}

void TfmMain::addAccountSet() {
    if (!m_accSets) return;
    m_accSets->append();
    setAccountButtons();
}

void TfmMain::editAccountSet() {
    if (!m_accSets || m_accSets->isEmpty()) return;
    // The grid's current row is used when one is set; otherwise the DataSet's own record number is
    // edited.
    const int row =
        m_accGrid->currentIndex().isValid() ? m_accGrid->currentIndex().row() : m_accSets->recNo();
    m_accSets->setRecNo(row);
    m_accSets->edit();
    setAccountButtons();
}

void TfmMain::deleteAccountSet() {
    if (!m_accSets || m_accSets->isEmpty()) return;
    if (!Ask(QStringLiteral("确认删除账套信息吗？"), kCaptionAsk)) return;
    // After confirmation the grid's row becomes the record to remove. The removal is written at
    // once, and a failure cancels pending updates so the DataSet matches the server again.
    if (m_accGrid->currentIndex().isValid()) m_accSets->setRecNo(m_accGrid->currentIndex().row());
    try {
        m_accSets->remove();
        m_accSets->applyUpdates();
    } catch (const db::DbError& e) {
        m_accSets->cancelUpdates();
        ErrMsg(QStringLiteral("数据保存失败！原因：") + e.text());
    }
    setAccountButtons();
}

void TfmMain::saveAccountSet() {
    if (!m_accSets) return;
    try {
        // post runs only while a record is being edited; pending changes are then written. An
        // AbortPost ends the save without a message, while a DbError is shown.
        if (m_accSets->isEditing()) m_accSets->post();
        m_accSets->applyUpdates();
    } catch (const db::AbortPost&) {
    } catch (const db::DbError& e) {
        ErrMsg(QStringLiteral("数据保存失败！原因：") + e.text());
    }
    setAccountButtons();
}

void TfmMain::cancelAccountSet() {
    if (!m_accSets) return;
    try {
        m_accSets->cancel();
        m_accSets->cancelUpdates();
    } catch (const db::DbError& e) {
        ErrMsg(QStringLiteral("数据取消失败！原因：") + e.text());
    }
    setAccountButtons();
}

// ---- creation ----

void TfmMain::createDatabase() {
    // The name is taken untrimmed. An empty name gets its own message; other refusals come from
    // databaseNameRefusal, the same rules that kestrane::createDatabase applies again.
    const QString name = m_newDb->text();
    if (name.isEmpty()) {
        ErrMsg(QStringLiteral("请输入数据库名！"));
        return;
    }
    if (const QString refusal = databaseNameRefusal(name); !refusal.isEmpty()) {
        ErrMsg(QStringLiteral("数据库建立失败！原因：\r") + refusal);
        return;
    }
    if (!preparePassword()) return;
    // The statement is logged before it runs, so the report shows what was tried even when it
    // fails.
    addLine(m_createReport, createStatement(name));
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        kestrane::createDatabase(login(), name);
        // The wait cursor is restored in both branches before any message box opens.
        QApplication::restoreOverrideCursor();
        addLine(m_createReport, QStringLiteral("\n数据库建立成功！\n"));
        MsgBox(QStringLiteral("恭喜！数据库已成功建立！"), kCaptionNotice);
    } catch (const db::DbError& e) {
        QApplication::restoreOverrideCursor();
        addLine(m_createReport, QStringLiteral("\n数据库建立错误！原因：！\n") + e.text());
        ErrMsg(QStringLiteral("数据库建立失败！原因：\r") + e.text());
    }
}

// ---- database lists, backup, restore ----

void TfmMain::fillDatabaseList(QComboBox* list) {
    // Cleared first, so a failed fetch leaves the box empty instead of showing earlier names.
    list->clear();
    if (!preparePassword()) return;
    try {
        list->addItems(databaseList(login()));
    } catch (const db::DbError& e) {
        ErrMsg(QStringLiteral("数据库连接失败!原因：\r") + e.text());
    }
}

void TfmMain::fillRestoreList() {
    m_restoreList->clear();
    if (!preparePassword()) return;
    try {
        m_restoreList->addItems(databaseList(login()));
    } catch (const db::DbError& e) {
        ErrMsg(QStringLiteral("数据库连接失败!原因：\r") + e.text());
    }
}

void TfmMain::backupNow() {
    const QString database = m_backupDb->currentText();
    const QString file = m_backupFile->text().trimmed();
    if (database.isEmpty()) {
        ErrMsg(QStringLiteral("请选择要备份的数据库！"));
        return;
    }
    if (file.isEmpty()) {
        ErrMsg(QStringLiteral("请输入备份路径及文件名！"));
        return;
    }
    if (!preparePassword()) return;
    // The button is disabled and the busy label shown, and processEvents paints both before the
    // backup starts; runTool keeps painting the window but holds back user input until pg_dump
    // ends.
    auto* run = button(QStringLiteral("btnBackup"));
    run->setEnabled(false);
    m_backupBusy->show();
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    const ToolRun r = kestrane::backupDatabase(login(), database, file);
    if (r.ok)
        MsgBox(QStringLiteral("数据库已成功备份！备份路径及文件名为：\r计算机名：") +
                   QSysInfo::machineHostName() + QStringLiteral("\r文件名：") + file,
               kCaptionNotice);
    else
        ErrMsg(QStringLiteral("数据库备份失败！原因：\r") + r.output + QStringLiteral("\r语句为：\r") +
               r.command);
    run->setEnabled(true);
    m_backupBusy->hide();
}

void TfmMain::restoreNow() {
    // Checks run in this order: empty name, protected name, then name rules. The list is fetched
    // anew, and the target counts as present only on an exact, case-sensitive match, in which case
    // the user must confirm. If the fetch fails the list stays empty; restoreDatabase still makes
    // its own listing.
    const QString target = m_restoreTarget->text().trimmed();
    if (target.isEmpty()) {
        ErrMsg(QStringLiteral("请输入目标数据库！"));
        return;
    }
    if (isProtectedDatabase(target)) {
        ErrMsg(QStringLiteral("目标数据库不可为[%1]！").arg(target.toLower()));
        return;
    }
    if (const QString refusal = databaseNameRefusal(target); !refusal.isEmpty()) {
        ErrMsg(refusal);
        return;
    }
    fillRestoreList();
    bool present = false;
    for (int i = 0; i < m_restoreList->count(); ++i)
        present = present || m_restoreList->item(i)->text() == target;
    if (present &&
        !Ask(QStringLiteral("警告！用户当前指定的目标数据库已存在，还原后原数据库将会被覆盖。\r是否继续？"),
             kCaptionAsk))
        return;
    if (!preparePassword()) return;
    addLine(m_restoreReport, QStringLiteral("数据库正在还原中，请稍候......"));
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    RestoreResult r;
    try {
        // A DbError thrown while restoreDatabase lists or opens databases becomes an error result,
        // so it is reported in the memo like other failures.
        r = kestrane::restoreDatabase(login(), m_restoreSource->text().trimmed(), target);
    } catch (const db::DbError& e) {
        r.error = e.text();
    }
    if (r.ok) {
        addLine(m_restoreReport, QStringLiteral("\n数据库已还原成功！"));
        MsgBox(QStringLiteral("数据库已还原成功！"), kCaptionNotice);
    } else {
        addLine(m_restoreReport, QStringLiteral("数据库还原失败！原因：\n") + r.error +
                                     QStringLiteral("\n语句体为：\n") + r.command);
    }
    // Refreshed again so that the list shows the databases as they are after the restore.
    fillRestoreList();
}

// ---- SQL page ----

void TfmMain::runSqlNow() {
    // Taken when the run starts, e.g. "[14:03:27]  ", and placed before each status line of this
    // run.
    const QString stamp =
        QLatin1Char('[') + QTime::currentTime().toString(QStringLiteral("hh:mm:ss")) + QStringLiteral("]  ");
    const QString database = m_sqlDb->currentText();
    // A fresh connection is opened for every run and closes when conn leaves scope.
    const ServerLogin l = login();
    if (!preparePassword()) return;
    std::unique_ptr<db::Connection> conn;
    try {
        conn = openDatabase(l, database);
        // A trivial query proves the connection works, so a failure here is reported as a
        // connection error with the connection description rather than as a command error.
        if (!runSql(*conn, QStringLiteral("Select 1 as qq ")).ok)
            throw db::DbError(QStringLiteral("Select 1 失败"));
    } catch (const db::DbError& e) {
        ErrMsg(QStringLiteral("连接数据库失败！原因：\r") + e.text() + QStringLiteral("\r连接字符串为：\r") +
               specFor(l, database).describe());
        return;
    }
    // The status tab is shown before the command runs and stays shown on failure and for
    // statements without rows.
    m_sqlPages->setCurrentIndex(1);
    const SqlResult r = runSql(*conn, m_sqlText->toPlainText());
    if (!r.ok) {
        addLine(m_sqlStatus, stamp + r.error);
        ErrMsg(QStringLiteral("命令执行失败！原因：\r") + r.error);
        return;
    }
    if (r.hasRows) {
        // The grid is rebuilt from scratch, and every value is shown as its string form.
        m_sqlGrid->clear();
        m_sqlGrid->setColumnCount(int(r.columns.size()));
        m_sqlGrid->setHorizontalHeaderLabels(r.columns);
        m_sqlGrid->setRowCount(int(r.rows.size()));
        for (int i = 0; i < r.rows.size(); ++i)
            for (int c = 0; c < r.columns.size(); ++c)
                m_sqlGrid->setItem(i, c, new QTableWidgetItem(r.rows[i][c].toString()));
        m_sqlGrid->resizeColumnsToContents();
        // Columns are fitted to their content, then capped at 400 pixels.
        for (int c = 0; c < m_sqlGrid->columnCount(); ++c)
            m_sqlGrid->setColumnWidth(c, std::min(m_sqlGrid->columnWidth(c), 400));
        addLine(m_sqlStatus, stamp + QStringLiteral("数据集打开成功！"));
        addLine(m_sqlStatus, QStringLiteral("----------------------------"));
        m_sqlPages->setCurrentIndex(0);
    } else {
        addLine(m_sqlStatus, stamp + QStringLiteral("命令执行成功！"));
        addLine(m_sqlStatus, QStringLiteral("----------------------------"));
    }
}

} // namespace tavu::kestrane
