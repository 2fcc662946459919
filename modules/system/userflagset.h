#pragma once

#include "common/basewin/mbfm_baseinfo.h"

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
    explicit Tfmsy_EditPassWord(QWidget* parent = nullptr);
    QString password() const;

    QLineEdit* edtPassWord = nullptr;
    QLineEdit* edtPassWord2 = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;

private:
    void okClick();
};

// "用户与权限设置": the users, their module rights and department grants.
class Tfmsy_UserFlagSet : public TMBFM_BaseInfo {
    Q_OBJECT
public:
    explicit Tfmsy_UserFlagSet(QWidget* parent = nullptr);
    ~Tfmsy_UserFlagSet() override;

    void setConnection(db::Connection* conn) override;
    // False when the rights check refused the window (it must not open).
    bool initOk() const { return m_initOk; }

    db::DataSet* adoUserList = nullptr;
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
    void openGrids(const QString& userId);
    void reloadUsers(const QString& positionOn);
    void fillListView();
    void editPassWordClick();
    void copyFlagClick();
    void updateMouldClick();
    void layoutButtons();
    bool showsAdmin() const;
    QString currentRowCode() const;

    bool m_initOk = false;
    bool m_gridsEditing = false;
    bool m_loading = false;
    std::optional<QString> m_newPassword; // the password to be saved; never a stored one
};

} // namespace tavu
