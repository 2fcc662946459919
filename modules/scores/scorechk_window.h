#pragma once

#include "common/basewin/mbfm_normal.h"
#include "platform/records.h"

#include <QStringList>

class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTreeWidget;

namespace tavu::db {
class Connection;
}

namespace tavu::ovelti {

// 成绩审核/反审核: lists the course notes of a class's score sheets (not audited, audited, all) and
// audits or un-audits the ticked courses. An audited course is locked in the entry windows. Auditing
// and un-auditing need the approve right of this window; each runs in one transaction.
class TfmCJ_ScoreCHK_UnCHK : public TMBFM_Normal {
    Q_OBJECT
public:
    static constexpr const char* kWindowKey = "fmCJ_ScoreCHK_UnCHK";
    explicit TfmCJ_ScoreCHK_UnCHK(QWidget* parent = nullptr);

    void setConnection(db::Connection* conn) { m_conn = conn; }
    void initSet();

    QTabWidget* Page1 = nullptr;
    QWidget *Tab1 = nullptr, *Tab2 = nullptr, *Tab3 = nullptr;
    QTreeWidget *lvHistoryScore_UnCHK = nullptr, *lvHistoryScore_CHKed = nullptr,
                *lvHistoryScore_All = nullptr;
    QPushButton *btnSelectAll = nullptr, *btnUnSelectAll = nullptr, *btnSelectMore = nullptr;
    QPushButton *SpeedButton1 = nullptr, *SpeedButton2 = nullptr, *SpeedButton3 = nullptr;
    QRadioButton *radNoBiYe = nullptr, *radHadBiYe = nullptr, *radAllClass = nullptr;
    QComboBox *edtDepartNO = nullptr, *edtClassNO = nullptr, *edtExamTypeNO = nullptr;
    QLabel *lbDepartName = nullptr, *lbClassName = nullptr, *lbExamName = nullptr;
    QPushButton *btnFilter = nullptr, *btnCHK = nullptr, *btnUnCHK = nullptr, *btnClose = nullptr;

private:
    void edtDepartNOCloseUp();
    void loadClasses();
    void btnFilterClick();
    // Audits (true) or un-audits the ticked rows of a list in one transaction.
    void setAudit(bool audit);
    void fillList(QTreeWidget* list, const QString& condition);
    void Page1Change();

    db::Connection* m_conn = nullptr;
    TmyUserFlag m_flag;
};

} // namespace tavu::ovelti
