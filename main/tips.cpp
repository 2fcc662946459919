/*
 * Reads and steps through the numbered tips in Help/Tips.txt of the program folder, and builds
 * three small windows: the tip window, the about box and the getting-started guide. ReadTip moves
 * a stored position (ConFig NextRec) forward or back within 1..MaxRec and returns that tip, so the
 * position lasts between runs. The tip window calls it when it opens and on each button, and
 * writes the ShowTips flag back as soon as its box is toggled.
 */
#include "main/tips.h"

#include "common/helpers.h"
#include "main/face.h"
#include "platform/settings/ini.h"
#include "platform/settings/paths.h"

#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

namespace tavu {

namespace {
// The section holding the position, the tip count and the start flag; the tip texts sit under
// [Tips], keyed by their number.
const QString kConfig = QStringLiteral("ConFig");
}

QString tipsFile() {
    return programFile(QStringLiteral("Help/Tips.txt"));
}

// Any stored value other than 1 counts as off, and a missing key reads as 1, so tips show at start
// by default.
bool tipsShownAtStart() {
    return ReadIniInt(tipsFile(), kConfig, QStringLiteral("ShowTips"), 1) == 1;
}

TipText ReadTip(TipDirection direction) {
    TipText t;
    const QString file = tipsFile();
    int n = ReadIniInt(file, kConfig, QStringLiteral("NextRec"), 1);
    // A MaxRec of zero or less is taken as 1, so the range of tip numbers is never empty.
    const int max = std::max(1, ReadIniInt(file, kConfig, QStringLiteral("MaxRec"), 1));
    if (direction == TipDirection::Next) {
        // Next wraps to 1 past the last tip or below 1: with MaxRec 5, NextRec 3 gives 4, NextRec
        // 5 gives 1, and a stored 0 or negative value also restarts at 1.
        n = n + 1 > max || n + 1 < 1 ? 1 : n + 1;
    } else {
        // Prior wraps from 1 or less to the last tip: with MaxRec 5, NextRec 1 gives 5 and NextRec
        // 4 gives 3. A number above MaxRec is not clamped here, so 9 gives 8 and then the
        // missing-tip text.
        n = n >= 2 ? n - 1 : max;
    }
    // The stored number is the tip now shown, and the next call steps from it; the window steps
    // once when it opens, so each opening shows the tip after the last one seen.
    WriteIniInt(file, kConfig, QStringLiteral("NextRec"), n); // refused for a missing file
    t.number = n;
    t.text = ReadIniStr(file, QStringLiteral("Tips"), QString::number(n), QStringLiteral("(无数据)"));
    return t;
}

TfmSy_Tips::TfmSy_Tips(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("fmSy_Tips"));
    setWindowTitle(QStringLiteral("每日一帖"));
    // A closed tip window is deleted, so a holder must keep it in a QPointer, as the main window's
    // m_tips does.
    setAttribute(Qt::WA_DeleteOnClose);
    resize(460, 300);
    auto* lay = new QVBoxLayout(this);
    lbRec = new QLabel(this);
    lbRec->setObjectName(QStringLiteral("lbRec"));
    MemoTip = new QPlainTextEdit(this);
    MemoTip->setObjectName(QStringLiteral("MemoTip"));
    MemoTip->setReadOnly(true);
    MemoTip->setAccessibleName(QStringLiteral("每日一帖"));
    lay->addWidget(lbRec);
    lay->addWidget(MemoTip, 1);
    auto* row = new QHBoxLayout;
    chkShowTips = new QCheckBox(this);
    chkShowTips->setObjectName(QStringLiteral("chkShowTips"));
    chkShowTips->setAccessibleName(QStringLiteral("每次启动时显示"));
    lbShowTips = new QLabel(QStringLiteral("每次启动时显示  "), this);
    lbShowTips->setObjectName(QStringLiteral("lbShowTips"));
    lbShowTips->setBuddy(chkShowTips);
    // A double-click on the label toggles the box through eventFilter; the buddy link alone does
    // not toggle it.
    lbShowTips->installEventFilter(this);
    btnPrior = new QPushButton(QStringLiteral("上一帖"), this);
    btnPrior->setObjectName(QStringLiteral("btnPrior"));
    btnNext = new QPushButton(QStringLiteral("下一帖"), this);
    btnNext->setObjectName(QStringLiteral("btnNext"));
    btnClose = new QPushButton(QStringLiteral("关闭"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    row->addWidget(chkShowTips);
    row->addWidget(lbShowTips);
    row->addStretch();
    row->addWidget(btnPrior);
    row->addWidget(btnNext);
    row->addWidget(btnClose);
    lay->addLayout(row);

    // The box is set before toggled is connected, so showing the stored value does not write it
    // back to the file.
    chkShowTips->setChecked(tipsShownAtStart());
    // Each toggle writes ShowTips at once as 1 or 0, and tipsShownAtStart reads it at the next
    // start.
    connect(chkShowTips, &QCheckBox::toggled, this,
            [](bool on) { WriteIniInt(tipsFile(), kConfig, QStringLiteral("ShowTips"), on ? 1 : 0); });
    connect(btnNext, &QPushButton::clicked, this, [this] { showTip(TipDirection::Next); });
    connect(btnPrior, &QPushButton::clicked, this, [this] { showTip(TipDirection::Prior); });
    connect(btnClose, &QPushButton::clicked, this, &QWidget::close);
    // Escape closes it, as it closes a dialog.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this, this, &QWidget::close);
    // Limited to this window and its children, so Escape pressed in another child window of the
    // main area leaves the tips open.
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    // Shows the first tip as the window is built, which also moves the stored position on by one.
    showTip(TipDirection::Next);
}

void TfmSy_Tips::showTip(TipDirection d) {
    const TipText t = ReadTip(d);
    lbRec->setText(QStringLiteral("记录号:") + QString::number(t.number));
    MemoTip->setPlainText(t.text);
}

bool TfmSy_Tips::eventFilter(QObject* watched, QEvent* event) {
    // Only a double-click on the start label is taken and consumed; every other event goes on to
    // the base filter.
    if (watched == lbShowTips && event->type() == QEvent::MouseButtonDblClick) {
        chkShowTips->toggle();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

TfmSy_About::TfmSy_About(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("fmSy_About"));
    setWindowTitle(QStringLiteral("关于...欢迎代理本系统"));
    setModal(true);
    auto* lay = new QVBoxLayout(this);
    auto* title = new QLabel(productTitle(), this);
    title->setObjectName(QStringLiteral("lbTitle"));
    QFont f = title->font();
    f.setPointSize(f.pointSize() + 6);
    f.setBold(true);
    title->setFont(f);
    lbVer =
        new QLabel(QStringLiteral("版本号：") + GetPrgVersion(programFile(QStringLiteral("ver.ini"))), this);
    lbVer->setObjectName(QStringLiteral("lbVer"));
    lbSchool = new QLabel(GetSchoolName(), this);
    lbSchool->setObjectName(QStringLiteral("lbSchool"));
    auto* about = new QLabel(QStringLiteral("院系、专业、班级、学生学籍、成绩、收费、宿舍一体化管理。\n"
                                            "本软件授权给以下单位使用："),
                             this);
    auto* agents = new QLabel(QStringLiteral("欢迎各地软件公司代理本系统。"), this);
    auto* btn = new QPushButton(QStringLiteral("关闭"), this);
    btn->setObjectName(QStringLiteral("btnClose"));
    connect(btn, &QPushButton::clicked, this, &QDialog::accept);
    lay->addWidget(title);
    lay->addWidget(lbVer);
    lay->addWidget(about);
    lay->addWidget(lbSchool);
    lay->addWidget(agents);
    lay->addWidget(btn, 0, Qt::AlignRight);
}

Tfmsy_WelCome::Tfmsy_WelCome(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("fmsy_WelCome"));
    setWindowTitle(QStringLiteral("欢迎"));
    setModal(true);
    resize(560, 440);
    auto* lay = new QVBoxLayout(this);
    auto* head = new QLabel(QStringLiteral("欢迎使用Tavu软件！"), this);
    head->setObjectName(QStringLiteral("lbHead"));
    QFont f = head->font();
    f.setPointSize(f.pointSize() + 4);
    f.setBold(true);
    head->setFont(f);
    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    Memo1->setAccessibleName(QStringLiteral("使用指南"));
    Memo1->setPlainText(QStringLiteral(
        "一、不输入数据也能试用全部功能\n"
        "    登录时在“数据库”中选择“系统演示数据库(系统自带测试数据)”，用户代码 admin，口令为空，"
        "即可使用系统自带的演示数据试用各项功能。\n\n"
        "二、科系设置与专业设置\n"
        "    正式使用前，请先在“基本资料”菜单中设置本校的科系/学部，再设置各科系下的专业，然后建立班级。"
        "详细说明请在各窗口中按 F1 查看帮助文档。\n\n"
        "三、试用成绩功能\n"
        "    演示数据库中已有 2005 "
        "年第一学期期末考试的成绩，请在成绩模块中选择该学年、学期和考试类型试用。\n\n"
        "四、学分与绩点\n"
        "    中小学一般不使用学分与绩点，可不设置课程的学分和绩点定义。\n\n"
        "五、修改要求\n"
        "    如您在使用中需要修改或增加功能，请与软件提供者联系。\n\n"
        "六、版本信息\n"
        "    登录窗口中显示当前程序的版本号。"));
    auto* ok = new QPushButton(QStringLiteral("确定"), this);
    ok->setObjectName(QStringLiteral("btnOK"));
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    lay->addWidget(head);
    lay->addWidget(Memo1, 1);
    lay->addWidget(ok, 0, Qt::AlignRight);
}

} // namespace tavu
