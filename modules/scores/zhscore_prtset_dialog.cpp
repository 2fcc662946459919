/*
 * Edits the print layout of the overall score sheet that is kept in an ini file. The constructor
 * builds three spin boxes and two exclusive radio groups. It calls EnsureConfigFile on the file,
 * reads the file with the dialog defaults and passes the result to showSettings to fill the
 * controls. On 确定, chosen() turns the controls back into a ZHPrintSettings and SpeedButton1Click
 * writes it. The dialog accepts only after a successful write; 关闭 rejects without writing.
 */
#include "modules/scores/zhscore_prtset_dialog.h"

#include "common/fieldlabels.h"
#include "common/helpers.h"
#include "common/msg.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace tavu::ovelti {

TfmKS_ZHScorePRTSet::TfmKS_ZHScorePRTSet(const QString& iniFile, QWidget* parent)
    : QDialog(parent), m_file(iniFile) {
    setObjectName(QStringLiteral("fmKS_ZHScorePRTSet"));
    setWindowTitle(QStringLiteral("打印设置"));
    setMinimumWidth(360);
    auto* lay = new QVBoxLayout(this);

    auto* sizes = new QGridLayout;
    // Each call adds one row to the grid, with the caption in column 0 and the spin box in column
    // 1, below the rows already there. The spin box's range bounds what the user can enter.
    const auto spin = [this, sizes](const char* name, const QString& caption, int lo, int hi) {
        auto* s = new QSpinBox(this);
        s->setObjectName(QString::fromLatin1(name));
        s->setRange(lo, hi);
        s->setMinimumWidth(80);
        const int row = sizes->rowCount();
        sizes->addWidget(new QLabel(caption, this), row, 0);
        sizes->addWidget(s, row, 1);
        return s;
    };
    edtSTDNoBlank = spin("edtSTDNoBlank", QStringLiteral("学号左边距(mm)："), 1, 20);
    edtFontSize = spin("edtFontSize", QStringLiteral("字体大小："), 3, 20);
    edtGBHZNum = spin("edtGBHZNum", QStringLiteral("每行最多显示汉字数："), 2, 10);
    lay->addLayout(sizes);

    // The box must already have a layout, which is why setLayout comes before each group's radio
    // calls. Adding the button to the group makes it exclusive with the others in the same box.
    const auto radio = [this](const char* name, const QString& text, QWidget* box, QButtonGroup* group) {
        auto* r = new QRadioButton(text, box);
        r->setObjectName(QString::fromLatin1(name));
        group->addButton(r);
        box->layout()->addWidget(r);
        return r;
    };
    auto* paper = new QGroupBox(QStringLiteral("纸张方向"), this);
    paper->setLayout(new QHBoxLayout);
    auto* paperGroup = new QButtonGroup(paper);
    radLandscape = radio("radLandscape", QStringLiteral("横向"), paper, paperGroup);
    radPortrait = radio("radPortrait", QStringLiteral("纵向"), paper, paperGroup);
    lay->addWidget(paper);
    auto* align = new QGroupBox(QStringLiteral("成绩对齐方式"), this);
    align->setLayout(new QHBoxLayout);
    auto* alignGroup = new QButtonGroup(align);
    radLeft = radio("radLeft", QStringLiteral("左对齐"), align, alignGroup);
    radCenter = radio("radCenter", QStringLiteral("居中对齐"), align, alignGroup);
    radRight = radio("radRight", QStringLiteral("右对齐"), align, alignGroup);
    lay->addWidget(align);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    SpeedButton1 = new QPushButton(QStringLiteral("确定"), this);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->setDefault(true);
    btnClose = new QPushButton(QStringLiteral("关闭"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    buttons->addWidget(SpeedButton1);
    buttons->addWidget(btnClose);
    lay->addLayout(buttons);
    linkFieldLabels(this);

    connect(SpeedButton1, &QPushButton::clicked, this, [this] { SpeedButton1Click(); });
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);

    // The read uses the dialog defaults, so a key missing from the file shows as 1 for the
    // student-number margin and 5 characters per line, where the prints would assume 5 and 4.
    EnsureConfigFile(m_file, true);
    showSettings(readZHPrintSettings(m_file, ZHPrintSettings::dialogDefaults()));
}

void TfmKS_ZHScorePRTSet::showSettings(const ZHPrintSettings& s) {
    edtSTDNoBlank->setValue(s.stdNoBlank);
    edtFontSize->setValue(s.fontSize);
    edtGBHZNum->setValue(s.charsPerLine);
    (s.landscape() ? radLandscape : radPortrait)->setChecked(true);
    const QString a = s.scoreAlign.trimmed();
    (a == QLatin1String("1") ? radLeft : a == QLatin1String("3") ? radRight : radCenter)->setChecked(true);
}

// Every field of the default-constructed settings is overwritten. Width only ever comes out as
// "210" or "140", and alignment only as "1", "2" or "3".
ZHPrintSettings TfmKS_ZHScorePRTSet::chosen() const {
    ZHPrintSettings s;
    s.stdNoBlank = edtSTDNoBlank->value();
    s.fontSize = edtFontSize->value();
    s.charsPerLine = edtGBHZNum->value();
    s.width = radLandscape->isChecked() ? QStringLiteral("210") : QStringLiteral("140");
    s.scoreAlign = radLeft->isChecked()    ? QStringLiteral("1")
                   : radRight->isChecked() ? QStringLiteral("3")
                                           : QStringLiteral("2");
    return s;
}

void TfmKS_ZHScorePRTSet::SpeedButton1Click() {
    // On a failed write the message names the file and the dialog stays open, so the user can try
    // again or close it.
    if (!writeZHPrintSettings(m_file, chosen())) {
        ErrMsg(QStringLiteral("您的设置未能保存！无法写入文件：") + m_file);
        return;
    }
    MsgBox(QStringLiteral("您的设置已保存!"), QStringLiteral("设置"));
    accept();
}

} // namespace tavu::ovelti
