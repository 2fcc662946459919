#pragma once

#include <QDialog>

class QLabel;
class QPushButton;
class QRadioButton;

namespace tavu::db {
class Connection;
}

namespace tavu::ovelti {

// 成绩属性设置: the ranking style of one score sheet (MingCiStyle of ks_CJMain): "1" competition
// ranking (1, 2, 2, 4), "2" dense ranking (1, 2, 2, 3).
class TfmKS_PropSet : public QDialog {
    Q_OBJECT
public:
    TfmKS_PropSet(db::Connection& conn, const QString& ksno, QWidget* parent = nullptr);

    QLabel* lbKSNO = nullptr;
    QRadioButton *PM_Style1 = nullptr, *PM_Style2 = nullptr;
    QPushButton *btnOK = nullptr, *btnClose = nullptr;

private:
    void btnOKClick();
    db::Connection& m_conn;
    QString m_ksno;
};

} // namespace tavu::ovelti
