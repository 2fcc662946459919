#pragma once

#include "common/basewin/buttonrules.h"
#include "common/core/maintenance.h"
#include "common/dbfuncs.h"
#include "common/globals.h"
#include "common/log.h"
#include "platform/db/datasetmodel.h"

#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QToolButton>
#include <QWidget>
#include <functional>
#include <memory>

class QAction;
class QHBoxLayout;
class QVBoxLayout;

namespace tavu {

namespace db {
class Connection;
class DataSet;
} // namespace db
class DataGrid;

// The base of the data-maintenance windows: a title bar, a toolbar over a grid bound to the main
// data set adoMain, buttons that follow the data set's state and the window's own rights record,
// the per-user grid layout and the column menu, and the user log of the server installation.
//
// Protocol: the module entry creates the window, calls setConnection() and clicks btnInitSet. A
// derived window's btnInitSetClick asks for its rights (initRights), calls the inherited step,
// opens its data and clicks btnSetBtns; every later change of state clicks btnSetBtns again.
// Every handler runs guarded: an exception is shown through ErrMsg and goes no further.
class TMBFM_BaseInfo : public QWidget {
    Q_OBJECT
public:
    TMBFM_BaseInfo(const QString& name, const QString& caption, QWidget* parent = nullptr);
    ~TMBFM_BaseInfo() override;

    // Points the data sets at the host's connection.
    virtual void setConnection(db::Connection* conn);
    db::Connection* connection() const { return m_conn; }

    // The window's own rights record (gUserFlag is set too when it changes).
    const TmyUserFlag& userFlag() const { return m_flag; }
    void setUserFlag(const TmyUserFlag& flag);
    // Asks the rights library for this window and keeps the answer; false when NoRight is set.
    bool initRights(const QString& windowKey, const QString& rightsCode);
    // The same for the window's own key (its object name).
    bool initRights(const QString& rightsCode) { return initRights(objectName(), rightsCode); }
    // The start of a window that stops for a user without any right: its rights, the base window's
    // initialisation, and without a right the message "对不起,在当前模块中您没有任何执行权限！" (the
    // window stays open without data). False when it stopped.
    bool initRightsOrStop(const QString& rightsCode);

    // Starts the window the one way every window starts: its initialisation (what a click on
    // btnInitSet runs), with a failure going on to the caller (the module entry closes the window and
    // reports it) instead of being shown here.
    void initSet() { btnInitSetClick(); }

    // The main grid DBGridEhMain on adoMain, placed in the window's data area.
    DataGrid* createMainGrid(const QVector<db::ColumnSpec>& columns = {});

    // --- the maintenance core of adoMain
    // Puts adoMain under the core with the table's description: update table, key, trimmed codes,
    // field rules, the window's rights and the undo copy of that name in the per-user folder. Refusals
    // of the post check are shown and put the cursor on their cell.
    core::Maintenance& useTable(const core::TableDesc& table,
                                const QString& undoFile = QStringLiteral("Course.Dat"));
    // The core of adoMain (one without a description when useTable() was not called).
    core::Maintenance& maintenance();
    // Grid columns for fields of the described table: captions, check boxes, dates, masks, read-only.
    // A title given beside a field ("ClassNO=班级代码") replaces the caption.
    QVector<db::ColumnSpec> describedColumns(const QStringList& fields) const;
    // Saves adoMain through the core and shows the outcome; the buttons follow. True on success.
    bool saveMain(const SaveTexts& texts = {});
    // Deletes the current row of adoMain through the core: a refusal is shown, the question asked, the
    // row and its dependants deleted in one transaction, the list read again; a failure is shown as
    // the prefix and the reason. True when the row was deleted.
    bool deleteCurrent(const QString& question, const QString& failurePrefix);
    // Shows a refusal and puts the cursor on its row and column in the grid that shows it.
    void showRefusal(const core::Refusal& refusal);
    // Before the window closes: with changes waiting, asks "数据已修改，是否保存？" (保存 saves through
    // the window's own save, 不保存 throws them away, 取消 keeps the window). True when it may close.
    bool settlePendingChanges();
    // After 新增: the cursor on the new row's first cell that may be typed into, in the shown grid.
    void focusNewRow();
    // The grid-layout file of the user ("Prandel.Ini" in the per-user folder).
    static QString layoutFile();

