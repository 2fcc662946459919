#pragma once

#include "common/basewin/mbfm_baseinfo.h"
#include "modules/system/sysrules.h"

#include <memory>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;

namespace tavu {
class DateInput;
}

namespace tavu {

// "系统日志管理": the administrator queries, exports and deletes the module log and the data log of
// the common system database (server installation only).
class TfmSy_SysLog : public TMBFM_BaseInfo {
    Q_OBJECT
public:
    static constexpr const char* kWindowKey = "fmSy_SysLog";
    explicit TfmSy_SysLog(QWidget* parent = nullptr);
    ~TfmSy_SysLog() override;

    void setConnection(db::Connection* conn) override;
    // The log connection of the window (null when it could not be opened).
    db::Connection* logConnection() const { return m_logConn.get(); }

    db::DataSet* adoUserLog = nullptr;
    db::DataSet* adoDataLog = nullptr;
    db::DataSet* adoMouldNO = nullptr;
    QCheckBox* chkUserID = nullptr;
    QLineEdit* edtUserID = nullptr;
    QCheckBox* chkDate = nullptr;
    DateInput* dtpFrom = nullptr;
    DateInput* dtpTo = nullptr;
    QCheckBox* chkMouldNO = nullptr;
    QComboBox* edtMouldNO = nullptr;
    QCheckBox* chkHostName = nullptr;
    QLineEdit* edtHostName = nullptr;
    QCheckBox* chkHostIP = nullptr;
    QLineEdit* edtHostIP = nullptr;
    QRadioButton* rbUserLog = nullptr;
    QRadioButton* rbDataLog = nullptr;
    QPushButton* btnQuery = nullptr;
    QTabWidget* PageControl1 = nullptr;
    DataGrid* GridUserLog = nullptr;
    DataGrid* GridDataLog = nullptr;

protected:
    void btnInitSetClick() override;
    void btnSetBtnsClick() override;
    void btnDeleteClick() override;
    void btnExportClick() override;

private:
    bool refuseHere();
    void queryClick();
    sys::LogQuery currentQuery() const;

    std::unique_ptr<db::Connection> m_logConn;
    sys::LogFilter m_userFilter;
    sys::LogFilter m_dataFilter;
};

} // namespace tavu
