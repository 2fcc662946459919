/*
 * The cashier desk window. It holds a toolbar, the student and receipt head fields, a tabbed page
 * with the editable line grid and a report log, and the sums below. Each toolbar action runs
 * inside guarded. Typing a receipt goes newReceipt → studentEntered → taskPicked → loadDues →
 * fillLines; save then reads the grid through linesOfGrid, checks it, asks the cashier and hands
 * the receipt to saveDeskReceipt. m_editing decides which buttons and fields are live, and
 * m_filling silences the grid's change handlers while fillLines rebuilds it. m_lines keeps the
 * lines as loaded, so the grid adds only its two amount columns.
 */
#include "modules/fees/feedesk_window.h"

#include "common/core/maintenance.h"
#include "common/globals.h"
#include "common/grid/cellkeys.h"
#include "common/grid/griddelegate.h"
#include "common/help.h"
#include "common/msg.h"
#include "modules/fees/deskdialogs.h"
#include "modules/fees/feecommon.h"
#include "modules/fees/feereceipt.h"
#include "platform/db/command.h"
#include "platform/db/connection.h"
#include "platform/rights/rights.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableWidget>
#include <QTime>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace tavu::fees {

namespace {

// Runs a button's action and turns any std::exception leaving it into an error box, so a failed
// query never unwinds through a Qt slot. A failure while showing that box is swallowed as well.
// Exceptions not derived from std::exception are not caught.
template <class Fn> void guarded(Fn&& fn) {
    try {
        fn();
    } catch (const std::exception& e) {
        try {
            ErrMsg(core::errorTextOf(e));
        } catch (...) {
        }
    }
}

// Column indexes of gridLines, in the order of its header labels; ColumnCount sizes the table.
// fillLines locks every column before ColThisReduce and right-aligns from ColDue onward, so this
// order is load-bearing: ColThisReduce is 6 and ColThisFact is 7.
enum Column {
    ColItem,
    ColName,
    ColDue,
    ColReduced,
    ColPaid,
    ColRefunded,
    ColThisReduce,
    ColThisFact,
    ColumnCount
};

// A named line edit. Most head and sum fields stay read-only for good; setButtons later toggles
// only the four the cashier types into.
QLineEdit* edit(QWidget* parent, const char* name, bool readOnly) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setReadOnly(readOnly);
    return e;
}

// A caption that names its input (screen readers, and the input's accelerator when it has one).
QLabel* caption(const QString& text, QWidget* buddy, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setBuddy(buddy);
    return l;
}

} // namespace

// The editor of the two amount columns: what the cashier typed reaches the cell only as an amount
// the desk can take (readDeskAmount), written with two decimals; anything else leaves the cell's
// amount and is handed to the window, which tells it once the editor has closed.
class DeskAmountDelegate : public QStyledItemDelegate {
public:
    using Refused = std::function<void(const QModelIndex&, const QString&)>;
    using ItemText = std::function<QString(int row)>;
    // itemText gives a row's item as the cashier sees it, for the refusal text. refused receives
    // the cell and the refusal in place of any write to the model.
    DeskAmountDelegate(QObject* parent, ItemText itemText, Refused refused)
        : QStyledItemDelegate(parent), m_itemText(std::move(itemText)), m_refused(std::move(refused)) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override {
        // Only amount editors are remembered in m_open, so that commitOpenEditor can reach the one
        // left open. They also take the column caption as their accessible name.
        QWidget* w = QStyledItemDelegate::createEditor(parent, option, index);
        if (w && isAmount(index)) {
            w->setAccessibleName(columnCaption(index));
            m_open = w;
        }
        return w;
    }
    // Editors of other columns, or ones that are not line edits, go through the default path. For
    // an amount, "12.5" reads as 1250 fen and is written back with two decimals. A refused text
    // writes nothing, so the cell keeps the amount it had and only the refusal travels on.
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override {
        auto* line = qobject_cast<QLineEdit*>(editor);
        if (!line || !isAmount(index)) {
            QStyledItemDelegate::setModelData(editor, model, index);
            return;
        }
        const DeskAmount a = readDeskAmount(line->text(), m_itemText(index.row()), columnCaption(index));
        if (!a.refusal.isEmpty()) {
            m_refused(index, a.refusal);
            return;
        }
        model->setData(index, twoDecimals(a.fen), Qt::EditRole);
    }
    // An amount editor still open (the cashier clicked a button with the mouse): its text is
    // committed, or refused, now.
    void commitOpenEditor() {
        // Does nothing when no amount editor is open or it has already closed. m_open is cleared
        // before the signals, because commitData re-enters setModelData and a second pass would
        // commit the same text twice.
        if (!m_open || m_open->isHidden()) return;
        QWidget* editor = m_open;
        m_open = nullptr;
        emit commitData(editor);
        emit closeEditor(editor, QAbstractItemDelegate::NoHint);
    }

    // Only 本次减免 and 本次实收 are read through readDeskAmount; every other column is locked by
    // fillLines.
    static bool isAmount(const QModelIndex& index) {
        return index.column() == ColThisReduce || index.column() == ColThisFact;
    }
    static QString columnCaption(const QModelIndex& index) {
        return index.column() == ColThisReduce ? QStringLiteral("本次减免") : QStringLiteral("本次实收");
    }

private:
    ItemText m_itemText;
    Refused m_refused;
    // A QPointer, so an editor the view has already destroyed reads as null. It is mutable because
    // createEditor is const.
    mutable QPointer<QWidget> m_open;
};

