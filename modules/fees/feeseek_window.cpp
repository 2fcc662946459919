/*
 * Builds the fee query windows: a shared filter panel where a check box switches each filter on, a
 * read-only result grid over adoMain, and the members that turn the panel into a statement.
 * btnInitSetClick checks the module right and then fills the department look-up, which cascades to
 * classes and students; the task look-up is filled on its own. The 查找 button runs the member's
 * search, which reads filter() (and, for arrears, options()), gets its statement from the query
 * code and hands it to openResult. openResult checks the statement before closing the grid, and if
 * opening still fails it reopens the previous statement with m_lastParams.
 */
#include "modules/fees/feeseek_window.h"

#include "common/grid/datagrid.h"
#include "common/msg.h"
#include "modules/fees/feepickers.h"
#include "platform/db/command.h"
#include "platform/db/connection.h"
#include "platform/db/dataset.h"

#include "common/input/dateinput.h"
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

namespace tavu::fees {

namespace {

// Every grid column built here is read-only. The field name is read as Latin-1 and the title as
// UTF-8, because the titles are Chinese literals.
db::ColumnSpec col(const char* field, const char* title) {
    db::ColumnSpec c;
    c.field = QString::fromLatin1(field);
    c.title = QString::fromUtf8(title);
    c.readOnly = true;
    return c;
}

// Shows only the date part. A value that converts to a valid date-time is formatted as yyyy-MM-dd;
// any other value shows the first 10 characters of its text. A null value shows as an empty cell.
db::ColumnSpec dateCol(const char* field, const char* title) {
    db::ColumnSpec c = col(field, title);
    // The lambda captures nothing, so the column spec can be copied freely into the column lists
    // below.
    c.display = [](const QVariant& v) -> QVariant {
        if (v.isNull()) return QString();
        const QDateTime dt = v.toDateTime();
        return dt.isValid() ? dt.date().toString(QStringLiteral("yyyy-MM-dd")) : v.toString().left(10);
    };
    return c;
}

// Creates the named switch for one filter. A filter stays off until its box is ticked, unless the
// caller passes ticked as true.
QCheckBox* filterBox(QWidget* parent, const char* name, const char* text, bool ticked = false) {
    auto* b = new QCheckBox(QString::fromUtf8(text), parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setChecked(ticked);
    return b;
}

// The box takes its width from a minimum of 12 characters rather than from its items, so refilling
// it does not resize the filter grid.
QComboBox* lookUp(QWidget* parent, const char* name, const char* accessible) {
    auto* c = new QComboBox(parent);
    c->setObjectName(QString::fromLatin1(name));
    c->setAccessibleName(QString::fromUtf8(accessible));
    c->setMinimumContentsLength(12);
    c->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    return c;
}

// Fills a look-up with code + name rows of a statement; the code is the item's data.
void fillLookUp(QComboBox* box, db::Connection& conn, const QString& sql, const QVariantMap& params,
                const QString& failure, const QString& shownStatement = {}) {
    // The rows are read first: filling the box moves its current item, and the look-ups that
    // follow it read from the same connection.
    QVector<QPair<QString, QString>> items;
    // If the read fails, the error is shown and items stays empty, so the box is still cleared
    // below and ends up with no rows.
    try {
        items = readCodeRows(conn, sql, params);
    } catch (const std::exception& e) {
        ErrMsg(failure + QStringLiteral("\r") + QString::fromUtf8(e.what()) +
               (shownStatement.isEmpty() ? QString() : QStringLiteral("\r") + shownStatement));
    }
    // Signals are blocked, so clearing and refilling does not emit currentIndexChanged. For this
    // reason loadDeparts and loadClasses call the next loader themselves.
    const QSignalBlocker quiet(box);
    box->clear();
    // The item shows the code, two spaces and the name. Its data is the bare code, which chosen()
    // and the cascading loaders read.
    for (const auto& [code, name] : items)
        box->addItem(code + QStringLiteral("  ") + name, code);
}

// A filter applies only when its box is ticked and its look-up has a current item. An empty
// look-up (index -1) gives no filter even when its box is ticked.
std::optional<QString> chosen(const QCheckBox* on, const QComboBox* box) {
    if (!on->isChecked() || box->currentIndex() < 0) return std::nullopt;
    return box->currentData().toString();
}

} // namespace

// Lays out the filter panel in a grid of three rows and six columns. Members can add more rows
// below through filterGrid().
TMBFM_FeeSeek::TMBFM_FeeSeek(const QString& name, const QString& caption, QWidget* parent)
    : TMBFM_BaseInfo(name, caption, parent) {
    pnFilter = new QFrame(pnClient);
    pnFilter->setObjectName(QStringLiteral("pnFilter"));
    m_grid = new QGridLayout(pnFilter);
    cbDepart = filterBox(pnFilter, "cbDepart", "科系：");
    lcDepart = lookUp(pnFilter, "lcDepart", "科系");
    cbClass = filterBox(pnFilter, "cbClass", "班级：");
    lcClass = lookUp(pnFilter, "lcClass", "班级");
    cbStudent = filterBox(pnFilter, "cbStudent", "学号：");
    lcStudent = lookUp(pnFilter, "lcStudent", "学号");
    cbTask = filterBox(pnFilter, "cbTask", "收费任务：");
    lcTask = lookUp(pnFilter, "lcTask", "收费任务");
    btnTaskPick = new QPushButton(QStringLiteral("..."), pnFilter);
    btnTaskPick->setObjectName(QStringLiteral("btnTaskPick"));
    btnTaskPick->setAccessibleName(QStringLiteral("选择收费任务"));
    btnTaskPick->setMaximumWidth(32);
    cbTerm = filterBox(pnFilter, "cbTerm", "学期：");
    seYear = new QSpinBox(pnFilter);
    seYear->setObjectName(QStringLiteral("seYear"));
    seYear->setAccessibleName(QStringLiteral("学年"));
    // The year range is 2000–2099. The start value is the current year clamped into that range, so
    // a clock outside the range still gives a valid year.
    seYear->setRange(2000, 2099);
    seYear->setValue(qBound(2000, QDate::currentDate().year(), 2099));
    cmbTerm = termBox(pnFilter, "cmbTerm", false);
    cmbTerm->setAccessibleName(QStringLiteral("学期"));
    cbCreateMan = filterBox(pnFilter, "cbCreateMan", "开单人：");
    edtCreateMan = new QLineEdit(pnFilter);
    edtCreateMan->setObjectName(QStringLiteral("edtCreateMan"));
    edtCreateMan->setAccessibleName(QStringLiteral("开单人"));
    edtCreateMan->setMaxLength(15);
    cbCreateDate = filterBox(pnFilter, "cbCreateDate", "开单时间：");
    dtFrom = new DateInput(pnFilter);
    dtFrom->setObjectName(QStringLiteral("dtFrom"));
    dtFrom->setAccessibleName(QStringLiteral("开单时间从"));
    dtTo = new DateInput(pnFilter);
    dtTo->setObjectName(QStringLiteral("dtTo"));
    dtTo->setAccessibleName(QStringLiteral("开单时间到"));
    // Both date inputs use the same day-only format and a calendar popup, which matches the
    // whole-day date filter.
    for (DateInput* d : {dtFrom, dtTo}) {
        d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        d->setCalendarPopup(true);
    }
    cbHideCancel = filterBox(pnFilter, "cbHideCancel", "不显示已作废单据", true);
    btnQuery = new QPushButton(QStringLiteral("查找"), pnFilter);
    btnQuery->setObjectName(QStringLiteral("btnQuery"));

    m_grid->addWidget(cbDepart, 0, 0);
    m_grid->addWidget(lcDepart, 0, 1);
    m_grid->addWidget(cbClass, 0, 2);
    m_grid->addWidget(lcClass, 0, 3);
    m_grid->addWidget(cbStudent, 0, 4);
    m_grid->addWidget(lcStudent, 0, 5);
    m_grid->addWidget(cbTask, 1, 0);
    auto* task = new QHBoxLayout;
    task->addWidget(lcTask, 1);
    task->addWidget(btnTaskPick);
    m_grid->addLayout(task, 1, 1);
    m_grid->addWidget(cbTerm, 1, 2);
    auto* term = new QHBoxLayout;
    term->addWidget(seYear);
    term->addWidget(cmbTerm);
    m_grid->addLayout(term, 1, 3);
    m_grid->addWidget(cbCreateMan, 1, 4);
    m_grid->addWidget(edtCreateMan, 1, 5);
    m_grid->addWidget(cbCreateDate, 2, 0);
    auto* dates = new QHBoxLayout;
    lbFrom = new QLabel(QStringLiteral("从："), pnFilter);
    lbFrom->setObjectName(QStringLiteral("lbFrom"));
    lbTo = new QLabel(QStringLiteral("到："), pnFilter);
    lbTo->setObjectName(QStringLiteral("lbTo"));
    dates->addWidget(lbFrom);
    dates->addWidget(dtFrom);
    dates->addWidget(lbTo);
    dates->addWidget(dtTo);
    // The date row spans columns 1 to 3, so cbHideCancel and 查找 fit in columns 4 and 5.
    m_grid->addLayout(dates, 2, 1, 1, 3);
    m_grid->addWidget(cbHideCancel, 2, 4);
    m_grid->addWidget(btnQuery, 2, 5);
    // The panel is put first in pnClient's layout only when that layout is a QVBoxLayout.
    if (auto* l = qobject_cast<QVBoxLayout*>(pnClient->layout())) l->insertWidget(0, pnFilter);

    // The record editing buttons are hidden here, and btnSetBtnsClick also disables them.
    for (QToolButton* b : {btnNew, btnEdit, btnDelete, btnSave, btnCancel})
        b->hide();

    // A new department reloads the classes, and a new class reloads the students. Every handler
    // runs through guarded().
    connect(lcDepart, &QComboBox::currentIndexChanged, this, [this] { guarded([this] { loadClasses(); }); });
    connect(lcClass, &QComboBox::currentIndexChanged, this, [this] { guarded([this] { loadStudents(); }); });
    connect(btnTaskPick, &QPushButton::clicked, this, [this] { guarded([this] { pickTask(); }); });
    connect(btnQuery, &QPushButton::clicked, this, [this] { guarded([this] { search(); }); });
}

// Year and term are set together or not at all. Creator, dates and the voided switch count only
// while their boxes are enabled, so the arrears window, which disables them, never sends them.
// With cbHideCancel disabled, hideVoided is false.
SeekFilter TMBFM_FeeSeek::filter() const {
    SeekFilter f;
    f.departNo = chosen(cbDepart, lcDepart);
    f.classNo = chosen(cbClass, lcClass);
    f.studentNo = chosen(cbStudent, lcStudent);
    f.taskNo = chosen(cbTask, lcTask);
    if (cbTerm->isChecked()) {
        f.year = seYear->value();
        f.term = cmbTerm->currentData().toInt();
    }
    // A ticked creator box with blank text gives an empty creator, not an unset filter.
    if (cbCreateMan->isEnabled() && cbCreateMan->isChecked()) f.creator = edtCreateMan->text().trimmed();
    if (cbCreateDate->isEnabled() && cbCreateDate->isChecked()) {
        f.dateFrom = dtFrom->date();
        f.dateTo = dtTo->date();
    }
    f.hideVoided = cbHideCancel->isEnabled() && cbHideCancel->isChecked();
    return f;
}

// The term combo and both dates are reset before the rights check, so they hold their defaults
// either way. Without the right, 查找 is disabled and no look-up is filled. Both paths end by
// clicking btnSetBtns to refresh the buttons.
void TMBFM_FeeSeek::btnInitSetClick() {
    TMBFM_BaseInfo::btnInitSetClick();
    const bool allowed = initRights(QStringLiteral("A005"));
    cmbTerm->setCurrentIndex(0);
    dtFrom->setDate(QDate::currentDate());
    dtTo->setDate(QDate::currentDate());
    if (!allowed) {
        ErrMsg(QStringLiteral("对不起,在当前模块中您没有任何执行权限！"));
        btnQuery->setEnabled(false);
        btnSetBtns->click();
        return;
    }
    loadDeparts();
    loadTasks();
    btnSetBtns->click();
}

// The base sets the buttons first, and then the record, print and seek tool buttons are all turned
// off for these windows.
void TMBFM_FeeSeek::btnSetBtnsClick() {
    TMBFM_BaseInfo::btnSetBtnsClick();
    for (QToolButton* b : {btnNew, btnEdit, btnDelete, btnSave, btnCancel, btnPrint, btnSeek})
        b->setEnabled(false);
}

// Only departments inside the user's rights are listed: rights.sql follows the "in" and its
// parameters are bound. Because filling happens with signals blocked, loadClasses is then called
// to follow the new current department.
void TMBFM_FeeSeek::loadDeparts() {
    const DeptRightsFilter rights = DepartRightsSQL(false);
    fillLookUp(lcDepart, *connection(),
               QStringLiteral("select DepartNO, DepartName from bs_Depart where DepartNO in") + rights.sql +
                   QStringLiteral("order by DepartNO"),
               rights.params, QStringLiteral("adoDepart数据集打开错误！"));
    loadClasses();
}

// Lists the classes of the department that is now current, then reloads the students for whichever
// class became current.
void TMBFM_FeeSeek::loadClasses() {
    fillLookUp(
        lcClass, *connection(),
        QStringLiteral("select ClassNO, ClassName from bs_Class where DepartNO = :DepartNO order by ClassNO"),
        {{QStringLiteral("DepartNO"), lcDepart->currentData().toString()}},
        QStringLiteral("adoClass数据集打开错误！"));
    loadStudents();
}

// Lists the students of the class that is now current. It is the last step of the department,
// class and student cascade.
void TMBFM_FeeSeek::loadStudents() {
    fillLookUp(
        lcStudent, *connection(),
        QStringLiteral(
            "select StudentNO, StudentName from bs_Student where ClassNO = :ClassNO order by StudentNO"),
        {{QStringLiteral("ClassNO"), lcClass->currentData().toString()}},
        QStringLiteral("adoStudent数据集打开错误！"));
}

// The statement is also passed as the text to show, so a failure message includes it.
void TMBFM_FeeSeek::loadTasks() {
    const QString sql = QStringLiteral("select TaskNO, TaskName from fee_Task order by TaskNO");
    fillLookUp(lcTask, *connection(), sql, {}, QStringLiteral("adoTask数据集打开错误！"), sql);
}

// Shows every task row in a read-only grid inside a modal dialog. OK or a double-click accepts.
// The data set is parented to the dialog and lives on this stack frame, so it is gone when the
// method returns.
void TMBFM_FeeSeek::pickTask() {
    QDialog dlg(this);
    dlg.setObjectName(QStringLiteral("dlgTaskPick"));
    dlg.setWindowTitle(QStringLiteral("选择收费任务"));
    auto* layout = new QVBoxLayout(&dlg);
    db::DataSet tasks(connection(), &dlg);
    tasks.setCommandText(QStringLiteral("select * from fee_Task order by TaskNO"));
    try {
        tasks.open();
    } catch (const std::exception& e) {
        ErrMsg(QStringLiteral("adoTask数据集打开错误！\r") + QString::fromUtf8(e.what()) +
               QStringLiteral("\r") + tasks.commandText());
        // On an open failure the dialog is never shown and the task filter is left as it was.
        return;
    }
    auto* grid = new DataGrid(&dlg);
    grid->setObjectName(QStringLiteral("gridTask"));
    grid->setAccessibleName(QStringLiteral("收费任务"));
    grid->setDataSet(&tasks,
                     {col("TaskNO", "任务代码"), col("TaskName", "任务名称"), col("UserSelfNO", "用户自编号"),
                      col("TheYear", "学年"), col("TheTerm", "学期"), col("DepartNO", "科系代码"),
                      col("ClassNO", "班级代码"), col("GetFeeRangeID", "缴费对象"), col("SumFee", "总金额"),
                      col("CreateMan", "建立人"), dateCol("CreateDate", "建立日期"), col("CheckID", "审核否"),
                      col("CheckMan", "审核人"), dateCol("CheckDate", "审核日期"), col("Remark", "备注"),
                      col("CreatedDueID", "已生成应收单")});
    grid->setGridReadOnly(true);
    layout->addWidget(grid);
    auto* ok = new QPushButton(QStringLiteral("确定"), &dlg);
    ok->setObjectName(QStringLiteral("btnOK"));
    layout->addWidget(ok);
    connect(ok, &QPushButton::clicked, &dlg, &QDialog::accept);
    connect(grid, &QAbstractItemView::doubleClicked, &dlg, &QDialog::accept);
    dlg.resize(760, 420);
    // recNo() < 0 means no current row, so accepting an empty list changes nothing.
    if (dlg.exec() != QDialog::Accepted || tasks.recNo() < 0) return;
    const QString no = tasks.value(QStringLiteral("TaskNO")).toString().trimmed();
    // MatchFixedString compares without case, so a number that differs only in case still finds
    // its item. If nothing matches, the look-up keeps its old choice, but the task filter is
    // ticked anyway.
    const int at = lcTask->findData(no, Qt::UserRole, Qt::MatchFixedString);
    if (at >= 0) lcTask->setCurrentIndex(at);
    cbTask->setChecked(true);
}

void TMBFM_FeeSeek::openResult(const QString& sql, const QVariantMap& params) {
    // The current statement, and whether rows were on show, are saved before anything changes, so
    // both can be restored after a failed open.
    const QString oldSql = adoMain->commandText();
    const bool wasOpen = adoMain->isOpen();
    // A statement the database refuses leaves the rows on show: it is tried without rows first.
    try {
        // Wrapping the statement as a subquery with where 1=0 returns no rows but still makes the
        // database parse it and bind every parameter. A refusal is therefore caught before adoMain
        // is closed.
        db::Command probe(*connection(), QStringLiteral("select * from (%1) probe where 1=0").arg(sql));
        for (auto it = params.constBegin(); it != params.constEnd(); ++it)
            probe.bind(it.key(), it.value());
        probe.exec();
    } catch (const std::exception& e) {
        ErrMsg(QString::fromUtf8(e.what()));
        return;
    }
    // The parameters in use are kept so the previous rows can be read again after a refusal.
    const QVariantMap oldParams = m_lastParams;
    adoMain->close();
    adoMain->clearParams();
    adoMain->setCommandText(sql);
    for (auto it = params.constBegin(); it != params.constEnd(); ++it)
        adoMain->setParam(it.key(), it.value());
    try {
        adoMain->open();
        // m_lastParams changes only after a successful open, so after a failure it still matches
        // the statement that is restored below.
        m_lastParams = params;
    } catch (const std::exception& e) {
        ErrMsg(QString::fromUtf8(e.what()));
        adoMain->clearParams();
        adoMain->setCommandText(oldSql);
        for (auto it = oldParams.constBegin(); it != oldParams.constEnd(); ++it)
            adoMain->setParam(it.key(), it.value());
        // The old statement is reopened only if rows were on show before; a grid that was closed
        // stays closed.
        if (wasOpen) {
            try {
                adoMain->open();
            } catch (const std::exception&) {
                // The previous rows cannot be read either: the grid stays empty.
            }
        }
    }
    // The cursor and the buttons are refreshed on success and on a restored failure alike. Only a
    // failed probe returns before this point.
    if (DBGridEhMain) DBGridEhMain->syncCurrentRow();
    btnSetBtns->click();
}

// --- line queries

TfmFee_SeekLines::TfmFee_SeekLines(SeekKind kind, const QString& name, const QString& caption,
                                   QWidget* parent)
    : TMBFM_FeeSeek(name, caption, parent), m_kind(kind) {
    // The columns depend on kind. Paid lines carry an invoice number and both the reduction and
    // the paid amount, reduced lines carry the reduction, and refunded lines carry the refund.
    db::ColumnSpec voided = col("CancelID", "作废否");
    QVector<db::ColumnSpec> cols{voided,
                                 col("DepartNO", "科系代码"),
                                 col("DepartName", "科系名称"),
                                 col("ClassNO", "班级代码"),
                                 col("StudentNO", "学号"),
                                 col("StudentName", "姓名")};
    if (kind == SeekKind::Paid) {
        cols << col("OS_NO", "收款单号") << col("InvoiceNO", "票据号");
    } else {
        cols << col("OS_NO", kind == SeekKind::Reduced ? "减免单号" : "退款单号");
    }
    cols << col("UserSelfNO", "用户自编号") << col("FeeItemNO", "费用代码") << col("ItemName", "费用名称")
         << col("ThisManNormalFee", "本人缴费标准");
    // money names the amount columns that get money formatting. Its first entry, ThisManNormalFee,
    // gets no footer sum, because mid(1) skips it below.
    QStringList money{QStringLiteral("ThisManNormalFee")};
    switch (kind) {
    case SeekKind::Paid:
        cols << col("ThisReduceFee", "本次减免") << col("ThisFactFee", "本次实交");
        money << QStringLiteral("ThisReduceFee") << QStringLiteral("ThisFactFee");
        break;
    case SeekKind::Reduced:
        cols << col("ThisReduceFee", "本次减免");
        money << QStringLiteral("ThisReduceFee");
        break;
    case SeekKind::Refunded:
        cols << col("ThisRefundFee", "本次退还");
        money << QStringLiteral("ThisRefundFee");
        break;
    }
    cols << col("TheYear", "学年") << col("TheTerm", "学期") << col("TaskNO", "收费任务")
         << col("TaskName", "收费任务名称") << col("CreateMan", "开单人") << dateCol("CreateDate", "开单日期")
         << col("CheckID", "审核否") << col("CheckMan", "审核人") << dateCol("CheckDate", "审核日期")
         << col("Remark", "备注");
    createMainGrid(cols);
    DBGridEhMain->setGridReadOnly(true);
    DBGridEhMain->setMoneyFields(money);
    // The footer shows a label under CancelID, a row count under StudentNO and a sum under each
    // amount except the standard fee.
    DBGridEhMain->setFooter(QStringLiteral("CancelID"), DataGrid::FooterKind::Text, QStringLiteral("合计"));
    DBGridEhMain->setFooter(QStringLiteral("StudentNO"), DataGrid::FooterKind::Count);
    for (const QString& m : money.mid(1))
        DBGridEhMain->setFooter(m, DataGrid::FooterKind::Sum);
}

// Builds the statement for this window's kind from the panel and the user's department rights. The
// bound parameters are opened together with it.
void TfmFee_SeekLines::search() {
    const SeekStatement s = seekStatement(m_kind, filter(), DepartRightsSQL(false));
    openResult(s.sql, s.params);
}

// The three line windows differ only in kind, window key and caption.
TfmFee_SeekIncomeDetail::TfmFee_SeekIncomeDetail(QWidget* parent)
    : TfmFee_SeekLines(SeekKind::Paid, QString::fromLatin1(kWindowKey), QStringLiteral("已交费用查询"),
                       parent) {}

TfmFee_SeekReduceDetail::TfmFee_SeekReduceDetail(QWidget* parent)
    : TfmFee_SeekLines(SeekKind::Reduced, QString::fromLatin1(kWindowKey), QStringLiteral("减免明细表"),
                       parent) {}

TfmFee_SeekRefundDetail::TfmFee_SeekRefundDetail(QWidget* parent)
    : TfmFee_SeekLines(SeekKind::Refunded, QString::fromLatin1(kWindowKey), QStringLiteral("退款明细"),
                       parent) {}

// --- arrears

TfmFee_SeekArrearDetail::TfmFee_SeekArrearDetail(QWidget* parent)
    : TMBFM_FeeSeek(QString::fromLatin1(kWindowKey), QStringLiteral("欠款明细"), parent) {
    // The creator, date and voided filters do not apply to arrears, so their widgets are hidden
    // and disabled. Disabling matters, because filter() reads those boxes only while they are
    // enabled.
    for (QWidget* w : std::initializer_list<QWidget*>{cbCreateMan, edtCreateMan, cbCreateDate, lbFrom, dtFrom,
                                                      lbTo, dtTo, cbHideCancel}) {
        w->setEnabled(false);
        w->hide();
    }
    // The default ticks match ArrearOptions' own defaults: receipts are counted whether approved
    // or not, while reductions and refunds count only when approved.
    cbPaidChecked = filterBox(pnFilter, "cbPaidChecked", "统计学生[已交费]时，只统计已审核的数据。");
    cbReduceChecked =
        filterBox(pnFilter, "cbReduceChecked", "统计学生[已减免]费用时，只统计已审核的数据。", true);
    cbRefundChecked =
        filterBox(pnFilter, "cbRefundChecked", "统计学生[已退款]费用时，只统计已审核的数据。", true);
    // This box is shown ticked but disabled, so the user cannot change it.
    cbSkipNoDue = filterBox(pnFilter, "cbSkipNoDue", "无学生应收单时，跳过分析，视之不需收款 ", true);
    cbSkipNoDue->setEnabled(false);
    cbOnlyArrears = filterBox(pnFilter, "cbOnlyArrears", "只显示欠费项目");
    // The new rows 3 to 5 sit below the base panel's rows 0 to 2. Each box spans three columns.
    filterGrid()->addWidget(cbPaidChecked, 3, 0, 1, 3);
    filterGrid()->addWidget(cbReduceChecked, 3, 3, 1, 3);
    filterGrid()->addWidget(cbRefundChecked, 4, 0, 1, 3);
    filterGrid()->addWidget(cbSkipNoDue, 4, 3, 1, 3);
    filterGrid()->addWidget(cbOnlyArrears, 5, 0, 1, 3);

    // The message panel is a child of the window itself, outside any layout. btnInitSetClick
    // places it and search raises it over the grid.
    pnMessage = new QFrame(this);
    pnMessage->setObjectName(QStringLiteral("pnMessage"));
    pnMessage->setFrameShape(QFrame::StyledPanel);
    pnMessage->setAutoFillBackground(true);
    auto* ml = new QVBoxLayout(pnMessage);
    lbMessage = new QLabel(QStringLiteral("正在分析数据......"), pnMessage);
    lbMessage->setObjectName(QStringLiteral("lbMessage"));
    pbProgress = new QProgressBar(pnMessage);
    pbProgress->setObjectName(QStringLiteral("pbProgress"));
    pbProgress->setStyleSheet(QStringLiteral("QProgressBar::chunk { background: blue; }"));
    ml->addWidget(lbMessage);
    ml->addWidget(pbProgress);
    pnMessage->hide();

    createMainGrid({col("DepartNO", "科系代码"), col("DepartName", "科系名称"), col("ClassNO", "班级代码"),
                    col("StudentNO", "学号"), col("StudentName", "姓名"), col("TaskNO", "收费任务"),
                    col("TaskName", "收费任务名称"), col("TheYear", "归属学年"), col("TheTerm", "学期"),
                    col("FeeItemNO", "费用代码"), col("FeeItemName", "费用名称"),
                    col("ThisManNormalFee", "本人缴费标准"), col("ThisReduceFee", "本次减免"),
                    col("ThisFactFee", "本次实收"), col("ThisRefundFee", "本次退款"),
                    col("ThisArrearFee", "本次欠款"), col("Remark", "备注")});
    DBGridEhMain->setGridReadOnly(true);
    DBGridEhMain->setMoneyFields({QStringLiteral("ThisManNormalFee"), QStringLiteral("ThisReduceFee"),
                                  QStringLiteral("ThisFactFee"), QStringLiteral("ThisRefundFee"),
                                  QStringLiteral("ThisArrearFee")});
    // The footer puts a label and a row count under the student columns, and a label and a sum
    // under the two last amount columns, so only the arrears are totalled.
    DBGridEhMain->setFooter(QStringLiteral("StudentNO"), DataGrid::FooterKind::Text,
                            QStringLiteral("记录数："));
    DBGridEhMain->setFooter(QStringLiteral("StudentName"), DataGrid::FooterKind::Count);
    DBGridEhMain->setFooter(QStringLiteral("ThisRefundFee"), DataGrid::FooterKind::Text,
                            QStringLiteral("小计："));
    DBGridEhMain->setFooter(QStringLiteral("ThisArrearFee"), DataGrid::FooterKind::Sum);
}

ArrearOptions TfmFee_SeekArrearDetail::options() const {
    ArrearOptions o;
    o.approvedReceiptsOnly = cbPaidChecked->isChecked();
    o.approvedReductionsOnly = cbReduceChecked->isChecked();
    o.approvedRefundsOnly = cbRefundChecked->isChecked();
    o.onlyArrears = cbOnlyArrears->isChecked();
    return o;
}

// After the base setup, the panel is placed 100 pixels to the right of the class look-up's left
// edge, at height 350 in window coordinates. It stays hidden until a search.
void TfmFee_SeekArrearDetail::btnInitSetClick() {
    TMBFM_FeeSeek::btnInitSetClick();
    pnMessage->move(lcClass->mapTo(this, QPoint(0, 0)).x() + 100, 350);
    pnMessage->hide();
}

void TfmFee_SeekArrearDetail::search() {
    // Whatever happens, the panel goes away and 查找 can be clicked again.
    struct Restore {
        TfmFee_SeekArrearDetail* w;
        ~Restore() {
            w->pbProgress->hide();
            w->pnMessage->hide();
            w->btnQuery->setEnabled(true);
        }
    } restore{this};
    // The grid is closed first, since its old rows may come from the work table that is rebuilt
    // next.
    adoMain->close();
    btnQuery->setEnabled(false);
    pbProgress->hide();
    lbMessage->setText(QStringLiteral("正在生成临时数据表......"));
    pnMessage->show();
    pnMessage->raise();
    // The pending events are processed without user input, so the panel is painted before the
    // blocking build while clicks stay out.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    const SeekFilter f = filter();
    const ArrearOptions o = options();
    try {
        // The filter's creator, date and voided fields are ignored by the build. Failures reset
        // the buttons, and the Restore guard hides the panel.
        buildArrearTable(*connection(), f, o, DepartRightsSQL(false));
    } catch (const std::exception& e) {
        ErrMsg(QStringLiteral("语句执行错误！原因： \r") + QString::fromUtf8(e.what()));
        btnSetBtns->click();
        return;
    }
    lbMessage->setText(QStringLiteral("正在分析历史缴费信息(已减免，已收，已退)......"));
    // The progress bar has a single step: 0 before the listing opens and 1 after.
    pbProgress->setRange(0, 1);
    pbProgress->setValue(0);
    pbProgress->show();
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    // The listing takes no parameters, because the filtering was done when the table was filled.
    // openResult shows its own error and may leave adoMain closed.
    openResult(arrearListSql(o.onlyArrears), {});
    pbProgress->setValue(1);
    // first() runs only when openResult left adoMain open.
    if (adoMain->isOpen()) adoMain->first();
    if (DBGridEhMain) DBGridEhMain->syncCurrentRow();
}

} // namespace tavu::fees
