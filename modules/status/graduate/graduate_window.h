#pragma once

#include "common/basewin/mbfm_baseinfo.h"
#include "modules/status/graduate/graduate_rules.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTableWidget;

namespace tavu {
class DateInput;
}

namespace tavu::vardosi {

// 211 "班级毕业": find the classes that may graduate, tick them and graduate them at once; deleting a
// graduation row takes the class's mark back.
class TfmXj_Graduate : public TMBFM_BaseInfo {
    Q_OBJECT
public:
    static constexpr const char* kWindowKey = "fmXj_Graduate";
    explicit TfmXj_Graduate(QWidget* parent = nullptr);

    QTabWidget* PageControl1 = nullptr;
    QWidget *tsBrowse = nullptr, *tsDetail = nullptr;
    QRadioButton *rbManual = nullptr, *rbAuto = nullptr;
    QCheckBox *cbInDate = nullptr, *cbDepartNO = nullptr, *cbClassNO = nullptr;
    DateInput *edtDate1 = nullptr, *edtDate2 = nullptr, *edtGraduateDate = nullptr;
    QComboBox *edtDepartNO = nullptr, *edtClassNO = nullptr;
    QLabel *lbDepartName = nullptr, *lbClassName = nullptr, *lbCount = nullptr;
    QPushButton *btnSeekClass = nullptr, *btnSelectAll = nullptr, *btnSelectNone = nullptr,
                *btnSelectInvert = nullptr;
    QLineEdit* edtOPMan = nullptr;
    QTableWidget* tvClasses = nullptr;

    // The class codes of the ticked rows of the class list, top to bottom.
    QStringList tickedClasses() const;

protected:
    void btnInitSetClick() override;
    void btnSetBtnsClick() override;
    void btnNewClick() override;
    void btnSaveClick() override;
    void btnDeleteClick() override;

private:
    void btnSeekClassClick();
    void tickAll(int how); // 1 all, 0 none, -1 invert
    void openList();
    GraduateFilter currentFilter() const;
};

} // namespace tavu::vardosi