// Builds the widgets top to bottom, then wires the buttons and the grid. It ends in the idle
// state: m_editing is false until newReceipt.
TfmFee_FeeDesk::TfmFee_FeeDesk(QWidget* parent) : QWidget(parent) {
    setObjectName(QString::fromLatin1(kWindowKey));
    setWindowTitle(QStringLiteral("收款台"));
    resize(900, 620);
    auto* lay = new QVBoxLayout(this);

    auto* toolbar = new QHBoxLayout;
    const auto tool = [&](const char* name, const QString& text) {
        auto* b = new QToolButton(this);
        b->setObjectName(QString::fromLatin1(name));
        b->setText(text);
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        toolbar->addWidget(b);
        return b;
    };
    btnNew = tool("btnNew", QStringLiteral("新增"));
    btnVoid = tool("btnVoid", QStringLiteral("作废"));
    btnSave = tool("btnSave", QStringLiteral("保存"));
    btnCancel = tool("btnCancel", QStringLiteral("取消"));
    btnPrint = tool("btnPrint", QStringLiteral("打印"));
    btnPreview = tool("btnPreview", QStringLiteral("预览"));
    btnSeek = tool("btnSeek", QStringLiteral("查找"));
    btnClose = tool("btnClose", QStringLiteral("关闭"));
    toolbar->addStretch();
    lay->addLayout(toolbar);

    auto* title = new QLabel(QStringLiteral("收  款  单"), this);
    title->setObjectName(QStringLiteral("lbTitle"));
    title->setAlignment(Qt::AlignCenter);
    QFont f = title->font();
    f.setPointSize(16);
    f.setBold(true);
    title->setFont(f);
    lay->addWidget(title);

    auto* head = new QGridLayout;
    edtOS_NO = edit(this, "edtOS_NO", true);
    edtStudentNO = edit(this, "edtStudentNO", true);
    edtStudentName = edit(this, "edtStudentName", true);
    edtClassNO = edit(this, "edtClassNO", true);
    edtClassName = edit(this, "edtClassName", true);
    edtDepart = edit(this, "edtDepart", true);
    edtStudentName->setAccessibleName(QStringLiteral("学生姓名"));
    edtClassNO->setAccessibleName(QStringLiteral("班级代码"));
    edtClassName->setAccessibleName(QStringLiteral("班级名称"));
    edtDepart->setAccessibleName(QStringLiteral("科系"));
    head->addWidget(caption(QStringLiteral("流水号："), edtOS_NO, this), 0, 0);
    head->addWidget(edtOS_NO, 0, 1);
    head->addWidget(caption(QStringLiteral("请输入要缴费的学生学号："), edtStudentNO, this), 1, 0);
    head->addWidget(edtStudentNO, 1, 1);
    head->addWidget(edtStudentName, 1, 2);
    head->addWidget(edtClassNO, 1, 3);
    head->addWidget(edtClassName, 1, 4);
    head->addWidget(edtDepart, 1, 5);
    lay->addLayout(head);

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    auto* desk = new QWidget(PageControl1);
    auto* deskLay = new QVBoxLayout(desk);
    auto* fields = new QGridLayout;
    edtInvoiceNO = edit(desk, "edtInvoiceNO", true);
    btnTicket = new QToolButton(desk);
    btnTicket->setObjectName(QStringLiteral("btnTicket"));
    btnTicket->setText(QStringLiteral("..."));
    btnTicket->setAccessibleName(QStringLiteral("选择票据"));
    btnTicket->setToolTip(QStringLiteral("选择票据"));
    cbTask = new QComboBox(desk);
    cbTask->setObjectName(QStringLiteral("cbTask"));
    edtTaskName = edit(desk, "edtTaskName", true);
    edtTaskName->setAccessibleName(QStringLiteral("任务名称"));
    edtUserSelfNO = edit(desk, "edtUserSelfNO", true);
    edtYearTerm = edit(desk, "edtYearTerm", true);
    edtRemark = edit(desk, "edtRemark", true);
    chkPayAll = new QCheckBox(QStringLiteral("自动全部交清"), desk);
    chkPayAll->setObjectName(QStringLiteral("chkPayAll"));
    // Checked by default, so loadStudentDues proposes paying each line in full (due − reduced −
    // paid); unchecked, the proposal is 0.
    chkPayAll->setChecked(true);
    chkAutoPrint = new QCheckBox(QStringLiteral("保存后自动打印"), desk);
    chkAutoPrint->setObjectName(QStringLiteral("chkAutoPrint"));
    chkShowReduce = new QCheckBox(QStringLiteral("显示[本次减免]"), desk);
    chkShowReduce->setObjectName(QStringLiteral("chkShowReduce"));
    chkShowReduce->setChecked(true);
    fields->addWidget(caption(QStringLiteral("发票收据"), edtInvoiceNO, desk), 0, 0);
    fields->addWidget(edtInvoiceNO, 0, 1);
    fields->addWidget(btnTicket, 0, 2);
    fields->addWidget(caption(QStringLiteral("收费任务"), cbTask, desk), 0, 3);
    fields->addWidget(cbTask, 0, 4);
    fields->addWidget(edtTaskName, 0, 5);
    fields->addWidget(caption(QStringLiteral("自编号码"), edtUserSelfNO, desk), 1, 0);
    fields->addWidget(edtUserSelfNO, 1, 1);
    fields->addWidget(caption(QStringLiteral("费用归属"), edtYearTerm, desk), 1, 3);
    fields->addWidget(edtYearTerm, 1, 4);
    fields->addWidget(caption(QStringLiteral("备注"), edtRemark, desk), 2, 0);
    fields->addWidget(edtRemark, 2, 1, 1, 2);
    fields->addWidget(chkPayAll, 2, 3);
    fields->addWidget(chkAutoPrint, 2, 4);
    fields->addWidget(chkShowReduce, 2, 5);
    deskLay->addLayout(fields);
    gridLines = new QTableWidget(0, ColumnCount, desk);
    gridLines->setObjectName(QStringLiteral("gridLines"));
    gridLines->setHorizontalHeaderLabels(
        {QStringLiteral("收费项目代码"), QStringLiteral("收费项目名称"), QStringLiteral("应收金额标准"),
         QStringLiteral("历史交易|已减免"), QStringLiteral("历史交易|已交纳"),
         QStringLiteral("历史交易|已退款"), QStringLiteral("本次减免"), QStringLiteral("本次实收")});
    // Tab leaves the grid instead of walking its cells; arrows move between cells (see CellKeys
    // below).
    gridLines->setTabKeyNavigation(false);
    gridLines->setAccessibleName(QStringLiteral("收款明细"));
    // The grid's delegate. Its first closure names a row's item from the grid's own code and name
    // cells; the second keeps a refusal for tellRefusedAmount.
    m_amounts = new DeskAmountDelegate(
        gridLines,
        [this](int row) {
            const QTableWidgetItem* code = gridLines->item(row, ColItem);
            const QTableWidgetItem* name = gridLines->item(row, ColName);
            const QString c = code ? code->text().trimmed() : QString();
            // A one-entry name map keyed by the lower-cased code, the key form deskItemText looks
            // up, so no item table query runs while typing.
            return deskItemText(c, {{c.toLower(), name ? name->text().trimmed() : QString()}});
        },
        [this](const QModelIndex& index, const QString& refusal) {
            // Kept until told; save and cancel also read m_refusal, so a refusal pending when a
            // button is pressed is handled there rather than lost.
            m_refusal = refusal;
            m_refusedRow = index.row();
            m_refusedColumn = index.column();
            // Told once the editor has closed: a box over an open editor would commit it again.
            QTimer::singleShot(0, this, [this] { tellRefusedAmount(); });
        });
    gridLines->setItemDelegate(m_amounts);
    CellKeys::attach(gridLines, CellKeys::Enter::Stays); // Enter keeps the line: ← → reach its amounts
    deskLay->addWidget(gridLines, 1);
    PageControl1->addTab(desk, QStringLiteral("收款台"));
    mmReport = new QPlainTextEdit(PageControl1);
    mmReport->setObjectName(QStringLiteral("mmReport"));
    mmReport->setReadOnly(true);
    mmReport->setAccessibleName(QStringLiteral("状态信息"));
    PageControl1->addTab(mmReport, QStringLiteral("状态信息"));
    lay->addWidget(PageControl1, 1);

    auto* sums = new QGridLayout;
    edtSumDue = edit(this, "edtSumDue", true);
    edtSumReduce = edit(this, "edtSumReduce", true);
    edtSumFact = edit(this, "edtSumFact", true);
    edtCheckMan = edit(this, "edtCheckMan", true);
    edtCheckDate = edit(this, "edtCheckDate", true);
    edtCreateMan = edit(this, "edtCreateMan", true);
    edtCreateDate = edit(this, "edtCreateDate", true);
    sums->addWidget(caption(QStringLiteral("标准小计"), edtSumDue, this), 0, 0);
    sums->addWidget(edtSumDue, 0, 1);
    sums->addWidget(caption(QStringLiteral("减免小计"), edtSumReduce, this), 0, 2);
    sums->addWidget(edtSumReduce, 0, 3);
    sums->addWidget(caption(QStringLiteral("实收小计"), edtSumFact, this), 0, 4);
    sums->addWidget(edtSumFact, 0, 5);
    sums->addWidget(caption(QStringLiteral("审核人"), edtCheckMan, this), 1, 0);
    sums->addWidget(edtCheckMan, 1, 1);
    sums->addWidget(caption(QStringLiteral("审核日期"), edtCheckDate, this), 1, 2);
    sums->addWidget(edtCheckDate, 1, 3);
    sums->addWidget(caption(QStringLiteral("开单人"), edtCreateMan, this), 2, 0);
    sums->addWidget(edtCreateMan, 2, 1);
    sums->addWidget(caption(QStringLiteral("开单日期"), edtCreateDate, this), 2, 2);
    sums->addWidget(edtCreateDate, 2, 3);
    lay->addLayout(sums);
    lbStatus = new QLabel(QStringLiteral("提示信息：就绪......"), this);
    lbStatus->setObjectName(QStringLiteral("lbStatus"));
    lay->addWidget(lbStatus);

    // Every action except close runs through guarded, so a database error ends as an error box and
    // the window stays usable.
    connect(btnNew, &QToolButton::clicked, this, [this] { guarded([this] { newReceipt(); }); });
    connect(btnSave, &QToolButton::clicked, this, [this] { guarded([this] { save(); }); });
    connect(btnCancel, &QToolButton::clicked, this, [this] { guarded([this] { cancel(); }); });
    connect(btnVoid, &QToolButton::clicked, this, [this] { guarded([this] { voidReceipt(); }); });
    connect(btnPrint, &QToolButton::clicked, this, [this] { guarded([this] { print(); }); });
    connect(btnPreview, &QToolButton::clicked, this, [this] { guarded([this] { preview(); }); });
    connect(btnSeek, &QToolButton::clicked, this, [this] { guarded([this] { seek(); }); });
    connect(btnClose, &QToolButton::clicked, this, &QWidget::close);
    connect(btnTicket, &QToolButton::clicked, this, [this] { guarded([this] { chooseTicket(); }); });
    // The number is looked up only while a receipt is being typed and the field is not blank.
    connect(edtStudentNO, &QLineEdit::returnPressed, this, [this] {
        guarded([this] {
            if (m_editing && !edtStudentNO->text().trimmed().isEmpty()) studentEntered();
        });
    });
    connect(cbTask, &QComboBox::activated, this, [this] { guarded([this] { taskPicked(); }); });
    // Hiding 本次减免 changes only the view. linesOfGrid still reads that column, so any reduction
    // already typed is saved.
    connect(chkShowReduce, &QCheckBox::toggled, this,
            [this](bool on) { gridLines->setColumnHidden(ColThisReduce, !on); });
    // The amounts belong to a student: entering the grid without one sends the cashier back.
    connect(gridLines, &QTableWidget::currentCellChanged, this, [this](int row) {
        // Skipped while fillLines rebuilds the grid, outside editing, and when the grid lost its
        // current cell (row −1).
        if (m_filling || !m_editing || row < 0 || !edtStudentNO->text().trimmed().isEmpty()) return;
        ErrMsg(QStringLiteral("[学号]不可为空！"));
        edtStudentNO->setFocus();
    });
    connect(gridLines, &QTableWidget::cellChanged, this, [this](int, int column) {
        // fillLines sets every item, which would resize and sum once per cell; it calls showSums
        // once at its end instead.
        if (m_filling) return;
        gridLines->resizeColumnToContents(column); // a larger amount is shown whole
        showSums();
    });
    // Idle state before initSet has read the user's rights into m_flag.
    setButtons();
}

