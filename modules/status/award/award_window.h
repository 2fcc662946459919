/*
 * Declares the window for student awards and punishments on the shared TMBFM_BaseInfo base. The
 * widgets of its editing panel and its search panel are public members that start as null and are
 * set when the window builds its panels. The base's button handlers are overridden:
 * initialisation, button state, new, edit, save, delete and seek. Private helpers cover the
 * search, opening the list from a statement and its named parameters, loading the editor, writing
 * one field, and reacting when a department, class, student or flag is chosen.
 */
#pragma once

#include "common/basewin/mbfm_baseinfo.h"
#include "modules/status/award/award_rules.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace tavu {
class DateInput;
}

namespace tavu::vardosi {

// 200 "学生奖励/处分": the awards and punishments of students, with an editing panel and a search
// panel. Records need no approval.
class Tfmxj_Award_Punish : public TMBFM_BaseInfo {
    Q_OBJECT
public:
    static constexpr const char* kWindowKey = "fmxj_Award_Punish";
    explicit Tfmxj_Award_Punish(QWidget* parent = nullptr);

    // editing panel
    QFrame* pnEditor = nullptr;
    QComboBox *edtDepartNO = nullptr, *edtClassNO = nullptr, *edtStudentNO = nullptr,
              *edtAward_PunishType = nullptr, *edtTheLevel = nullptr, *edtShowItInStdDangAnID = nullptr;
    QLabel *lbDepartName = nullptr, *lbClassName = nullptr;
    QLineEdit *edtStudentName = nullptr, *edtTheReason = nullptr, *edtTheOrderUnit = nullptr,
              *edtOPMan = nullptr;
    DateInput *edtOrderDate = nullptr, *edtOPDate = nullptr;
    // search panel
    QFrame* pnLeft_Seek = nullptr;
    QCheckBox *cbSeekDepart = nullptr, *cbSeekClass = nullptr, *cbSeekStudent = nullptr,
              *cbSeekName = nullptr, *cbSeekDate = nullptr, *cbOnlyAward = nullptr, *cbOnlyPunish = nullptr;
    QComboBox* edtSeekDepartNO = nullptr;
    QLineEdit *edtSeekClassNO = nullptr, *edtSeekStudentNO = nullptr, *edtSeekName = nullptr;
    DateInput *edtSeekDate1 = nullptr, *edtSeekDate2 = nullptr;
    QPushButton *btnDoSeek = nullptr, *btnHideSeek = nullptr;

    AwardCriteria criteria() const;

protected:
    void btnInitSetClick() override;
    void btnSetBtnsClick() override;
    void btnNewClick() override;
    void btnEditClick() override;
    void btnSaveClick() override;
    void btnDeleteClick() override;
    void btnSeekClick() override;

private:
    void doSeek();
    void openList(const QString& sql, const QVariantMap& params);
    void loadEditor();
    // Takes the field by its column name and the value to store.
    void write(const char* field, const QVariant& value);
    void departChosen();
    void classChosen();
    void studentChosen();
    void flagChosen();
    void fillLevels(const QString& flag);
    // Flag for the loading of the editor, kept by the window's own code.
    bool m_loading = false;
};

} // namespace tavu::vardosi
