#pragma once

#include <QWidget>

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace tavu {

namespace db {
class Connection;
class DataSet;
} // namespace db
class DataGrid;

// "查看当前用户权限": the logged-in user's module rights and department grants, read-only.
class TfmSy_MyFlag : public QWidget {
    Q_OBJECT
public:
    static constexpr const char* kWindowKey = "fmSy_MyFlag";
    explicit TfmSy_MyFlag(QWidget* parent = nullptr);

    void setConnection(db::Connection* conn);
    // Starts the window: the logged-in user's row and both grids.
    void initSet() { btnInitSetClick(); }
    void btnInitSetClick();

    db::DataSet* adoUserList = nullptr;
    db::DataSet* adoMain = nullptr;
    db::DataSet* adoDepartFlag = nullptr;
    QLineEdit* edtUserID = nullptr;
    QLineEdit* edtRealName = nullptr;
    QCheckBox* cbNoLimitForDepart = nullptr;
    DataGrid* GridFlag = nullptr;
    DataGrid* DBGridEhDepart = nullptr;
    QPushButton* btnClose = nullptr;
};

} // namespace tavu
