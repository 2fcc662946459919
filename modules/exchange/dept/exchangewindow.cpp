/*
 * The department exchange window drives DeptExchange in one of two modes and builds both the
 * export and the import group boxes, showing only the one its mode needs. initSet must run first:
 * it opens the window's own connection from the host's spec, reads the user's rights into m_flag,
 * fills the department list and, for export, the list of offered tables. A run takes the ticked
 * rows of the list and hands DeptExchange a feedback bundle whose callbacks write to the report,
 * the gauges, the error grid and the per-table counts. Import first needs loadFile, which replaces
 * the list with the file's tables and keeps the file's connection in m_file for later runs.
 */
#include "modules/exchange/dept/exchangewindow.h"

#include "common/dbfuncs.h"
#include "common/depttree.h"
#include "common/globals.h"
#include "common/grid/datagrid.h"
#include "common/help.h"
#include "common/msg.h"
#include "modules/exchange/lumbrix_windows.h"
#include "platform/db/command.h"
#include "platform/db/connection.h"
#include "platform/db/dataset.h"
#include "platform/db/dberror.h"
#include "platform/rights/rights.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QFile>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTextStream>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace tavu::lumbrix {

namespace {

// Column indexes of m_tables: ColNo carries the check box, and the hidden ColName carries the
// English table name that tickedEntries() and putCounts() match on.
enum Column { ColNo, ColCaption, ColSource, ColDone, ColName };

QPushButton* makeButton(QWidget* parent, const QString& text, const char* name) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

// Local wall-clock time, used only for the start and end lines of the report.
QString stamp() {
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

} // namespace

TMBDataInOut::TMBDataInOut(Mode mode, QWidget* parent) : QWidget(parent), m_mode(mode) {
    // Both group boxes are always built, so every member widget exists in either mode; `out` only
    // decides which box is visible and which button m_go ends up as.
    const bool out = mode == ExportMode;
    setWindowTitle(out ? QStringLiteral("数据导出(上报数据)") : QStringLiteral("数据导入(接收数据)"));
    auto* lay = new QVBoxLayout(this);
    auto* title = new QLabel(QStringLiteral("     ") + windowTitle(), this);
    title->setObjectName(QStringLiteral("pnlTitle"));
    lay->addWidget(title);

    auto* top = new QHBoxLayout;
    auto* departLabel = new QLabel(QStringLiteral("请指定要导入/导出的科系代码：  "), this);
    top->addWidget(departLabel);
    m_depart = new QComboBox(this);
    departLabel->setBuddy(m_depart);
    m_depart->setObjectName(QStringLiteral("edtDepartNO"));
    m_depart->setMinimumWidth(220);
    top->addWidget(m_depart);
    auto* timeoutLabel = new QLabel(QStringLiteral("连接超时(秒)："), this);
    top->addWidget(timeoutLabel);
    m_timeout = new QSpinBox(this);
    timeoutLabel->setBuddy(m_timeout);
    m_timeout->setObjectName(QStringLiteral("edtTimeOut"));
    // The timeout is read each time a DeptExchange is made, so a change takes effect at the next
    // run.
    m_timeout->setRange(10, 600);
    m_timeout->setValue(120);
    top->addWidget(m_timeout);
    top->addStretch();
    auto* help = makeButton(this, QStringLiteral("帮助"), "btnHelp");
    auto* close = makeButton(this, QStringLiteral("关      闭"), "btnClose");
    top->addWidget(help);
    top->addWidget(close);
    lay->addLayout(top);

    auto* body = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    m_tables = new QTreeWidget(this);
    m_tables->setObjectName(QStringLiteral("lvTables"));
    m_tables->setAccessibleName(QStringLiteral("表清单"));
    m_tables->setRootIsDecorated(false);
    m_tables->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_tables->setHeaderLabels({QStringLiteral("选择"), QStringLiteral("表名(中文含义)"),
                               QStringLiteral("来源数"), QStringLiteral("完成数"),
                               QStringLiteral("表名(英文)")});
    // The hidden column is the one the entries get their table names from, so it must stay filled
    // even though it is never shown.
    m_tables->setColumnHidden(ColName, true);
    m_tables->setColumnWidth(ColNo, 60);
    m_tables->setColumnWidth(ColCaption, 170);
    m_tables->setColumnWidth(ColSource, 70);
    m_tables->setColumnWidth(ColDone, 70);
    left->addWidget(m_tables);
    auto* listButtons = new QHBoxLayout;
    auto* all = makeButton(this, QStringLiteral("全选"), "btnSelectAll");
    auto* none = makeButton(this, QStringLiteral("全否"), "btnSelectNone");
    auto* chosen = makeButton(this, QStringLiteral("勾中所选"), "btnCheckSelected");
    listButtons->addWidget(all);
    listButtons->addWidget(none);
    listButtons->addWidget(chosen);
    left->addLayout(listButtons);
    body->addLayout(left, 2);

    auto* right = new QVBoxLayout;
    auto* exportBox = new QGroupBox(QStringLiteral("  数据导出(上报数据)"), this);
    exportBox->setObjectName(QStringLiteral("pnlExport"));
    {
        auto* g = new QGridLayout(exportBox);
        auto* fileLabel = new QLabel(QStringLiteral("导出文件："), exportBox);
        g->addWidget(fileLabel, 0, 0);
        m_exportFile = new QLineEdit(exportBox);
        fileLabel->setBuddy(m_exportFile);
        m_exportFile->setObjectName(QStringLiteral("edtFile"));
        g->addWidget(m_exportFile, 0, 1);
        auto* saveAs = makeButton(exportBox, QStringLiteral("另存为..."), "btnSaveAs");
        g->addWidget(saveAs, 0, 2);
        m_onlyNew = new QCheckBox(QStringLiteral("仅导出未导出过的数据  (除宿舍入住人员信息)"), exportBox);
        m_onlyNew->setObjectName(QStringLiteral("chkOnlyNew"));
        m_onlyNew->setChecked(true);
        g->addWidget(m_onlyNew, 1, 0, 1, 3);
        m_rowByRowOut = new QCheckBox(QStringLiteral("用逐条记录方式导出数据"), exportBox);
        m_rowByRowOut->setObjectName(QStringLiteral("chkRowByRowOut"));
        g->addWidget(m_rowByRowOut, 2, 0, 1, 3);
        auto* go = makeButton(exportBox, QStringLiteral("立即导出"), "btnExport");
        // m_go starts as the export button; in import mode it is replaced by the import button
        // further down. applyRights() and setRunning() enable and disable only this one button.
        m_go = go;
        g->addWidget(go, 3, 2);
        connect(saveAs, &QPushButton::clicked, this, [this] {
            // The suggested file name carries the current user's ID, for example 导出数据_<user>.db.
            const QString f = QFileDialog::getSaveFileName(
                this, QString(), QStringLiteral("导出数据_") + gUserID + QStringLiteral(".db"),
                QStringLiteral("*.db"));
            if (!f.isEmpty()) m_exportFile->setText(f);
        });
        connect(go, &QPushButton::clicked, this, &TMBDataInOut::runExport);
    }
    auto* importBox = new QGroupBox(QStringLiteral("  数据导入(接收数据)"), this);
    importBox->setObjectName(QStringLiteral("pnlImport"));
    {
        auto* g = new QGridLayout(importBox);
        auto* fileLabel = new QLabel(QStringLiteral("来源文件："), importBox);
        g->addWidget(fileLabel, 0, 0);
        m_fromFile = new QLineEdit(importBox);
        fileLabel->setBuddy(m_fromFile);
        m_fromFile->setObjectName(QStringLiteral("edtFromFile"));
        g->addWidget(m_fromFile, 0, 1);
        auto* browse = makeButton(importBox, QStringLiteral("浏览..."), "btnBrowse");
        g->addWidget(browse, 0, 2);
        m_rowByRow = new QCheckBox(QStringLiteral("用逐条记录方式导入数据"), importBox);
        m_rowByRow->setObjectName(QStringLiteral("chkRowByRow"));
        g->addWidget(m_rowByRow, 1, 0, 1, 3);
        m_showReason = new QCheckBox(QStringLiteral("如果导入出错，显示后台返回信息"), importBox);
        m_showReason->setObjectName(QStringLiteral("chkShowReason"));
        m_showReason->setChecked(true);
        g->addWidget(m_showReason, 2, 0, 1, 3);
        auto* go = makeButton(importBox, QStringLiteral("立即导入"), "btnImport");
        if (!out) m_go = go;
        g->addWidget(go, 3, 2);
        connect(browse, &QPushButton::clicked, this, [this] {
            const QString f = QFileDialog::getOpenFileName(
                this, QString(), QString(), QStringLiteral("*.db *.dat (*.db *.dat);;所有文件(*.*) (*)"));
            // A chosen file is opened at once: the table list is replaced by the file's tables.
            if (!f.isEmpty()) loadFile(f);
        });
        connect(go, &QPushButton::clicked, this, &TMBDataInOut::runImport);
        // Pressing Enter in the source field loads the trimmed path; an empty or blank field does
        // nothing.
        connect(m_fromFile, &QLineEdit::returnPressed, this, [this] {
            if (!m_fromFile->text().trimmed().isEmpty()) loadFile(m_fromFile->text().trimmed());
        });
    }
    exportBox->setVisible(out);
    importBox->setVisible(!out);
    right->addWidget(exportBox);
    right->addWidget(importBox);
    auto* gauges = new QGridLayout;
    gauges->addWidget(new QLabel(QStringLiteral("总进度："), this), 0, 0);
    m_total = new QProgressBar(this);
    m_total->setObjectName(QStringLiteral("pbTotal"));
    gauges->addWidget(m_total, 0, 1);
    gauges->addWidget(new QLabel(QStringLiteral("分进度："), this), 1, 0);
    m_part = new QProgressBar(this);
    m_part->setObjectName(QStringLiteral("pbPart"));
    gauges->addWidget(m_part, 1, 1);
    m_cancelButton = makeButton(this, QStringLiteral("取消"), "btnCancel");
    m_cancelButton->setEnabled(false);
    gauges->addWidget(m_cancelButton, 1, 2);
    right->addLayout(gauges);
    auto* saveReport = makeButton(this, QStringLiteral("报告另存为..."), "btnSaveReport");
    right->addWidget(saveReport);
    m_pages = new QTabWidget(this);
    m_report = new QPlainTextEdit(this);
    m_report->setObjectName(QStringLiteral("memReport"));
    m_report->setReadOnly(true);
    m_report->setAccessibleName(QStringLiteral("状态报告"));
    m_pages->addTab(m_report, QStringLiteral("状态报告"));
    auto* errorPage = new QWidget(this);
    {
        auto* v = new QVBoxLayout(errorPage);
        // Made without a connection; showErrorRows() attaches m_conn before each open.
        m_errorData = new db::DataSet(nullptr, this);
        m_errorData->setObjectName(QStringLiteral("adoErrorData"));
        m_errorGrid = new DataGrid(errorPage);
        m_errorGrid->setObjectName(QStringLiteral("DBGridEhErrorData"));
        m_errorGrid->setGridReadOnly(true);
        m_errorGrid->setAccessibleName(QStringLiteral("错误数据"));
        v->addWidget(m_errorGrid, 1);
        auto* exportErrors = makeButton(errorPage, QStringLiteral("导出错误数据..."), "btnExportErrorData");
        m_exportErrors = exportErrors;
        auto* row = new QHBoxLayout;
        row->addStretch();
        row->addWidget(exportErrors);
        v->addLayout(row);
        connect(exportErrors, &QPushButton::clicked, this, [this] {
            // Without the export right the click does nothing, even if the button happens to be
            // enabled.
            if (m_flag.CanExport <= 0) return;
            if (!m_errorData->isOpen() || m_errorData->isEmpty()) {
                ErrMsg(QStringLiteral("无数据可导出！"));
                return;
            }
            ExportGrid(m_errorGrid, windowTitle() + QStringLiteral("_错误数据"), true, true);
        });
    }
    m_pages->addTab(errorPage, QStringLiteral("错误数据"));
    // The changes made to the exchanged tables' columns, kept out of sight.
    m_log = new QPlainTextEdit(this);
    m_log->setObjectName(QStringLiteral("mmLog"));
    m_log->setReadOnly(true);
    m_log->setVisible(false);
    right->addWidget(m_pages, 1);
    body->addLayout(right, 3);
    lay->addLayout(body, 1);

    connect(close, &QPushButton::clicked, this, &QWidget::close);
    connect(help, &QPushButton::clicked, this, [this] { showHelp(objectName(), this); });
    // Captures only `this`, so the copies held by the two connections below act on the same list.
    auto tickAll = [this](bool on) {
        for (int i = 0; i < m_tables->topLevelItemCount(); ++i)
            m_tables->topLevelItem(i)->setCheckState(ColNo, on ? Qt::Checked : Qt::Unchecked);
    };
    connect(all, &QPushButton::clicked, this, [tickAll] { tickAll(true); });
    connect(none, &QPushButton::clicked, this, [tickAll] { tickAll(false); });
    connect(chosen, &QPushButton::clicked, this, [this] {
        for (QTreeWidgetItem* it : m_tables->selectedItems())
            it->setCheckState(ColNo, Qt::Checked);
    });
    // A double-click flips the row's tick, whichever column was clicked.
    connect(m_tables, &QTreeWidget::itemDoubleClicked, this, [](QTreeWidgetItem* it, int) {
        it->setCheckState(ColNo, it->checkState(ColNo) == Qt::Checked ? Qt::Unchecked : Qt::Checked);
    });
    // Only a flag is set here: DeptExchange polls it through fb.cancelled, and setRunning() clears
    // it at the start and at the end of every run.
    connect(m_cancelButton, &QPushButton::clicked, this, [this] { m_cancel = true; });
    connect(saveReport, &QPushButton::clicked, this, [this] {
        const QString f = QFileDialog::getSaveFileName(this, QString(), QStringLiteral("数据导出报告.Log"),
                                                       QStringLiteral("*.Log"));
        if (f.isEmpty()) return;
        QFile file(f);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Text)) {
            ErrMsg(QStringLiteral("报告无法保存：") + file.errorString());
            return;
        }
        // The temporary stream flushes when the statement ends, before `file` closes at the end of
        // the lambda.
        QTextStream(&file) << reportText();
    });
}

