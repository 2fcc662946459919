/*
 * Builds the shared frame of a data-maintenance window in code: a title strip, a toolbar of named
 * buttons followed by a four-button navigator, a data area for grids, a hidden panel of state
 * check boxes, two data sets and two popup menus. Toolbar clicks reach virtual handlers through
 * connectButton. btnSetBtnsClick is where button states and grid read-only state are worked out
 * again, from adoMain's state and m_flag through evaluateButtonRules. The new, edit, cancel, save
 * and delete paths all end by clicking btnSetBtns. The maintenance core m_core is made by useTable
 * or, lazily, by maintenance(), and takes its rights from m_flag when it is created.
 */
#include "common/basewin/mbfm_baseinfo.h"

#include "common/dbfuncs.h"
#include "common/grid/datagrid.h"
#include "common/grid/editorclose.h"
#include "common/helpers.h"
#include "common/log.h"
#include "common/msg.h"
#include "common/windowkeys.h"
#include "platform/db/dataset.h"
#include "platform/rights/rights.h"
#include "platform/settings/paths.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QCursor>
#include <QDir>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace tavu {

namespace {

constexpr int kButtonWidth = 62;
constexpr int kButtonHeight = 32;
// Used as the toolbar's top margin, so the buttons sit this far below its edge.
constexpr int kButtonTop = 2;

} // namespace

void TMBFM_BaseInfo::guarded(const std::function<void()>& fn) {
    // One entry point for the window's handlers and lambdas; it only forwards to runGuarded.
    runGuarded(fn);
}

