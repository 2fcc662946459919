/*
 * Provides three small dialogs for the cashier desk. Each one runs its database work through
 * guardedRun, so an exception from a slot or from the constructor becomes an error box and does
 * not leave the dialog. TfmFee_SelectTicket lists the ticket batches from ticketBatchesFor for one
 * user and draws the next number from the chosen batch. It accepts only when a number came back.
 * TfmFee_FeeDeskSeek finds a stored receipt by serial or by receipt number and passes it to the
 * Found callback. TfmFee_FeeDeskPrintSet rebuilds the receipt document from the database and the
 * margin boxes each time Preview or Print is pressed.
 */
#include "modules/fees/deskdialogs.h"

#include "common/core/maintenance.h"
#include "common/msg.h"
#include "common/report/reportoutput.h"
#include "modules/fees/feenumbers.h"
#include "modules/fees/feepickers.h"
#include "modules/fees/feereceipt.h"
#include "platform/settings/paths.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

namespace tavu::fees {

namespace {

// Only exceptions derived from std::exception are caught and shown through ErrMsg. Any other
// exception still propagates to the caller.
template <class Fn> void guardedRun(Fn&& fn) {
    try {
        fn();
    } catch (const std::exception& e) {
        ErrMsg(core::errorTextOf(e));
    }
}

// Auto-default is switched off, so a button never becomes the dialog's default when it gets focus.
// Enter then presses no button by itself and reaches only the explicit returnPressed connections.
QPushButton* button(QWidget* parent, const char* name, const QString& text) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoDefault(false);
    return b;
}

} // namespace

