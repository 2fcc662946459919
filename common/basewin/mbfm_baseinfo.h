#pragma once

#include "common/basewin/buttonrules.h"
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

    // The main grid DBGridEhMain on adoMain, placed in the window's data area.
    DataGrid* createMainGrid(const QVector<db::ColumnSpec>& columns = {});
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

    // Places the visible toolbar buttons side by side from x = 2, in component order.
    void layoutToolButtons();
    // Where createMainGrid puts the grid (derived bases move it).
    QWidget* m_gridHost = nullptr;
    QVBoxLayout* m_gridHostLayout = nullptr;
    TmyUserFlag m_flag;

private:
    QToolButton* makeButton(const QString& name, const QString& text, int tag);
    void connectButton(QToolButton* b, void (TMBFM_BaseInfo::*handler)());
    db::Connection* m_conn = nullptr;
    QList<QToolButton*> m_toolButtons; // component order
};

} // namespace tavu