TMBFM_BaseInfo::TMBFM_BaseInfo(const QString& name, const QString& caption, QWidget* parent)
    : QWidget(parent) {
    setObjectName(name);
    setWindowTitle(caption);
    setAttribute(Qt::WA_DeleteOnClose);
    resize(800, 480);
    setWindowState(Qt::WindowMaximized);

    auto* main = new QVBoxLayout(this);
    main->setContentsMargins(0, 0, 0, 0);
    main->setSpacing(0);

    // title bar
    pnTitle = new QLabel(this);
    pnTitle->setObjectName(QStringLiteral("pnTitle"));
    pnTitle->setFixedHeight(49);
    pnTitle->setAutoFillBackground(true);
    {
        QPalette p = pnTitle->palette();
        p.setColor(QPalette::Window, QColor(57, 148, 231));
        p.setColor(QPalette::WindowText, Qt::white);
        pnTitle->setPalette(p);
        QFont f = pnTitle->font();
        f.setBold(true);
        f.setPixelSize(16);
        pnTitle->setFont(f);
    }
    auto* titleLay = new QHBoxLayout(pnTitle);
    titleLay->setContentsMargins(0, 0, 0, 0);
    titleLay->addStretch();
    pnQXPrompt = new QFrame(pnTitle);
    pnQXPrompt->setObjectName(QStringLiteral("pnQXPrompt"));
    pnQXPrompt->setAccessibleName(QStringLiteral("操作提示"));
    pnQXPrompt->setFrameShape(QFrame::NoFrame);
    // The prompt panel has the title's height and palette so it blends into the strip when shown;
    // it starts hidden.
    pnQXPrompt->setFixedHeight(49);
    pnQXPrompt->setAutoFillBackground(true);
    pnQXPrompt->setPalette(pnTitle->palette());
    pnQXPrompt->hide();
    titleLay->addWidget(pnQXPrompt);
    main->addWidget(pnTitle);

    // toolbar
    PnToolBar = new QFrame(this);
    PnToolBar->setObjectName(QStringLiteral("PnToolBar"));
    PnToolBar->setFixedHeight(36);
    PnToolBar->setFrameShape(QFrame::StyledPanel);
    main->addWidget(PnToolBar);
    m_toolLayout = new QHBoxLayout(PnToolBar);
    m_toolLayout->setContentsMargins(2, kButtonTop, 2, 0);
    // Zero spacing: the toolbar buttons sit edge to edge.
    m_toolLayout->setSpacing(0);
    // The last argument is stored as the button's "tag" property; btnSeek and btnExport share the
    // same value, and the last six buttons get 0.
    btnNew = makeButton(QStringLiteral("btnNew"), QStringLiteral("新增"), 11);
    btnEdit = makeButton(QStringLiteral("btnEdit"), QStringLiteral("修改"), 22);
    btnDelete = makeButton(QStringLiteral("btnDelete"), QStringLiteral("删除"), 33);
    btnSave = makeButton(QStringLiteral("btnSave"), QStringLiteral("保存"), 44);
    btnCancel = makeButton(QStringLiteral("btnCancel"), QStringLiteral("取消"), 55);
    btnPrint = makeButton(QStringLiteral("btnPrint"), QStringLiteral("打印"), 66);
    btnSeek = makeButton(QStringLiteral("btnSeek"), QStringLiteral("查找"), 77);
    btnExport = makeButton(QStringLiteral("btnExport"), QStringLiteral("导出"), 77);
    btnCheck = makeButton(QStringLiteral("btnCheck"), QStringLiteral("审核"), 0);
    btnUnCheck = makeButton(QStringLiteral("btnUnCheck"), QStringLiteral("反审"), 0);
    btnProp = makeButton(QStringLiteral("btnProp"), QStringLiteral("属性"), 0);
    btnClose = makeButton(QStringLiteral("btnClose"), QStringLiteral("关闭"), 0);
    btnSetBtns = makeButton(QStringLiteral("btnSetBtns"), QStringLiteral("btnSetBtns"), 0);
    btnInitSet = makeButton(QStringLiteral("btnInitSet"), QStringLiteral("btnInitSet"), 0);
    // These buttons start hidden and take no room in the toolbar; btnSetBtns and btnInitSet serve
    // as click targets for code in this class such as saveMain and btnNewClick.
    for (QToolButton* b : {btnPrint, btnSeek, btnCheck, btnUnCheck, btnProp, btnSetBtns, btnInitSet})
        b->setVisible(false);
    // Check, UnCheck and Prop also start disabled, and btnSetBtnsClick never enables them, because
    // the rule result has no entry for them.
    for (QToolButton* b : {btnCheck, btnUnCheck, btnProp})
        b->setEnabled(false);
    for (QToolButton* b : {btnNew, btnEdit, btnDelete, btnSave, btnCancel})
        b->setAutoRaise(true);
    connectButton(btnNew, &TMBFM_BaseInfo::btnNewClick);
    connectButton(btnEdit, &TMBFM_BaseInfo::btnEditClick);
    connectButton(btnDelete, &TMBFM_BaseInfo::btnDeleteClick);
    connectButton(btnSave, &TMBFM_BaseInfo::btnSaveClick);
    connectButton(btnCancel, &TMBFM_BaseInfo::btnCancelClick);
    connectButton(btnPrint, &TMBFM_BaseInfo::btnPrintClick);
    connectButton(btnSeek, &TMBFM_BaseInfo::btnSeekClick);
    connectButton(btnExport, &TMBFM_BaseInfo::btnExportClick);
    connectButton(btnCheck, &TMBFM_BaseInfo::btnCheckClick);
    connectButton(btnUnCheck, &TMBFM_BaseInfo::btnUnCheckClick);
    connectButton(btnProp, &TMBFM_BaseInfo::btnPropClick);
    connectButton(btnClose, &TMBFM_BaseInfo::btnCloseClick);
    connectButton(btnSetBtns, &TMBFM_BaseInfo::btnSetBtnsClick);
    connectButton(btnInitSet, &TMBFM_BaseInfo::btnInitSetClick);

    // navigator: first, prior, next, last
    DBNavigator1 = new QWidget(PnToolBar);
    DBNavigator1->setObjectName(QStringLiteral("DBNavigator1"));
    auto* navLay = new QHBoxLayout(DBNavigator1);
    navLay->setContentsMargins(0, 0, 0, 0);
    navLay->setSpacing(0);
    const struct {
        const char* name;
        const char* text;
        const char* tip;
    } nav[] = {{"nbFirst", "|<", "第一条"},
               {"nbPrior", "<", "上一条"},
               {"nbNext", ">", "下一条"},
               {"nbLast", ">|", "最后一条"}};
    // The loop index is captured and mapped by the switch: 0 first, 1 prior, 2 next, and any other
    // value last.
    for (int i = 0; i < 4; ++i) {
        auto* b = new QToolButton(DBNavigator1);
        b->setObjectName(QString::fromLatin1(nav[i].name));
        b->setText(QString::fromLatin1(nav[i].text));
        b->setToolTip(QString::fromUtf8(nav[i].tip));
        b->setAccessibleName(QString::fromUtf8(nav[i].tip));
        b->setFixedSize(26, kButtonHeight - 4);
        navLay->addWidget(b);
        connect(b, &QToolButton::clicked, this, [this, i] {
            guarded([this, i] {
                // With adoMain closed, a navigator click does nothing.
                if (!adoMain->isOpen()) return;
                switch (i) {
                case 0:
                    adoMain->first();
                    break;
                case 1:
                    adoMain->prior();
                    break;
                case 2:
                    adoMain->next();
                    break;
                default:
                    adoMain->last();
                }
            });
        });
    }
    // The navigator is sized before layoutToolButtons puts it after the buttons.
    DBNavigator1->adjustSize();
    layoutToolButtons();

    // data area
    pnClient = new QWidget(this);
    pnClient->setObjectName(QStringLiteral("pnClient"));
    // createMainGrid places the main grid in m_gridHost and m_gridHostLayout, which point at
    // pnClient by default.
    m_gridHost = pnClient;
    m_gridHostLayout = new QVBoxLayout(pnClient);
    m_gridHostLayout->setContentsMargins(0, 0, 0, 0);
    // Stretch factor 1: the data area takes all the height left by the fixed-height title and
    // toolbar.
    main->addWidget(pnClient, 1);

    // hidden state panel
    pn_DataContent = new QFrame(this);
    pn_DataContent->setObjectName(QStringLiteral("pn_DataContent"));
    auto* stateLay = new QHBoxLayout(pn_DataContent);
    const auto box = [&](const char* name, const QString& text) {
        auto* c = new QCheckBox(text, pn_DataContent);
        c->setObjectName(QString::fromLatin1(name));
        stateLay->addWidget(c);
        return c;
    };
    cbBrowse = box("cbBrowse", QStringLiteral("浏览"));
    cbDataSetInEdit = box("cbDataSetInEdit", QStringLiteral("状态修改"));
    cbDataSetInAppend = box("cbDataSetInAppend", QStringLiteral("新增修改"));
    cbCanNew = box("cbCanNew", QStringLiteral("允许新增"));
    cbCanEdit = box("cbCanEdit", QStringLiteral("允许修改"));
    cbCanDelete = box("cbCanDelete", QStringLiteral("允许删除"));
    // The panel stays hidden; its check boxes only mirror the state that btnSetBtnsClick works
    // out.
    pn_DataContent->hide();
    main->addWidget(pn_DataContent);

    // data sets
    adoMain = new db::DataSet(nullptr, this);
    adoMain->setObjectName(QStringLiteral("adoMain"));
    adoMyTemp = new db::DataSet(nullptr, this);
    adoMyTemp->setObjectName(QStringLiteral("adoMyTemp"));

    // menus
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    QAction* aSet = PopupMenu1->addAction(QStringLiteral("设置按钮"));
    aSet->setObjectName(QStringLiteral("mnSetBtns"));
    connect(aSet, &QAction::triggered, this, [this] { guarded([this] { btnSetBtnsClick(); }); });
    QAction* aDis = PopupMenu1->addAction(QStringLiteral("禁用所有按钮"));
    aDis->setObjectName(QStringLiteral("menuDisEnableAllBtns"));
    connect(aDis, &QAction::triggered, this, [this] { guarded([this] { menuDisEnableAllBtnsClick(); }); });
    // A right click on the title strip or the toolbar pops up PopupMenu1 at the mouse.
    for (QWidget* w : {static_cast<QWidget*>(pnTitle), static_cast<QWidget*>(PnToolBar)}) {
        w->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(w, &QWidget::customContextMenuRequested, this,
                [this, w](const QPoint& p) { PopupMenu1->popup(w->mapToGlobal(p)); });
    }

    myGridMenu = new QMenu(this);
    myGridMenu->setObjectName(QStringLiteral("myGridMenu"));
    // The first two items (this action and the separator) are the ones myGridMenuPopup keeps.
    // mnSetTitle comes third, so the first popup removes it.
    mnHideThisField = myGridMenu->addAction(QStringLiteral("隐藏当前列"));
    mnHideThisField->setObjectName(QStringLiteral("mnHideThisField"));
    connect(mnHideThisField, &QAction::triggered, this,
            [this] { guarded([this] { mnHideThisFieldClick(); }); });
    myGridMenu->addSeparator();
    mnSetTitle = myGridMenu->addAction(QStringLiteral("设置表头..."));
    mnSetTitle->setObjectName(QStringLiteral("mnSetTitle"));
    // The column items are rebuilt each time the menu is about to show.
    connect(myGridMenu, &QMenu::aboutToShow, this, [this] { guarded([this] { myGridMenuPopup(); }); });

    // Ctrl+B fires only when focus is inside this window. It walks up from the focused widget and
    // pops up the column menu only when that widget is an item view or lies inside one.
    auto* ctrlB = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_B), this);
    ctrlB->setContext(Qt::WidgetWithChildrenShortcut);
    connect(ctrlB, &QShortcut::activated, this, [this] {
        QWidget* f = QApplication::focusWidget();
        while (f && !qobject_cast<QAbstractItemView*>(f))
            f = f->parentWidget();
        if (f) popupGridMenu(QCursor::pos());
    });

    // the user log of the server installation
    if (GetDBType() == 64) {
        // If any step fails the exception is swallowed; the logs created before that step are
        // kept.
        try {
            myUserLog = std::make_unique<TUserLog>();
            myUserLog->MouldNO = name;
            myUserLog->MouldName = caption;
            myUserLog->LogIn();
            myDataLog = std::make_unique<TDataLog>();
            myDataLog->MouldNO = name;
            myDataLog->MouldName = caption;
        } catch (...) {
            // a log never stops the user's work
        }
    }
}

