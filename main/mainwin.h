#pragma once

#include "main/launcher.h"
#include "main/tips.h"

#include <QApplication>
#include <QMainWindow>
#include <QMdiArea>
#include <QPixmap>
#include <QPointer>
#include <functional>
#include <memory>

class QAction;
class QLabel;
class QMenu;

namespace tavu {

class TDamageCheck;
class TUserLog;

namespace db {
class Connection;
}

// The client area of the main window: child windows over a picture stretched to fill it.
class TMainArea : public QMdiArea {
    Q_OBJECT
public:
    explicit TMainArea(QWidget* parent = nullptr);
    void setPicture(const QPixmap& p);
    const QPixmap& picture() const { return m_picture; }

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    QPixmap m_picture;
};

// The main window of Orbalis: owns the program's connection, shows the edition's menus, opens
// module windows through the launcher and writes the program's user-log row.
class TfmMain : public QMainWindow {
    Q_OBJECT
public:
    explicit TfmMain(QWidget* parent = nullptr);
    ~TfmMain() override;

    // --- handed over by the login ---
    // Closes the program's connection and keeps the connection text for the next use.
    void setConnStr(const QString& connStr);
    const QString& connStr() const { return m_connStr; }
    // The program's connection, opened on first use and kept for the session: windows hold it, so a
    // connection the server dropped is reopened in place, never replaced. Null (after the error
    // box) when it cannot be opened.
    db::Connection* connection();
    void setLoginInfo(const QString& dbName, const QString& userCode, const QString& realName);
    void setPanelText(int panel, const QString& text);
    QString panelText(int panel) const;

    // Showing after the login: edition, user paths, tip of the day, prompt flag, caption,
    // background, user log.
    void FormShow();
    // Where the window opens, after FormShow: the place and size it had when this user last closed
    // it, or else the whole available screen (maximised).
    void placeOnScreen();

    // Menu handlers, by the item's tag.
    void moduleMenu(MenuHandler handler, int tag);
    void HelpMenuFunc(int tag);
    void sysOwnCommand(int tag); // 805

    // Finds a menu action by its tag within a menu's object name (tests and the handlers).
    QAction* action(const QString& menuName, int tag) const;
    QMenu* menu(const QString& name) const;

    TMainArea* mdiArea() const { return m_area; }
    ModuleLauncher& launcher() { return *m_launcher; }
    TfmSy_Tips* tipWindow() const { return m_tips; }
    void openTips();
    bool promptOnClose() const { return m_promptOnClose; }
    TUserLog* userLog() const { return m_log.get(); }
    // The check of a file installation's database that follows the login.
    TDamageCheck* damageCheck() const { return m_damageCheck; }
    // The background picture file used, empty for the built-in picture.
    const QString& backgroundFile() const { return m_backgroundFile; }

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    void buildMenus();
    QAction* addModuleItem(QMenu* m, MenuHandler h, int tag);
    QAction* addTagItem(QMenu* m, const QString& caption, int tag, void (TfmMain::*handler)(int));
    void applyEdition();
    void loadBackground();
    void backupRestore();
    // Closes the program (each window with changes asks in turn), then starts an outside program;
    // a window kept open keeps the program, and nothing starts.
    void closeThenStart(const QString& path, const QString& failText);
    void batchDelete();
    void dataClear();
    void fillWindowList();

    TMainArea* m_area = nullptr;
    QLabel* m_panels[4] = {};
    std::unique_ptr<ModuleLauncher> m_launcher;
    std::unique_ptr<db::Connection> m_conn;
    QString m_connStr;
    QString m_dbName, m_userCode, m_realName;
    std::unique_ptr<TUserLog> m_log;
    TDamageCheck* m_damageCheck = nullptr;
    bool m_promptOnClose = false;
    bool m_closing = false;
    QPointer<TfmSy_Tips> m_tips;
    QString m_backgroundFile;
    QPixmap m_builtin;
};

// Starts an outside program with an argument list, never through a shell. When the program cannot
// be started, the file (or folder) is handed to the desktop's default application instead. False
// when neither worked.
bool startOutsideProgram(const QString& program, const QStringList& args, const QString& fallbackPath = {});
// What starts outside programs in place of the process start (tests record the program and the
// moment); an empty one restores the real start. Returns the one it replaces.
using ProgramStarter = std::function<bool(const QString& program, const QStringList& args)>;
ProgramStarter setProgramStarter(ProgramStarter starter);
// Opens one of the maker's web pages named in "SysConFig/SystemSet.ini" [WebAddress] (DemoURL,
// HomeURL, AuthorURL); an empty or non-web address opens nothing.
void openMakerPage(const QString& key);

} // namespace tavu