    // Runs fn and shows any exception through ErrMsg (a refused post stays silent).
    static void guarded(const std::function<void()>& fn);

    // Components (object names as the design names them).
    QLabel* pnTitle = nullptr;
    QFrame* pnQXPrompt = nullptr;
    QFrame* PnToolBar = nullptr;
    QToolButton *btnNew = nullptr, *btnEdit = nullptr, *btnDelete = nullptr, *btnSave = nullptr,
                *btnCancel = nullptr, *btnPrint = nullptr, *btnSeek = nullptr, *btnExport = nullptr,
                *btnCheck = nullptr, *btnUnCheck = nullptr, *btnProp = nullptr, *btnClose = nullptr,
                *btnSetBtns = nullptr, *btnInitSet = nullptr;
    QWidget* DBNavigator1 = nullptr;
    QFrame* pn_DataContent = nullptr;
    QCheckBox *cbBrowse = nullptr, *cbDataSetInEdit = nullptr, *cbDataSetInAppend = nullptr,
              *cbCanNew = nullptr, *cbCanEdit = nullptr, *cbCanDelete = nullptr;
    db::DataSet* adoMain = nullptr;
    db::DataSet* adoMyTemp = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QMenu* myGridMenu = nullptr;
    QAction* mnHideThisField = nullptr;
    QAction* mnSetTitle = nullptr;
    DataGrid* DBGridEhMain = nullptr;
    // The area below the toolbar that holds the grids.
    QWidget* pnClient = nullptr;

    std::unique_ptr<TUserLog> myUserLog;
    std::unique_ptr<TDataLog> myDataLog;

    // Rebuilds the column items of myGridMenu (kept: the first two items).
    void myGridMenuPopup();
    // Pops the column menu up at a position (Ctrl+B on a grid).
    void popupGridMenu(const QPoint& globalPos);

protected:
    virtual void btnInitSetClick();
    virtual void btnSetBtnsClick();
    virtual void btnNewClick();
    virtual void btnEditClick();
    virtual void btnDeleteClick() {}
    virtual void btnSaveClick() {}
    virtual void btnCancelClick();
    virtual void btnPrintClick() {}
    // "查找": the find dialog of the first visible grid of the window.
    virtual void btnSeekClick();
    virtual void btnExportClick();
    virtual void btnCheckClick() {}
    virtual void btnUnCheckClick() {}
    virtual void btnPropClick() {}
    virtual void btnCloseClick();
    virtual void menuDisEnableAllBtnsClick();
    virtual void mnHideThisFieldClick();

    void closeEvent(QCloseEvent* e) override;

    // Lines the toolbar buttons up side by side in component order (hidden ones take no room), the
    // navigator after them.
    void layoutToolButtons();
    // Puts a window's own button into the toolbar before another one (at the end when before is
    // null).
    void insertToolButton(QToolButton* button, QToolButton* before = nullptr);
    // Where createMainGrid puts the grid (derived bases move it).
    QWidget* m_gridHost = nullptr;
    QVBoxLayout* m_gridHostLayout = nullptr;
    TmyUserFlag m_flag;

private:
    QToolButton* makeButton(const QString& name, const QString& text, int tag);
    void connectButton(QToolButton* b, void (TMBFM_BaseInfo::*handler)());
    db::Connection* m_conn = nullptr;
    QList<QToolButton*> m_toolButtons; // component order
    QHBoxLayout* m_toolLayout = nullptr;
    std::unique_ptr<core::Maintenance> m_core;
};

} // namespace tavu