TMBFM_BaseInfo::~TMBFM_BaseInfo() {
    // Before the core and the data sets go: an editor still open is dropped (closing the window
    // asked about the changes already), and the grids stop asking this window for rights.
    dropOpenEditors(this);
    // Each grid's row-editable test captures this window and calls maintenance(). It is cleared
    // here so a grid that outlives the window does not call back into it.
    for (DataGrid* g : findChildren<DataGrid*>())
        if (g->dataModel()) g->dataModel()->setRowEditable({});
}

QToolButton* TMBFM_BaseInfo::makeButton(const QString& name, const QString& text, int tag) {
    auto* b = new QToolButton(PnToolBar);
    b->setObjectName(name);
    b->setText(text);
    b->setAccessibleName(text);
    b->setProperty("tag", tag);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    b->setMinimumSize(kButtonWidth, kButtonHeight);
    // Buttons go into m_toolButtons in the order they are made, and that order is their order on
    // the toolbar.
    m_toolButtons.append(b);
    return b;
}

void TMBFM_BaseInfo::btnSeekClick() {
    // Prefers DBGridEhMain when it is visible, otherwise the first visible DataGrid among the
    // children; with none visible nothing happens.
    DataGrid* grid = DBGridEhMain && DBGridEhMain->isVisible() ? DBGridEhMain : nullptr;
    for (DataGrid* g : findChildren<DataGrid*>())
        if (!grid && g->isVisible()) grid = g;
    if (!grid) return;
    // The grid gets focus first, so the find dialog starts from that grid.
    grid->setFocus();
    grid->showFindDialog();
}

