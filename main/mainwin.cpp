/*
 * The main window hosts child windows in an MDI area painted with a picture, and a status bar of
 * four panels. Its menus are built once from numeric tags: module items look up their command
 * through moduleCommand and run it through the ModuleLauncher, while other items call a member
 * function with their tag. The database connection is opened lazily from the string given to
 * setConnStr and then reused. FormShow readies the window after login (edition, paths, tips,
 * background, integrity check, user log), and closeEvent undoes that work in reverse before the
 * window is let go.
 */
#include "main/mainwin.h"

#include "main/batchdelete.h"
#include "main/damagecheck.h"
#include "main/dataclear.h"

#include "common/moduleentry.h"

#include "common/edition.h"
#include "common/globals.h"
#include "common/help.h"
#include "common/helpers.h"
#include "common/log.h"
#include "common/msg.h"
#include "common/windowkeys.h"
#include "main/face.h"
#include "main/tips.h"
#include "platform/connection/connlib.h"
#include "platform/db/connection.h"
#include "platform/db/dberror.h"
#include "platform/settings/ini.h"
#include "platform/settings/paths.h"

#include <QAction>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLinearGradient>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPainter>
#include <QProcess>
#include <QScreen>
#include <QStatusBar>
#include <QUrl>
#include <utility>

