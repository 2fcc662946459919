#pragma once

#include "modules/base/stdsearch/stdsearch_rules.h"

#include <QDialog>
#include <functional>

class QCheckBox;
class QComboBox;
class QGridLayout;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace tavu {
class DateInput;
}

namespace tavu::db {
class Connection;
}

namespace tavu::prandel {

// 学生基本信息查询: finds students by any combination of criteria and shows them in the students window
// that opened it. It stays on top and does not block, so the user can search again and work in the
// list between searches.
class Tfmbs_SeekStudent : public QDialog {
    Q_OBJECT
public:
    static constexpr const char* kWindowKey = "fmbs_SeekStudent";

    // Shows a found list in the students window; returns the number of students found, or -1 when
    // the students window refused (it said why).
    using ShowResultFn = std::function<int(const StudentSearchQuery&)>;

    Tfmbs_SeekStudent(db::Connection* conn, const StudentWindowNames& names, ShowResultFn showResult,
                      QWidget* parent = nullptr);

    // The drop-downs: the departments the user may see (read from the connection), and the
    // nationality and political-status names of the students window.
    void loadLookups(const QStringList& nations, const QStringList& leagues);

    // The criteria as ticked and typed.
    StudentSearchCriteria criteria() const;

    QCheckBox *chkDepartNO = nullptr, *chkClassNO = nullptr, *chkStudentNO = nullptr,
              *chkStudentName = nullptr, *chkSex = nullptr, *chkNationNO = nullptr, *chkLeagueNO = nullptr,
              *chkJiguan = nullptr, *chkBodyIDNO = nullptr, *chkZipCode = nullptr, *chkAddress = nullptr,
              *chkBirthday = nullptr, *chkFromSchool = nullptr, *chkParentName = nullptr, *chkLodge = nullptr;
    QComboBox *cbDepartNO = nullptr, *cbNation = nullptr, *cbLeague = nullptr, *cbLodge = nullptr;
    QLineEdit *edtClassNO = nullptr, *edtStudentNO = nullptr, *edtStudentName = nullptr, *edtJiguan = nullptr,
              *edtBodyID = nullptr, *edtZipCode = nullptr, *edtAddress = nullptr, *edtFromSchool = nullptr,
              *edtParentName = nullptr;
    QCheckBox *chkNameExact = nullptr, *chkJiguanExact = nullptr, *chkAddressExact = nullptr,
              *chkFromSchoolExact = nullptr, *chkParentNameExact = nullptr;
    QRadioButton *rbMale = nullptr, *rbFemale = nullptr;
    DateInput *edtBirthFrom = nullptr, *edtBirthTo = nullptr;
    QLineEdit* edtSumRec = nullptr;
    QPushButton* btnSeek = nullptr;
    QPushButton* btnClose = nullptr;

private:
    void seek();
    QCheckBox* addRow(QGridLayout* grid, const char* name, const QString& caption, QWidget* input,
                      QWidget* extra = nullptr);
    QLineEdit* lineEdit(const char* name);
    QCheckBox* exactBox(const char* name);

    db::Connection* m_conn;
    StudentWindowNames m_n;
    ShowResultFn m_showResult;
};

} // namespace tavu::prandel