TfmFee_SelectTicket::TfmFee_SelectTicket(db::Connection* conn, const QString& userId, QWidget* parent)
    : QDialog(parent), m_conn(conn) {
    setObjectName(QStringLiteral("fmFee_SelectTicket"));
    setWindowTitle(QStringLiteral("选择票据类型"));
    resize(760, 320);
    auto* lay = new QVBoxLayout(this);
    // The ten columns match the ten cells filled for each batch below. Column 0 holds the ticket
    // id that draw() reads back.
    lvTickets = new QTableWidget(0, 10, this);
    lvTickets->setObjectName(QStringLiteral("lvTickets"));
    lvTickets->setAccessibleName(QStringLiteral("可用票据"));
    lvTickets->setHorizontalHeaderLabels({QStringLiteral("票据识别码"), QStringLiteral("票据类型名称"),
                                          QStringLiteral("前缀符"), QStringLiteral("起始数字"),
                                          QStringLiteral("结束数字"), QStringLiteral("本次将用数字"),
                                          QStringLiteral("是否公用"), QStringLiteral("专用人代码"),
                                          QStringLiteral("建立日期"), QStringLiteral("备注")});
    lvTickets->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvTickets->setSelectionMode(QAbstractItemView::SingleSelection);
    lvTickets->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lay->addWidget(lvTickets, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    btnOK = button(this, "btnOK", QStringLiteral("确定"));
    btnCancel = button(this, "btnCancel", QStringLiteral("取消"));
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    lay->addLayout(buttons);
    connect(btnOK, &QPushButton::clicked, this, [this] { guardedRun([this] { draw(); }); });
    // A double click on any cell draws from that row: with row selection and single selection, the
    // clicked row is the selected one.
    connect(lvTickets, &QTableWidget::cellDoubleClicked, this, [this] { guardedRun([this] { draw(); }); });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // If the batch query throws, the message is shown and the dialog still opens with an empty
    // table. OK then only reports that nothing is chosen.
    guardedRun([&] {
        const QVector<TicketBatch> batches = ticketBatchesFor(*m_conn, userId);
        lvTickets->setRowCount(int(batches.size()));
        for (int r = 0; r < batches.size(); ++r) {
            const TicketBatch& b = batches[r];
            const QStringList cells{
                b.ticketNo,
                b.styleName,
                b.headChar,
                QString::number(b.startNum),
                QString::number(b.endNum),
                QString::number(b.nextWillUseNum),
                b.isPublic,
                b.powerByUserId,
                b.createDate.isValid() ? b.createDate.toString(QStringLiteral("yyyy-MM-dd")) : QString(),
                b.remark};
            for (int c = 0; c < cells.size(); ++c)
                lvTickets->setItem(r, c, new QTableWidgetItem(cells[c]));
        }
    });
    lvTickets->resizeColumnsToContents();
    lvTickets->setFocus();
}

// Both the OK button and a double click end here. The dialog closes either way, through accept or
// reject, so the caller must read hasDrawn() and drawn() and not just the dialog's result.
void TfmFee_SelectTicket::draw() {
    const QList<QTableWidgetItem*> picked = lvTickets->selectedItems();
    if (picked.isEmpty()) {
        ErrMsg(QStringLiteral("请选择要使用的票据！"));
        return;
    }
    // All selected items share one row, so the first item's row is enough. The id always comes
    // from column 0, whichever cell was clicked.
    const QString ticketNo = lvTickets->item(picked.first()->row(), 0)->text();
    const TicketDraw d = drawTicketNumber(*m_conn, ticketNo);
    // Only a vanished batch gets a message here. After the message, the draw still falls through
    // to reject below.
    if (d.outcome == TicketDraw::Outcome::NoBatch) ErrMsg(QStringLiteral("所选票据已不存在，请重新选择！"));
    m_hasDrawn = d.drawn();
    m_drawn = d.drawn() ? d.number : QString();
    // A failed draw (shown) leaves the receipt's number as it was.
    if (m_hasDrawn)
        accept();
    else
        reject();
}

// ---------------------------------------------------------------------------------------------

TfmFee_FeeDeskSeek::TfmFee_FeeDeskSeek(db::Connection* conn, Found found, QWidget* parent)
    : QDialog(parent), m_conn(conn), m_found(std::move(found)) {
    setObjectName(QStringLiteral("fmFee_FeeDeskSeek"));
    setWindowTitle(QStringLiteral("查询收款单"));
    auto* lay = new QFormLayout(this);
    edtOS_NO = new QLineEdit(this);
    edtOS_NO->setObjectName(QStringLiteral("edtOS_NO"));
    edtInvoiceNO = new QLineEdit(this);
    edtInvoiceNO->setObjectName(QStringLiteral("edtInvoiceNO"));
    btnSeekOS = button(this, "btnSeekOS", QStringLiteral("查找"));
    btnSeekInvoice = button(this, "btnSeekInvoice", QStringLiteral("查找"));
    btnClose = button(this, "btnClose", QStringLiteral("关闭"));
    auto* row1 = new QHBoxLayout;
    row1->addWidget(edtOS_NO);
    row1->addWidget(btnSeekOS);
    auto* row2 = new QHBoxLayout;
    row2->addWidget(edtInvoiceNO);
    row2->addWidget(btnSeekInvoice);
    auto* osLabel = new QLabel(QStringLiteral("流水号："), this);
    osLabel->setBuddy(edtOS_NO);
    auto* invoiceLabel = new QLabel(QStringLiteral("收据号："), this);
    invoiceLabel->setBuddy(edtInvoiceNO);
    lay->addRow(osLabel, row1);
    lay->addRow(invoiceLabel, row2);
    lay->addRow(btnClose);
    connect(btnSeekOS, &QPushButton::clicked, this,
            [this] { guardedRun([this] { seek(QStringLiteral("OS_NO"), edtOS_NO); }); });
    // Enter in the serial field clicks its Find button. Both ways into the search therefore pass
    // through the same guarded seek.
    connect(edtOS_NO, &QLineEdit::returnPressed, btnSeekOS, &QPushButton::click);
    connect(btnSeekInvoice, &QPushButton::clicked, this,
            [this] { guardedRun([this] { seek(QStringLiteral("InvoiceNO"), edtInvoiceNO); }); });
    connect(edtInvoiceNO, &QLineEdit::returnPressed, btnSeekInvoice, &QPushButton::click);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
}

// The field argument names the column to match, either OS_NO or InvoiceNO. The typed text is
// passed as it stands, without trimming.
void TfmFee_FeeDeskSeek::seek(const QString& field, QLineEdit* edit) {
    DeskReceipt r;
    QString cancelId;
    QDateTime created;
    if (!readDeskReceipt(*m_conn, field, edit->text(), r, &cancelId, &created)) {
        // On a miss the field is refocused and its text selected, so the next keystrokes replace
        // the failed number.
        edit->setFocus();
        edit->selectAll();
        ErrMsg(QStringLiteral("未找到匹配的收款单据！"));
        return;
    }
    // The callback receives the receipt, its cancel id and its creation time before the success
    // box appears. The dialog stays open for further searches. With no callback the search still
    // runs and still reports success.
    if (m_found) m_found(r, cancelId, created);
    MsgBox(QStringLiteral("已成功找到匹配的收款单据！"), kCaptionInfo);
}

// ---------------------------------------------------------------------------------------------

TfmFee_FeeDeskPrintSet::TfmFee_FeeDeskPrintSet(db::Connection* conn, const QString& osNo, QWidget* parent)
    : QDialog(parent), m_conn(conn) {
    setObjectName(QStringLiteral("fmFee_FeeDeskPrintSet"));
    setWindowTitle(QStringLiteral("打印设置"));
    auto* lay = new QVBoxLayout(this);
    auto* top = new QFormLayout;
    edtOS_NO = new QLineEdit(osNo, this);
    edtOS_NO->setObjectName(QStringLiteral("edtOS_NO"));
    edtOS_NO->setReadOnly(true);
    top->addRow(QStringLiteral("流水号："), edtOS_NO);
    lay->addLayout(top);
    auto* templates = new QGroupBox(QStringLiteral("票据模板"), this);
    auto* tl = new QVBoxLayout(templates);
    cbTemplates = new QComboBox(templates);
    cbTemplates->setObjectName(QStringLiteral("cbTemplates"));
    cbTemplates->setAccessibleName(QStringLiteral("票据模板"));
    int defaultIndex = 0;
    // receiptTemplates lists the template names from FeePrint.ini and may write a preferred index
    // into defaultIndex.
    cbTemplates->addItems(receiptTemplates(programFile(QStringLiteral("FeePrint.ini")), &defaultIndex));
    // An index outside the list falls back to the first template. For example, an index of 4 with
    // three entries selects entry 0.
    cbTemplates->setCurrentIndex(defaultIndex >= 0 && defaultIndex < cbTemplates->count() ? defaultIndex : 0);
    tl->addWidget(cbTemplates);
    lay->addWidget(templates);
    auto* margins = new QGroupBox(QStringLiteral("页边距(单位: mm )"), this);
    auto* ml = new QFormLayout(margins);
    const auto spin = [&](const char* name, int value, const QString& label) {
        auto* s = new QSpinBox(margins);
        s->setObjectName(QString::fromLatin1(name));
        // The range allows negative margins of up to 1000 mm in either direction.
        s->setRange(-1000, 1000);
        s->setValue(value);
        ml->addRow(label, s);
        return s;
    };
    // The defaults are 5 mm at the top and left, and 0 mm at the bottom and right.
    edtTop = spin("edtTop", 5, QStringLiteral("上："));
    edtBottom = spin("edtBottom", 0, QStringLiteral("下："));
    edtLeft = spin("edtLeft", 5, QStringLiteral("左："));
    edtRight = spin("edtRight", 0, QStringLiteral("右："));
    lay->addWidget(margins);
    auto* buttons = new QHBoxLayout;
    btnPreview = button(this, "btnPreview", QStringLiteral("预览"));
    btnPrint = button(this, "btnPrint", QStringLiteral("打印"));
    btnClose = button(this, "btnClose", QStringLiteral("关闭"));
    buttons->addWidget(btnPreview);
    buttons->addWidget(btnPrint);
    buttons->addWidget(btnClose);
    lay->addLayout(buttons);
    connect(btnPreview, &QPushButton::clicked, this, [this] {
        guardedRun([this] {
            const report::Document doc = document();
            // A document without pages is skipped silently instead of opening an empty preview.
            if (!doc.pages.empty()) report::previewReport(doc, this);
        });
    });
    connect(btnPrint, &QPushButton::clicked, this, [this] {
        guardedRun([this] {
            QString error;
            // A failed print reports the text that printReceiptDocument wrote into error.
            if (!printReceiptDocument(document(), &error)) ErrMsg(error);
        });
    });
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
}

// The receipt is read again on every call, so Preview and Print each use the row as it currently
// stands in the database. QMarginsF takes left, top, right, bottom in that order, which differs
// from the top, bottom, left, right order of the spin boxes on screen.
report::Document TfmFee_FeeDeskPrintSet::document() const {
    return buildReceiptDocument(
        readReceiptForPrint(*m_conn, edtOS_NO->text()),
        QMarginsF(edtLeft->value(), edtTop->value(), edtRight->value(), edtBottom->value()));
}

} // namespace tavu::fees
