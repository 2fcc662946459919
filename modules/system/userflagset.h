#pragma once

#include "common/basewin/mbfm_baseinfo.h"
#include "modules/system/sysrules.h"

#include <QDialog>
#include <optional>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QTreeWidget;

namespace tavu {

class DataGrid;

// "修改密码": the new password typed twice.
class Tfmsy_EditPassWord : public QDialog {
    Q_OBJECT
public:
    static constexpr const char* kWindowKey = "fmsy_EditPassWord";
    explicit Tfmsy_EditPassWord(QWidget* parent = nullptr);
    QString password() const;

    QLineEdit* edtPassWord = nullptr;
    QLineEdit* edtPassWord2 = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;

private:
    void okClick();
};

// "用户与权限设置": the users (adoMain on sy_Users, under the maintenance core), their module rights
// (adoFlagList) and department grants (adoDepartFlag), saved with the user in one transaction.
class Tfmsy_UserFlagSet : public TMBFM_BaseInfo {
    Q_OBJECT
public:
    static constexpr const char* kWindowKey = "fmsy_UserFlagSet";
    explicit Tfmsy_UserFlagSet(QWidget* parent = nullptr);
    ~Tfmsy_UserFlagSet() override;

    void setConnection(db::Connection* conn) override;
    // False when the rights check refused the window (it must not open).
    bool initOk() const { return m_initOk; }

    db::DataSet* adoUserList = nullptr; // the users: adoMain
    db::DataSet* adoFlagList = nullptr;
    db::DataSet* adoDepartFlag = nullptr;
    DataGrid* DBGridEhUserList = nullptr;
    QTreeWidget* lvUserList = nullptr;
    QLineEdit* edtUserID = nullptr;
    QLineEdit* edtRealName = nullptr;
    QCheckBox* cbEnabled = nullptr;
    QCheckBox* cbNoLimitForDepart = nullptr;
    QPushButton* edtEditPassWord = nullptr;
    DataGrid* GridFlag = nullptr;
    DataGrid* DBGridEhDepart = nullptr;
    QToolButton* btnCopyFlag = nullptr;
    QToolButton* btnUpdateMould = nullptr;

protected:
    void btnInitSetClick() override;
    void btnSetBtnsClick() override;
    void btnNewClick() override;
    void btnEditClick() override;
    void btnSaveClick() override;
    void btnCancelClick() override;
    void btnDeleteClick() override;

private:
    void moveToUser();
    // The user's rights grids, his stored rights kept first for the save to hold them against.
    void openGrids(const QString& userId);
    void rememberRights(const QString& userId);
    void reloadUsers(const QString& positionOn);
    void fillListView();
    void editPassWordClick();
    void copyFlagClick();
    void updateMouldClick();
    QVector<sys::ModuleRight> moduleRights() const;
    QVector<sys::DepartGrant> departGrants() const;
    bool showsAdmin() const;
    QString currentRowCode() const;

    bool m_initOk = false;
    bool m_loading = false;
    std::optional<QString> m_newPassword; // the password to be saved; never a stored one
};

} // namespace tavu