TMBDataInOut::~TMBDataInOut() = default;

void TMBDataInOut::initSet(const db::Connection& host) {
    // A copy of the host's spec gives the window its own connection, so its transactions and
    // statements stay apart from the program's.
    db::ConnectionSpec spec = host.spec();
    m_conn = db::Connection::open(spec);
    // The window's own record of the user's rights: exporting needs the export right, importing
    // the new right (and the edit right to replace a resident's bed).
    m_flag = myGetThisUserFlag(gUserID, QString::fromLatin1(m_mode == ExportMode ? kExportKey : kImportKey),
                               QString(), 1, m_conn.get());
    applyRights();
    // The department filter is appended as SQL text, and its values are bound to the command
    // afterwards through bindTo() before exec().
    const DeptRightsFilter rights = DepartRightsSQL(false);
    db::Command cmd(*m_conn,
                    QStringLiteral("select DepartNO, DepartName from bs_Depart where 1=1 and DepartNO in ") +
                        rights.sql + QStringLiteral(" order by DepartNO "));
    rights.bindTo(cmd);
    cmd.exec();
    m_depart->clear();
    while (cmd.next())
        m_depart->addItem(cmd.value(0).toString() + QStringLiteral("---") + cmd.value(1).toString());
    // No department is chosen at first, so departNo() returns an empty text and an export is
    // refused until the user picks one.
    m_depart->setCurrentIndex(-1);
    // Only an export lists tables here; an import window gets its list from the file in
    // loadFile().
    if (m_mode == ExportMode) {
        DeptExchange ex(*m_conn, gUserID, m_timeout->value());
        fillTables(ex.offeredTables());
    }
    m_pages->setCurrentWidget(m_report);
}