void TMBFM_BaseInfo::connectButton(QToolButton* b, void (TMBFM_BaseInfo::*handler)()) {
    // New and Edit are wired through connectTypingButton, which gets a getter for adoMain; here
    // they are not wrapped in guarded.
    if (b == btnNew || b == btnEdit) {
        connectTypingButton(
            b, this, [this, handler] { (this->*handler)(); }, [this] { return adoMain; });
        return;
    }
    connect(b, &QToolButton::clicked, this,
            [this, handler] { guarded([this, handler] { (this->*handler)(); }); });
}

void TMBFM_BaseInfo::setConnection(db::Connection* conn) {
    // Only stores the connection. It has to come before either data set is opened.
    m_conn = conn;
    adoMain->setConnection(conn);
    adoMyTemp->setConnection(conn);
}

void TMBFM_BaseInfo::setUserFlag(const TmyUserFlag& flag) {
    m_flag = flag;
    // The global gUserFlag is set too. An existing core gets the new rights at once; a core made
    // later reads m_flag when it is created.
    gUserFlag = flag;
    if (m_core) m_core->setRights(core::RowRights::from(flag));
}

core::Maintenance& TMBFM_BaseInfo::useTable(const core::TableDesc& table, const QString& undoFile) {
    // Replaces any earlier core, including one that maintenance() made lazily, so rights and the
    // undo file are set again.
    m_core = std::make_unique<core::Maintenance>(*adoMain, &table);
    m_core->setRights(core::RowRights::from(m_flag));
    m_core->setUndoFile(gUserPath, undoFile);
    // Refusals from the core's post check are shown and put the cursor on their cell.
    m_core->installPostCheck([this](const core::Refusal& r) { showRefusal(r); });
    return *m_core;
}

