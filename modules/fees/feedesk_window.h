#pragma once

#include "common/log.h"
#include "modules/fees/feedesk.h"
#include "platform/records.h"

#include <QPoint>
#include <QWidget>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTableWidget;
class QToolButton;

namespace tavu::db {
class Connection;
}

namespace tavu::fees {

class DeskAmountDelegate;

// 收款台: takes a student's payment against his dues for a task and writes one receipt, with an
// approved reduction voucher for the reductions granted; voids, prints and finds receipts. The
// work itself is done by the desk service; this window shows it.
class TfmFee_FeeDesk : public QWidget {
    Q_OBJECT
public:
    static constexpr const char* kWindowKey = "fmFee_FeeDesk";
    explicit TfmFee_FeeDesk(QWidget* parent = nullptr);
    ~TfmFee_FeeDesk() override;

    void setConnection(db::Connection* conn);
    void initSet();

    // Puts a stored receipt on the desk (the look-up calls it).
    void showReceipt(const DeskReceipt& r, const QString& cancelId, const QDateTime& createDate);

    QLineEdit *edtOS_NO = nullptr, *edtStudentNO = nullptr, *edtStudentName = nullptr, *edtClassNO = nullptr,
              *edtClassName = nullptr, *edtDepart = nullptr, *edtInvoiceNO = nullptr, *edtTaskName = nullptr,
              *edtUserSelfNO = nullptr, *edtYearTerm = nullptr, *edtRemark = nullptr, *edtSumDue = nullptr,
              *edtSumReduce = nullptr, *edtSumFact = nullptr, *edtCheckMan = nullptr, *edtCheckDate = nullptr,
              *edtCreateMan = nullptr, *edtCreateDate = nullptr;
    QComboBox* cbTask = nullptr;
    QCheckBox *chkPayAll = nullptr, *chkAutoPrint = nullptr, *chkShowReduce = nullptr;
    QTableWidget* gridLines = nullptr;
    QPlainTextEdit* mmReport = nullptr;
    QTabWidget* PageControl1 = nullptr;
    QLabel* lbStatus = nullptr;
    QToolButton *btnTicket = nullptr, *btnNew = nullptr, *btnVoid = nullptr, *btnSave = nullptr,
                *btnCancel = nullptr, *btnPrint = nullptr, *btnPreview = nullptr, *btnSeek = nullptr,
                *btnClose = nullptr;

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    void setButtons();
    void newReceipt();
    void studentEntered();
    void taskPicked();
    void loadDues();
    void save();
    void cancel();
    void voidReceipt();
    void print();
    void preview();
    void seek();
    void chooseTicket();
    void fillLines(const QVector<DeskLine>& lines);
    // The lines with the amounts of the grid; a cell whose text is no amount keeps the line's
    // amount and, with refusal given, the first such is told there (and its cell as column, row).
    QVector<DeskLine> linesOfGrid(QString* refusal = nullptr, QPoint* refusedCell = nullptr) const;
    // Shows the refusal of an amount typed into a cell, if one is waiting; true when it did.
    bool tellRefusedAmount();
    // A receipt is being typed and something is in it.
    bool halfTyped() const;
    QHash<QString, QString> itemNames() const;
    void showSums();
    void report(const QString& text, bool timed = true);
    void status(const QString& text);
    void writeLog(const QString& opCode, const QString& remark, bool showFailure);
    bool isServer() const;

    db::Connection* m_conn = nullptr;
    TmyUserFlag m_flag;
    bool m_editing = false;
    DeskReceipt m_receipt;
    QString m_cancelId;
    QDateTime m_createDate;
    DeskStudent m_student;
    QVector<DeskTask> m_tasks;
    QVector<DeskLine> m_lines;
    std::unique_ptr<TUserLog> m_userLog;
    bool m_filling = false;
    DeskAmountDelegate* m_amounts = nullptr;
    QString m_refusal; // an amount refused in its cell, waiting to be told
    int m_refusedRow = -1, m_refusedColumn = -1;
};

} // namespace tavu::fees
