#pragma once

#include "modules/base/stdsearch/stdsearch_rules.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStatusBar;

namespace tavu::db {
class Connection;
}

namespace tavu::prandel {

// 学生信息删除: removes one student's rows from the chosen groups of tables across the modules (the
// base record with its card tables, the status changes, the scores, the make-up list and the
// graduation scores), all in one transaction.
class Tfmbs_DelStudent : public QDialog {
    Q_OBJECT
public:
    static constexpr const char* kWindowKey = "fmbs_DelStudent";

    Tfmbs_DelStudent(db::Connection* conn, const StudentWindowNames& names, QWidget* parent = nullptr);

    // The student the opener chose.
    void setStudent(const QString& studentNo, const QString& name);
    // True once a deletion took place (the opener then reads its list again).
    bool deleted() const { return m_deleted; }
    // The groups ticked.
    int chosenGroups() const;

    QLabel* lbWarning = nullptr;
    QLineEdit* edtStudentNO = nullptr;
    QLineEdit* edtStudentName = nullptr;
    QCheckBox *chkBaseInfo = nullptr, *chkXJ = nullptr, *chkAllScore = nullptr, *chkBK = nullptr,
              *chkBYCJ = nullptr;
    QPushButton* btnYes = nullptr;
    QPushButton* btnClose = nullptr;
    QStatusBar* StatusBar1 = nullptr;

private:
    void lookUpName();
    void deleteChosen();

    db::Connection* m_conn;
    StudentWindowNames m_n;
    bool m_deleted = false;
    bool m_filling = false;
};

// Opens the comprehensive delete modally for a student (the students window's "综合信息删除...");
// true when a deletion took place.
bool openDelStudent(QWidget* parent, db::Connection* conn, const StudentWindowNames& names,
                    const QString& studentNo, const QString& name);

} // namespace tavu::prandel