core::Maintenance& TMBFM_BaseInfo::maintenance() {
    if (!m_core) {
        // A lazy core has no table description and uses the default undo file kSaveUndoFile.
        m_core = std::make_unique<core::Maintenance>(*adoMain);
        m_core->setRights(core::RowRights::from(m_flag));
        m_core->setUndoFile(gUserPath, kSaveUndoFile);
    }
    return *m_core;
}

QVector<db::ColumnSpec> TMBFM_BaseInfo::describedColumns(const QStringList& fields) const {
    const core::TableDesc* table = m_core ? m_core->table() : nullptr;
    QVector<db::ColumnSpec> out;
    for (const QString& item : fields) {
        db::ColumnSpec c;
        // The text after the first '=' is the title, even when it is empty. Example: "Code=" gives
        // field "Code" and an empty title, while "Name" with no description gives field and title
        // "Name".
        const int eq = item.indexOf(QLatin1Char('='));
        c.field = eq < 0 ? item : item.left(eq);
        const core::ColumnDesc* d = table ? table->column(c.field) : nullptr;
        c.title = eq >= 0 ? item.mid(eq + 1) : d ? d->caption : c.field;
        if (d) {
            // Identity columns are read-only as well as those marked ReadOnly.
            c.readOnly = d->has(core::ReadOnly) || d->kind == core::ColumnKind::Identity;
            // When several flags apply, Masked wins over Check, which wins over the Date and
            // DateTime kinds; otherwise the kind keeps its default.
            if (d->has(core::Masked))
                c.kind = db::ColumnSpec::Kind::Masked;
            else if (d->has(core::Check))
                c.kind = db::ColumnSpec::Kind::Check;
            else if (d->kind == core::ColumnKind::Date)
                c.kind = db::ColumnSpec::Kind::Date;
            else if (d->kind == core::ColumnKind::DateTime)
                c.kind = db::ColumnSpec::Kind::DateTime;
        }
        out << c;
    }
    return out;
}

bool TMBFM_BaseInfo::saveMain(const SaveTexts& texts) {
    const core::Result r = maintenance().save();
    // Only a refusal that carries a Refusal is handled here; any other outcome, refused ones
    // included, goes to showSaveResult.
    if (r.outcome == core::Result::Outcome::Refused && r.refusal) {
        showRefusal(r.refusal);
        gCheckPassed = false;
        // The chained assignment sets both gCheckFailed and gErrShown to true.
        gCheckFailed = gErrShown = true;
        // The buttons are updated on both paths, so they match the data set's state after the save
        // attempt.
        btnSetBtns->click();
        return false;
    }
    btnSetBtns->click();
    return showSaveResult(r, texts, this);
}

bool TMBFM_BaseInfo::deleteCurrent(const QString& question, const QString& failurePrefix) {
    // A closed or empty data set returns false without a message.
    if (!adoMain->isOpen() || adoMain->isEmpty()) return false;
    core::Maintenance& m = maintenance();
    // The row is read once, so the check and the removal act on the same row even after the
    // question.
    const int row = adoMain->recNo();
    // A Refusal tests as true when the removal is refused.
    if (const core::Refusal r = m.checkRemove(row)) {
        showRefusal(r);
        return false;
    }
    if (!Ask(question, QStringLiteral("删除"))) return false;
    const core::Result r = m.remove(row);
    // The buttons are updated before any message, whatever the outcome.
    btnSetBtns->click();
    if (r.outcome == core::Result::Outcome::Refused) {
        showRefusal(r.refusal);
        return false;
    }
    // Any result that is neither refused nor done is shown as the prefix followed by the core's
    // error text.
    if (!r.done()) {
        ErrMsg(failurePrefix + r.error);
        return false;
    }
    return true;
}

