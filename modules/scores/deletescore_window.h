#pragma once

#include "common/basewin/mbfm_normal.h"
#include "platform/records.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace tavu::db {
class Connection;
}

namespace tavu::ovelti {

// 删除考试: shows what a score sheet holds and deletes the whole sheet, or clears one course of it,
// given its sheet number. Needs the delete right; a sheet of a department the user may not see is
// refused. Everything a deletion writes is one transaction.
class TfmCJ_DeleteScore : public TMBFM_Normal {
    Q_OBJECT
public:
    static constexpr const char* kWindowKey = "fmCJ_DeleteScore";
    explicit TfmCJ_DeleteScore(QWidget* parent = nullptr);

    void setConnection(db::Connection* conn) { m_conn = conn; }
    void initSet();

    QLineEdit* edtKSNO = nullptr;
    QPushButton *SpeedButton3 = nullptr, *btnYes = nullptr, *SpeedButton2 = nullptr;
    QPlainTextEdit* mmRemark = nullptr;
    QCheckBox *cbOnlyOneCourse = nullptr, *cbDelBK = nullptr;
    QComboBox* edtCourseNO = nullptr;

private:
    void SpeedButton3Click();
    void btnYesClick();
    // The typed sheet number; empty (and the message, focus on the edit) when none is typed.
    QString typedSheet();
    // False (and the message) when no sheet has the number or the user may not see its department.
    bool checkSheet(const QString& ksno);

    db::Connection* m_conn = nullptr;
    TmyUserFlag m_flag;
};

} // namespace tavu::ovelti