TfmFee_FeeDesk::~TfmFee_FeeDesk() = default;

// True only with a connection whose dbType() is 64. The data log (writeLog) and the user log
// opened in setConnection are used only then.
bool TfmFee_FeeDesk::isServer() const {
    return m_conn && m_conn->dbType() == 64;
}

// The user log opened here is logged out and released in closeEvent.
void TfmFee_FeeDesk::setConnection(db::Connection* conn) {
    m_conn = conn;
    if (isServer()) {
        m_userLog = std::make_unique<TUserLog>();
        m_userLog->MouldNO = objectName();
        m_userLog->MouldName = windowTitle();
        m_userLog->LogIn();
    }
}

// Reads this window's rights for the logged-in user into m_flag, which setButtons uses for CanNew
// and CanDelete; it needs the connection set first.
void TfmFee_FeeDesk::initSet() {
    m_flag = myGetThisUserFlag(gUserID, objectName(), QStringLiteral("A005"), 1, m_conn);
    mmReport->clear();
    PageControl1->setCurrentIndex(0);
    setButtons();
}

// Choose returns 0 for 保存, 1 for 不保存, 2 for 取消. A save that was refused or failed leaves m_editing
// true, so the close is ignored and the typed receipt stays. 不保存 closes and drops it.
void TfmFee_FeeDesk::closeEvent(QCloseEvent* e) {
    // A receipt being typed is not dropped unasked.
    if (halfTyped()) {
        const int choice = Choose(QStringLiteral("收款台：收款单尚未保存，是否保存？"),
                                  {QStringLiteral("保存"), QStringLiteral("不保存"), QStringLiteral("取消")});
        if (choice == 0) guarded([this] { save(); });
        if (choice == 2 || (choice == 0 && m_editing)) {
            e->ignore();
            return;
        }
    }
    if (m_userLog) m_userLog->LogOut();
    m_userLog.reset();
    e->accept();
}