void TMBFM_BaseInfo::showRefusal(const core::Refusal& refusal) {
    // An empty text shows no message, but the cursor can still be moved to the cell.
    if (!refusal.text.isEmpty()) ErrMsg(refusal.text);
    if (refusal.row < 0 || refusal.column.isEmpty()) return;
    for (DataGrid* g : findChildren<DataGrid*>()) {
        // Only grids visible in this window and bound to adoMain count. The first one that has the
        // column and enough rows gets the cursor, then the search stops.
        if (!g->isVisibleTo(this) || g->dataSet() != adoMain) continue;
        const int col = g->columnOfField(refusal.column);
        if (col < 0 || refusal.row >= g->model()->rowCount()) continue;
        g->setCurrentIndex(g->model()->index(refusal.row, col));
        break;
    }
}

bool TMBFM_BaseInfo::initRights(const QString& windowKey, const QString& rightsCode) {
    // The rights library is asked over this window's connection. FormName is then set to the
    // window's object name, whatever came back.
    TmyUserFlag f = myGetThisUserFlag(gUserID, windowKey, rightsCode, 1, m_conn);
    f.FormName = objectName();
    setUserFlag(f);
    // A NoRight of 0 means the user has some right in this window.
    return f.NoRight == 0;
}

bool TMBFM_BaseInfo::initRightsOrStop(const QString& rightsCode) {
    const bool any = initRights(rightsCode);
    // The qualified call runs the base version even when a derived btnInitSetClick is the caller.
    // This lets that override call initRightsOrStop without calling itself again.
    TMBFM_BaseInfo::btnInitSetClick();
    if (any) return true;
    ErrMsg(QStringLiteral("对不起,在当前模块中您没有任何执行权限！"));
    // Without rights the buttons are still updated, so they follow the rules for this user's
    // rights record.
    btnSetBtns->click();
    return false;
}

QString TMBFM_BaseInfo::layoutFile() {
    // The file is looked up in the per-user folder without regard to letter case.
    return findFileNoCase(gUserPath, QStringLiteral("Prandel.Ini"));
}

DataGrid* TMBFM_BaseInfo::createMainGrid(const QVector<db::ColumnSpec>& columns) {
    // The grid is made and bound to adoMain only on the first call; later calls only replace its
    // columns.
    if (!DBGridEhMain) {
        DBGridEhMain = new DataGrid(m_gridHost);
        DBGridEhMain->setObjectName(QStringLiteral("DBGridEhMain"));
        DBGridEhMain->setAccessibleName(windowTitle());
        m_gridHostLayout->addWidget(DBGridEhMain);
        DBGridEhMain->setDataSet(adoMain, columns);
    } else {
        DBGridEhMain->setColumns(columns);
    }
    return DBGridEhMain;
}

void TMBFM_BaseInfo::layoutToolButtons() {
    // Only the layout items are deleted. The buttons stay children of PnToolBar and are added back
    // in m_toolButtons order.
    while (QLayoutItem* item = m_toolLayout->takeAt(0))
        delete item;
    for (QToolButton* b : m_toolButtons)
        m_toolLayout->addWidget(b);
    // A 12-pixel gap separates the buttons from the navigator; the closing stretch keeps both at
    // the left.
    m_toolLayout->addSpacing(12);
    m_toolLayout->addWidget(DBNavigator1);
    m_toolLayout->addStretch(1);
}

void TMBFM_BaseInfo::insertToolButton(QToolButton* button, QToolButton* before) {
    // The button is removed first, so moving one that is already listed does not add it twice.
    // Example: [New, Edit, Save] with Print inserted before Save gives [New, Edit, Print, Save]. A
    // before that is null or not listed puts the button at the end.
    m_toolButtons.removeAll(button);
    const qsizetype at = before ? m_toolButtons.indexOf(before) : -1;
    m_toolButtons.insert(at < 0 ? m_toolButtons.size() : at, button);
    button->setParent(PnToolBar);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    button->setMinimumSize(kButtonWidth, kButtonHeight);
    layoutToolButtons();
}

