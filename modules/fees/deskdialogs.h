#pragma once

// The cashier desk's small dialogs: the ticket choice, the receipt look-up and the print settings.

#include "common/report/pagemodel.h"
#include "modules/fees/feedesk.h"

#include <QDialog>
#include <functional>

class QComboBox;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTableWidget;

namespace tavu::db {
class Connection;
}

namespace tavu::fees {

// 选择票据类型: the batches the user may draw from; 确定 (or a double click) draws the next number.
class TfmFee_SelectTicket : public QDialog {
    Q_OBJECT
public:
    TfmFee_SelectTicket(db::Connection* conn, const QString& userId, QWidget* parent = nullptr);
    // The number drawn; empty when nothing was drawn: no choice, a used-up batch (overflow), a batch
    // that is gone, or a draw that failed on the database.
    const QString& drawn() const { return m_drawn; }
    bool hasDrawn() const { return m_hasDrawn; }

    QTableWidget* lvTickets = nullptr;
    QPushButton *btnOK = nullptr, *btnCancel = nullptr;

private:
    void draw();
    db::Connection* m_conn;
    QString m_drawn;
    bool m_hasDrawn = false;
};

// 查询收款单: finds a stored receipt by its number or its paper number and hands it to the desk.
class TfmFee_FeeDeskSeek : public QDialog {
    Q_OBJECT
public:
    using Found =
        std::function<void(const DeskReceipt&, const QString& cancelId, const QDateTime& createDate)>;
    TfmFee_FeeDeskSeek(db::Connection* conn, Found found, QWidget* parent = nullptr);

    QLineEdit *edtOS_NO = nullptr, *edtInvoiceNO = nullptr;
    QPushButton *btnSeekOS = nullptr, *btnSeekInvoice = nullptr, *btnClose = nullptr;

private:
    void seek(const QString& field, QLineEdit* edit);
    db::Connection* m_conn;
    Found m_found;
};

// 打印设置: the receipt's margins, the template list, preview and print.
class TfmFee_FeeDeskPrintSet : public QDialog {
    Q_OBJECT
public:
    TfmFee_FeeDeskPrintSet(db::Connection* conn, const QString& osNo, QWidget* parent = nullptr);

    QLineEdit* edtOS_NO = nullptr;
    QComboBox* cbTemplates = nullptr;
    QSpinBox *edtTop = nullptr, *edtBottom = nullptr, *edtLeft = nullptr, *edtRight = nullptr;
    QPushButton *btnPreview = nullptr, *btnPrint = nullptr, *btnClose = nullptr;

    // The document the buttons print, with the margins of the fields.
    report::Document document() const;

private:
    db::Connection* m_conn;
};

} // namespace tavu::fees
