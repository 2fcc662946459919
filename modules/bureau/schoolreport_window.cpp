/*
 * A school chooses departments, a class code and an entrance-date range, previews the four report
 * tables in the grids, and writes them into a report file for the education bureau. initSet must
 * run first, because it sets the connection that the other methods use. seek builds the
 * ReportTable list with reportTables and opens each of the four data sets of the panes on that
 * table's gridSql and parameters. exportReport hands the same list to writeReportFile and routes
 * its feedback into the memo, error boxes and gauge.
 */
#include "modules/bureau/schoolreport_window.h"

#include "common/globals.h"
#include "common/grid/datagrid.h"
#include "common/help.h"
#include "common/helpers.h"
#include "common/moduleentry.h"
#include "common/msg.h"
#include "modules/base/student/student_rules.h"
#include "modules/bureau/reportpanes.h"
#include "modules/bureau/schoolimport.h"
#include "platform/db/command.h"
#include "platform/db/connection.h"
#include "platform/db/dataset.h"
#include "platform/db/dberror.h"

#include "common/input/dateinput.h"
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QVBoxLayout>

namespace tavu::zentaro {

QString Tfmbs_ExportDataToJW::studentTitle(const QString& field) {
    return prandel::reportStudentTitle(field);
}

Tfmbs_ExportDataToJW::Tfmbs_ExportDataToJW(QWidget* parent) : QWidget(parent) {
    setWindowTitle(QStringLiteral("导出数据到教委"));
    auto* lay = new QVBoxLayout(this);

    auto* criteria = new QGridLayout;
    m_byDepart = new QCheckBox(QStringLiteral("系部/学部"), this);
    m_byDepart->setObjectName(QStringLiteral("chkDepartNO"));
    m_depart = new QComboBox(this);
    m_depart->setObjectName(QStringLiteral("edtDepartNO"));
    m_depart->setAccessibleName(QStringLiteral("系部/学部"));
    m_depart->setMinimumWidth(220);
    m_byClass = new QCheckBox(QStringLiteral("班级代码"), this);
    m_byClass->setObjectName(QStringLiteral("chkClassNO_L"));
    m_class = new QLineEdit(this);
    m_class->setObjectName(QStringLiteral("edtClassNO_L"));
    m_class->setAccessibleName(QStringLiteral("班级代码"));
    m_class->setMaxLength(15);
    m_byInDate = new QCheckBox(QStringLiteral("入学日期(从...到)"), this);
    m_byInDate->setObjectName(QStringLiteral("chkIndate"));
    m_from = new DateInput(this);
    m_from->setObjectName(QStringLiteral("edtInDate1"));
    m_from->setAccessibleName(QStringLiteral("入学日期(从)"));
    m_from->setCalendarPopup(true);
    m_from->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    m_to = new DateInput(this);
    m_to->setObjectName(QStringLiteral("edtInDate2"));
    m_to->setAccessibleName(QStringLiteral("入学日期(到)"));
    m_to->setCalendarPopup(true);
    m_to->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    criteria->addWidget(m_byDepart, 0, 0);
    criteria->addWidget(m_depart, 0, 1, 1, 3);
    criteria->addWidget(m_byClass, 1, 0);
    criteria->addWidget(m_class, 1, 1, 1, 3);
    criteria->addWidget(m_byInDate, 2, 0);
    auto* range = new QHBoxLayout;
    range->addWidget(m_from);
    range->addWidget(new QLabel(QStringLiteral("到"), this));
    range->addWidget(m_to);
    range->addStretch();
    criteria->addLayout(range, 2, 1, 1, 3);

    auto* buttons = new QVBoxLayout;
    auto* seekButton = makeButton(this, QStringLiteral("查询"), "btnSeek");
    m_export = makeButton(this, QStringLiteral("导出..."), "btnExport");
    // Stays disabled until seek has opened all four grids; exportReport also checks m_queried.
    m_export->setEnabled(false);
    auto* help = makeButton(this, QStringLiteral("帮助"), "btnHelp");
    auto* close = makeButton(this, QStringLiteral("关      闭"), "btnClose");
    m_showSql = new QCheckBox(QStringLiteral("显示建表语句"), this);
    m_showSql->setObjectName(QStringLiteral("cbShowSQL"));
    buttons->addWidget(seekButton);
    buttons->addWidget(m_export);
    buttons->addWidget(m_showSql);
    buttons->addStretch();
    buttons->addWidget(help);
    buttons->addWidget(close);

    auto* top = new QHBoxLayout;
    top->addLayout(criteria, 1);
    top->addLayout(buttons);
    // The four data sets and grids of m_panes are used by index 0 to 3, matching the order of
    // reportTables: departments, majors, classes, students.
    m_panes = addReportPanes(this, lay, top);
    resize(900, 640);

    connect(seekButton, &QPushButton::clicked, this, &Tfmbs_ExportDataToJW::seek);
    connect(m_export, &QPushButton::clicked, this, &Tfmbs_ExportDataToJW::exportReport);
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    // Help is looked up by objectName, which openSchoolReport sets to kWindowKey.
    connect(help, &QPushButton::clicked, this, [this] { showHelp(objectName(), this); });
}

Tfmbs_ExportDataToJW::~Tfmbs_ExportDataToJW() = default;

void Tfmbs_ExportDataToJW::initSet(db::Connection* conn) {
    m_conn = conn;
    // A DbError from this query is not caught here; it reaches the caller, as the header promises.
    db::Command cmd(*conn, QStringLiteral("select DepartNO, DepartName from bs_Depart order by DepartNO"));
    cmd.exec();
    m_depart->clear();
    while (cmd.next())
        m_depart->addItem(cmd.value(0).toString() + QStringLiteral("  ") + cmd.value(1).toString(),
                          cmd.value(0).toString());
    for (db::DataSet* ds : m_panes.sets)
        ds->setConnection(conn);
    // Only the columns, for the student grid's titles until a query ran.
    db::DataSet* students = m_panes.sets[3];
    // "where 1=2" returns no rows, only the columns, so the student grid has its titles before the
    // first query.
    students->setCommandText(QStringLiteral("select * from bs_Student where 1=2"));
    students->open();
    m_panes.grids[3]->setDataSet(students, reportStudentColumns(*students));
}

// Every field is read even when its box is unchecked; reportTables uses a value only when its flag
// is set. The end date is passed as chosen: 2020-09-01 to 2020-09-30 becomes InDate < 2020-10-01
// there.
ReportCriteria Tfmbs_ExportDataToJW::criteria() const {
    ReportCriteria c;
    c.byDepart = m_byDepart->isChecked();
    c.departNo = m_depart->currentData().toString();
    c.byClass = m_byClass->isChecked();
    c.classNo = m_class->text().trimmed();
    c.byInDate = m_byInDate->isChecked();
    c.from = m_from->date();
    c.to = m_to->date();
    return c;
}

void Tfmbs_ExportDataToJW::say(const QString& line) {
    m_panes.report->appendPlainText(line);
}

QString Tfmbs_ExportDataToJW::reportText() const {
    return m_panes.report->toPlainText();
}

void Tfmbs_ExportDataToJW::seek() {
    m_panes.report->clear();
    try {
        m_tables = reportTables(*m_conn, criteria());
        // This assumes reportTables returns exactly four tables in pane order.
        for (int i = 0; i < 4; ++i) {
            db::DataSet* ds = m_panes.sets[i];
            ds->close();
            // Parameters are cleared first so that, for example, a DepartNO bound by an earlier
            // query with other criteria is not left on the set.
            ds->clearParams();
            ds->setCommandText(m_tables[i].gridSql());
            for (auto it = m_tables[i].params.begin(); it != m_tables[i].params.end(); ++it)
                ds->setParam(it.key(), it.value());
            ds->open();
            // The grid's columns are chosen by the table's name in the file.
            m_panes.grids[i]->setDataSet(ds, reportColumns(*ds, m_tables[i].fileTable));
        }
    } catch (const db::DbError& e) {
        ErrMsg(QStringLiteral("查询失败！原因：\r") + e.text());
        return;
    }
    m_queried = true;
    m_export->setEnabled(true);
}

void Tfmbs_ExportDataToJW::exportReport() {
    if (!m_queried) {
        ErrMsg(QStringLiteral("请先查询出要导出的数据后再执行本操作！"));
        return;
    }
    QString file;
    if (m_chooser) {
        file = m_chooser(this);
    } else {
        file = QFileDialog::getSaveFileName(this, QStringLiteral("导出数据到教委"), QString(),
                                            QStringLiteral("数据文件(*.dat *.mdb);;所有文件(*.*)"));
        // Only the dialog's answer gets a default suffix: "report" becomes "report.dat". A name
        // from the chooser is used as it is.
        if (!file.isEmpty() && QFileInfo(file).suffix().isEmpty()) file += QStringLiteral(".dat");
    }
    if (file.isEmpty()) return;
    // Cleared so that the memo holds only this export's lines.
    m_panes.report->clear();
    ReportFeedback fb;
    fb.report = [this](const QString& s) { say(s); };
    fb.error = [](const QString& s) { ErrMsg(s); };
    fb.gauge = [this](int v, int m) {
        // qMax keeps the maximum at 1 or more. An empty table (maximum 0) would otherwise give a
        // 0..0 range, which QProgressBar shows as a busy indicator.
        m_panes.gauge->setMaximum(qMax(1, m));
        m_panes.gauge->setValue(v);
        // Events run at rows 0, 50, 100 and so on, so the window repaints during a long copy
        // without paying for it on every row.
        if (v % 50 == 0) QApplication::processEvents();
    };
    fb.showSql = m_showSql->isChecked();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    bool done = false;
    try {
        done = writeReportFile(*m_conn, file, m_tables,
                               reportRemark(GetSchoolName(), gUserID, QDateTime::currentDateTime()), fb);
    } catch (const db::DbError& e) {
        // The cursor is restored before the message box, and the error is also left in the memo
        // beside the lines written so far.
        QApplication::restoreOverrideCursor();
        say(e.text());
        ErrMsg(e.text());
        return;
    }
    QApplication::restoreOverrideCursor();
    // When done is false, no completion notice is shown.
    if (done) MsgBox(QStringLiteral("数据导出完毕！"), kCaptionNotice);
}

QWidget* openSchoolReport(HostScreen* host, db::Connection* conn, int code) {
    // The function code is not used; the window is found or made by its key alone.
    Q_UNUSED(code);
    const QString key = QString::fromLatin1(Tfmbs_ExportDataToJW::kWindowKey);
    // The factory names the window with the key and runs initSet on the given connection; a
    // DbError from initSet is not caught here.
    return openChildWindow(host, key, [&]() -> std::unique_ptr<Tfmbs_ExportDataToJW> {
        auto w = std::make_unique<Tfmbs_ExportDataToJW>();
        w->setObjectName(key);
        w->initSet(conn);
        return w;
    });
}

} // namespace tavu::zentaro
