/*
 * Shows and stores the logged-in user's preferences in the ini file named by gMyConfigFile.
 * btnInitSetClick (through start) reads the stored values into the boxes. Browse and clear change
 * the background picture path and its preview. OK makes sure the file exists, writes every value,
 * and only after a successful save updates gImeName for the running program.
 */
#include "modules/system/userset.h"

#include "common/globals.h"
#include "common/helpers.h"
#include "common/msg.h"
#include "modules/system/syshelp.h"
#include "modules/system/syswidgets.h"
#include "platform/settings/ini.h"
#include "platform/settings/paths.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

namespace tavu {

namespace {

QString flag(bool on) {
    // "1" and "0" match the "1" that btnInitSetClick compares against when reading.
    return on ? QStringLiteral("1") : QStringLiteral("0");
}

} // namespace

TfmSy_UserSet::TfmSy_UserSet(QWidget* parent) : QDialog(parent) {
    setObjectName(QString::fromLatin1(kWindowKey));
    setWindowTitle(QStringLiteral("用户个性化设置"));
    setModal(true);
    auto* lay = new QVBoxLayout(this);

    auto* sysGroup = new QGroupBox(QStringLiteral("系统"), this);
    auto* sysLay = new QVBoxLayout(sysGroup);
    chkXPStyle = new QCheckBox(QStringLiteral("程序界面采用 Windows XP 风格"), sysGroup);
    chkXPStyle->setObjectName(QStringLiteral("chkXPStyle"));
    chkXPStyle->setChecked(true);
    // The box is checked and disabled here and checked again on start, so okClick always writes
    // XPStyle as "1".
    chkXPStyle->setEnabled(false);
    chkPromptOnClose = new QCheckBox(QStringLiteral("退出系统时提醒我"), sysGroup);
    chkPromptOnClose->setObjectName(QStringLiteral("chkPromptOnClose"));
    chkAutoOpenIME = new QCheckBox(
        QStringLiteral("在表格上输入中文时,默认输入法(不选择此项表示不自动打开中文输入法)"), sysGroup);
    chkAutoOpenIME->setObjectName(QStringLiteral("chkAutoOpenIME"));
    edtIMEName = new QComboBox(sysGroup);
    edtIMEName->setObjectName(QStringLiteral("edtIMEName"));
    edtIMEName->setEditable(true);
    // Typed names are not added to the list; currentText returns the typed text, which is what
    // gets saved.
    edtIMEName->setInsertPolicy(QComboBox::NoInsert);
    edtIMEName->setAccessibleName(QStringLiteral("默认输入法"));
    sysLay->addWidget(chkXPStyle);
    sysLay->addWidget(chkPromptOnClose);
    sysLay->addWidget(chkAutoOpenIME);
    sysLay->addWidget(edtIMEName);
    lay->addWidget(sysGroup);

    auto* imgGroup = new QGroupBox(QStringLiteral("背景图片"), this);
    auto* imgLay = new QVBoxLayout(imgGroup);
    auto* row = new QHBoxLayout;
    auto* lbFile = new QLabel(QStringLiteral("文件名："), imgGroup);
    edtBackImg = new QLineEdit(imgGroup);
    edtBackImg->setObjectName(QStringLiteral("edtBackImg"));
    lbFile->setBuddy(edtBackImg);
    btnBrowse = new QPushButton(QStringLiteral("浏览"), imgGroup);
    btnBrowse->setObjectName(QStringLiteral("btnBrowse"));
    btnClear = new QPushButton(QStringLiteral("清除"), imgGroup);
    btnClear->setObjectName(QStringLiteral("btnClear"));
    row->addWidget(lbFile);
    row->addWidget(edtBackImg, 1);
    row->addWidget(btnBrowse);
    row->addWidget(btnClear);
    imgLay->addLayout(row);
    imgPreview = new QLabel(imgGroup);
    imgPreview->setObjectName(QStringLiteral("imgPreview"));
    imgPreview->setAccessibleName(QStringLiteral("背景图片预览"));
    imgPreview->setFixedSize(240, 160);
    // The preview is stretched to the fixed 240×160 frame, whatever the picture's proportions.
    imgPreview->setScaledContents(true);
    imgPreview->setFrameShape(QFrame::StyledPanel);
    imgLay->addWidget(imgPreview);
    lay->addWidget(imgGroup);

    // The helper sets btnOK, btnClose and btnHelp, so it has to run before btnOK is connected
    // below.
    sys::addDialogButtons(this, lay, btnOK, btnClose, &btnHelp);

    connect(btnBrowse, &QPushButton::clicked, this, [this] { browseClick(); });
    // Clearing empties the path, so the next save writes an empty BackGroundImage.
    connect(btnClear, &QPushButton::clicked, this, [this] {
        edtBackImg->clear();
        imgPreview->clear();
    });
    connect(btnOK, &QPushButton::clicked, this, [this] { okClick(); });
}

void TfmSy_UserSet::showPicture(const QString& file) {
    QPixmap p;
    // An empty name or a file that fails to load clears the preview.
    if (!file.isEmpty() && p.load(file))
        imgPreview->setPixmap(p);
    else
        imgPreview->clear(); // a picture that cannot be loaded is ignored
}

void TfmSy_UserSet::btnInitSetClick() {
    const QString cfg = gMyConfigFile;
    // The program is shown in the system's own style; the box stays as it is drawn.
    chkXPStyle->setChecked(true);
    // Checked only when the stored value is exactly "1"; a missing key reads as "0".
    chkPromptOnClose->setChecked(ReadIniStr(cfg, QStringLiteral("System"), QStringLiteral("PromptOnClose"),
                                            QStringLiteral("0")) == QLatin1String("1"));
    // Without a config file, UserImg.jpg from the program folder is only previewed; the path box
    // stays unchanged, so it is saved only if chosen.
    if (QFileInfo::exists(cfg)) {
        const QString img =
            ReadIniStr(cfg, QStringLiteral("System"), QStringLiteral("BackGroundImage"), QString());
        edtBackImg->setText(img);
        showPicture(img);
    } else {
        const QString userImg = programFile(QStringLiteral("UserImg.jpg"));
        if (QFileInfo::exists(userImg)) showPicture(userImg);
    }
    chkAutoOpenIME->setChecked(ReadIniStr(cfg, QStringLiteral("IME"), QStringLiteral("AutoOpenIME"),
                                          QStringLiteral("0")) == QLatin1String("1"));
    // The input methods of the desktop cannot be listed here: the list stays empty and the stored
    // name is shown for the user to keep or retype.
    edtIMEName->clear();
    edtIMEName->setEditText(ReadIniStr(cfg, QStringLiteral("IME"), QStringLiteral("IMEName"), QString()));
}

void TfmSy_UserSet::browseClick() {
    const QString file = QFileDialog::getOpenFileName(
        this, QStringLiteral("选择背景图片"), QFileInfo(edtBackImg->text()).absolutePath(),
        QStringLiteral("图片文件(*.jpg *.jpeg *.bmp *.png *.gif);;所有文件(*.*)"));
    // A cancelled file dialog returns an empty name and leaves the box and preview as they were.
    if (file.isEmpty()) return;
    // The box shows native separators; the preview loads the path the dialog returned.
    edtBackImg->setText(QDir::toNativeSeparators(file));
    showPicture(file);
}

void TfmSy_UserSet::okClick() {
    const QString cfg = gMyConfigFile;
    // A missing per-user folder and file are made first; EnsureConfigFile tells the user why when
    // that is impossible.
    if (cfg.isEmpty() || !EnsureConfigFile(cfg, true)) {
        ErrMsg(QStringLiteral("用户个性化设置保存失败！") + QLatin1Char('\n') +
               QStringLiteral("无法建立配置文件：") + QDir::toNativeSeparators(cfg));
        return;
    }
    IniFile ini(cfg);
    ini.write(QStringLiteral("System"), QStringLiteral("BackGroundImage"), edtBackImg->text());
    ini.write(QStringLiteral("System"), QStringLiteral("XPStyle"), flag(chkXPStyle->isChecked()));
    ini.write(QStringLiteral("System"), QStringLiteral("PromptOnClose"), flag(chkPromptOnClose->isChecked()));
    ini.write(QStringLiteral("Ime"), QStringLiteral("AutoOpenIme"), flag(chkAutoOpenIME->isChecked()));
    ini.write(QStringLiteral("Ime"), QStringLiteral("ImeName"), edtIMEName->currentText());
    // On a failed write gImeName is left as it was.
    if (!ini.save()) {
        ErrMsg(QStringLiteral("用户个性化设置保存失败！") + QLatin1Char('\n') +
               QStringLiteral("无法写入配置文件：") + QDir::toNativeSeparators(cfg));
        return;
    }
    // Set only when auto-open is checked; otherwise it is cleared, even if a name was typed.
    gImeName = chkAutoOpenIME->isChecked() ? edtIMEName->currentText() : QString();
    MsgBox(QStringLiteral("数据保存成功！请重新启动程序，以便系统配置生效!"), QStringLiteral("保存"));
}

} // namespace tavu
