#pragma once

#include "modules/dormitory/freebed/freebed_rules.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace tavu {
class DataGrid;
}

namespace tavu::db {
class Connection;
class DataSet;
} // namespace tavu::db

namespace tavu::hulvane {

// 空闲床位统计: the rooms with free beds, by the bed columns (full analysis) or by the residents of
// rm_RoomMan (simple count). Nothing is written.
class Tfmrm_FreeBed : public QWidget {
    Q_OBJECT
public:
    static constexpr const char* kWindowKey = "fmrm_FreeBed";

    explicit Tfmrm_FreeBed(QWidget* parent = nullptr);
    ~Tfmrm_FreeBed() override;

    void setConnection(db::Connection* conn);
    void initSet();
    bool initOk() const { return m_ok; }

    QLabel* pnTitle = nullptr;
    QRadioButton* rbAll = nullptr;    // 全部宿舍
    QRadioButton* rbBuild = nullptr;  // 指定建筑体
    QRadioButton* rbDepart = nullptr; // 指定科系
    QRadioButton* rbClass = nullptr;  // 指定班级
    QComboBox* cbBuild = nullptr;
    QComboBox* cbDepart = nullptr;
    QLineEdit* edtClassNO = nullptr;
    QCheckBox* ckSimple = nullptr;    // 不分析 [空闲床位列表]
    QPushButton* btnCount = nullptr;  // 统计
    QPushButton* btnExport = nullptr; // 导出
    QPushButton* btnClose = nullptr;  // 关闭
    QLabel* lbAnalysing = nullptr;
    DataGrid* gridFull = nullptr;
    DataGrid* gridSimple = nullptr;
    db::DataSet* adoFreeBed = nullptr; // rm_FreeBed with the analysis rows appended (never saved)
    db::DataSet* adoSimple = nullptr;

    FreeBedCriterion criterion() const;
    QString criterionCode() const;
    void count(); // 统计

private:
    db::Connection* m_conn = nullptr;
    bool m_ok = false;
};

} // namespace tavu::hulvane