void TfmFee_FeeDesk::setButtons() {
    // A receipt is stored once it has a number. Void needs such a receipt, the delete right and
    // m_cancelId "F" (not yet voided).
    const bool has = !m_receipt.osNo.isEmpty();
    btnNew->setEnabled(!m_editing && m_flag.CanNew);
    btnVoid->setEnabled(!m_editing && has && m_flag.CanDelete && m_cancelId == QLatin1String("F"));
    btnSave->setEnabled(m_editing);
    btnCancel->setEnabled(m_editing);
    btnPrint->setEnabled(!m_editing && has);
    btnPreview->setEnabled(!m_editing && has);
    btnSeek->setEnabled(!m_editing);
    for (QLineEdit* e : {edtStudentNO, edtInvoiceNO, edtUserSelfNO, edtRemark})
        e->setReadOnly(!m_editing);
    cbTask->setEnabled(m_editing);
    btnTicket->setEnabled(m_editing);
    // The grid takes typing only while editing, and even then only the amount cells, since
    // fillLines locks the rest.
    gridLines->setEditTriggers(m_editing ? kTypingEditTriggers : QAbstractItemView::NoEditTriggers);
}

// A timed line starts with hh:mm:ss; an untimed one is indented by spaces instead.
void TfmFee_FeeDesk::report(const QString& text, bool timed) {
    mmReport->appendPlainText(
        (timed ? QTime::currentTime().toString(QStringLiteral("hh:mm:ss")) : QString(16, QLatin1Char(' '))) +
        QStringLiteral("  ") + text);
}

void TfmFee_FeeDesk::status(const QString& text) {
    lbStatus->setText(QStringLiteral("提示信息：") + text);
}

