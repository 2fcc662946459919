#pragma once

#include "common/basewin/mbfm_baseinfo.h"
#include "modules/base/jidian/jidian_rules.h"

class QLabel;
class QPushButton;
class QRadioButton;
class QStackedWidget;

namespace tavu {
struct HostScreen;
}

namespace tavu::prandel {

// 绩点定义: the table that turns a whole-number score into a grade point, filled by a preset style
// or typed by hand.
class Tfmbs_CalJiDian : public TMBFM_BaseInfo {
    Q_OBJECT
public:
    static constexpr const char* kWindowKey = "fmbs_CalJiDian";
    explicit Tfmbs_CalJiDian(QWidget* parent = nullptr);

    QRadioButton* rdoStyle1 = nullptr;
    QRadioButton* rdoStyle2 = nullptr;
    QRadioButton* rdoStyle3 = nullptr;
    QRadioButton* rdoCustom = nullptr;
    QStackedWidget* PageControl1 = nullptr;
    QPushButton* btnApply = nullptr;     // 确定
    QPushButton* btnInitTable = nullptr; // 初始化表格
    QPushButton* btnCloseWin = nullptr;  // 关闭

    JiDianStyle style() const { return m_style; }

protected:
    void btnInitSetClick() override;
    void btnSetBtnsClick() override;

private:
    void chooseStyle(JiDianStyle style);
    void applyStyle();
    void initTable();
    void reread();

    JiDianStyle m_style = JiDianStyle::None;
    QStringList m_pending; // statements of the chosen preset style
};

} // namespace tavu::prandel
