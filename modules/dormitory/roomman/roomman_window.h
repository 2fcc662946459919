#pragma once

#include "common/basewin/mbfm_treebaseinfo.h"
#include "modules/dormitory/roomman/roomman_rules.h"

class QCheckBox;
class QLineEdit;
class QRadioButton;
class QToolButton;

namespace tavu::hulvane {

// 宿舍入住人员信息: the residents of one room, bed by bed. The list shows every room of the chosen
// node with the students whose RoomNO is the room; saving one room replaces its rm_RoomMan rows,
// sets the room fields of its students and clears those of the students whose rows were deleted, in
// one transaction, unless another office saved the room's rows since the window read them.
class Tfmrm_RoomManWHP : public TMBFM_TreeBaseInfo {
    Q_OBJECT
public:
    static constexpr const char* kWindowKey = "fmrm_RoomManWHP";
    static constexpr const char* kRightsKey = "fmrm_RoomMan";
    explicit Tfmrm_RoomManWHP(QWidget* parent = nullptr);
    bool initOk() const { return m_initOk; }

public Q_SLOTS:
    // A new resident row below the others (the arrow key below the last row does the same).
    void appendResidentRow();
    // Deletes the current grid row (Ctrl+Delete); the student's room fields are cleared by the save,
    // and 取消 brings the row back.
    void deleteResidentRow();

public:
    QLineEdit *edtRoomBuildNO = nullptr, *edtRoomBuildName = nullptr, *edtRoomNO = nullptr,
              *edtRoomName = nullptr, *edtRoomSex = nullptr;
    QCheckBox* cbNameToNO = nullptr;
    QCheckBox* cbSexWarning = nullptr;
    QWidget* pnNameChoice = nullptr;
    QRadioButton* rbAnyOne = nullptr;
    QRadioButton* rbSkip = nullptr;
    QToolButton* btnBedZero = nullptr;
    QLabel* lbRecordCount = nullptr;

protected:
    void btnInitSetClick() override;
    void btnSetBtnsClick() override;
    void btnSaveClick() override;
    void btnCancelClick() override;
    void TreeView1Change(QTreeWidgetItem* node) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void openResidents();
    void removeCurrentRow();
    void applyColumns();
    void rowValuesChanged(int row);
    void rememberCurrentRow();
    void bedZeroClick();
    QString roomTelNO() const;
    // Bed numbers, students or names typed, or rows deleted, since the room was opened or saved.
    bool hasTypedRows() const;
    // The last row is a new one nothing has been typed into yet.
    bool lastRowUntyped() const;
    StudentList m_students;
    QString m_condBuild, m_condRoom;
    // The chosen room's rows as loaded (roomRowSets), held against the database by the save.
    core::RowSetGuard m_roomRows;
    // Students whose rows were deleted since the room was opened; the save clears their room fields.
    QStringList m_leavers;
    QVariant m_roomBedNum; // bed count of the chosen room, shown on new rows
    // The number and name of the current row as last seen, to tell which of them was typed.
    int m_seenRow = -1;
    QString m_seenNo, m_seenName;
    bool m_filling = false;
    bool m_initOk = false;
};

} // namespace tavu::hulvane
