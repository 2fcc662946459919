#pragma once

#include <QDialog>

class QComboBox;
class QLineEdit;
class QPushButton;
class QStandardItemModel;

namespace tavu {

namespace db {
class Connection;
}

// "用户权限复制": all module rights and department grants of the target user become those of the
// source user.
class TfmSy_CopyFlag : public QDialog {
    Q_OBJECT
public:
    static constexpr const char* kWindowKey = "fmSy_CopyFlag";
    TfmSy_CopyFlag(db::Connection* conn, QWidget* parent = nullptr);

    QComboBox* edtFromUserID = nullptr;
    QLineEdit* Edit1 = nullptr;
    QComboBox* edtToUserID = nullptr;
    QLineEdit* Edit2 = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnClose = nullptr;

private:
    void loadUsers();
    // The stored code of a typed one (letter case ignored), empty when there is no such user.
    int findUser(const QString& typed) const;
    void checkEntry(QComboBox* box, QLineEdit* nameBox);
    void okClick();

    db::Connection* m_conn;
    QStandardItemModel* m_users = nullptr; // code, name
};

} // namespace tavu
