#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;

namespace tavu::db {
class Connection;
}

namespace tavu::ovelti {

// 成绩分数制修改: grading system, pass mark and credit of one course of one score sheet (its
// ks_CJNote row). "确定" writes the three together.
class Tfmcj_ScoreStyle : public QDialog {
    Q_OBJECT
public:
    Tfmcj_ScoreStyle(db::Connection& conn, const QString& ksno, const QString& courseNo,
                     QWidget* parent = nullptr);

    // The grading system the ticked radio stands for; the stored one when no radio is ticked.
    QString chosenSystem() const;

    QLineEdit *edtCourseNO = nullptr, *edtKSNO = nullptr, *edtXueFen = nullptr;
    QRadioButton *rad100 = nullptr, *radLevel = nullptr, *rad120 = nullptr, *rad150 = nullptr;
    QSpinBox* edtPassedScore = nullptr;
    QPushButton *btnOK = nullptr, *btnCancel = nullptr;

private:
    void load();
    void btnOKClick();

    db::Connection& m_conn;
    QString m_ksno;
    QString m_courseNo;
    QString m_stored; // the grading system read from the note
};

} // namespace tavu::ovelti
