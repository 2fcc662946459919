#pragma once

#include "modules/scores/zhscore_print.h"

#include <QDialog>

class QPushButton;
class QRadioButton;
class QSpinBox;

namespace tavu::ovelti {

// 打印设置: the layout of the overall sheet's prints in the user's settings file (section AllScore).
// Opening creates a missing file; "确定" writes every key, "关闭" leaves the file as it was.
class TfmKS_ZHScorePRTSet : public QDialog {
    Q_OBJECT
public:
    explicit TfmKS_ZHScorePRTSet(const QString& iniFile, QWidget* parent = nullptr);

    // The settings the controls show.
    ZHPrintSettings chosen() const;

    QSpinBox *edtSTDNoBlank = nullptr, *edtFontSize = nullptr, *edtGBHZNum = nullptr;
    QRadioButton *radLandscape = nullptr, *radPortrait = nullptr;
    QRadioButton *radLeft = nullptr, *radCenter = nullptr, *radRight = nullptr;
    QPushButton *SpeedButton1 = nullptr, *btnClose = nullptr;

private:
    void showSettings(const ZHPrintSettings& s);
    void SpeedButton1Click();

    QString m_file;
};

} // namespace tavu::ovelti