void TMBFM_BaseInfo::btnInitSetClick() {
    pnTitle->setText(QStringLiteral("     ") + windowTitle());
    layoutToolButtons();
    const auto grids = findChildren<DataGrid*>();
    for (DataGrid* g : grids) {
        // Only grids named DBGridEhMain, in any letter case, get the column menu and the saved
        // layout.
        if (g->objectName().compare(QLatin1String("DBGridEhMain"), Qt::CaseInsensitive) != 0) continue;
        g->setContextMenuPolicy(Qt::CustomContextMenu);
        // Connections made by an earlier init are removed first, so calling init again does not
        // open the menu twice per click.
        disconnect(g, &QWidget::customContextMenuRequested, this, nullptr);
        connect(g, &QWidget::customContextMenuRequested, this,
                [this, g](const QPoint& p) { popupGridMenu(g->viewport()->mapToGlobal(p)); });
        // The layout is read from the user's layout file under this window's name; closeEvent
        // writes it back.
        g->restoreLayout(layoutFile(), objectName());
    }
}

void TMBFM_BaseInfo::btnSetBtnsClick() {
    ButtonRuleInput in;
    in.open = adoMain->isOpen();
    in.editing = adoMain->state() == db::DataSetState::Edit;
    in.inserting = adoMain->state() == db::DataSetState::Insert;
    // With the data set closed, the row count and pending flag are not read from it and count as
    // zero and false.
    in.rowCount = in.open ? adoMain->rowCount() : 0;
    in.pending = in.open && adoMain->hasPendingChanges();
    in.flag = m_flag;
    const ButtonRuleResult r = evaluateButtonRules(in);
    cbBrowse->setChecked(r.cbBrowse);
    cbDataSetInEdit->setChecked(r.cbDataSetInEdit);
    cbDataSetInAppend->setChecked(r.cbDataSetInAppend);
    cbCanNew->setChecked(r.cbCanNew);
    cbCanEdit->setChecked(r.cbCanEdit);
    cbCanDelete->setChecked(r.cbCanDelete);
    // An empty value leaves the control's enabled state as it was.
    const auto apply = [](QWidget* w, const std::optional<bool>& on) {
        if (on) w->setEnabled(*on);
    };
    apply(btnNew, r.btnNew);
    apply(btnEdit, r.btnEdit);
    apply(btnDelete, r.btnDelete);
    apply(btnSave, r.btnSave);
    apply(btnCancel, r.btnCancel);
    apply(btnSeek, r.btnSeek);
    apply(btnExport, r.btnExport);
    apply(DBNavigator1, r.DBNavigator1);
    // Every grid gets the read-only setting; only grids on adoMain also get the per-row test.
    for (DataGrid* g : findChildren<DataGrid*>()) {
        g->setGridReadOnly(r.gridsReadOnly);
        // New rows need the new right, loaded rows the edit right, whatever the grid's mode.
        if (g->dataModel() && g->dataSet() == adoMain)
            g->dataModel()->setRowEditable([this](int row) { return maintenance().canEditRow(row); });
    }
}

void TMBFM_BaseInfo::btnNewClick() {
    setFocus();
    if (!adoMain->isOpen()) {
        ErrMsg(QStringLiteral("Main DataSet 没还有执行Open,系统中止执行后续语句! "));
        return;
    }
    // The order is append, then the button update, then the focus; focusNewRow does nothing unless
    // adoMain is in the Insert state.
    adoMain->append();
    btnSetBtns->click();
    focusNewRow();
}

void TMBFM_BaseInfo::focusNewRow() {
    if (adoMain->state() != db::DataSetState::Insert) return;
    const int row = adoMain->recNo();
    for (DataGrid* g : findChildren<DataGrid*>()) {
        // Only the first grid that is visible, bound to adoMain and has the new row is used.
        if (!g->isVisibleTo(this) || g->dataSet() != adoMain || row < 0 || row >= g->model()->rowCount())
            continue;
        // Columns are tried in their on-screen order. The first shown column whose cell is
        // editable or checkable gets the cursor.
        for (const int c : g->columnsInScreenOrder()) {
            if (!g->isColumnShown(c)) continue;
            const QModelIndex cell = g->model()->index(row, c);
            if (!(g->model()->flags(cell) & (Qt::ItemIsEditable | Qt::ItemIsUserCheckable))) continue;
            g->setCurrentIndex(cell);
            static_cast<QAbstractItemView*>(g)->scrollTo(cell);
            g->setFocus(Qt::OtherFocusReason);
            return;
        }
        // A grid with no such cell still ends the search; no other grid is tried.
        return;
    }
}

void TMBFM_BaseInfo::btnEditClick() {
    // The edit goes to adoMain without first checking that it is open.
    adoMain->edit();
    btnSetBtns->click();
}

