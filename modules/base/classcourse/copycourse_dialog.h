#pragma once

#include "modules/base/classcourse/classcourse_rules.h"

#include <QDialog>

class QComboBox;
class QPushButton;
class QRadioButton;
class QSpinBox;

namespace tavu::db {
class Connection;
}

namespace tavu::prandel {

// 复制班级课程: copies the plan rows of one class, school year and term to another class, year and
// term, all or nothing. The class lists hold the classes of the departments the user may see.
class Tfmbs_CopyCourse : public QDialog {
    Q_OBJECT
public:
    // canNew: the user may add plan rows (the copy adds them).
    Tfmbs_CopyCourse(db::Connection* conn, const ClassWindowNames& names, bool canNew,
                     QWidget* parent = nullptr);

    QComboBox* cbFromClass = nullptr;
    QSpinBox* edtFromYear = nullptr;
    QRadioButton* radFromTerm1 = nullptr;
    QRadioButton* radFromTerm2 = nullptr;
    QSpinBox* edtToYear = nullptr;
    QRadioButton* radToTerm1 = nullptr;
    QRadioButton* radToTerm2 = nullptr;
    QComboBox* cbToClass = nullptr;
    QPushButton* btnGO = nullptr;    // 开始复制
    QPushButton* btnClose = nullptr; // 关闭

    // Fills both class lists again.
    void fillClassLists();
    // What the dialog's inputs ask for.
    PlanCopy request() const;
    // Runs the copy as the button does, with its messages; true on success.
    bool copy();

private:
    db::Connection* m_conn;
    ClassWindowNames m_n;
    bool m_canNew;
};

// Opens the copy dialog modally on the connection and frees it when it closes.
void openCopyCourse(QWidget* parent, db::Connection* conn, const ClassWindowNames& names, bool canNew);

} // namespace tavu::prandel
