#pragma once

#include "modules/scores/makeup_list.h"
#include "modules/scores/mbfm_bukaobiye.h"

#include <memory>

class QCheckBox;
class QPushButton;
class QTreeWidget;

namespace tavu {
class DataGrid;
namespace core {
class Maintenance;
}
} // namespace tavu

namespace tavu::ovelti {

// 补考成绩输入/查询: the make-up scores of the make-up list's entries. A save writes the edited scores
// and, in the same transaction, marks each edited entry passed ("T") when its make-up score reaches
// the pass mark and not passed ("F") otherwise. Opens only with the new right of the window.
class TfmCJ_BuKaoScore : public TMBFM_BuKao_BiYe_Score {
    Q_OBJECT
public:
    static constexpr const char* kWindowKey = "fmcj_BuKaoScore";
    explicit TfmCJ_BuKaoScore(QWidget* parent = nullptr);
    ~TfmCJ_BuKaoScore() override;

    void setConnection(db::Connection* conn) override;

    QCheckBox* chkHidePassed = nullptr;
    QTreeWidget* lvLeftList = nullptr;
    DataGrid* DBGridEhMain = nullptr;
    db::DataSet* adoMain = nullptr;
    QPushButton *btnEdit = nullptr, *btnSave = nullptr, *btnCancel = nullptr, *btnRefresh = nullptr,
                *btnExport = nullptr, *btnClose = nullptr, *btnSetBtns = nullptr;

protected:
    void btnInitSetClick() override;
    void btnTab1_YesClick() override;

private:
    void openList();
    void lvLeftListChange();
    void btnEditClick();
    void btnSaveClick();
    void btnCancelClick();
    void btnRefreshClick();
    void btnSetBtnsClick();
    // Typed words become their values and every changed make-up score marks its entry as edited;
    // false (after saying why) when a typed score is no score.
    bool prepareEdits();

    makeup::ListFilter m_filter;
    std::unique_ptr<core::Maintenance> m_core;
    bool m_editing = false;
};

} // namespace tavu::ovelti