void TMBFM_BaseInfo::btnCancelClick() {
    if (adoMain->isOpen()) {
        // The current edit or insert is cancelled first, then any changes waiting are dropped.
        adoMain->cancel();
        adoMain->cancelUpdates();
    }
    btnSetBtns->click();
}

void TMBFM_BaseInfo::btnExportClick() {
    setFocus();
    if (!adoMain->isOpen()) return;
    DataGrid* g = DBGridEhMain;
    if (!g) {
        // Without a main grid, the first DataGrid among the children is exported; with none,
        // nothing is.
        const auto grids = findChildren<DataGrid*>();
        g = grids.isEmpty() ? nullptr : grids.first();
    }
    if (g) ExportGrid(g, windowTitle(), true, true);
}

void TMBFM_BaseInfo::btnCloseClick() {
    close();
}

void TMBFM_BaseInfo::menuDisEnableAllBtnsClick() {
    // Nine buttons are switched off. Check, UnCheck and Close are left alone. The next click on
    // btnSetBtns enables again the ones the rules name.
    for (QToolButton* b :
         {btnNew, btnEdit, btnDelete, btnSave, btnCancel, btnProp, btnExport, btnPrint, btnSeek})
        b->setEnabled(false);
}

void TMBFM_BaseInfo::myGridMenuPopup() {
    const QList<QAction*> items = myGridMenu->actions();
    // The first two items are kept. Each later item is removed, and it is deleted only when the
    // menu or the main grid owns it; other actions are only taken out.
    for (int i = 2; i < items.size(); ++i) {
        myGridMenu->removeAction(items[i]);
        if (items[i]->parent() == myGridMenu || items[i]->parent() == DBGridEhMain) items[i]->deleteLater();
    }
    // mnSetTitle was the third item, so it is gone after the first popup and the pointer is
    // cleared.
    mnSetTitle = nullptr;
    if (DBGridEhMain) DBGridEhMain->addColumnItems(myGridMenu);
}

void TMBFM_BaseInfo::popupGridMenu(const QPoint& globalPos) {
    myGridMenu->popup(globalPos);
}

void TMBFM_BaseInfo::mnHideThisFieldClick() {
    if (!DBGridEhMain) return;
    const QModelIndex cur = DBGridEhMain->currentIndex();
    // With no current cell, no column is hidden.
    if (cur.isValid()) DBGridEhMain->setColumnShown(cur.column(), false);
}

bool TMBFM_BaseInfo::settlePendingChanges() {
    // With nothing being edited and nothing waiting, there is no question and the window may
    // close.
    if (!adoMain->isOpen() || (!adoMain->isEditing() && !adoMain->hasPendingChanges())) return true;
    // Named by the window: closing the program asks each window with changes in turn.
    const QString title = windowTitle().trimmed();
    // Choose returns the index of the answer: 0 saves, 1 discards, and 2 or any other value keeps
    // the window open.
    const int choice = Choose((title.isEmpty() ? QString() : QStringLiteral("“%1”窗口：").arg(title)) +
                                  QStringLiteral("数据已修改，是否保存？"),
                              {QStringLiteral("保存"), QStringLiteral("不保存"), QStringLiteral("取消")});
    if (choice == 0) {
        // The save runs through the window's own virtual btnSaveClick inside guarded, so an
        // exception is shown and does not escape the close.
        guarded([this] { btnSaveClick(); });
        // a refused or failed save keeps the window open with the rows still waiting
        return !adoMain->isEditing() && !adoMain->hasPendingChanges();
    }
    if (choice == 1) {
        guarded([this] {
            adoMain->cancel();
            adoMain->cancelUpdates();
        });
        return true;
    }
    return false;
}

void TMBFM_BaseInfo::closeEvent(QCloseEvent* e) {
    // Ignoring the event keeps the window open, with its rows and layout as they were.
    if (!settlePendingChanges()) {
        e->ignore();
        return;
    }
    // The grid layout is saved only once the close is settled.
    if (DBGridEhMain) DBGridEhMain->saveLayout(layoutFile(), objectName());
    if (myUserLog) {
        try {
            // A failing LogOut is swallowed. The log is then released so a second close does not
            // log out again.
            myUserLog->LogOut();
        } catch (...) {
        }
        myUserLog.reset();
    }
    e->accept();
}

} // namespace tavu
