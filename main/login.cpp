/*
 * Runs the login dialog that opens the program. It builds the form, restores the last database and
 * user code from DBConFig.Ini, and after a set delay fetches an optional news page into the banner
 * area. A press goes from btnLoginClick to authenticate. authenticate resolves the connection
 * string, checks user code and password, and checks the chosen edition against the database. It
 * then sets the global user, path and edition state and the main window's panels. btnLoginClick
 * then applies log retention, records the user in MyConFig.Ini and accepts; m_attempts counts
 * presses, and the fourth counted press ends the dialog rejected.
 */
#include "main/login.h"

#include "common/edition.h"
#include "common/globals.h"
#include "common/help.h"
#include "common/helpers.h"
#include "common/log.h"
#include "common/msg.h"
#include "main/launcher.h"
#include "main/mainwin.h"
#include "platform/connection/connlib.h"
#include "platform/settings/ini.h"
#include "platform/settings/paths.h"
#include "platform/usercheck/usercheck.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTextBrowser>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <cerrno>

namespace tavu {

namespace {

const QChar kNL = QLatin1Char('\n');

// Put in front of every ready or network-failure status shown after the news timer fires.
const QString kHintPrefix = QStringLiteral("测试用户名为admin，密码为空。");

// Builds the message for a folder or file that could not be made: a heading, the path, the failure
// line and the reason, then a fixed advice line.
QString folderFailure(const QString& head, const QString& what, const QString& reason) {
    return head + kNL + what + kNL + QStringLiteral("失败！原因如下:") + kNL + reason + kNL +
           QStringLiteral("请检测您当前的Windows用户是否权限太低，建议升级用户权限为[Administrators]或[Power "
                          "Users]组用户。");
}

// Creates a folder with its missing parents; the reason when that fails.
bool makeFolder(const QString& folder, QString* reason) {
    // errno is cleared first so that a value left over from an earlier call is not given as the
    // reason. If mkpath fails without setting errno, the fixed text is used.
    errno = 0;
    if (QDir().mkpath(folder)) return true;
    *reason = errno ? qt_error_string(errno) : QStringLiteral("无法建立文件夹");
    return false;
}

} // namespace

// Maps the database list index to the account code written to MyConFig.Ini and used for log
// retention. The order must match the three items added to edtDB. Any other index, including -1
// for no choice, gives an empty code.
QString accountCodeOf(int dbIndex) {
    switch (dbIndex) {
    case 0:
        return QStringLiteral("ACC001");
    case 1:
        return QStringLiteral("ACCHistory");
    case 2:
        return QStringLiteral("ACCDEMO");
    default:
        return {};
    }
}

QString newsPageAddress() {
    // Reads [ADUrl] URL1 from Ver.Ini. The value is trimmed, so a value of only spaces counts as
    // no news page.
    return ReadIniStr(programFile(QStringLiteral("Ver.Ini")), QStringLiteral("ADUrl"), QStringLiteral("URL1"),
                      QString())
        .trimmed();
}

int newsDelaySeconds() {
    const int v = ReadIniInt(programFile(QStringLiteral("SysConFig/SystemSet.Ini")), QStringLiteral("ADWeb"),
                             QStringLiteral("DelayTimes"), 1);
    // A missing key gives 1 second, and the value is clamped to 0..10. For example, 30 gives 10
    // and -2 gives 0.
    return std::clamp(v, 0, 10);
}

TfmLogin::TfmLogin(TfmMain* mainWindow, QWidget* parent) : QDialog(parent), m_main(mainWindow) {
    setObjectName(QStringLiteral("fmLogin"));
    setWindowTitle(QStringLiteral("用户身份验证"));
    setModal(true);

    // 1. The online demonstration page, when wanted and an address is set.
    if (ReadIniStr(programFile(QStringLiteral("SysConFig/SystemSet.ini")), QStringLiteral("WebXj"),
                   QStringLiteral("AutoShowWebXJ"), QStringLiteral("1")) == QLatin1String("1"))
        openMakerPage(QStringLiteral("DemoURL"));

    // Banner and news pages.
    Notebook1 = new QStackedWidget(this);
    Notebook1->setObjectName(QStringLiteral("Notebook1"));
    auto* page1 = new QWidget;
    page1->setObjectName(QStringLiteral("Page1"));
    auto* p1 = new QVBoxLayout(page1);
    auto* banner = new QLabel(QStringLiteral("Tavu学生学籍管理系统"), page1);
    QFont bf = banner->font();
    bf.setPointSize(bf.pointSize() + 8);
    bf.setBold(true);
    banner->setFont(bf);
    banner->setAlignment(Qt::AlignCenter);
    // 2. Version.
    lbVer =
        new QLabel(QStringLiteral("版本号:") + GetPrgVersion(programFile(QStringLiteral("ver.ini"))), page1);
    lbVer->setObjectName(QStringLiteral("lbVer"));
    p1->addWidget(banner);
    p1->addWidget(lbVer, 0, Qt::AlignRight);
    p1->addStretch();
    auto* page2 = new QWidget;
    page2->setObjectName(QStringLiteral("Page2"));
    auto* p2 = new QVBoxLayout(page2);
    p2->setContentsMargins(0, 0, 0, 0);
    WebAD = new QTextBrowser(page2);
    WebAD->setObjectName(QStringLiteral("WebAD"));
    WebAD->setOpenLinks(false);
    WebAD->setOpenExternalLinks(false);
    WebAD->setAccessibleName(QStringLiteral("新闻"));
    WebAD->setFixedWidth(540);
    p2->addWidget(WebAD, 0, Qt::AlignLeft);
    Notebook1->addWidget(page1);
    Notebook1->addWidget(page2);
    // The pages take the height the page shown needs: the title page stays short, the news page
    // takes the room of the news.
    const auto fitPages = [this](int current) {
        for (int i = 0; i < Notebook1->count(); ++i)
            Notebook1->widget(i)->setSizePolicy(i == current ? QSizePolicy::Preferred : QSizePolicy::Ignored,
                                                i == current ? QSizePolicy::Preferred : QSizePolicy::Ignored);
        Notebook1->updateGeometry();
        if (isVisible()) resize(width(), sizeHint().height());
    };
    fitPages(Notebook1->currentIndex());
    connect(Notebook1, &QStackedWidget::currentChanged, this, fitPages);

    // Login boxes.
    edtUserID = new QLineEdit(this);
    edtUserID->setObjectName(QStringLiteral("edtUserID"));
    edtPassWord = new QLineEdit(this);
    edtPassWord->setObjectName(QStringLiteral("edtPassWord"));
    edtPassWord->setEchoMode(QLineEdit::Password);
    edtDB = new QComboBox(this);
    edtDB->setObjectName(QStringLiteral("edtDB"));
    edtDB->addItems({QStringLiteral("标准数据库"), QStringLiteral("历史数据库"),
                     QStringLiteral("系统演示数据库(系统自带测试数据)")});
    auto* form = new QFormLayout;
    auto* lbUser = new QLabel(QStringLiteral("用户代码"), this);
    lbUser->setBuddy(edtUserID);
    auto* lbPass = new QLabel(QStringLiteral("口    令"), this);
    lbPass->setBuddy(edtPassWord);
    auto* lbDB = new QLabel(QStringLiteral("数据库"), this);
    lbDB->setBuddy(edtDB);
    form->addRow(lbDB, edtDB);
    form->addRow(lbUser, edtUserID);
    form->addRow(lbPass, edtPassWord);

    auto* edition = new QGroupBox(QStringLiteral("软件风格"), this);
    rbSchoolVer = new QRadioButton(QStringLiteral("学校版"), edition);
    rbSchoolVer->setObjectName(QStringLiteral("rbSchoolVer"));
    rbEduVer = new QRadioButton(QStringLiteral("教委版"), edition);
    rbEduVer->setObjectName(QStringLiteral("rbEduVer"));
    auto* el = new QHBoxLayout(edition);
    el->addWidget(rbSchoolVer);
    el->addWidget(rbEduVer);
    // 3. Edition.
    (GetEditionType() == kSchoolEdition ? rbSchoolVer : rbEduVer)->setChecked(true);

    btnLogin = new QPushButton(QStringLiteral("登录(&L)"), this);
    btnLogin->setObjectName(QStringLiteral("btnLogin"));
    btnClose = new QPushButton(QStringLiteral("退出(&X)"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    btnHelp = new QPushButton(QStringLiteral("使用帮助"), this);
    btnHelp->setObjectName(QStringLiteral("btnHelp"));
    btnGuide = new QPushButton(QStringLiteral("?"), this);
    btnGuide->setObjectName(QStringLiteral("btnGuide"));
    btnGuide->setToolTip(QStringLiteral("登录指南"));
    btnGuide->setAccessibleName(QStringLiteral("登录指南"));
    // autoDefault is off on every button so that Enter in a box triggers only the returnPressed
    // connections below, and not a default button as well.
    for (QPushButton* b : {btnLogin, btnClose, btnHelp, btnGuide})
        b->setAutoDefault(false);
    lbWhatsNew = new QLabel(QStringLiteral("<a href=\"#\">有何新功能?</a>"), this);
    lbWhatsNew->setObjectName(QStringLiteral("lbWhatsNew"));

    auto* busy = new QProgressBar(this);
    busy->setObjectName(QStringLiteral("Animate1"));
    // A 0..0 range makes an endless busy bar. authenticate finds it again by the object name
    // "Animate1".
    busy->setRange(0, 0);
    busy->setMaximumHeight(8);
    busy->setTextVisible(false);
    busy->hide();

    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->hide();

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(false);
    StatusPanel0 = new QLabel(this);
    StatusPanel0->setObjectName(QStringLiteral("StatusPanel0"));
    StatusBar1->addWidget(StatusPanel0, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnGuide);
    buttons->addWidget(btnHelp);
    buttons->addWidget(lbWhatsNew);
    buttons->addStretch();
    buttons->addWidget(btnLogin);
    buttons->addWidget(btnClose);
    // 4. Layout.
    auto* lay = new QVBoxLayout(this);
    lay->addWidget(Notebook1, 1);
    lay->addLayout(form);
    lay->addWidget(edition);
    lay->addWidget(busy);
    lay->addLayout(buttons);
    lay->addWidget(Memo1);
    lay->addWidget(StatusBar1);
    // As high as what it shows: no empty band around the title.
    resize(600, sizeHint().height());
    InitUserPaths();

    // 5. Database and user code remembered in "DBConFig.Ini".
    const QString dbIni = programFile(QStringLiteral("DBConFig.Ini"));
    bool ok = false;
    // A missing or non-numeric DBIndex gives 0. A number outside 0..2, for example "5", leaves the
    // list with no choice (-1), and authenticate then refuses it.
    int index = ReadIniStr(dbIni, QStringLiteral("OtherPara"), QStringLiteral("DBIndex"), QStringLiteral("0"))
                    .trimmed()
                    .toInt(&ok);
    if (!ok) index = 0;
    edtDB->setCurrentIndex(index >= 0 && index <= 2 ? index : -1);
    edtUserID->setText(ReadIniStr(dbIni, QStringLiteral("OtherPara"), QStringLiteral("UserID"), QString()));

    // 6. State.
    m_attempts = 0;
    m_loggedIn = false;

    connect(btnLogin, &QPushButton::clicked, this, &TfmLogin::btnLoginClick);
    connect(edtUserID, &QLineEdit::returnPressed, this, &TfmLogin::btnLoginClick);
    connect(edtPassWord, &QLineEdit::returnPressed, this, &TfmLogin::btnLoginClick);
    connect(btnClose, &QPushButton::clicked, this, &QWidget::close);
    // activated fires only on the user's own choice, not on the setCurrentIndex above, so no hint
    // appears at start.
    connect(edtDB, QOverload<int>::of(&QComboBox::activated), this, &TfmLogin::showDatabaseHint);
    connect(btnHelp, &QPushButton::clicked, this, [this] { showHelp(objectName(), this); });
    connect(btnGuide, &QPushButton::clicked, this, [] {
        MsgBox(QStringLiteral("如果您是第一次使用本系统,则用如下方法登录:") + kNL +
                   QStringLiteral("用户代码:  admin   ") + kNL + QStringLiteral("口    令:  (无)    ") + kNL,
               QStringLiteral("登录指南"));
    });
    connect(lbWhatsNew, &QLabel::linkActivated, this, [] {
        const QString file = programFile(QStringLiteral("whatsnew.txt"));
        if (!startOutsideProgram(QStringLiteral("notepad"), {file}, file))
            ErrMsg(QStringLiteral("无法打开文件：") + file);
    });

    // 7. The news page, once, after the delay.
    m_net = new QNetworkAccessManager(this);
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setSingleShot(true);
    // Single-shot, so the news is looked up once per dialog. With a delay of 0, it fires as soon
    // as the event loop runs.
    Timer1->setInterval(newsDelaySeconds() * 1000);
    connect(Timer1, &QTimer::timeout, this, &TfmLogin::Timer1Timer);
    Timer1->start();
}

void TfmLogin::setStatus(const QString& text) {
    StatusPanel0->setText(text);
    // The visible panel shows only the latest status; the hidden Memo1 keeps all of them in order.
    Memo1->appendPlainText(text);
}

QString TfmLogin::statusText() const {
    return StatusPanel0->text();
}

void TfmLogin::showDatabaseHint() {
    switch (edtDB->currentIndex()) {
    case 0:
        setStatus(QStringLiteral("您校的正式数据库，不能用于测试！"));
        break;
    case 1:
        setStatus(QStringLiteral("您校的历史数据库，不可用于测试！"));
        break;
    case 2:
        setStatus(QStringLiteral("Tavu软件自带的测试数据库，方便您测试本系统！"));
        break;
    default:
        setStatus(QStringLiteral("请选择要登录的数据库！"));
        break;
    }
}

void TfmLogin::Timer1Timer() {
    Timer1->stop();
    setStatus(QStringLiteral("正在检测新版本......"));
    const QString address = newsPageAddress();
    const QUrl url(address);
    const bool web = url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https");
    if (address.isEmpty()) { // no news page is set: nothing to fetch, nothing failed
        Notebook1->setCurrentIndex(0);
        setStatus(kHintPrefix + QStringLiteral("就绪,等待用户登录......"));
        return;
    }
    if (!web) {
        showNews(false, QStringLiteral("新闻页地址“%1”不是网页地址").arg(address));
        return;
    }
    // Any non-zero answer from CanAccessNet skips the request and shows the title page with the
    // reason.
    if (CanAccessNet() != 0) {
        showNews(false, QStringLiteral("网络不通（%1）").arg(address));
        return;
    }
    QNetworkRequest req(url);
    // A transfer that stalls for 10 seconds ends with an error, and errorString becomes the reason
    // shown.
    req.setTransferTimeout(10000);
    QNetworkReply* reply = m_net->get(req);
    connect(reply, &QNetworkReply::finished, this, [this, reply, address] {
        // The reply is freed later because it is still delivering its signal here. m_newsText is
        // cleared so that only this reply decides the outcome.
        reply->deleteLater();
        m_newsText.clear();
        QString reason;
        if (reply->error() == QNetworkReply::NoError) {
            m_newsText = QString::fromUtf8(reply->readAll());
            // A reply that succeeds but is empty still counts as a failure, with its own reason,
            // so the title page stays.
            if (m_newsText.isEmpty()) reason = QStringLiteral("新闻页是空的（%1）").arg(address);
        } else {
            reason = reply->errorString() + QStringLiteral("（%1）").arg(address);
        }
        showNews(!m_newsText.isEmpty(), reason);
    });
}

void TfmLogin::showNews(bool ok, const QString& reason) {
    if (ok) {
        // Links in the news do not navigate, because openLinks was turned off in the constructor.
        WebAD->setHtml(m_newsText); // shown as plain rich text: no scripts run
        Notebook1->setCurrentIndex(1);
        setStatus(kHintPrefix + QStringLiteral("就绪,等待用户登录......"));
    } else {
        Notebook1->setCurrentIndex(0);
        setStatus(kHintPrefix + QStringLiteral("无法访问网络:") + reason);
    }
}

QString TfmLogin::chosenEditionMismatch() {
    // The edition is taken from the radio buttons, not the saved setting, so it is the clerk's
    // current choice that gets checked.
    const int edition = rbSchoolVer->isChecked() ? kSchoolEdition : kBureauEdition;
    QString why;
    try {
        auto account = openConnStr(m_connStr);
        why = editionMismatch(edition, *account);
    } catch (const std::exception&) {
        return {}; // the check of the password has just used this database; the windows will say more
    }
    if (why.isEmpty()) return {};
    const int other = edition == kSchoolEdition ? kBureauEdition : kSchoolEdition;
    // Example: the school edition on a bureau database names "学校版" and the chosen list item in the
    // first line, and asks for "教委版" in the last line.
    return QStringLiteral("不能以“%1”登录“%2”！").arg(editionCaption(edition), edtDB->currentText()) + kNL +
           why + kNL + QStringLiteral("请选择“%1”后再登录。").arg(editionCaption(other));
}

bool TfmLogin::authenticate() {
    // 1.
    setStatus(QStringLiteral("就绪......"));
    setStatus(QStringLiteral("正在验证身份......"));
    // 2. A press without a database is not counted.
    m_loggedIn = false;
    const int index = edtDB->currentIndex();
    if (index < 0 || index > 2) {
        ErrMsg(QStringLiteral("请选择要登录的数据库！"));
        return false;
    }
    // 3.
    auto* busy = findChild<QProgressBar*>(QStringLiteral("Animate1"));
    busy->show();
    // gDBInfo and gPrgPath are globals, set before the password check. An empty connection string
    // is reported, and the press still counts as an attempt.
    gDBInfo = getConnStr(index, programFile(QStringLiteral("DBConFig.Ini")));
    m_connStr = gDBInfo.ConnStr;
    gPrgPath = programDir();
    if (m_connStr.isEmpty()) ErrMsg(QStringLiteral("数据库连接出错！原因:") + kNL + gDBInfo.ErrText);
    // 4. The fourth counted attempt ends the program.
    ++m_attempts;
    // The count rises before the password check. Presses 1 to 3 are checked; the fourth is refused
    // outright, sets m_forcedExit and rejects the dialog. An edition refusal is taken back below,
    // so it uses up no attempt.
    if (m_attempts >= 4) {
        busy->hide();
        ErrMsg(QStringLiteral("用户名或口令错误次数已达到3次，系统将强行退出！"));
        m_forcedExit = true;
        reject();
        return false;
    }
    // 5.
    const TmyAccountInfo acc = myWendrakInfo(m_connStr, edtUserID->text(), edtPassWord->text());
    busy->hide();
    if (!acc.IsOK) {
        // 7.
        if (acc.ErrCode == -1 || acc.ErrCode == -3 || acc.ErrCode == -2) {
            QLineEdit* box = acc.ErrCode == -2 ? edtPassWord : edtUserID;
            box->selectAll();
            box->setFocus();
            ErrMsg(QStringLiteral("用户登录失败！原因：") + kNL + acc.ErrText);
        } else {
            ErrMsg(QStringLiteral("用户登录失败！") + kNL + QStringLiteral("代码：") +
                   QString::number(acc.ErrCode) + kNL + QStringLiteral("原因[其它]：") + kNL + acc.ErrText);
        }
        return false;
    }
    // The edition chosen must fit the database before anything is written: a bureau database
    // opened as the school edition (or the reverse) fails in every window.
    if (const QString why = chosenEditionMismatch(); !why.isEmpty()) {
        --m_attempts; // user code and password were right: not a failed attempt
        ErrMsg(why);
        return false;
    }
    // 6.1 - 6.3
    m_loggedIn = true;
    if (m_main) {
        m_main->setPanelText(0, QStringLiteral("用户：") + acc.UserCode + QLatin1Char('[') + acc.RealName +
                                    QLatin1Char(']'));
        // The list item names the account set; the brackets name the database itself (its file in
        // the file installation, its name on the server), so the same name is not shown twice.
        QString stored = gDBInfo.DBName;
        try {
            const db::ConnectionSpec spec = specFromConnStr(m_connStr);
            stored = spec.kind == db::DbKind::SQLite ? QFileInfo(spec.database).fileName() : spec.database;
        } catch (const std::exception&) {
        }
        m_main->setPanelText(1, QStringLiteral("数据库: ") + edtDB->currentText() +
                                    (stored.isEmpty() || stored == edtDB->currentText()
                                         ? QString()
                                         : QLatin1Char('[') + stored + QLatin1Char(']')));
        m_main->setLoginInfo(gDBInfo.DBName, acc.UserCode, acc.RealName);
    }
    // The stored code: the per-user folder is one folder whatever letter case was typed.
    gUserID = acc.UserCode;
    gUserRealName = acc.RealName;
    // 6.4 The per-user folder.
    const QString folder = userFolderOf(gUserID);
    QString reason;
    // Creation is tried only when the folder is missing. A failure is reported, but the login goes
    // on.
    if (!QFileInfo(folder).isDir() && !makeFolder(folder, &reason))
        ErrMsg(folderFailure(QStringLiteral("#1建立用户个人配置文件夹"), folder, reason));
    // 6.5 "MyConFig.Ini".
    gMyConfigFile = folder + QStringLiteral("/MyConFig.Ini");
    // If the file cannot be made, the folder is made again and the file is tried once more. A
    // second failure of the file itself is not reported.
    if (!QFileInfo::exists(gMyConfigFile) && !EnsureConfigFile(gMyConfigFile, true)) {
        if (!makeFolder(folder, &reason))
            ErrMsg(folderFailure(QStringLiteral("#2建立用户配置文件"), gMyConfigFile, reason));
        else
            EnsureConfigFile(gMyConfigFile, true);
    }
    // 6.6
    InitUserPaths();
    // 6.7 The edition chosen.
    const QString verFile = programFile(QStringLiteral("SoftVerType.ini"));
    // VerType is written only when both calls succeed: 901 for the school radio button, 903 for
    // the bureau one.
    if (EnsureConfigFile(verFile, true) && CreateEmptyFile(verFile))
        WriteIniStr(verFile, QStringLiteral("Style"), QStringLiteral("VerType"),
                    rbSchoolVer->isChecked() ? QStringLiteral("901") : QStringLiteral("903"));
    return true;
}

void TfmLogin::btnLoginClick() {
    // The reserved code is trimmed and compared ignoring case, so " webpublic " is refused before
    // authenticate runs, and no attempt is counted.
    if (edtUserID->text().trimmed().compare(QLatin1String("WebPublic"), Qt::CaseInsensitive) == 0) {
        ErrMsg(QStringLiteral("WebPublic 是系统保留用户，请勿使用此用户代码登录！"));
        return;
    }
    if (!authenticate()) return;
    // The main window receives the connection string only after authenticate succeeds.
    if (m_main) m_main->setConnStr(m_connStr);
    // The log retention of this account set, applied before this session writes its own rows.
    try {
        auto account = openConnStr(m_connStr);
        // Retention uses its own connection and is keyed by the database name and the account code
        // of the chosen list item.
        ApplyLogRetention(*account, {gDBInfo.DBName, accountCodeOf(edtDB->currentIndex())});
    } catch (const std::exception&) {
        // the login itself has just used this database; a failure here only leaves the logs as they are
    }
    // Goes to the per-user MyConFig.Ini whose path authenticate has just set.
    WriteIniStr(gMyConfigFile, QStringLiteral("CurrUserInfo"), QStringLiteral("CurrUserRealName"),
                gUserRealName);
    WriteIniStr(gMyConfigFile, QStringLiteral("CurrUserInfo"), QStringLiteral("CurrAccCode"),
                accountCodeOf(edtDB->currentIndex()));
    accept();
}

void TfmLogin::closeEvent(QCloseEvent* e) {
    // Without a successful login the dialog ends rejected, and so does the program.
    Timer1->stop();
    QDialog::closeEvent(e);
}

} // namespace tavu
