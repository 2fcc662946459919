/*
 * Shows and saves the system settings of the first sy_SystemSet row: the school name, the
 * rights-verification switch and the retention options of the user and data logs. A caller runs
 * loadSettings and then btnInitSetClick (start() does both), and each of them reads its own rights
 * flags into gUserFlag. okClick checks the name, makes sure SysConFig/School.Ini exists, and
 * stores the row and both log options in one transaction. Only after the commit is the name
 * written to the INI file, and the dialog then closes with accept or reject depending on the
 * restart question.
 */
#include "modules/system/systemset.h"

#include "common/globals.h"
#include "common/helpers.h"
#include "common/msg.h"
#include "modules/system/syshelp.h"
#include "modules/system/syswidgets.h"
#include "platform/db/connection.h"
#include "platform/db/dataset.h"
#include "platform/db/dberror.h"
#include "platform/db/transaction.h"
#include "platform/rights/rights.h"
#include "platform/settings/ini.h"
#include "platform/settings/paths.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

namespace tavu {

namespace {

const QString kNL = QStringLiteral("\n");

} // namespace

// The data set is only configured here: SetID is the key and the auto-increment column. Nothing is
// opened or read until loadSettings or ensureRow runs.
TfmSy_SystemSet::TfmSy_SystemSet(db::Connection* conn, QWidget* parent) : QDialog(parent), m_conn(conn) {
    setObjectName(QString::fromLatin1(kWindowKey));
    setWindowTitle(QStringLiteral("学校名称-系统参数设置"));
    setModal(true);
    adoSysParaSet = new db::DataSet(conn, this);
    adoSysParaSet->setObjectName(QStringLiteral("adoSysParaSet"));
    adoSysParaSet->setCommandText(QStringLiteral("select * from sy_SystemSet"));
    adoSysParaSet->setUpdateTable(QStringLiteral("sy_SystemSet"), {QStringLiteral("SetID")});
    adoSysParaSet->setAutoIncColumn(QStringLiteral("SetID"));

    auto* lay = new QVBoxLayout(this);
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    lay->addWidget(PageControl1, 1);

    // page "学校信息"
    auto* school = new QWidget(PageControl1);
    school->setObjectName(QStringLiteral("tsSchool"));
    auto* schoolLay = new QVBoxLayout(school);
    auto* schoolGroup = new QGroupBox(QStringLiteral("学校信息"), school);
    auto* schoolForm = new QFormLayout(schoolGroup);
    edtSchoolName = new QLineEdit(schoolGroup);
    edtSchoolName->setObjectName(QStringLiteral("edtSchoolName"));
    edtSchoolName->setMaxLength(50);
    schoolForm->addRow(QStringLiteral("学校名称"), edtSchoolName);
    // The short name has no visible field, but showRow fills it and okClick writes it back, so the
    // stored value is kept as it was.
    edtSchoolName_S = new QLineEdit(schoolGroup);
    edtSchoolName_S->setObjectName(QStringLiteral("edtSchoolName_S"));
    edtSchoolName_S->setAccessibleName(QStringLiteral("学校简称"));
    edtSchoolName_S->hide();
    auto* note = new QLabel(QStringLiteral("学校名称将显示在程序的标题、报表和打印输出中。\n"
                                           "更改后需要重新启动程序才能生效。"),
                            schoolGroup);
    schoolForm->addRow(note);
    schoolLay->addWidget(schoolGroup);
    schoolLay->addStretch();
    PageControl1->addTab(school, QStringLiteral("学校信息"));

    // page "系统/安全"
    auto* sysPage = new QWidget(PageControl1);
    sysPage->setObjectName(QStringLiteral("tsSystem"));
    auto* sysLay = new QVBoxLayout(sysPage);
    auto* sysGroup = new QGroupBox(QStringLiteral("系统"), sysPage);
    auto* sysGroupLay = new QVBoxLayout(sysGroup);
    chkIsVerifyFlag = new QCheckBox(QStringLiteral("启动用户权限验证 "), sysGroup);
    chkIsVerifyFlag->setObjectName(QStringLiteral("chkIsVerifyFlag"));
    sysGroupLay->addWidget(chkIsVerifyFlag);
    sysLay->addWidget(sysGroup);
    sysLay->addStretch();
    PageControl1->addTab(sysPage, QStringLiteral("系统/安全"));

    // page "系统日志"
    auto* logPage = new QWidget(PageControl1);
    logPage->setObjectName(QStringLiteral("tsLog"));
    auto* logLay = new QVBoxLayout(logPage);
    // Builds one log's box and fills g. The four radio buttons get group ids 1 to 4, the option
    // numbers, and the shared QButtonGroup keeps at most one of them checked. The two spin boxes
    // sit in grid rows 2 and 3 beside options 3 and 4. Their start values 10000 and 60, together
    // with the checked option 4, match the defaults of sys::LogOption.
    const auto logGroup = [&](const QString& title, const QString& prefix, LogGroup& g) {
        auto* box = new QGroupBox(title, logPage);
        box->setObjectName(QStringLiteral("gb") + prefix);
        auto* grid = new QGridLayout(box);
        auto* buttons = new QButtonGroup(box);
        const QStringList captions = {QStringLiteral("不保存日志"),
                                      QStringLiteral("保存日志，且不要自动清除日志。"),
                                      QStringLiteral("保存日志，但只保存最近的 XX 条记录："),
                                      QStringLiteral("保存日志，但只保存最近 XX 天内的日志：")};
        for (int i = 0; i < 4; ++i) {
            g.rb[i] = new QRadioButton(captions[i], box);
            g.rb[i]->setObjectName(QStringLiteral("rb%1%2").arg(prefix).arg(i + 1));
            buttons->addButton(g.rb[i], i + 1);
            grid->addWidget(g.rb[i], i, 0);
        }
        g.records = new QSpinBox(box);
        g.records->setObjectName(QStringLiteral("spin%1Records").arg(prefix));
        g.records->setRange(1, 99999999);
        g.records->setValue(10000);
        g.records->setAccessibleName(captions[2]);
        g.days = new QSpinBox(box);
        g.days->setObjectName(QStringLiteral("spin%1Days").arg(prefix));
        g.days->setRange(1, 1000);
        g.days->setValue(60);
        g.days->setAccessibleName(captions[3]);
        grid->addWidget(g.records, 2, 1);
        grid->addWidget(g.days, 3, 1);
        g.rb[3]->setChecked(true);
        logLay->addWidget(box);
    };
    logGroup(QStringLiteral("模块访问日志"), QStringLiteral("UserLog"), userLog);
    logGroup(QStringLiteral("数据操作日志"), QStringLiteral("DataLog"), dataLog);
    logLay->addStretch();
    PageControl1->addTab(logPage, QStringLiteral("系统日志"));

    // btnClose and the help button are wired by addDialogButtons. Only btnOK is connected here.
    sys::addDialogButtons(this, lay, btnOK, btnClose, &btnHelp);
    connect(btnOK, &QPushButton::clicked, this, [this] { okClick(); });
}

// Used by loading, initialisation and saving, which all work on the row under the cursor
// afterwards. On an empty table it first appends and posts one row with IsVerifyFlag 0, so the
// table never stays without a row.
void TfmSy_SystemSet::ensureRow() {
    if (!adoSysParaSet->isOpen()) adoSysParaSet->open();
    if (adoSysParaSet->isEmpty()) {
        adoSysParaSet->append();
        adoSysParaSet->setValue(QStringLiteral("IsVerifyFlag"), 0);
        adoSysParaSet->post();
    }
    adoSysParaSet->first();
}

void TfmSy_SystemSet::showRow() {
    edtSchoolName->setText(adoSysParaSet->value(QStringLiteral("SchoolName")).toString());
    edtSchoolName_S->setText(adoSysParaSet->value(QStringLiteral("SchoolName_S")).toString());
    // Only a stored 1 ticks the box. A NULL or empty value converts to 0 and leaves it unticked.
    chkIsVerifyFlag->setChecked(adoSysParaSet->value(QStringLiteral("IsVerifyFlag")).toInt() == 1);
}

void TfmSy_SystemSet::showOption(LogGroup& g, const sys::LogOption& o) {
    // An option outside 1..4 leaves the radio buttons as they are. The spin boxes are still set:
    // QSpinBox limits records to its range 1..99999999, and days is clamped here to 1..1000.
    if (o.option >= 1 && o.option <= 4) g.rb[o.option - 1]->setChecked(true);
    g.records->setValue(o.records);
    g.days->setValue(std::clamp(o.days, 1, 1000));
}

sys::LogOption TfmSy_SystemSet::option(const LogGroup& g) const {
    sys::LogOption o;
    // The last checked button wins. With the exclusive group and option 4 checked at construction,
    // exactly one is checked. If none were, the LogOption default 4 would remain.
    for (int i = 0; i < 4; ++i)
        if (g.rb[i]->isChecked()) o.option = i + 1;
    o.records = g.records->value();
    o.days = g.days->value();
    return o;
}

void TfmSy_SystemSet::loadSettings() {
    try {
        // Closing before opening makes the data set reread the table each time the dialog is
        // loaded.
        adoSysParaSet->close();
        adoSysParaSet->open();
        const TmyUserFlag f =
            myGetThisUserFlag(gUserID, QStringLiteral("SystemSet"), QStringLiteral("S001"), 1, m_conn);
        gUserFlag = f;
        // The administrator keeps OK enabled even without the new and edit flags. The message and
        // early return below still go by the flags alone, and they leave every field at its design
        // state.
        btnOK->setEnabled(f.CanNew || f.CanEdit || isAdminUser(gUserID));
        if (!f.CanNew && !f.CanEdit) {
            MsgBox(QStringLiteral("在当前模块中您没有足够执行权限！"), kCaptionNotice, true);
            return;
        }
        ensureRow();
        showRow();
        // option starts at 0, so a stored value that readLogOption does not recognise leaves it at
        // 0, and then nothing is shown. records and days are seeded from the spin boxes, so any
        // number readLogOption does not set keeps what the boxes already show.
        for (auto [name, group] :
             {std::pair{sys::kUserLogOption, &userLog}, std::pair{sys::kDataLogOption, &dataLog}}) {
            sys::LogOption o;
            o.option = 0; // any unknown stored value leaves the design state
            o.records = group->records->value();
            o.days = group->days->value();
            sys::readLogOption(*m_conn, name, o);
            if (o.option != 0) showOption(*group, o);
        }
    } catch (const db::DbError& e) {
        ErrMsg(e.text());
    }
}

void TfmSy_SystemSet::btnInitSetClick() {
    // Cleared first so that every early return below leaves initOk() false and start() refuses the
    // dialog. The rights here are looked up under kWindowKey, not the "SystemSet" used by
    // loadSettings.
    m_initOk = false;
    PageControl1->setCurrentIndex(0);
    const TmyUserFlag f =
        myGetThisUserFlag(gUserID, QString::fromLatin1(kWindowKey), QStringLiteral("S001"), 1, m_conn);
    gUserFlag = f;
    if (f.NoRight) {
        MsgBox(QStringLiteral("在当前模块中，您没有任何执行权限！"), kCaptionNotice, true);
        return;
    }
    try {
        // ensureRow may append the settings row here when the table is still empty.
        ensureRow();
        showRow();
    } catch (const db::DbError& e) {
        ErrMsg(e.text());
        return;
    }
    m_initOk = true;
}

void TfmSy_SystemSet::okClick() {
    const QString name = edtSchoolName->text().trimmed();
    if (name.isEmpty()) {
        MsgBox(QStringLiteral("学校名称不能为空！"), kCaptionNotice, true);
        PageControl1->setCurrentIndex(0);
        edtSchoolName->setFocus();
        return;
    }
    // The rest of okClick runs in a fixed order. Folder and file preparation come before any
    // database write, so a failure there changes nothing stored.
    const QString configDir = findFileNoCase(programDir(), QStringLiteral("SysConFig"));
    const QString schoolIni = findFileNoCase(configDir, QStringLiteral("School.Ini"));
    // mkpath also succeeds when the folder already exists. The INI file is created empty only when
    // it is missing.
    if (!QDir().mkpath(configDir) || (!QFile::exists(schoolIni) && !CreateEmptyFile(schoolIni))) {
        ErrMsg(QStringLiteral("新建立系统配置文件失败!原因：") + kNL +
               QStringLiteral("无法建立文件“%1”。").arg(QDir::toNativeSeparators(schoolIni)));
        return;
    }

    // The settings row and both log options are stored together, or not at all.
    db::Transaction tx(*m_conn);
    // Both parts run in tx. A failure in either one rolls back both, so the row and the log
    // options are never stored apart.
    try {
        ensureRow();
        adoSysParaSet->setValue(QStringLiteral("SchoolName"), name);
        adoSysParaSet->setValue(QStringLiteral("SchoolName_S"), edtSchoolName_S->text());
        adoSysParaSet->setValue(QStringLiteral("IsVerifyFlag"), chkIsVerifyFlag->isChecked() ? 1 : 0);
        adoSysParaSet->applyUpdates();
    } catch (const db::DbError& e) {
        tx.rollback();
        ErrMsg(QStringLiteral("新建立系统配置文件失败!原因：") + kNL + e.text());
        return;
    }
    try {
        sys::writeLogOptions(*m_conn, option(userLog), option(dataLog));
        tx.commit();
    } catch (const db::DbError& e) {
        tx.rollback();
        // After the rollback the data set is reloaded so that it drops edits the database no
        // longer holds. Any error from the reload is ignored so that the log-options message is
        // the one shown.
        try {
            adoSysParaSet->reopen();
        } catch (...) {
        }
        ErrMsg(QStringLiteral("保存日志设置失败！原因：") + kNL + e.text());
        return;
    }
    try {
        // Reloads the committed row. The data is already saved, so a failure to reload is ignored.
        adoSysParaSet->reopen();
    } catch (...) {
    }
    // Written only after the commit, so School/Name never holds a name that the database refused.
    WriteIniStr(schoolIni, QStringLiteral("School"), QStringLiteral("Name"), name);

    // The dialog closes either way. Only "yes" sets m_restart, which the caller reads through
    // restartRequested().
    if (Ask(QStringLiteral("您的设置已成功保存！您需要重新启动程序,以便配置信息生效。") + kNL +
                QStringLiteral("确定关闭本程序吗？ "),
            QStringLiteral("提示"), true)) {
        m_restart = true;
        accept();
    } else {
        reject();
    }
}

} // namespace tavu