void TMBDataInOut::applyRights() {
    // Export needs the export right and import the new right. The error-grid export button needs
    // the export right in both modes.
    const bool may = m_mode == ExportMode ? m_flag.CanExport > 0 : m_flag.CanNew > 0;
    m_go->setEnabled(may);
    m_exportErrors->setEnabled(m_flag.CanExport > 0);
}

bool TMBDataInOut::mayRun() {
    // runExport and runImport are public, so the rights are checked here again and not only
    // through the disabled button.
    if (m_mode == ExportMode && m_flag.CanExport <= 0) {
        ErrMsg(QStringLiteral("对不起，您没有导出数据的权限！"));
        return false;
    }
    if (m_mode == ImportMode && m_flag.CanNew <= 0) {
        ErrMsg(QStringLiteral("对不起，您没有新增数据的权限，不能导入数据！"));
        return false;
    }
    return true;
}

// Rows are numbered from 1 and all start unticked with blank counts; the previous list is dropped.
void TMBDataInOut::fillTables(const QVector<ExchangeEntry>& entries) {
    m_tables->clear();
    int n = 0;
    for (const ExchangeEntry& e : entries) {
        auto* it = new QTreeWidgetItem(m_tables);
        it->setText(ColNo, QString::number(++n));
        it->setCheckState(ColNo, Qt::Unchecked);
        it->setText(ColCaption, e.caption);
        it->setText(ColName, e.table);
    }
}

