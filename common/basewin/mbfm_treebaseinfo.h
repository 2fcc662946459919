#pragma once

#include "common/basewin/mbfm_baseinfo.h"

class QSplitter;
class QTreeWidget;
class QTreeWidgetItem;

namespace tavu {

// The data-maintenance window with a tree on the left (as a rule the departments of
// BuildDeptTree). The derived window filters adoMain by the chosen node; while a row is edited
// the tree is locked.
class TMBFM_TreeBaseInfo : public TMBFM_BaseInfo {
    Q_OBJECT
public:
    TMBFM_TreeBaseInfo(const QString& name, const QString& caption, QWidget* parent = nullptr);

    QFrame* pnLeft_Band = nullptr;
    QLabel* pnLeft_TopBand = nullptr;
    QTreeWidget* TreeView1 = nullptr;
    QSplitter* Splitter1 = nullptr;
    QFrame* pnRight_Band = nullptr;
    QFrame* pnRight_TopBand = nullptr;
    QLabel* lbName = nullptr;
    QLabel* lbCode = nullptr;

protected:
    void btnInitSetClick() override;
    void btnSetBtnsClick() override;
    // Every change of the chosen node; the base step re-evaluates the buttons.
    virtual void TreeView1Change(QTreeWidgetItem* node);
};

} // namespace tavu