namespace tavu {

namespace {

// Fallback background: an 800x600 gradient from blue at the top to pale blue at the bottom, with
// the product title centred in white 28-point bold. TMainArea stretches it to the viewport, so its
// size only sets the resolution.
QPixmap builtinPicture() {
    QPixmap p(800, 600);
    QPainter g(&p);
    QLinearGradient grad(0, 0, 0, 600);
    grad.setColorAt(0, QColor(0x39, 0x94, 0xe7));
    grad.setColorAt(1, QColor(0xdc, 0xec, 0xfa));
    g.fillRect(p.rect(), grad);
    QFont f = g.font();
    f.setPointSize(28);
    f.setBold(true);
    g.setFont(f);
    g.setPen(Qt::white);
    g.drawText(p.rect(), Qt::AlignCenter, productTitle());
    return p;
}

} // namespace

namespace {
// A function-local static, so the starter exists on first use; it stays empty until
// setProgramStarter installs one, and empty means real processes are started.
ProgramStarter& programStarter() {
    static ProgramStarter starter;
    return starter;
}
} // namespace

// Returns the previous starter so a caller can put it back; installing an empty one restores real
// process starts.
ProgramStarter setProgramStarter(ProgramStarter starter) {
    return std::exchange(programStarter(), std::move(starter));
}

// An installed starter decides alone: its result is returned with no fallback. Otherwise the
// program starts detached with the program folder as working directory; only if that fails and
// fallbackPath names an existing file or folder is it opened with the desktop's handler instead.
// Example: sysOwnCommand passes "Explorer" with the config folder as the fallback, so where
// Explorer cannot start, the folder still opens.
bool startOutsideProgram(const QString& program, const QStringList& args, const QString& fallbackPath) {
    if (const ProgramStarter& starter = programStarter()) return starter(program, args);
    if (QProcess::startDetached(program, args, programDir())) return true;
    if (!fallbackPath.isEmpty() && QFileInfo::exists(fallbackPath))
        return QDesktopServices::openUrl(QUrl::fromLocalFile(fallbackPath));
    return false;
}

// Reads SystemSet.ini [WebAddress] under the given key. An empty address or any scheme other than
// http or https is silently ignored, with no message.
void openMakerPage(const QString& key) {
    const QString address = ReadIniStr(programFile(QStringLiteral("SysConFig/SystemSet.ini")),
                                       QStringLiteral("WebAddress"), key, QString())
                                .trimmed();
    if (address.isEmpty()) return;
    const QUrl url(address);
    if (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"))
        QDesktopServices::openUrl(url);
}

// ---------------------------------------------------------------------------------------------

TMainArea::TMainArea(QWidget* parent) : QMdiArea(parent) {
    setObjectName(QStringLiteral("Image1"));
}

void TMainArea::setPicture(const QPixmap& p) {
    m_picture = p;
    viewport()->update();
}

// With no picture the default MDI background is drawn; otherwise the picture fills the whole
// viewport, stretched without keeping its aspect ratio.
void TMainArea::paintEvent(QPaintEvent* e) {
    if (m_picture.isNull()) {
        QMdiArea::paintEvent(e);
        return;
    }
    QPainter p(viewport());
    p.drawPixmap(viewport()->rect(), m_picture);
}

// ---------------------------------------------------------------------------------------------

TfmMain::TfmMain(QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("fmMain"));
    setWindowTitle(productTitle());
    resize(1024, 720);
    // The built-in picture is set before any user picture so the area is never blank;
    // loadBackground may replace it later.
    m_area = new TMainArea(this);
    m_builtin = builtinPicture();
    m_area->setPicture(m_builtin);
    setCentralWidget(m_area);

    QStatusBar* sb = statusBar();
    sb->setObjectName(QStringLiteral("StatusBar1"));
    // Four panels; only panel 3 gets stretch 1, so it takes the remaining width while panels 0–2
    // keep the width of their text.
    for (int i = 0; i < 4; ++i) {
        m_panels[i] = new QLabel(this);
        m_panels[i]->setObjectName(QStringLiteral("Panel%1").arg(i));
        m_panels[i]->setFrameShape(QFrame::StyledPanel);
        sb->addWidget(m_panels[i], i == 3 ? 1 : 0);
    }
    m_panels[3]->setText(QStringLiteral("状态：就绪......"));

    m_damageCheck = new TDamageCheck(this);
    // The launcher receives a callback instead of a connection, so the connection is opened when a
    // module runs, after login has supplied the string, not now while m_connStr is still empty.
    m_launcher = std::make_unique<ModuleLauncher>(HostScreen{this, m_area, &tavu::prompter},
                                                  [this] { return connection(); });
    buildMenus();
}

TfmMain::~TfmMain() = default;

// Drops any open connection, so the next connection() call opens one with the new string.
void TfmMain::setConnStr(const QString& connStr) {
    m_conn.reset();
    m_connStr = connStr;
}

db::Connection* TfmMain::connection() {
    // Open windows hold this object for their whole life: once made it is never replaced. A
    // connection the server dropped is reopened in place.
    try {
        // The first call opens the connection and later calls only reopen it if needed. On failure
        // the error is shown here and nullptr is returned, so callers such as dataClear simply
        // return without a message of their own.
        if (m_conn)
            m_conn->ensureOpen();
        else
            m_conn = openConnStr(m_connStr);
        return m_conn.get();
    } catch (const db::DbError& e) {
        ErrMsg(QStringLiteral("数据库连接出错！原因:") + QLatin1Char('\n') + e.text());
        return nullptr;
    }
}

void TfmMain::setLoginInfo(const QString& dbName, const QString& userCode, const QString& realName) {
    m_dbName = dbName;
    m_userCode = userCode;
    m_realName = realName;
}

// Panel numbers outside 0–3 are ignored; panelText returns an empty string for them.
void TfmMain::setPanelText(int panel, const QString& text) {
    if (panel >= 0 && panel < 4) m_panels[panel]->setText(text);
}

QString TfmMain::panelText(int panel) const {
    return panel >= 0 && panel < 4 ? m_panels[panel]->text() : QString();
}

// findChild searches recursively by object name, so submenus such as mnuExcelImport are found as
// well as top-level menus.
QMenu* TfmMain::menu(const QString& name) const {
    return findChild<QMenu*>(name);
}

// Breadth-first search: the menu's own actions are checked before those of its submenus. Actions
// that open a submenu are never matched themselves, and separators have no data, so they are
// skipped. Example: action("mnuData", 702) checks 705, 706 and then 702 of the data menu itself,
// returning miExportToEdu before the Excel import submenu's own 702 is reached.
QAction* TfmMain::action(const QString& menuName, int tag) const {
    QMenu* m = menu(menuName);
    if (!m) return nullptr;
    QList<QMenu*> todo{m};
    while (!todo.isEmpty()) {
        QMenu* cur = todo.takeFirst();
        for (QAction* a : cur->actions()) {
            if (a->menu())
                todo.append(a->menu());
            else if (a->data().isValid() && a->data().toInt() == tag)
                return a;
        }
    }
    return nullptr;
}

// Unknown tags still get an enabled item, captioned with the bare number, which does nothing when
// triggered because moduleMenu finds no command. Every item is named mi<tag>, so repeated tags
// share a name until renamed, as at 457.
QAction* TfmMain::addModuleItem(QMenu* m, MenuHandler h, int tag) {
    const auto cmd = moduleCommand(h, tag);
    QAction* a = m->addAction(cmd ? cmd->caption : QString::number(tag));
    a->setObjectName(QStringLiteral("mi%1").arg(tag));
    a->setData(tag);
    a->setEnabled(!cmd || cmd->enabled);
    connect(a, &QAction::triggered, this, [this, h, tag] { moduleMenu(h, tag); });
    return a;
}

// Items not run through the module launcher: the tag goes to the given member function, which
// picks its action by a switch.
QAction* TfmMain::addTagItem(QMenu* m, const QString& caption, int tag, void (TfmMain::*handler)(int)) {
    QAction* a = m->addAction(caption);
    a->setObjectName(QStringLiteral("mi%1").arg(tag));
    a->setData(tag);
    connect(a, &QAction::triggered, this, [this, handler, tag] { (this->*handler)(tag); });
    return a;
}

void TfmMain::buildMenus() {
    QMenuBar* bar = menuBar();
    auto newMenu = [&](const QString& caption, const QString& name) {
        QMenu* m = bar->addMenu(caption);
        m->setObjectName(name);
        return m;
    };
    // The welcome guide is added to both base-data menus; only one of them is visible at a time,
    // as set by applyEdition.
    auto guide = [this](QMenu* m) {
        QAction* a = m->addAction(QStringLiteral("我如何试用系统？..."));
        a->setObjectName(QStringLiteral("miWelCome"));
        connect(a, &QAction::triggered, this, [this] {
            Tfmsy_WelCome w(this);
            w.exec();
        });
    };
    // Exit calls close(), so it goes through closeEvent and its confirmation like any other close.
    auto quit = [this](QMenu* m) {
        QAction* a = m->addAction(QStringLiteral("退出"));
        a->setObjectName(QStringLiteral("miExit"));
        connect(a, &QAction::triggered, this, &QWidget::close);
    };
    using H = MenuHandler;

    // Both base-data menus are always built; applyEdition shows one and hides the other.
    QMenu* edu = newMenu(QStringLiteral("教委版基本资料"), QStringLiteral("mnuEduBase"));
    guide(edu);
    edu->addSeparator();
    addModuleItem(edu, H::MenuFunc, 9901);
    addModuleItem(edu, H::MenuFunc, 9902);
    edu->addSeparator();
    quit(edu);

    QMenu* base = newMenu(QStringLiteral("基本资料(&B)"), QStringLiteral("mnuBase"));
    guide(base);
    base->addSeparator();
    for (int tag = 100; tag <= 110; ++tag) {
        addModuleItem(base, H::MenuFunc, tag);
        // Separators after tags 100, 103, 105 and 108 split the items into groups.
        if (tag == 100 || tag == 103 || tag == 105 || tag == 108) base->addSeparator();
    }
    base->addSeparator();
    quit(base);

    QMenu* xj = newMenu(QStringLiteral("学籍(&X) "), QStringLiteral("mnuXJ"));
    // The order of the list is the order of the menu, so 2081 sits between 208 and 209; the room
    // menu below likewise puts 310 before 309.
    for (int tag : {200, 201, 202, 203, 204, 205, 206, 207, 208, 2081, 209, 210, 211})
        addModuleItem(xj, H::XJMenuFunc, tag);
    QMenu* cj = newMenu(QStringLiteral("成绩(&C) "), QStringLiteral("mnuCJ"));
    for (int tag = 401; tag <= 411; ++tag)
        addModuleItem(cj, H::CJMenuFunc, tag);
    QMenu* room = newMenu(QStringLiteral("宿舍(&R)"), QStringLiteral("mnuRoom"));
    for (int tag : {300, 301, 302, 303, 304, 305, 306, 307, 308, 310, 309})
        addModuleItem(room, H::RoomMenuFunc, tag);
    QMenu* fee = newMenu(QStringLiteral("收费(&F)"), QStringLiteral("mnuFee"));
    for (int tag = 501; tag <= 513; ++tag)
        addModuleItem(fee, H::FeeMenuFunc, tag);

    QMenu* data = newMenu(QStringLiteral("数据(&D)"), QStringLiteral("mnuData"));
    QMenu* excel = data->addMenu(QStringLiteral("Excel数据导入"));
    excel->setObjectName(QStringLiteral("mnuExcelImport"));
    for (int tag = 701; tag <= 704; ++tag)
        addModuleItem(excel, H::DataMenuFunc, tag);
    data->addSeparator();
    addModuleItem(data, H::DataMenuFunc, 705);
    addModuleItem(data, H::DataMenuFunc, 706);
    data->addSeparator();
    // Renamed so that applyEdition can find these two items by name; without this they would share
    // the names mi702 and mi703 with the Excel import items.
    addModuleItem(data, H::MenuFunc, 702)->setObjectName(QStringLiteral("miExportToEdu"));
    addModuleItem(data, H::MenuFunc, 703)->setObjectName(QStringLiteral("miGetSchoolData"));
    data->addSeparator();
    QMenu* maint = data->addMenu(QStringLiteral("数据库常规维护"));
    maint->setObjectName(QStringLiteral("mnuDBMaint"));
    QAction* a = maint->addAction(QStringLiteral("数据库备份/还原(单机版)..."));
    a->setObjectName(QStringLiteral("miBackup"));
    connect(a, &QAction::triggered, this, &TfmMain::backupRestore);
    a = maint->addAction(QStringLiteral("数据清空..."));
    a->setObjectName(QStringLiteral("miDataClear"));
    connect(a, &QAction::triggered, this, &TfmMain::dataClear);
    a = maint->addAction(QStringLiteral("记录批次删除..."));
    a->setObjectName(QStringLiteral("miBatchDelete"));
    connect(a, &QAction::triggered, this, &TfmMain::batchDelete);

    QMenu* sys = newMenu(QStringLiteral("系统(&S)"), QStringLiteral("mnuSys"));
    for (int tag : {801, 8012, 802, 803, 804})
        addModuleItem(sys, H::SysMenuFunc, tag);
    sys->addSeparator();
    addTagItem(sys, QStringLiteral("打开本机配置文件夹..."), 805, &TfmMain::sysOwnCommand);

    QMenu* help = newMenu(QStringLiteral("帮助(&H)"), QStringLiteral("mnuHelp"));
    addTagItem(help, QStringLiteral("联机帮助"), 901, &TfmMain::HelpMenuFunc);
    addTagItem(help, QStringLiteral("关于..."), 902, &TfmMain::HelpMenuFunc);
    addTagItem(help, QStringLiteral("显示每日一帖..."), 903, &TfmMain::HelpMenuFunc);
    help->addSeparator();
    addTagItem(help, QStringLiteral("在线智能升级..."), 905, &TfmMain::HelpMenuFunc);
    addTagItem(help, QStringLiteral("Web版在线演示..."), 906, &TfmMain::HelpMenuFunc);
    addTagItem(help, QStringLiteral("Tavu软件主页..."), 908, &TfmMain::HelpMenuFunc);
    addTagItem(help, QStringLiteral("作者网站..."), 909, &TfmMain::HelpMenuFunc);

    QMenu* win = newMenu(QStringLiteral("MDI窗口(&W)"), QStringLiteral("mnuWindow"));
    // The window commands run through HelpMenuFunc's switch; the three hidden items stay in the
    // menu and can still be found with action().
    addTagItem(win, QStringLiteral("平铺"), 10001, &TfmMain::HelpMenuFunc);
    addTagItem(win, QStringLiteral("层叠"), 10002, &TfmMain::HelpMenuFunc);
    addTagItem(win, QStringLiteral("全部最小化"), 10003, &TfmMain::HelpMenuFunc)->setVisible(false);
    addTagItem(win, QStringLiteral("全部最大化"), 10004, &TfmMain::HelpMenuFunc)->setVisible(false);
    addTagItem(win, QStringLiteral("全部关闭"), 10005, &TfmMain::HelpMenuFunc)->setVisible(false);
    // The list of child windows is rebuilt each time the menu opens, so it always matches the open
    // windows.
    connect(win, &QMenu::aboutToShow, this, &TfmMain::fillWindowList);
}

// The open child windows listed at the end of the window menu.
void TfmMain::fillWindowList() {
    // Entries from the last opening are recognised by their marker properties and removed first;
    // everything else in the menu is left alone.
    QMenu* win = menu(QStringLiteral("mnuWindow"));
    for (QAction* a : win->actions()) {
        if (a->property("windowItem").toBool() || a->property("windowSeparator").toBool())
            win->removeAction(a), a->deleteLater();
    }
    const QList<QMdiSubWindow*> subs = m_area->subWindowList();
    if (subs.isEmpty()) return;
    // With no child windows, neither the separator nor any entries are added.
    win->addSeparator()->setProperty("windowSeparator", true);
    int n = 1;
    for (QMdiSubWindow* sub : subs) {
        // Entries are numbered &1, &2 and so on, which gives each one a keyboard shortcut in the
        // menu.
        QAction* a = win->addAction(QStringLiteral("&%1 %2").arg(n++).arg(sub->windowTitle()));
        a->setProperty("windowItem", true);
        a->setCheckable(true);
        a->setChecked(sub == m_area->activeSubWindow());
        // A QPointer, so an entry whose window has closed in the meantime does nothing.
        connect(a, &QAction::triggered, this, [this, sub = QPointer<QMdiSubWindow>(sub)] {
            if (sub) m_area->setActiveSubWindow(sub);
        });
    }
}

// The command is looked up again when the item is triggered, not taken from when the menu was
// built.
void TfmMain::moduleMenu(MenuHandler handler, int tag) {
    const auto cmd = moduleCommand(handler, tag);
    if (!cmd) return; // tags the handler does not know do nothing
    m_launcher->run(*cmd);
}

// The school edition shows mnuBase; the other edition shows mnuEduBase, retitled to the same
// caption and &B shortcut. The module menus and the Excel submenu stay visible but are disabled
// outside the school edition. Export to the education office works only in the school edition, and
// fetching school data only in the other.
void TfmMain::applyEdition() {
    const bool school = GetEditionType() == kSchoolEdition;
    QMenu* base = menu(QStringLiteral("mnuBase"));
    QMenu* edu = menu(QStringLiteral("mnuEduBase"));
    setPanelText(2, school ? QStringLiteral("软件风格：学校版") : QStringLiteral("软件风格：教委版"));
    base->menuAction()->setVisible(school);
    edu->menuAction()->setVisible(!school);
    if (!school) edu->setTitle(QStringLiteral("基本资料(&B)"));
    for (const char* name : {"mnuXJ", "mnuRoom", "mnuCJ", "mnuFee", "mnuExcelImport"})
        menu(QString::fromLatin1(name))->menuAction()->setEnabled(school);
    findChild<QAction*>(QStringLiteral("miExportToEdu"))->setEnabled(school);
    findChild<QAction*>(QStringLiteral("miGetSchoolData"))->setEnabled(!school);
}

// If the user's MyConFig.Ini exists, its BackGroundImage value alone decides, even when that value
// is empty; UserImg.jpg in the program folder is used only when that file is absent.
void TfmMain::loadBackground() {
    QString file;
    const QString myConfig = findFileNoCase(gUserPath, QStringLiteral("MyConFig.Ini"));
    if (QFileInfo::exists(myConfig))
        file = ReadIniStr(myConfig, QStringLiteral("System"), QStringLiteral("BackGroundImage"), QString())
                   .trimmed();
    else if (QFileInfo::exists(programFile(QStringLiteral("UserImg.jpg"))))
        file = programFile(QStringLiteral("UserImg.jpg"));
    m_backgroundFile.clear();
    // An empty name returns without touching the picture, so whatever is shown now stays;
    // m_backgroundFile is set only after a successful load.
    if (file.isEmpty()) return;
    QPixmap p;
    if (p.load(file)) { // a picture that cannot be loaded leaves the built-in one
        m_area->setPicture(p);
        m_backgroundFile = file;
    }
}

// Runs after login and before placeOnScreen. applyEdition comes first, and InitUserPaths runs
// before the gUserPath and gMyConfigFile reads below.
void TfmMain::FormShow() {
    applyEdition();
    InitUserPaths();
    if (tipsShownAtStart()) openTips();
    // Only the exact value "1" turns the exit prompt on; a missing key defaults to "0".
    m_promptOnClose = ReadIniStr(gMyConfigFile, QStringLiteral("System"), QStringLiteral("PromptOnClose"),
                                 QStringLiteral("0")) == QLatin1String("1");
    setWindowTitle(productTitle() + QStringLiteral(" --") + GetSchoolName());
    loadBackground();
    // A database file: its integrity check runs while the clerk works (see TDamageCheck).
    try {
        // specFromConnStr may throw; only a SQLite connection starts the background integrity
        // check, on its database file.
        if (const db::ConnectionSpec spec = specFromConnStr(m_connStr); spec.kind == db::DbKind::SQLite)
            m_damageCheck->start(spec.database);
    } catch (const std::exception&) {
        // no database handed over: nothing to check
    }
    // The login record is written only when GetDBType() returns 64; closeEvent writes the logout
    // under the same test.
    if (GetDBType() == 64) {
        m_log = std::make_unique<TUserLog>();
        m_log->UserID = m_userCode;
        m_log->RealName = m_realName;
        m_log->AccCode = m_dbName;
        m_log->MouldNO = QStringLiteral("Main");
        m_log->MouldName = QStringLiteral("登录系统");
        m_log->LogIn();
    }
}

namespace {
const QString kPlaceSection = QStringLiteral("System");
const QString kPlaceKey = QStringLiteral("MainWindowPlace");
} // namespace

// The geometry saved by closeEvent is stored base64-encoded in [System] MainWindowPlace. If it
// restores, that placement, including any saved maximised state, is kept; otherwise the window
// fills the screen's available area and is maximised.
void TfmMain::placeOnScreen() {
    const QByteArray saved =
        QByteArray::fromBase64(ReadIniStr(gMyConfigFile, kPlaceSection, kPlaceKey, QString()).toLatin1());
    if (!saved.isEmpty() && restoreGeometry(saved)) return;
    if (QScreen* screen = this->screen()) setGeometry(screen->availableGeometry());
    setWindowState(windowState() | Qt::WindowMaximized);
}

// Only one tips window at a time: if it is still open, its sub-window is restored from minimised
// and brought to the front instead of a second one being made.
void TfmMain::openTips() {
    if (m_tips) {
        if (auto* sub = qobject_cast<QMdiSubWindow*>(m_tips->parentWidget())) {
            sub->showNormal();
            m_area->setActiveSubWindow(sub);
        }
        m_tips->show();
        focusOnOpen(m_tips, false);
        return;
    }
    auto* tips = new TfmSy_Tips; // owned by its sub-window, freed when closed
    m_tips = tips;
    placeInMdiArea(m_area, tips);
    focusOnOpen(tips);
}

void TfmMain::closeEvent(QCloseEvent* e) {
    // The question is asked only when PromptOnClose is set and m_closing is false; answering no
    // ignores the event, leaving everything open.
    if (m_promptOnClose && !m_closing) {
        if (!Ask(QStringLiteral("确认退出系统吗？") + QLatin1Char('\n') +
                     QStringLiteral("如果退出系统时您不想系统作询问，") + QLatin1Char('\n') +
                     QStringLiteral("请通过菜单[系统]--[用户个性化设置]更改相关参数！"),
                 QStringLiteral("退出系统"))) {
            e->ignore();
            return;
        }
    }
    // Each window with changes waiting asks whether to save them; one that stays open keeps the
    // program running.
    m_area->closeAllSubWindows();
    // Any child window still visible after closeAllSubWindows cancels the whole close, before the
    // geometry is saved or anything is shut down.
    for (QMdiSubWindow* sub : m_area->subWindowList()) {
        if (sub->isVisible()) {
            e->ignore();
            return;
        }
    }
    // The next start opens the window where the user left it.
    if (!gMyConfigFile.isEmpty())
        WriteIniStr(gMyConfigFile, kPlaceSection, kPlaceKey, QString::fromLatin1(saveGeometry().toBase64()));
    // The integrity check is cancelled before the connection is dropped below.
    m_damageCheck->cancel();
    // Errors during logout or disconnect are swallowed, so the close is always accepted once this
    // point is reached.
    try {
        if (m_log && GetDBType() == 64) m_log->LogOut();
        m_conn.reset();
    } catch (...) {
        // the program still ends
    }
    e->accept();
}

// One switch serves both the help menu (901–909) and the window menu (10001–10005); any other tag
// does nothing.
void TfmMain::HelpMenuFunc(int tag) {
    switch (tag) {
    case 901: {
        // The page of the child window in front, or of the main window itself (also when the window
        // in front, such as the tip of the day, has no page of its own).
        QString name = objectName();
        // The active child's name is used only if its help page differs from the page returned for
        // an empty name; otherwise the main window's own page is shown.
        if (QMdiSubWindow* sub = m_area->activeSubWindow();
            sub && sub->widget() && helpPageFor(sub->widget()->objectName()) != helpPageFor(QString()))
            name = sub->widget()->objectName();
        showHelp(name, this);
        return;
    }
    case 902: {
        TfmSy_About about(this);
        about.exec();
        return;
    }
    case 903:
        openTips();
        return;
    case 905: {
        // Ver.ini [Ver] AutoUpdatePRG names the updater, defaulting to AutoUpdate.exe, relative to
        // the program folder; it must exist as a file before the user is asked anything.
        const QString name = ReadIniStr(programFile(QStringLiteral("Ver.ini")), QStringLiteral("Ver"),
                                        QStringLiteral("AutoUpdatePRG"), QStringLiteral("AutoUpdate.exe"));
        const QString path = QDir(programDir()).absoluteFilePath(name);
        if (name.trimmed().isEmpty() || !QFileInfo(path).isFile()) {
            ErrMsg(QStringLiteral("智能升级程序未找到！") + QLatin1Char('\n') + name);
            return;
        }
        if (!Ask(QStringLiteral("智能升级程序启动时，主程序将关闭，是否确定？"),
                 QStringLiteral("Tavu软件询问")))
            return;
        closeThenStart(path, QStringLiteral("无法启动智能升级程序："));
        return;
    }
    case 906:
        openMakerPage(QStringLiteral("DemoURL"));
        return;
    case 908:
        openMakerPage(QStringLiteral("HomeURL"));
        return;
    case 909:
        openMakerPage(QStringLiteral("AuthorURL"));
        return;
    case 10001:
        m_area->tileSubWindows();
        return;
    case 10002:
        m_area->cascadeSubWindows();
        return;
    case 10003:
        for (QMdiSubWindow* s : m_area->subWindowList())
            s->showMinimized();
        return;
    case 10004:
        for (QMdiSubWindow* s : m_area->subWindowList())
            s->showMaximized();
        return;
    case 10005:
        m_area->closeAllSubWindows();
        return;
    default:
        return;
    }
}

// Only tag 805 is handled: the folder holding the user's MyConFig file is opened.
void TfmMain::sysOwnCommand(int tag) {
    if (tag != 805) return;
    const QString folder = QFileInfo(gMyConfigFile).absolutePath();
    if (!startOutsideProgram(QStringLiteral("Explorer"), {folder}, folder))
        ErrMsg(QStringLiteral("无法打开文件夹：") + folder);
}

void TfmMain::backupRestore() {
    if (!Ask(QStringLiteral("数据库备份/还原时主程序必须退出,是否继续?"), QStringLiteral("升级数据库结构"),
             true))
        return;
    // The backup program "Rasmelt" is taken from gPrgPath, or from the program folder when
    // gPrgPath is empty, and must exist before the program closes.
    const QString path = (gPrgPath.isEmpty() ? programDir() : gPrgPath) + QStringLiteral("/Rasmelt");
    if (!QFileInfo(path).isFile()) {
        ErrMsg(QStringLiteral("无法启动数据库备份/还原程序：") + path);
        return;
    }
    closeThenStart(path, QStringLiteral("无法启动数据库备份/还原程序："));
}

void TfmMain::closeThenStart(const QString& path, const QString& failText) {
    // The program closes first (the database file is let go with it).
    const bool prompt = m_promptOnClose;
    m_promptOnClose = false;
    if (!close()) {
        m_promptOnClose = prompt;
        return;
    }
    // The start happens within this call, only after the window has closed and, with it, the
    // database connection.
    if (!startOutsideProgram(path, {})) ErrMsg(failText + path);
}

void TfmMain::dataClear() {
    db::Connection* conn = connection();
    // connection() has already shown the error when it returns nullptr.
    if (!conn) return;
    TfmSy_DataClear w(conn, this);
    w.exec();
}

void TfmMain::batchDelete() {
    // The admin check comes first, so no connection is opened for other users.
    if (!isAdminUser(gUserID)) {
        ErrMsg(QStringLiteral("此模块只允许用户名为 [admin] 的用户访问！"));
        return;
    }
    db::Connection* conn = connection();
    if (!conn) return;
    TfmBatchDelete w(conn, this);
    w.exec();
}

} // namespace tavu