// Clears the counts of every row, ticked or not, so no figures from an earlier run remain; the
// returned entries start at zero counts.
QVector<ExchangeEntry> TMBDataInOut::tickedEntries() const {
    QVector<ExchangeEntry> out;
    for (int i = 0; i < m_tables->topLevelItemCount(); ++i) {
        QTreeWidgetItem* it = m_tables->topLevelItem(i);
        it->setText(ColSource, QString());
        it->setText(ColDone, QString());
        if (it->checkState(ColNo) == Qt::Checked)
            out << ExchangeEntry{it->text(ColName), it->text(ColCaption), 0, 0};
    }
    return out;
}

// Every row whose name matches, ignoring letter case, gets the entry's counts; an entry with no
// matching row changes nothing.
void TMBDataInOut::putCounts(const QVector<ExchangeEntry>& done) {
    for (const ExchangeEntry& e : done)
        for (int i = 0; i < m_tables->topLevelItemCount(); ++i) {
            QTreeWidgetItem* it = m_tables->topLevelItem(i);
            if (it->text(ColName).compare(e.table, Qt::CaseInsensitive) != 0) continue;
            it->setText(ColSource, QString::number(e.source));
            it->setText(ColDone, QString::number(e.done));
        }
}

// "0101---Maths" gives "0101"; a text without the separator is returned trimmed as a whole, and an
// empty selection gives an empty text.
QString TMBDataInOut::departNo() const {
    const QString t = m_depart->currentText();
    const int at = t.indexOf(QStringLiteral("---"));
    return at < 0 ? t.trimmed() : t.left(at).trimmed();
}

