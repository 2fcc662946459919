#pragma once

// The fee base editors: fee categories, fee items, kinds of paper receipts and batches of paper
// receipt numbers. Each shows its whole table in a grid, saves all pending rows as one batch and
// deletes the current row after a question.

#include "common/basewin/mbfm_baseinfo.h"

namespace tavu::db {
class DataSet;
}

namespace tavu::fees {

// The base of the four: rights "A001" (no right at all: a message and an empty window), the list
// statement, one save and one delete question.
class FeeBaseEditor : public TMBFM_BaseInfo {
    Q_OBJECT
public:
    FeeBaseEditor(const QString& key, const QString& caption, const QString& table, const QString& listSql,
                  const QString& deleteQuestion, QWidget* parent);

protected:
    void btnInitSetClick() override;
    void btnSaveClick() override;
    void btnDeleteClick() override;
    // Look-ups the grid needs, opened after the rights.
    virtual void openLookups() {}
    // Opens a data set of the window; a failure is shown as "数据集打开失败！表名：" + name and the
    // reason, and gives false.
    static bool openNamed(db::DataSet& ds, const QString& name);

private:
    QString m_listSql;
    QString m_deleteQuestion;
};

class TfmFee_FeeRevertByStyle : public FeeBaseEditor {
    Q_OBJECT
public:
    static constexpr const char* kWindowKey = "fmFee_FeeRevertByStyle";
    explicit TfmFee_FeeRevertByStyle(QWidget* parent = nullptr);
};

class TfmFee_FeeItem : public FeeBaseEditor {
    Q_OBJECT
public:
    static constexpr const char* kWindowKey = "fmFee_FeeItem";
    explicit TfmFee_FeeItem(QWidget* parent = nullptr);

protected:
    void openLookups() override;

private:
    db::DataSet* adoStyle = nullptr;
};

class TfmFee_TicketStyle : public FeeBaseEditor {
    Q_OBJECT
public:
    static constexpr const char* kWindowKey = "fmFee_TicketStyle";
    explicit TfmFee_TicketStyle(QWidget* parent = nullptr);
};

class TfmFee_TicketStore : public FeeBaseEditor {
    Q_OBJECT
public:
    static constexpr const char* kWindowKey = "fmFee_TicketStore";
    explicit TfmFee_TicketStore(QWidget* parent = nullptr);

protected:
    void openLookups() override;

private:
    db::DataSet* adoStyle = nullptr;
    db::DataSet* adoUsers = nullptr;
};

} // namespace tavu::fees
