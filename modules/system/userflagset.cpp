/*
 * Implements the password dialog and the users-and-rights window. The window loads sy_Users into
 * the base class's main data set. Every move to a user (a scroll, reload, save or cancel) ends in
 * moveToUser, which fills the boxes and reopens the two rights data sets for that user's code,
 * after first remembering the rights stored for him. Saving copies the boxes into the user row and
 * hands the write to saveMain; the rules get the pending password and the rights held in both
 * grids through callbacks. After each action the toolbar state is recomputed by clicking
 * btnSetBtns.
 */
#include "modules/system/userflagset.h"

#include "common/core/maintenance.h"
#include "common/core/tabledesc.h"
#include "common/grid/datagrid.h"
#include "common/msg.h"
#include "modules/system/copyflag.h"
#include "modules/system/rightsgrids.h"
#include "modules/system/sysrules.h"
#include "modules/system/syswidgets.h"
#include "modules/system/updatemould.h"
#include "platform/db/dataset.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSplitter>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace tavu {

// --- password dialog --------------------------------------------------------------------------------

Tfmsy_EditPassWord::Tfmsy_EditPassWord(QWidget* parent) : QDialog(parent) {
    setObjectName(QString::fromLatin1(kWindowKey));
    setWindowTitle(QStringLiteral("修改密码"));
    setModal(true);
    auto* lay = new QVBoxLayout(this);
    auto* group = new QGroupBox(QStringLiteral("口令更改"), this);
    auto* form = new QFormLayout(group);
    edtPassWord = new QLineEdit(group);
    edtPassWord->setObjectName(QStringLiteral("edtPassWord"));
    edtPassWord->setEchoMode(QLineEdit::Password);
    edtPassWord->setAccessibleName(QStringLiteral("口令："));
    edtPassWord2 = new QLineEdit(group);
    edtPassWord2->setObjectName(QStringLiteral("edtPassWord2"));
    edtPassWord2->setEchoMode(QLineEdit::Password);
    edtPassWord2->setAccessibleName(QStringLiteral("确认口令："));
    form->addRow(QStringLiteral("口令："), edtPassWord);
    form->addRow(QStringLiteral("确认口令："), edtPassWord2);
    lay->addWidget(group);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    btnOK = new QPushButton(QStringLiteral("确定"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("取消"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    lay->addLayout(buttons);
    // OK goes through okClick, so the dialog accepts only when both entries match; Cancel rejects
    // at once.
    connect(btnOK, &QPushButton::clicked, this, [this] { okClick(); });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Reads only the first box; once the dialog is accepted, the second box holds the same text.
QString Tfmsy_EditPassWord::password() const {
    return edtPassWord->text();
}

void Tfmsy_EditPassWord::okClick() {
    // The comparison is exact, with no trimming, so two empty entries match and an empty password
    // is accepted.
    if (edtPassWord->text() != edtPassWord2->text()) {
        MsgBox(QStringLiteral("口令前后输入不一致！请重新输入！"), kCaptionNotice, true);
        edtPassWord->setFocus();
        return;
    }
    accept();
}

// --- users window -----------------------------------------------------------------------------------

Tfmsy_UserFlagSet::Tfmsy_UserFlagSet(QWidget* parent)
    : TMBFM_BaseInfo(QString::fromLatin1(kWindowKey), QStringLiteral("用户与权限设置"), parent) {
    btnCopyFlag = new QToolButton(PnToolBar);
    btnCopyFlag->setObjectName(QStringLiteral("btnCopyFlag"));
    btnCopyFlag->setText(QStringLiteral("权限复制..."));
    btnCopyFlag->setAccessibleName(QStringLiteral("权限复制..."));
    btnCopyFlag->setProperty("tag", 88);
    btnUpdateMould = new QToolButton(PnToolBar);
    btnUpdateMould->setObjectName(QStringLiteral("btnUpdateMould"));
    btnUpdateMould->setText(QStringLiteral("模块更新..."));
    btnUpdateMould->setAccessibleName(QStringLiteral("模块更新..."));
    btnUpdateMould->setProperty("tag", 99);
    // between "取消" and "关闭"
    for (QToolButton* b : {btnCopyFlag, btnUpdateMould})
        insertToolButton(b, btnClose);
    btnExport->setVisible(false);
    connect(btnCopyFlag, &QToolButton::clicked, this, [this] { guarded([this] { copyFlagClick(); }); });
    connect(btnUpdateMould, &QToolButton::clicked, this, [this] { guarded([this] { updateMouldClick(); }); });

    // The users are the main data set under the core; the stored password is never read into the
    // window (it is written by the rules, hashed).
    adoUserList = adoMain;
    adoUserList->setCommandText(
        QStringLiteral(" select UserID, RealName, IsEnabled, NoLimitForDepart, FlagList "
                       "from sy_Users order by UserID "));
    // The callbacks return the current values each time they are called, so the rules see the
    // pending password and the grids' rows as they are then, not as they were at construction.
    sys::applyUserRules(useTable(core::table(QStringLiteral("sy_Users")), QStringLiteral("UserFlag.Dat")),
                        {[this] { return m_newPassword; }, [this] { return moduleRights(); },
                         [this] { return departGrants(); }});
    // New users start enabled (1) and free of department limits ("T"), in the same encodings that
    // moveToUser reads back.
    adoUserList->onNewRecord = [](db::DataSet& ds) {
        ds.setValue(QStringLiteral("IsEnabled"), 1);
        ds.setValue(QStringLiteral("NoLimitForDepart"), QStringLiteral("T"));
    };
    // The hook is skipped while m_loading is set, so the close, open and locate in reloadUsers do
    // not each start moveToUser; reloadUsers calls it once at the end.
    adoUserList->afterScroll = [this](db::DataSet&) {
        if (!m_loading) guarded([this] { moveToUser(); });
    };
    // The rights data sets are owned by this window and get their UserID parameter in openGrids
    // before each open.
    adoFlagList = new db::DataSet(nullptr, this);
    adoFlagList->setObjectName(QStringLiteral("adoFlagList"));
    adoFlagList->setCommandText(sys::kModuleRightsSql);
    adoDepartFlag = new db::DataSet(nullptr, this);
    adoDepartFlag->setObjectName(QStringLiteral("adoDepartFlag"));
    adoDepartFlag->setCommandText(sys::kDepartRightsSql);

    // left: the users
    auto* split = new QSplitter(Qt::Horizontal, pnClient);
    split->setObjectName(QStringLiteral("Splitter1"));
    m_gridHostLayout->addWidget(split);
    auto* left = new QWidget(split);
    auto* leftLay = new QVBoxLayout(left);
    leftLay->setContentsMargins(0, 0, 0, 0);
    DBGridEhUserList = new DataGrid(left);
    DBGridEhUserList->setObjectName(QStringLiteral("DBGridEhUserList"));
    DBGridEhUserList->setAccessibleName(QStringLiteral("用户清单"));
    {
        QVector<db::ColumnSpec> cols = describedColumns(
            {QStringLiteral("UserID"), QStringLiteral("RealName"), QStringLiteral("IsEnabled=有效")});
        // "有效" shows "√" like the rights cells, not a check box.
        cols[2].kind = db::ColumnSpec::Kind::Text;
        // cols[2] is IsEnabled, because columns keep the order of the names passed in.
        cols[2].display = [](const QVariant& v) -> QVariant { return sys::rightCellText(v, false); };
        // Every column is read-only, because a user is changed in the boxes in the middle, not in
        // this grid.
        for (auto& c : cols)
            c.readOnly = true;
        DBGridEhUserList->setDataSet(adoUserList, cols);
        DBGridEhUserList->setGridReadOnly(true);
        DBGridEhUserList->setTitleSort(false);
    }
    leftLay->addWidget(DBGridEhUserList, 2);
    // This list is not bound to the data set; fillListView rebuilds it from adoUserList's rows on
    // each reload.
    lvUserList = new QTreeWidget(left);
    lvUserList->setObjectName(QStringLiteral("lvUserList"));
    lvUserList->setAccessibleName(QStringLiteral("用户清单"));
    lvUserList->setRootIsDecorated(false);
    lvUserList->setHeaderLabels({QStringLiteral("用户代码"), QStringLiteral("姓名"), QStringLiteral("有效")});
    leftLay->addWidget(lvUserList, 1);

    // middle: the user's boxes
    auto* mid = new QWidget(split);
    auto* midLay = new QVBoxLayout(mid);
    midLay->setContentsMargins(4, 0, 4, 0);
    midLay->addWidget(sys::bandTitle(QStringLiteral("     用户基本信息"), mid));
    auto* form = new QFormLayout;
    edtUserID = new QLineEdit(mid);
    edtUserID->setObjectName(QStringLiteral("edtUserID"));
    edtUserID->setMaxLength(15);
    edtRealName = new QLineEdit(mid);
    edtRealName->setObjectName(QStringLiteral("edtRealName"));
    edtRealName->setMaxLength(15);
    auto* lbUserID = new QLabel(QStringLiteral("用户代码"), mid);
    lbUserID->setBuddy(edtUserID);
    auto* lbRealName = new QLabel(QStringLiteral("用户姓名"), mid);
    lbRealName->setBuddy(edtRealName);
    form->addRow(lbUserID, edtUserID);
    form->addRow(lbRealName, edtRealName);
    midLay->addLayout(form);
    cbEnabled = new QCheckBox(QStringLiteral("用户有效"), mid);
    cbEnabled->setObjectName(QStringLiteral("cbEnabled"));
    cbNoLimitForDepart = new QCheckBox(QStringLiteral("不受科系访问权约束"), mid);
    cbNoLimitForDepart->setObjectName(QStringLiteral("cbNoLimitForDepart"));
    edtEditPassWord = new QPushButton(QStringLiteral("修改口令..."), mid);
    edtEditPassWord->setObjectName(QStringLiteral("edtEditPassWord"));
    midLay->addWidget(cbEnabled);
    midLay->addWidget(cbNoLimitForDepart);
    midLay->addWidget(edtEditPassWord);
    auto* hint = new QLabel(QStringLiteral("在表格中输入： 1 = 允许   0=禁止"), mid);
    hint->setObjectName(QStringLiteral("lbHint"));
    midLay->addWidget(hint);
    midLay->addStretch();
    connect(edtEditPassWord, &QPushButton::clicked, this,
            [this] { guarded([this] { editPassWordClick(); }); });
    // The rights grids were given showsAdmin, which reads this box, so they are repainted to
    // follow the code as it is typed.
    connect(edtUserID, &QLineEdit::textChanged, this, [this] {
        if (GridFlag) GridFlag->viewport()->update();
        if (DBGridEhDepart) DBGridEhDepart->viewport()->update();
    });

    // right: module rights over department grants
    const sys::RightsGrids grids =
        sys::addRightsGrids(split, adoFlagList, adoDepartFlag, [this] { return showsAdmin(); });
    GridFlag = grids.GridFlag;
    DBGridEhDepart = grids.DBGridEhDepart;
    GridFlag->setTitleSort(false);
    DBGridEhDepart->setTitleSort(false);
    split->setStretchFactor(0, 1);
    split->setStretchFactor(1, 1);
    // The 1:1:3 stretch gives the rights grids about three fifths of the width, e.g. 200, 200 and
    // 600 pixels of 1000.
    split->setStretchFactor(2, 3);
}

Tfmsy_UserFlagSet::~Tfmsy_UserFlagSet() {
    // The data sets are children of this window; stop their hooks from calling into a half-gone window.
    adoUserList->afterScroll = nullptr;
}

// The rights data sets are not the base's main set, so each needs the connection passed on here.
void Tfmsy_UserFlagSet::setConnection(db::Connection* conn) {
    TMBFM_BaseInfo::setConnection(conn);
    adoFlagList->setConnection(conn);
    adoDepartFlag->setConnection(conn);
}

bool Tfmsy_UserFlagSet::showsAdmin() const {
    // Goes by the box, not the stored row, so during an insert it follows the code being typed.
    return isAdminUser(edtUserID->text().trimmed());
}

QString Tfmsy_UserFlagSet::currentRowCode() const {
    // Empty when the list is closed or has no current row.
    if (!adoUserList->isOpen() || adoUserList->recNo() < 0) return {};
    return adoUserList->value(QStringLiteral("UserID")).toString().trimmed();
}

// Walks every row by index, independent of the current record, taking the module from
// PrgModName_EN and the seven rights from kRightColumns[0..6] through rightValue.
QVector<sys::ModuleRight> Tfmsy_UserFlagSet::moduleRights() const {
    QVector<sys::ModuleRight> rights;
    const int modCol = adoFlagList->fieldIndex(QStringLiteral("PrgModName_EN"));
    for (int r = 0; r < adoFlagList->rowCount(); ++r) {
        sys::ModuleRight m;
        m.module = adoFlagList->value(r, modCol).toString();
        for (int i = 0; i < 7; ++i)
            m.rights[size_t(i)] =
                sys::rightValue(adoFlagList->value(r, adoFlagList->fieldIndex(sys::kRightColumns[i])));
        rights.append(m);
    }
    return rights;
}

QVector<sys::DepartGrant> Tfmsy_UserFlagSet::departGrants() const {
    QVector<sys::DepartGrant> grants;
    const int depCol = adoDepartFlag->fieldIndex(QStringLiteral("DepartNO"));
    const int accCol = adoDepartFlag->fieldIndex(QStringLiteral("CanAccess"));
    // Pairs each row's DepartNO with its CanAccess value.
    for (int r = 0; r < adoDepartFlag->rowCount(); ++r)
        grants.append(
            {adoDepartFlag->value(r, depCol).toString(), sys::rightValue(adoDepartFlag->value(r, accCol))});
    return grants;
}

void Tfmsy_UserFlagSet::btnInitSetClick() {
    // Cleared first, so a refused rights check leaves initOk false and the base initialisation is
    // never run.
    m_initOk = false;
    pnTitle->setText(QStringLiteral("     ") + windowTitle());
    if (!initRights(QStringLiteral("S001"))) {
        MsgBox(QStringLiteral("对不起!在当前模块中您没有任何执行权限!"), kCaptionNotice, true);
        return;
    }
    TMBFM_BaseInfo::btnInitSetClick();
    m_initOk = true;
    // An empty code positions the list on its first row.
    reloadUsers(QString());
    btnSetBtns->click();
}

void Tfmsy_UserFlagSet::fillListView() {
    lvUserList->clear();
    for (int r = 0; r < adoUserList->rowCount(); ++r) {
        const int col = adoUserList->fieldIndex(QStringLiteral("IsEnabled"));
        auto* item = new QTreeWidgetItem(lvUserList);
        item->setText(0, adoUserList->value(r, adoUserList->fieldIndex(QStringLiteral("UserID"))).toString());
        item->setText(1,
                      adoUserList->value(r, adoUserList->fieldIndex(QStringLiteral("RealName"))).toString());
        item->setText(2, sys::rightCellText(adoUserList->value(r, col), false));
    }
}

// The scope guard clears m_loading even when open throws; the block ends before moveToUser so that
// the scroll hook is live again for later moves.
void Tfmsy_UserFlagSet::reloadUsers(const QString& positionOn) {
    {
        m_loading = true;
        const auto done = qScopeGuard([this] { m_loading = false; });
        adoUserList->close();
        adoUserList->open();
        fillListView();
        // An empty code, or one no longer present (e.g. a user just deleted), falls back to the
        // first row.
        if (positionOn.isEmpty() || !adoUserList->locate(QStringLiteral("UserID"), positionOn))
            adoUserList->first();
    }
    moveToUser();
}

void Tfmsy_UserFlagSet::openGrids(const QString& userId) {
    // The stored rights are read before the grids are reopened, so the save compares against the
    // state this user had when loaded.
    rememberRights(userId);
    // With no current row, userId is empty and both grids open with an empty parameter.
    for (db::DataSet* ds : {adoFlagList, adoDepartFlag}) {
        ds->close();
        ds->setParam(QStringLiteral("UserID"), userId);
        ds->open();
    }
}

void Tfmsy_UserFlagSet::rememberRights(const QString& userId) {
    // The save writes the user's rights as a whole: it holds them against these, read first.
    QVector<core::RowSet> sets;
    for (const char* table : {"sy_UsersFlagList", "sy_UsersFlagInDepart"})
        sets.append({QString::fromLatin1(table), {QStringLiteral("UserID")}, {userId}, {}, {}, {}});
    maintenance().rowSets.remember(*connection(), sets);
}

void Tfmsy_UserFlagSet::moveToUser() {
    if (!adoUserList->isOpen()) return;
    const bool hasRow = adoUserList->recNo() >= 0;
    const QString code =
        hasRow ? adoUserList->value(QStringLiteral("UserID")).toString().trimmed() : QString();
    edtUserID->setText(code);
    edtRealName->setText(hasRow ? adoUserList->value(QStringLiteral("RealName")).toString() : QString());
    // A pending password is dropped on every move, so it never carries over to another user.
    m_newPassword.reset();
    // An admin code shows both boxes checked whatever is stored.
    if (isAdminUser(code)) {
        cbEnabled->setChecked(true);
        cbNoLimitForDepart->setChecked(true);
    } else {
        cbEnabled->setChecked(hasRow && adoUserList->value(QStringLiteral("IsEnabled")).toInt() == 1);
        // Trimmed and upper-cased, so a stored " t" also counts as set.
        cbNoLimitForDepart->setChecked(
            hasRow && adoUserList->value(QStringLiteral("NoLimitForDepart")).toString().trimmed().toUpper() ==
                          QLatin1String("T"));
    }
    // Skipped before setConnection, because the window is built without a connection.
    if (connection()) openGrids(code);
    btnSetBtns->click();
}

// The base's rules for the toolbar and the grids; then what is this window's own: the user list
// only while browsing, the boxes while a user is entered, the code only for a new user.
void Tfmsy_UserFlagSet::btnSetBtnsClick() {
    // The base's rules come first; the settings below then override them for this window's own
    // widgets.
    TMBFM_BaseInfo::btnSetBtnsClick();
    const bool open = adoUserList->isOpen();
    const bool browsing = open && adoUserList->isBrowsing();
    const bool editing = adoUserList->isEditing();
    const bool inserting = adoUserList->state() == db::DataSetState::Insert;
    const TmyUserFlag& f = m_flag;

    DBGridEhUserList->setGridReadOnly(true);
    DBGridEhUserList->setEnabled(browsing);
    lvUserList->setEnabled(browsing);
    {
        QPalette p = DBGridEhUserList->palette();
        p.setColor(QPalette::Base, browsing ? QColor(Qt::white) : palette().color(QPalette::Button));
        DBGridEhUserList->setPalette(p);
    }
    // The code can be typed only for a new user, and only with the CanNew right.
    const bool codeTyped = inserting && f.CanNew;
    edtUserID->setReadOnly(!codeTyped);
    {
        QPalette p = edtUserID->palette();
        p.setColor(QPalette::Base, codeTyped ? QColor(Qt::white) : palette().color(QPalette::Button));
        edtUserID->setPalette(p);
    }
    edtRealName->setReadOnly(!editing);
    // Boxes that cannot be typed into only show the user and do not take the cursor: while browsing
    // it stays in the user list, so that 修改 puts it into 用户姓名 wherever the clerk was before.
    for (QLineEdit* box : {edtUserID, edtRealName}) {
        box->setFocusPolicy(box->isReadOnly() ? Qt::NoFocus : Qt::StrongFocus);
        if (box->isReadOnly() && box->hasFocus() && browsing)
            DBGridEhUserList->setFocus(Qt::OtherFocusReason);
    }
    cbEnabled->setEnabled(editing);
    cbNoLimitForDepart->setEnabled(editing);
    // Rights can be copied only while an existing user is edited, not during an insert.
    btnCopyFlag->setEnabled(open && adoUserList->state() == db::DataSetState::Edit);
    edtEditPassWord->setEnabled(editing && f.CanNew);
    // Depends on the rights alone, not on the data set's state.
    btnUpdateMould->setEnabled(f.CanNew || f.CanEdit);
}

void Tfmsy_UserFlagSet::btnNewClick() {
    TMBFM_BaseInfo::btnNewClick(); // the boxes and grids now show the empty new user
    edtUserID->setFocus();
}

void Tfmsy_UserFlagSet::btnEditClick() {
    TMBFM_BaseInfo::btnEditClick();
    edtRealName->setFocus();
}

void Tfmsy_UserFlagSet::editPassWordClick() {
    Tfmsy_EditPassWord dlg(this);
    // Stored only on acceptance; a cancelled dialog keeps any password entered before.
    if (dlg.exec() == QDialog::Accepted) m_newPassword = dlg.password();
}

void Tfmsy_UserFlagSet::btnSaveClick() {
    // Only an edit or insert is saved; while browsing the click does nothing.
    if (!adoUserList->isEditing()) return;
    // What the grids hold is read as it stands; a refused cell stays as typed.
    for (db::DataSet* ds : {adoFlagList, adoDepartFlag}) {
        try {
            if (ds->isEditing()) ds->post();
        } catch (...) {
        }
    }
    const QString code = edtUserID->text().trimmed();
    // UserID is written only on insert, so the box can never change an existing user's key.
    if (adoUserList->state() == db::DataSetState::Insert)
        adoUserList->setValue(QStringLiteral("UserID"), code);
    adoUserList->setValue(QStringLiteral("RealName"), edtRealName->text());
    // Written as 1/0 and "T"/"F", the same encodings moveToUser and onNewRecord use.
    adoUserList->setValue(QStringLiteral("IsEnabled"), cbEnabled->isChecked() ? 1 : 0);
    adoUserList->setValue(QStringLiteral("NoLimitForDepart"),
                          cbNoLimitForDepart->isChecked() ? QStringLiteral("T") : QStringLiteral("F"));
    if (!saveMain({QStringLiteral("数据已成功保存！"), QStringLiteral("保存"),
                   QStringLiteral("保存失败！原因：\n")})) {
        // On failure the focus goes back to the code box only while the row is still being edited.
        if (adoUserList->isEditing()) edtUserID->setFocus();
        return; // the window stays as it is with the user's entries
    }
    // After success the list is positioned on the saved row's code, or on the typed code when
    // there is no current row.
    const QString saved = adoUserList->isOpen() && adoUserList->recNo() >= 0 ? currentRowCode() : code;
    m_newPassword.reset();
    reloadUsers(saved);
    btnSetBtns->click();
}

void Tfmsy_UserFlagSet::btnCancelClick() {
    // Each open rights set has cancel and then cancelUpdates called before the base cancels the
    // user, so the reload shows the stored rights again.
    for (db::DataSet* ds : {adoFlagList, adoDepartFlag}) {
        if (!ds->isOpen()) continue;
        ds->cancel();
        ds->cancelUpdates();
    }
    TMBFM_BaseInfo::btnCancelClick();
    m_newPassword.reset();
    reloadUsers(currentRowCode());
    btnSetBtns->click();
}

void Tfmsy_UserFlagSet::btnDeleteClick() {
    const QString code = currentRowCode();
    // Deletes only while browsing with a current row; the code is kept so that the reload falls
    // back to the first row once it is gone.
    if (code.isEmpty() || !adoUserList->isBrowsing()) return;
    deleteCurrent(QStringLiteral("确认删除当前用户吗？"), QStringLiteral("删除用户失败！原因：\n"));
    reloadUsers(code);
    btnSetBtns->click();
}

void Tfmsy_UserFlagSet::copyFlagClick() {
    {
        TfmSy_CopyFlag dlg(connection(), this);
        dlg.exec();
    }
    // Both grids show what the copy wrote (a save afterwards writes what they show).
    rememberRights(adoFlagList->param(QStringLiteral("UserID")).toString());
    for (db::DataSet* ds : {adoFlagList, adoDepartFlag}) {
        try {
            ds->reopen();
        } catch (...) {
            // the grid keeps its rows
        }
    }
    btnSetBtns->click();
}

void Tfmsy_UserFlagSet::updateMouldClick() {
    // The module update dialog works on this window's connection.
    TfmSy_UpdateMould dlg(connection(), this);
    dlg.exec();
}

} // namespace tavu