void TMBDataInOut::say(const QString& line) {
    m_report->appendPlainText(line);
}

QString TMBDataInOut::reportText() const {
    return m_report->toPlainText();
}

QString TMBDataInOut::logText() const {
    return m_log->toPlainText();
}

// Each callback captures `this`, so the bundle is only usable while the window exists; it is made
// afresh for each run.
ExchangeFeedback TMBDataInOut::feedback() {
    ExchangeFeedback fb;
    fb.report = [this](const QString& s) { say(s); };
    fb.log = [this](const QString& s) { m_log->appendPlainText(s); };
    fb.error = [](const QString& s) { ErrMsg(s); };
    // The maximum is at least 1, so a table with no rows still has a valid range. Events are
    // processed only when the value is a multiple of 50 (0, 50, 100 …), so the gauge repaints and
    // 取消 is seen without slowing every row.
    fb.part = [this](int v, int m) {
        m_part->setMaximum(qMax(1, m));
        m_part->setValue(v);
        if (v % 50 == 0) QApplication::processEvents();
    };
    fb.cancelled = [this] { return m_cancel; };
    fb.errorRows = [this](const QString& sql) { showErrorRows(sql); };
    // Each finished or skipped entry adds one to the total gauge, whose maximum the run sets to
    // the number of ticked entries.
    fb.tableDone = [this](const ExchangeEntry& e) {
        putCounts({e});
        m_total->setValue(m_total->value() + 1);
        QApplication::processEvents();
    };
    return fb;
}

void TMBDataInOut::setRunning(bool running) {
    m_cancel = false;
    m_cancelButton->setEnabled(running);
    // The window answers clicks while it works (the gauge and 取消): a second run is not started
    // on top of the first.
    if (running)
        m_go->setEnabled(false);
    else
        applyRights();
}

void TMBDataInOut::runExport() {
    if (!mayRun()) return;
    const QString file = m_exportFile->text().trimmed();
    if (file.isEmpty()) {
        ErrMsg(QStringLiteral("请指定文件名！"));
        return;
    }
    if (departNo().isEmpty()) {
        ErrMsg(QStringLiteral("请指定要导出数据的科系代码！"));
        m_depart->setFocus();
        return;
    }
    QVector<ExchangeEntry> entries = tickedEntries();
    m_report->clear();
    say(QStringLiteral("[开始时间]") + stamp());
    // With nothing ticked, the maximum is still 1 rather than 0.
    m_total->setMaximum(qMax(1, entries.size()));
    m_total->setValue(0);
    setRunning(true);
    bool finished = false;
    // On a DbError the buttons are restored before the box is shown, and no end stamp is written.
    try {
        DeptExchange ex(*m_conn, gUserID, m_timeout->value());
        finished = ex.exportTo(file, departNo(), entries, m_onlyNew->isChecked(), feedback(),
                               m_rowByRowOut->isChecked(), m_showReason->isChecked());
    } catch (const db::DbError& e) {
        setRunning(false);
        ErrMsg(e.text());
        return;
    }
    setRunning(false);
    say(QStringLiteral("\r[结束时间]") + stamp());
    m_part->setValue(m_part->maximum());
    // The closing box appears only when exportTo() returned true; when a run stopped, its reason
    // was already given through the feedback.
    if (finished) MsgBox(QStringLiteral("数据处理完毕！"), kCaptionNotice);
}