// Starts an empty receipt owned by the logged-in user. m_cancelId "F" marks it not voided;
// fillLines({}) clears the grid and zeroes the sums.
void TfmFee_FeeDesk::newReceipt() {
    PageControl1->setCurrentIndex(0);
    m_receipt = DeskReceipt{};
    m_receipt.createMan = gUserRealName;
    m_cancelId = QStringLiteral("F");
    m_createDate = QDateTime::currentDateTime();
    m_student = DeskStudent{};
    m_tasks.clear();
    m_editing = true;
    edtOS_NO->setText(QStringLiteral("新单据"));
    for (QLineEdit* e : {edtStudentNO, edtStudentName, edtClassNO, edtClassName, edtDepart, edtInvoiceNO,
                         edtTaskName, edtUserSelfNO, edtYearTerm, edtRemark, edtCheckMan, edtCheckDate})
        e->clear();
    cbTask->clear();
    edtCreateMan->setText(gUserRealName);
    edtCreateDate->setText(m_createDate.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
    fillLines({});
    status(QStringLiteral("等待用户输入：请选择学生学号......"));
    setButtons();
    edtStudentNO->setFocus();
    edtStudentNO->selectAll();
}

// An unknown number leaves the head fields and grid as they were and returns the cashier to the
// number. Otherwise the student's tasks fill the combo and the first one is loaded. With no task,
// taskNo is cleared so checkDeskReceipt refuses a save.
void TfmFee_FeeDesk::studentEntered() {
    report(QStringLiteral("---------------------------------------\r"), false);
    report(QStringLiteral("学号：") + edtStudentNO->text().trimmed());
    report(QStringLiteral("开始收费......"));
    m_student = lookUpDeskStudent(*m_conn, edtStudentNO->text());
    if (!m_student.found) {
        ErrMsg(QStringLiteral("对不起，系统没有找到当前学生相关信息！"));
        edtStudentNO->setFocus();
        edtStudentNO->selectAll();
        return;
    }
    edtStudentName->setText(m_student.studentName);
    edtClassNO->setText(m_student.classNo);
    edtClassName->setText(m_student.className);
    edtDepart->setText(m_student.departName + QStringLiteral("[") + m_student.departNo + QStringLiteral("]"));
    report(QStringLiteral("学生姓名：") + m_student.studentName);
    m_tasks = tasksForClass(*m_conn, m_student.classNo);
    cbTask->clear();
    for (const DeskTask& t : m_tasks)
        cbTask->addItem(t.taskNo);
    m_receipt.studentNo = m_student.studentNo;
    m_receipt.departNo = m_student.departNo;
    m_receipt.classNo = m_student.classNo;
    if (m_tasks.isEmpty()) {
        report(QStringLiteral("没能找到此班的收费任务。"));
        m_receipt.taskNo.clear();
        fillLines({});
    } else {
        report(QStringLiteral("找到学生所在班级的收费任务，共") + QString::number(m_tasks.size()) +
               QStringLiteral("条记录。"));
        report(QStringLiteral("把当前学生应收费加载到表格中>>"));
        cbTask->setCurrentIndex(0);
        taskPicked();
    }
    status(QStringLiteral("等待用户输入，请输入本次实收金额......"));
    report(QStringLiteral("等待用户输入，请输入本次实收金额......"));
    // The cursor lands on the first line's 本次实收 only when there are lines and the desk tab is
    // showing.
    if (gridLines->rowCount() > 0 && PageControl1->currentIndex() == 0) {
        gridLines->setCurrentCell(0, ColThisFact);
        gridLines->setFocus();
    }
}

void TfmFee_FeeDesk::taskPicked() {
    const int i = cbTask->currentIndex();
    // Guards an empty combo, e.g. a student without tasks.
    if (i < 0 || i >= m_tasks.size()) return;
    const DeskTask& t = m_tasks[i];
    m_receipt.taskNo = t.taskNo;
    m_receipt.year = t.year;
    m_receipt.term = t.term;
    edtTaskName->setText(t.taskName);
    edtYearTerm->setText(QStringLiteral("%1年第%2学期").arg(t.year).arg(t.term));
    // Reloads the lines from the database, so amounts already typed for the previous task are
    // dropped.
    loadDues();
}

void TfmFee_FeeDesk::loadDues() {
    // Only while typing: a stored receipt shown by showReceipt must keep its own lines.
    if (!m_editing) return;
    // A report line that is just "\r" is written without a time.
    fillLines(loadStudentDues(*m_conn, m_receipt.taskNo, m_receipt.studentNo, chkPayAll->isChecked(),
                              [this](const QString& s) { report(s, s != QLatin1String("\r")); }));
}

void TfmFee_FeeDesk::fillLines(const QVector<DeskLine>& lines) {
    // While set, the cellChanged and currentCellChanged handlers return at once. setRowCount(0)
    // first drops the old items, so no amount from a previous receipt survives in a reused row.
    m_filling = true;
    m_lines = lines;
    gridLines->setRowCount(0);
    gridLines->setRowCount(int(lines.size()));
    // Item names are queried only when there are lines to name.
    const QHash<QString, QString> names = lines.isEmpty() ? QHash<QString, QString>() : itemNames();
    for (int r = 0; r < lines.size(); ++r) {
        const DeskLine& l = lines[r];
        const QStringList cells{l.itemNo,
                                names.value(l.itemNo.toLower()),
                                twoDecimals(l.due),
                                twoDecimals(l.beforeReduce),
                                twoDecimals(l.beforePay),
                                twoDecimals(l.beforeRefund),
                                twoDecimals(l.thisReduce),
                                twoDecimals(l.thisFact)};
        for (int c = 0; c < cells.size(); ++c) {
            auto* it = new QTableWidgetItem(cells[c]);
            // Code, name, due and the three history columns are read-only; only the two amounts of
            // this receipt can be edited.
            if (c < ColThisReduce) it->setFlags(it->flags() & ~Qt::ItemIsEditable);
            if (c >= ColDue) it->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            gridLines->setItem(r, c, it);
        }
    }
    gridLines->resizeColumnsToContents();
    m_filling = false;
    showSums();
}

QVector<DeskLine> TfmFee_FeeDesk::linesOfGrid(QString* refusal, QPoint* refusedCell) const {
    // Starts from m_lines, so item, due and history always come from the loaded lines and the grid
    // supplies only the two amounts. Rows beyond either size are ignored.
    QVector<DeskLine> out = m_lines;
    // Names are queried only when a refusal text is wanted; showSums asks for none.
    const QHash<QString, QString> names = refusal ? itemNames() : QHash<QString, QString>();
    for (int r = 0; r < out.size() && r < gridLines->rowCount(); ++r) {
        for (const int c : {int(ColThisReduce), int(ColThisFact)}) {
            const QTableWidgetItem* it = gridLines->item(r, c);
            if (!it) continue;
            const DeskAmount a =
                readDeskAmount(it->text(), deskItemText(out[r].itemNo, names),
                               c == ColThisReduce ? QStringLiteral("本次减免") : QStringLiteral("本次实收"));
            // Only the first refusal is reported, with its cell as QPoint(column, row). For "abc"
            // typed in row 2's 本次实收 that is QPoint(7, 2). Later bad cells still keep their loaded
            // amounts.
            if (!a.refusal.isEmpty()) {
                if (refusal && refusal->isEmpty()) {
                    *refusal = a.refusal;
                    if (refusedCell) *refusedCell = QPoint(c, r);
                }
                continue; // the amount read before stays
            }
            (c == ColThisReduce ? out[r].thisReduce : out[r].thisFact) = a.fen;
        }
    }
    return out;
}

// Returns whether a refusal was pending. It is cleared before the box, so the queued call and a
// call from save or cancel tell it at most once.
bool TfmFee_FeeDesk::tellRefusedAmount() {
    if (m_refusal.isEmpty()) return false;
    const QString text = m_refusal;
    m_refusal.clear();
    ErrMsg(text);
    // Back on the refused cell, which shows the amount it had.
    if (m_refusedRow >= 0 && m_refusedRow < gridLines->rowCount()) {
        gridLines->setCurrentCell(m_refusedRow, m_refusedColumn);
        gridLines->setFocus();
    }
    return true;
}

// Any line in the grid counts as typed work, as does text in the four fields the cashier types;
// looked-up display fields do not.
bool TfmFee_FeeDesk::halfTyped() const {
    if (!m_editing) return false;
    if (gridLines->rowCount() > 0) return true;
    for (const QLineEdit* e : {edtStudentNO, edtInvoiceNO, edtUserSelfNO, edtRemark})
        if (!e->text().trimmed().isEmpty()) return true;
    return false;
}

// Keys are trimmed and lower-cased, the form deskItemText and fillLines look up. Without a
// connection the map is empty and lines show codes only.
QHash<QString, QString> TfmFee_FeeDesk::itemNames() const {
    QHash<QString, QString> names;
    if (!m_conn) return names;
    db::Command c(*m_conn, QStringLiteral("select ItemNO, ItemName from fee_FeeItem"));
    c.exec();
    while (c.next())
        names.insert(c.value(0).toString().trimmed().toLower(), c.value(1).toString().trimmed());
    return names;
}

// Goes through linesOfGrid, so a refused cell counts with the amount it had before. 标准小计 adds the
// due of every line, paid or not.
void TfmFee_FeeDesk::showSums() {
    qint64 due = 0, reduce = 0, fact = 0;
    for (const DeskLine& l : linesOfGrid()) {
        due += l.due;
        reduce += l.thisReduce;
        fact += l.thisFact;
    }
    edtSumDue->setText(twoDecimals(due));
    edtSumReduce->setText(twoDecimals(reduce));
    edtSumFact->setText(twoDecimals(fact));
}

// The order of the checks decides which message the cashier sees first: a pending refusal, then
// missing student, task or lines, then a bad amount, then a reduction above what is owed, and last
// the overpayment question.
void TfmFee_FeeDesk::save() {
    if (!m_editing) return;
    // What an open cell holds counts; an amount refused there stops the save.
    m_amounts->commitOpenEditor();
    if (tellRefusedAmount()) return;
    // The student counts only if the lookup found one, and not if the number field was emptied
    // afterwards; either way checkDeskReceipt then refuses.
    m_receipt.studentNo = m_student.found ? m_student.studentNo : QString();
    if (edtStudentNO->text().trimmed().isEmpty()) m_receipt.studentNo.clear();
    m_receipt.invoiceNo = edtInvoiceNO->text().trimmed();
    m_receipt.userSelfNo = edtUserSelfNO->text().trimmed();
    m_receipt.remark = edtRemark->text().trimmed();
    // Bad amounts are collected here but told after checkDeskReceipt, so a missing student or task
    // is named first.
    QString badAmount;
    QPoint badCell;
    m_receipt.lines = linesOfGrid(&badAmount, &badCell);
    const QString refusal = checkDeskReceipt(m_receipt);
    if (!refusal.isEmpty()) {
        ErrMsg(refusal);
        if (m_receipt.studentNo.isEmpty())
            edtStudentNO->setFocus();
        else if (m_receipt.taskNo.isEmpty())
            cbTask->setFocus();
        return;
    }
    if (!badAmount.isEmpty()) {
        ErrMsg(badAmount);
        gridLines->setCurrentCell(badCell.y(), badCell.x());
        gridLines->setFocus();
        return;
    }
    const QHash<QString, QString> names = itemNames();
    // A reduction above what is owed would stand as an approved voucher against the arrears.
    if (const QString over = overReductionRefusal(m_receipt.lines, names); !over.isEmpty()) {
        ErrMsg(over);
        // Moves to the first line whose reduction exceeds owedBefore. For example, due 500.00,
        // already reduced 100.00, paid 300.00, refunded 0 leaves 100.00 owed, so a 本次减免 of 150.00
        // is refused.
        for (int r = 0; r < m_receipt.lines.size(); ++r)
            if (m_receipt.lines[r].thisReduce > 0 &&
                m_receipt.lines[r].thisReduce > owedBefore(m_receipt.lines[r])) {
                gridLines->setCurrentCell(r, ColThisReduce);
                break;
            }
        gridLines->setFocus();
        return;
    }
    // More than is owed: the cashier confirms, since a saved receipt is only ever voided.
    const QString overpaid = overpaymentQuestion(m_receipt.lines, names);
    // Declining keeps the receipt open for editing; nothing is written.
    if (!overpaid.isEmpty() && !Ask(overpaid, QStringLiteral("保存"), true)) {
        gridLines->setFocus();
        return;
    }
    report(QStringLiteral("准备保存收款单......"));
    report(QStringLiteral("保存收款单[本表数据]"), false);
    // These sums serve only the report lines written at the header step; saveDeskReceipt computes
    // the stored sums itself.
    qint64 due = 0, reduce = 0, fact = 0;
    for (const DeskLine& l : m_receipt.lines) {
        due += l.due;
        reduce += l.thisReduce;
        fact += l.thisFact;
    }
    try {
        // The step callback only writes the report. The save takes the current time and runs in
        // one transaction.
        saveDeskReceipt(*m_conn, m_receipt, QDateTime::currentDateTime(), [&](const QString& step) {
            if (step == QLatin1String("header")) {
                report(QStringLiteral("统计收款单主表数据......"), false);
                report(QStringLiteral("标准小计：") + shortYuan(due), false);
                report(QStringLiteral("减免小计：") + shortYuan(reduce), false);
                report(QStringLiteral("实收小计：") + shortYuan(fact), false);
            } else if (step == QLatin1String("lines")) {
                report(QStringLiteral("统计收款单主表数据完毕。"), false);
            } else if (step == QLatin1String("voucher lines")) {
                report(QStringLiteral("自动产生并保存[减免单]"), false);
            }
        });
    } catch (const std::exception& e) {
        ErrMsg(QStringLiteral("保存数据时失败！原因:\r") + core::errorTextOf(e) + QStringLiteral("\r") +
               QStringLiteral("[对adoMain的数据指针重新进行定位。]"));
        return;
    }
    // From here the receipt is stored: editing ends and m_cancelId "F" allows voiding it.
    m_editing = false;
    m_cancelId = QStringLiteral("F");
    edtOS_NO->setText(m_receipt.osNo);
    // The lines as saved: their history was read again inside the save.
    fillLines(m_receipt.lines);
    // The save's log row reports its own failure, which never undoes the saved receipt.
    writeLog(QStringLiteral("NEW"),
             QStringLiteral("收据号：") + m_receipt.invoiceNo + QStringLiteral("，") +
                 QStringLiteral("学号：") + m_receipt.studentNo + QStringLiteral("，姓名：") +
                 m_student.studentName,
             true);
    status(QStringLiteral("保存完毕，就绪......"));
    report(QStringLiteral("保存收款单数据成功。"));
    report(QStringLiteral("============================================="), false);
    report(QString(), false);
    report(QString(), false);
    setButtons();
    MsgBox(QStringLiteral("数据已成功保存！"), QStringLiteral("保存"));
    // Printing follows only after the success box is closed.
    if (chkAutoPrint->isChecked()) print();
}

void TfmFee_FeeDesk::cancel() {
    if (!m_editing) return;
    // The open cell is committed first, so halfTyped sees what was typed in it.
    m_amounts->commitOpenEditor();
    // Also makes the refusal already queued by the delegate find nothing when it runs.
    m_refusal.clear(); // the receipt may be dropped: a refused amount no longer matters
    if (halfTyped()) {
        const QString student = edtStudentNO->text().trimmed();
        // The question names the student and 实收小计 only when a number was typed.
        const QString who =
            student.isEmpty()
                ? QString()
                : QStringLiteral("学生：") + (student + QLatin1Char(' ') + edtStudentName->text()).trimmed() +
                      QStringLiteral("\r实收小计：") + edtSumFact->text() + QStringLiteral(" 元\r");
        if (!Ask(QStringLiteral("当前收款单尚未保存。\r") + who + kDiscardTypedQuestion,
                 QStringLiteral("取消"), true))
            return;
    }
    // Dropping returns to the idle state. The head fields keep their text until the next
    // newReceipt or showReceipt.
    report(QStringLiteral("用户取消当前收款单。"));
    report(QStringLiteral("\r=============================================\r"), false);
    m_editing = false;
    m_receipt = DeskReceipt{};
    edtOS_NO->clear();
    fillLines({});
    status(QStringLiteral("就绪......"));
    setButtons();
}

void TfmFee_FeeDesk::voidReceipt() {
    // Only a stored receipt shown outside editing can be voided.
    if (m_editing || m_receipt.osNo.isEmpty()) return;
    if (!Ask(QStringLiteral("警告：确认作废此收款单吗？"), QStringLiteral("作废"), true)) return;
    // On failure the receipt's state is unchanged and Void stays enabled.
    try {
        voidDeskReceipt(*m_conn, m_receipt.osNo, gUserRealName);
    } catch (const std::exception& e) {
        ErrMsg(QStringLiteral("单据作废处理时失败！原因：\r") + core::errorTextOf(e));
        return;
    }
    // "T" marks it voided, so setButtons disables Void for it.
    m_cancelId = QStringLiteral("T");
    writeLog(QStringLiteral("CANCEL"),
             QStringLiteral("作废收款单。收据号：") + m_receipt.invoiceNo + QStringLiteral("，") +
                 QStringLiteral("学号：") + m_receipt.studentNo + QStringLiteral("，姓名：") +
                 edtStudentName->text(),
             true);
    MsgBox(
        QStringLiteral("[收款单]作废处理 成功！如果本单据有减免项目，则原来系统自动生成的[减免单]同时作废！"),
        kCaptionInfo);
    setButtons();
}

void TfmFee_FeeDesk::print() {
    if (m_receipt.osNo.isEmpty()) {
        ErrMsg(QStringLiteral("没有可供处理的单据！"));
        return;
    }
    // The receipt is read again from the database by its number, so the printout shows what is
    // stored, not what the grid holds.
    const report::Document doc = buildReceiptDocument(readReceiptForPrint(*m_conn, m_receipt.osNo));
    // The log row is written before printing and does not report its own failure.
    writeLog(QStringLiteral("PRINT"),
             QStringLiteral("打印收款单。收据号：") + m_receipt.invoiceNo + QStringLiteral("，") +
                 QStringLiteral("学号：") + m_receipt.studentNo + QStringLiteral("，姓名：") +
                 edtStudentName->text(),
             false);
    QString error;
    if (!printReceiptDocument(doc, &error)) ErrMsg(error);
}

void TfmFee_FeeDesk::preview() {
    if (m_receipt.osNo.isEmpty()) {
        ErrMsg(QStringLiteral("没有可供处理的单据！"));
        return;
    }
    // Preview logs a PRINT row too, before the dialog opens.
    writeLog(QStringLiteral("PRINT"),
             QStringLiteral("打印收款单。收据号：") + m_receipt.invoiceNo + QStringLiteral("，") +
                 QStringLiteral("学号：") + m_receipt.studentNo + QStringLiteral("，姓名：") +
                 edtStudentName->text(),
             false);
    TfmFee_FeeDeskPrintSet dlg(m_conn, m_receipt.osNo, this);
    dlg.exec();
}

void TfmFee_FeeDesk::seek() {
    // The dialog hands the chosen receipt to showReceipt.
    TfmFee_FeeDeskSeek dlg(
        m_conn,
        [this](const DeskReceipt& r, const QString& cancelId, const QDateTime& created) {
            showReceipt(r, cancelId, created);
        },
        this);
    dlg.exec();
}

// Shows a stored receipt read-only. The student is looked up again; when he is not found, name,
// class and department stay empty. The combo holds only the receipt's task, and its lines are
// shown as they were stored.
void TfmFee_FeeDesk::showReceipt(const DeskReceipt& r, const QString& cancelId, const QDateTime& createDate) {
    m_editing = false;
    m_receipt = r;
    m_cancelId = cancelId;
    m_createDate = createDate;
    m_student = lookUpDeskStudent(*m_conn, r.studentNo);
    edtOS_NO->setText(r.osNo);
    edtStudentNO->setText(r.studentNo);
    edtStudentName->setText(m_student.studentName);
    edtClassNO->setText(m_student.classNo);
    edtClassName->setText(m_student.className);
    edtDepart->setText(m_student.found ? m_student.departName + QStringLiteral("[") + m_student.departNo +
                                             QStringLiteral("]")
                                       : QString());
    edtInvoiceNO->setText(r.invoiceNo);
    edtUserSelfNO->setText(r.userSelfNo);
    edtRemark->setText(r.remark);
    cbTask->clear();
    cbTask->addItem(r.taskNo);
    edtYearTerm->setText(QStringLiteral("%1年第%2学期").arg(r.year).arg(r.term));
    edtCreateMan->setText(r.createMan);
    edtCreateDate->setText(createDate.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
    fillLines(r.lines);
    setButtons();
}

void TfmFee_FeeDesk::chooseTicket() {
    if (!m_editing) return;
    TfmFee_SelectTicket dlg(m_conn, gUserID, this);
    // A draw that failed (used up, gone, a database error) leaves the field as it was.
    if (dlg.exec() == QDialog::Accepted && dlg.hasDrawn()) edtInvoiceNO->setText(dlg.drawn());
}

void TfmFee_FeeDesk::writeLog(const QString& opCode, const QString& remark, bool showFailure) {
    // Only on the installation where isServer holds.
    if (!isServer()) return;
    if (showFailure) report(QStringLiteral("保存数据日志"));
    try {
        // A writer set through setDeskLogWriter replaces the TDataLog row. Either may throw.
        if (DataLogWriter w = deskLogWriter()) {
            w(opCode, m_receipt.osNo, remark);
        } else {
            TDataLog log;
            log.MouldNO = objectName();
            log.MouldName = windowTitle();
            log.OPCode = opCode;
            log.OPTime = QDateTime::currentDateTime();
            log.DataKeyCode = m_receipt.osNo;
            log.Remark = remark;
            log.Write();
        }
    } catch (const std::exception& e) {
        // The log failure is shown only when asked; the receipt's data in the database is already
        // committed either way.
        if (showFailure)
            ErrMsg(QStringLiteral("保存数据操作日志时失败！但这不会影响收费数据！\r原因：\r") +
                   core::errorTextOf(e));
    }
}

} // namespace tavu::fees