void TMBDataInOut::showErrorRows(const QString& sql) {
    // The previous statement's rows are closed first. An empty statement clears the grid;
    // otherwise the rows are read on m_conn and page 1, the error page, is brought to the front.
    m_errorData->close();
    if (sql.isEmpty()) {
        m_errorGrid->setDataSet(nullptr);
        return;
    }
    m_errorData->setConnection(m_conn.get());
    m_errorData->setCommandText(sql);
    m_errorData->open();
    m_errorGrid->setDataSet(m_errorData);
    m_pages->setCurrentIndex(1);
}

int TMBDataInOut::errorRowCount() const {
    // Zero while no check has filled the grid.
    return m_errorData->isOpen() ? m_errorData->rowCount() : 0;
}

bool TMBDataInOut::loadFile(const QString& fileName) {
    // The field shows the path even when opening fails.
    m_fromFile->setText(fileName);
    try {
        db::ConnectionSpec spec;
        spec.database = fileName;
        // A missing file is raised as a DbError, so it shares the catch below and its message box.
        if (!QFile::exists(fileName)) throw db::DbError(QStringLiteral("文件不存在：") + fileName);
        auto file = db::Connection::open(spec);
        fillTables(DeptExchange::fileTables(*file));
        // m_file is replaced only after the file's table list was read; if reading fails, the list
        // keeps its old rows.
        m_file = std::move(file);
        return true;
    } catch (const db::DbError& e) {
        // After any failure no file is kept, so the next runImport() tries to load it again.
        m_file.reset();
        ErrMsg(QStringLiteral("来源数据无法打开！原因：\r") + e.text());
        return false;
    }
}

void TMBDataInOut::runImport() {
    if (!mayRun()) return;
    if (m_fromFile->text().trimmed().isEmpty()) {
        ErrMsg(QStringLiteral("请指定来源文件名！"));
        return;
    }
    // A file that is already open is reused; the path is loaded only when none is open.
    if (!m_file && !loadFile(m_fromFile->text().trimmed())) return;
    QVector<ExchangeEntry> entries = tickedEntries();
    m_report->clear();
    say(QStringLiteral("[开始时间]") + stamp());
    m_total->setMaximum(qMax(1, entries.size()));
    m_total->setValue(0);
    setRunning(true);
    bool finished = true;
    try {
        DeptExchange ex(*m_conn, gUserID, m_timeout->value());
        // Without the edit right, rows that would replace a resident's existing bed are reported
        // and left out.
        ex.setMayReplace(m_flag.CanEdit > 0);
        finished = ex.importFrom(*m_file, departNo(), entries, m_rowByRow->isChecked(),
                                 m_showReason->isChecked(), feedback());
    } catch (const db::DbError& e) {
        setRunning(false);
        // An import error goes into the report as well as into a box, so the saved report keeps
        // it.
        say(e.text());
        ErrMsg(e.text());
        return;
    }
    setRunning(false);
    say(QStringLiteral("\r[结束时间]") + stamp());
    m_part->setValue(m_part->maximum());
    if (finished) MsgBox(QStringLiteral("数据处理完毕！"), kCaptionNotice);
}

QWidget* openDeptExchange(HostScreen* host, db::Connection* conn, int code) {
    // Code 55 opens an export window; any other code opens an import window.
    const bool out = code == 55;
    const QString key = QString::fromLatin1(out ? TMBDataInOut::kExportKey : TMBDataInOut::kImportKey);
    // The factory names the window by its rights key and runs initSet() before handing it over;
    // initSet() can throw db::DbError.
    return openChildWindow(host, key, [&]() -> std::unique_ptr<TMBDataInOut> {
        auto w = std::make_unique<TMBDataInOut>(out ? TMBDataInOut::ExportMode : TMBDataInOut::ImportMode);
        w->setObjectName(key);
        w->initSet(*conn);
        return w;
    });
}

} // namespace tavu::lumbrix
