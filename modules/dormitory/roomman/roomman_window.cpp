/*
 * Shows the room tree and a grid of the chosen building's or room's residents, read from bs_Room
 * left-joined with bs_Student. Choosing a tree node sets the building and room conditions and
 * reopens the grid; a single room also remembers its rows for the save's guard. Typing a number
 * fills in the name and class from the loaded student list, or, with the name option, typing a
 * name fills in the number. Ctrl+Delete removes a row and records its stored student as a leaver.
 * Saving collects the grid rows, runs the rule checks, calls saveResidents and reopens the grid.
 */
#include "modules/dormitory/roomman/roomman_window.h"

#include "common/basewin/flowlayout.h"
#include "common/core/maintenance.h"
#include "common/grid/cellkeys.h"
#include "common/grid/datagrid.h"
#include "common/grid/editorclose.h"
#include "common/helpers.h"
#include "common/msg.h"
#include "modules/dormitory/dorm_maint.h"
#include "modules/dormitory/dorm_rules.h"
#include "modules/dormitory/dormtrees.h"
#include "modules/dormitory/hulvane_windows.h"
#include "platform/db/command.h"
#include "platform/db/connection.h"
#include "platform/db/dataset.h"
#include "platform/db/dberror.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QToolButton>
#include <QTreeWidget>

namespace tavu::hulvane {

namespace {

// The left join keeps rooms with no students, as one row with empty student fields.
const QString kSelect = QStringLiteral(
    " SELECT a.RoomBuildNO,a.RoomNO, a.RoomName, a.RoomSex,  a.BedNum,a.TelNO,  b.ClassNO, b.StudentNO, "
    "b.StudentName,b.BedNO  FROM bs_Room AS a LEFT JOIN bs_Student AS b ON a.RoomNO = b.RoomNO  ");
const QString kOrder = QStringLiteral(" order by a.RoomBuildNO,a.RoomNO,b.BedNO,b.StudentNO ");

// Read-only: these boxes show the tree choice and are never typed in.
QLineEdit* boxIn(QWidget* parent, const char* name) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setReadOnly(true);
    return e;
}

} // namespace

Tfmrm_RoomManWHP::Tfmrm_RoomManWHP(QWidget* parent)
    : TMBFM_TreeBaseInfo(QString::fromLatin1(kWindowKey), QStringLiteral("宿舍入住人员信息"), parent) {
    // The band above the grid: the chosen building and room.
    lbName->setText(QStringLiteral("楼宇"));
    lbCode->setText(QStringLiteral("房间"));
    edtRoomBuildNO = boxIn(pnRight_TopBand, "edtRoomBuildNO");
    edtRoomBuildName = boxIn(pnRight_TopBand, "edtRoomBuildName");
    edtRoomNO = boxIn(pnRight_TopBand, "edtRoomNO");
    edtRoomName = boxIn(pnRight_TopBand, "edtRoomName");
    edtRoomSex = boxIn(pnRight_TopBand, "edtRoomSex");
    edtRoomSex->setMaximumWidth(48);
    lbName->setBuddy(edtRoomBuildNO);
    lbCode->setBuddy(edtRoomNO);
    // The boxes are placed only when the band's layout is a QBoxLayout.
    if (auto* top = qobject_cast<QBoxLayout*>(pnRight_TopBand->layout())) {
        top->insertWidget(1, edtRoomBuildNO);
        top->insertWidget(2, edtRoomBuildName);
        top->insertWidget(4, edtRoomNO);
        top->insertWidget(5, edtRoomName);
        auto* sexLabel = new QLabel(QStringLiteral("房间性别"), pnRight_TopBand);
        sexLabel->setBuddy(edtRoomSex);
        top->insertWidget(6, sexLabel);
        top->insertWidget(7, edtRoomSex);
    }

    // The options above the grid.
    auto* options = new QWidget(m_gridHost);
    options->setObjectName(QStringLiteral("pnOptions"));
    auto* row = new FlowLayout(options);
    cbNameToNO = new QCheckBox(QStringLiteral("输入[姓名]反推[学号]"), options);
    cbNameToNO->setObjectName(QStringLiteral("cbNameToNO"));
    cbSexWarning = new QCheckBox(QStringLiteral("如果当前学生与房间性别不符则提醒我 "), options);
    cbSexWarning->setObjectName(QStringLiteral("cbSexWarning"));
    // The sex warning is on by default, and rbAnyOne is the default choice for duplicate names.
    cbSexWarning->setChecked(true);
    pnNameChoice = new QWidget(options);
    pnNameChoice->setObjectName(QStringLiteral("pnNameChoice"));
    auto* choice = new QHBoxLayout(pnNameChoice);
    choice->setContentsMargins(0, 0, 0, 0);
    rbAnyOne = new QRadioButton(QStringLiteral("任选一个姓名相同的学号"), pnNameChoice);
    rbAnyOne->setObjectName(QStringLiteral("rbAnyOne"));
    rbAnyOne->setChecked(true);
    rbSkip = new QRadioButton(QStringLiteral("跳过，不处理"), pnNameChoice);
    rbSkip->setObjectName(QStringLiteral("rbSkip"));
    choice->addWidget(rbAnyOne);
    choice->addWidget(rbSkip);
    // Hidden until applyColumns shows it along with the name option.
    pnNameChoice->setVisible(false);
    auto* deleteNote = new QLabel(QStringLiteral("删除当前行：表示把原对应学生的宿舍信息清空。"), options);
    deleteNote->setObjectName(QStringLiteral("lbDeleteNote"));
    deleteNote->setToolTip(QStringLiteral("Ctrl+Delete 删除当前行"));
    btnBedZero = new QToolButton(options);
    btnBedZero->setObjectName(QStringLiteral("btnBedZero"));
    btnBedZero->setText(QStringLiteral("编号为0的床位以空白代替   "));
    lbRecordCount = new QLabel(QStringLiteral("记录数:"), options);
    lbRecordCount->setObjectName(QStringLiteral("lbRecordCount"));
    row->addWidget(cbNameToNO);
    row->addWidget(pnNameChoice);
    row->addWidget(cbSexWarning);
    row->addWidget(deleteNote);
    row->addWidget(btnBedZero);
    row->addWidget(lbRecordCount);
    m_gridHostLayout->addWidget(options);

    createMainGrid({});
    // The filter catches Ctrl+Delete; see eventFilter.
    DBGridEhMain->installEventFilter(this);
    // ↓ below the last row, and Tab past its last cell, add a resident row, as in the other grids
    // where rows are typed one after another; not below a new row with nothing typed in it yet.
    CellKeys::setRowAppender(
        DBGridEhMain, [this] { return adoMain->isOpen() && btnSave->isEnabled() && !lastRowUntyped(); },
        [this] {
            // Posts the row being edited first, so its checks run before the new row is added.
            guarded([this] {
                if (adoMain->isEditing()) adoMain->post();
                appendResidentRow();
            });
        });

    // Bed numbers 0 to 50 (an empty one counts as 0); after the check the sex warning.
    core::Maintenance& m = maintenance();
    // An empty bed counts as 0, and text such as "a" fails toInt and is refused, matching
    // checkResidents at save time.
    m.rowCheck = [](const db::DataSet& ds, int r, bool) -> core::Refusal {
        const QString bed = rowText(ds, r, QStringLiteral("BedNO"));
        bool ok = true;
        const int n = bed.isEmpty() ? 0 : bed.toInt(&ok);
        if (!ok || !bedNumberInRange(n))
            return core::refuse(QStringLiteral("床位编号越界！建议更改！"), r, QStringLiteral("BedNO"));
        return {};
    };
    // Refusals from the row check are shown through showRefusal.
    m.installPostCheck([this](const core::Refusal& r) { showRefusal(r); });
    // Chains to the beforePost already installed so the earlier check still runs first; the sex
    // warning is added after it.
    const auto check = adoMain->beforePost;
    adoMain->beforePost = [this, check](db::DataSet& ds) {
        if (check) check(ds);
        const QString no = ds.value(QStringLiteral("StudentNO")).toString().trimmed();
        if (!cbSexWarning->isChecked() || no.isEmpty()) return;
        const QString warning = sexWarning(edtRoomSex->text(), m_students, no,
                                           ds.value(QStringLiteral("StudentName")).toString().trimmed());
        // The warning is only a message; the post goes on.
        if (!warning.isEmpty()) ErrMsg(warning);
    };
    // New rows take the room's fields from the band, so the read-only columns show the chosen
    // room. BedNum is left unset when no room bed count was read.
    adoMain->onNewRecord = [this](db::DataSet& ds) {
        ds.setValue(QStringLiteral("RoomBuildNO"), edtRoomBuildNO->text().trimmed());
        ds.setValue(QStringLiteral("RoomNO"), edtRoomNO->text().trimmed());
        ds.setValue(QStringLiteral("RoomSex"), edtRoomSex->text().trimmed());
        if (!m_roomBedNum.isNull()) ds.setValue(QStringLiteral("BedNum"), m_roomBedNum);
    };
    // Each field change goes to rowValuesChanged, which fills in the other student fields.
    connect(adoMain, &db::DataSet::rowChanged, this,
            [this](int r) { guarded([this, r] { rowValuesChanged(r); }); });
    // A new current row, or a reset of all rows, takes a fresh snapshot of the number and name.
    connect(adoMain, &db::DataSet::currentChanged, this, [this](int) { rememberCurrentRow(); });
    connect(adoMain, &db::DataSet::rowsReset, this, [this] { rememberCurrentRow(); });

    // Switching the name option swaps which of number and name can be edited.
    connect(cbNameToNO, &QCheckBox::toggled, this, [this](bool) { applyColumns(); });
    connect(btnBedZero, &QToolButton::clicked, this, [this] { guarded([this] { bedZeroClick(); }); });
}

void Tfmrm_RoomManWHP::applyColumns() {
    const bool byName = cbNameToNO->isChecked();
    pnNameChoice->setVisible(byName);
    const auto col = [](const char* field, const char* title, bool readOnly) {
        db::ColumnSpec c;
        c.field = QString::fromLatin1(field);
        c.title = QString::fromUtf8(title);
        c.readOnly = readOnly;
        return c;
    };
    // With the name option, StudentNO is read-only and StudentName editable; without it, the
    // reverse. The other columns are always read-only except BedNO.
    QVector<db::ColumnSpec> cols{col("RoomBuildNO", "楼宇代码", true), col("RoomNO", "房间编号", true),
                                 col("RoomSex", "房间性别", true),     col("BedNum", "床位数", true),
                                 col("BedNO", "床位编号", false),      col("StudentNO", "学号", byName),
                                 col("StudentName", "姓名", !byName),  col("ClassNO", "班级代码", true)};
    // Index 2 is RoomSex, shown as text through roomSexText.
    cols[2].display = [](const QVariant& v) -> QVariant { return roomSexText(v.toString()); };
    DBGridEhMain->setColumns(cols);
}

void Tfmrm_RoomManWHP::btnInitSetClick() {
    TMBFM_TreeBaseInfo::btnInitSetClick();
    // Without rights, m_initOk is false and nothing is loaded.
    if (!initRights(QString::fromLatin1(kRightsKey), QStringLiteral("A001"))) {
        ErrMsg(QStringLiteral("对不起，在当前模块中您没有任何执行权限！\n系统将强行退出此模块！"));
        m_initOk = false;
        return;
    }
    // New and Delete are hidden: rows are added with ↓ or Tab and removed with Ctrl+Delete.
    btnNew->setVisible(false);
    btnDelete->setVisible(false);
    layoutToolButtons();
    applyColumns();
    BuildRoomTree(TreeView1, *connection(), QStringLiteral("所有宿舍"));
    // Read once here; rowValuesChanged and the sex warning both look students up in it.
    m_students.load(*connection());
    openResidents();
    m_initOk = true;
}

void Tfmrm_RoomManWHP::openResidents() {
    // Reopening drops unsaved deletions, so the leavers go with them.
    m_leavers.clear();
    adoMain->close();
    adoMain->clearParams();
    QString cond;
    // The room condition applies only together with a building; with neither, every room is
    // listed.
    if (!m_condBuild.isEmpty()) {
        cond = QStringLiteral(" Where  a.RoomBuildNO=:RoomBuildNO");
        adoMain->setParam(QStringLiteral("RoomBuildNO"), m_condBuild);
        if (!m_condRoom.isEmpty()) {
            cond += QStringLiteral(" and a.RoomNO=:RoomNO");
            adoMain->setParam(QStringLiteral("RoomNO"), m_condRoom);
        }
    }
    adoMain->setCommandText(kSelect + cond + kOrder);
    // A room's rows as loaded, read before the list: its save holds them against the database.
    m_roomRows.forget();
    if (!m_condRoom.isEmpty()) {
        try {
            m_roomRows.remember(*connection(), roomRowSets(m_condBuild, m_condRoom));
        } catch (const std::exception& e) {
            ErrMsg(core::errorTextOf(e));
        }
    }
    OpenWithMsg(*adoMain);
    // The count shows 0 when the query failed to open.
    lbRecordCount->setText(QStringLiteral("记录数:") +
                           QString::number(adoMain->isOpen() ? adoMain->rowCount() : 0));
    btnSetBtns->click();
}

void Tfmrm_RoomManWHP::TreeView1Change(QTreeWidgetItem* node) {
    // Everything is reset first, so a node that is neither a building (depth 1) nor a room (depth
    // 2) lists all rooms with no guard.
    for (QLineEdit* e : {edtRoomBuildNO, edtRoomBuildName, edtRoomNO, edtRoomName, edtRoomSex})
        e->clear();
    m_condBuild.clear();
    m_condRoom.clear();
    m_roomBedNum = QVariant();
    const int depth = nodeDepth(node);
    if (depth == 1) {
        edtRoomBuildNO->setText(nodeCode(node));
        edtRoomBuildName->setText(BracketPart(node->text(0), 2));
        m_condBuild = nodeCode(node);
    } else if (depth == 2) {
        QTreeWidgetItem* build = node->parent();
        edtRoomBuildNO->setText(nodeCode(build));
        edtRoomBuildName->setText(BracketPart(build->text(0), 2));
        edtRoomNO->setText(nodeCode(node));
        const QString text = node->text(0);
        // The room name is the text before "[code]". Example: "Room A[101]" with code 101 gives
        // "Room A". Without that tag, lastIndexOf gives -1 and left keeps the whole text.
        edtRoomName->setText(
            text.left(text.lastIndexOf(QStringLiteral("[") + nodeCode(node) + QStringLiteral("]"))));
        edtRoomSex->setText(node->data(0, kNodeSexRole).toString());
        m_condBuild = nodeCode(build);
        m_condRoom = nodeCode(node);
        // The bed count is stored for onNewRecord to copy into new rows.
        m_roomBedNum = connection()->scalar(QStringLiteral("select BedNum from bs_Room where RoomNO=:RoomNO"),
                                            {{QStringLiteral("RoomNO"), m_condRoom}});
    }
    openResidents();
}

void Tfmrm_RoomManWHP::btnSetBtnsClick() {
    TMBFM_TreeBaseInfo::btnSetBtnsClick();
    lockTreeWhilePending(TreeView1, *adoMain);
    // Rows are typed one after another: the grid stays open for typing until the room is saved or
    // its changes are cancelled.
    if (adoMain->isOpen() && adoMain->hasPendingChanges()) DBGridEhMain->setGridReadOnly(false);
    btnPrint->setEnabled(false);
    btnSeek->setEnabled(false);
    // The bed-zero button follows the Edit button's state.
    btnBedZero->setEnabled(btnEdit->isEnabled());
}

void Tfmrm_RoomManWHP::rememberCurrentRow() {
    // Skipped while rowValuesChanged is writing fields itself, so its own writes do not become the
    // baseline.
    if (m_filling) return;
    // These are the values the row held when it became current; rowValuesChanged compares against
    // them to tell which field was typed.
    m_seenRow = adoMain->isOpen() ? adoMain->recNo() : -1;
    m_seenNo = m_seenRow >= 0 ? adoMain->value(QStringLiteral("StudentNO")).toString().trimmed() : QString();
    m_seenName =
        m_seenRow >= 0 ? adoMain->value(QStringLiteral("StudentName")).toString().trimmed() : QString();
}

void Tfmrm_RoomManWHP::rowValuesChanged(int r) {
    // Reacts only to edits of the current row.
    if (m_filling || !adoMain->isEditing() || r != adoMain->recNo()) return;
    // A row with no snapshot yet uses its stored values as the baseline.
    if (r != m_seenRow) {
        m_seenRow = r;
        m_seenNo = adoMain->originalValue(QStringLiteral("StudentNO")).toString().trimmed();
        m_seenName = adoMain->originalValue(QStringLiteral("StudentName")).toString().trimmed();
    }
    const QString no = adoMain->value(QStringLiteral("StudentNO")).toString().trimmed();
    const QString name = adoMain->value(QStringLiteral("StudentName")).toString().trimmed();
    // Sets m_filling for its scope, so the setValue calls below, which raise rowChanged again,
    // return early; the destructor clears the flag even if a call throws.
    struct Filling {
        bool& flag;
        explicit Filling(bool& f) : flag(f) { flag = true; }
        ~Filling() { flag = false; }
    };
    // A changed number wins over a changed name. Example: typing "s01" for stored student "S01"
    // writes "S01" back and fills in that student's name and class.
    if (no != m_seenNo) {
        Filling f(m_filling);
        // The number's student, or nothing beside a number that is not a student's.
        const StudentEntry* s = m_students.byNumber(no);
        if (s && s->no != no) adoMain->setValue(QStringLiteral("StudentNO"), s->no);
        adoMain->setValue(QStringLiteral("StudentName"), s ? s->name : QString());
        adoMain->setValue(QStringLiteral("ClassNO"), s ? s->classNo : QString());
    } else if (name != m_seenName && cbNameToNO->isChecked()) {
        Filling f(m_filling);
        const NameLookup found =
            lookUpName(m_students, name, rbSkip->isChecked() ? NameChoice::Skip : NameChoice::AnyOne);
        if (!found.found) {
            adoMain->setValue(QStringLiteral("StudentNO"), QString());
            adoMain->setValue(QStringLiteral("ClassNO"), QString());
            // An unknown name puts the earlier name back, with the number and class cleared.
            adoMain->setValue(QStringLiteral("StudentName"), m_seenName);
            ErrMsg(QStringLiteral("系统未找到姓名与当前学生相符合的记录！\n当前姓名：") + name);
        } else {
            adoMain->setValue(QStringLiteral("StudentNO"), found.studentNo);
            adoMain->setValue(QStringLiteral("ClassNO"), found.classNo);
        }
    }
    // The snapshot is retaken after filling, so the next change is compared with the filled
    // values.
    m_seenNo = adoMain->value(QStringLiteral("StudentNO")).toString().trimmed();
    m_seenName = adoMain->value(QStringLiteral("StudentName")).toString().trimmed();
}

void Tfmrm_RoomManWHP::appendResidentRow() {
    guarded([this] {
        // Rows are added only while saving is possible.
        if (!adoMain->isOpen() || !btnSave->isEnabled()) return;
        adoMain->append();
        btnSetBtns->click();
        focusNewRow();
    });
}

void Tfmrm_RoomManWHP::deleteResidentRow() {
    guarded([this] { removeCurrentRow(); });
}

void Tfmrm_RoomManWHP::removeCurrentRow() {
    if (!adoMain->isOpen() || adoMain->isEmpty() || !btnSave->isEnabled()) return;
    // A row inserted but never saved is just cancelled; no student leaves the room.
    if (adoMain->state() == db::DataSetState::Insert) {
        adoMain->cancel();
        btnSetBtns->click();
        return;
    }
    if (adoMain->isEditing()) adoMain->cancel();
    // The student who lives there as stored, whatever was typed over the row since.
    const QString no = adoMain->originalValue(QStringLiteral("StudentNO")).toString().trimmed();
    adoMain->remove();
    // Each stored student is listed once, case ignored; saveResidents clears their room fields.
    if (!no.isEmpty() && !m_leavers.contains(no, Qt::CaseInsensitive)) m_leavers << no;
    btnSetBtns->click();
}

// True when rows were deleted or a typed column differs; class and name fill-ins follow the number
// and name, so only these three columns are compared.
bool Tfmrm_RoomManWHP::hasTypedRows() const {
    if (!adoMain->isOpen()) return false;
    if (!m_leavers.isEmpty()) return true;
    const int bed = adoMain->fieldIndex(QStringLiteral("BedNO"));
    const int no = adoMain->fieldIndex(QStringLiteral("StudentNO"));
    const int name = adoMain->fieldIndex(QStringLiteral("StudentName"));
    for (int r = 0; r < adoMain->rowCount(); ++r)
        for (const int c : {bed, no, name})
            if (adoMain->valueDiffers(r, c)) return true;
    return false;
}

void Tfmrm_RoomManWHP::btnCancelClick() {
    commitOpenEditors(DBGridEhMain); // an open editor's text counts too
    // Asks only when something was typed; answering no keeps the edits.
    if (hasTypedRows() && !Ask(kDiscardTypedQuestion, QStringLiteral("取消"), true)) return;
    TMBFM_TreeBaseInfo::btnCancelClick();
    // The leavers are dropped together with the cancelled deletions.
    m_leavers.clear();
}

bool Tfmrm_RoomManWHP::eventFilter(QObject* watched, QEvent* event) {
    if (watched == DBGridEhMain && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Ctrl+Delete is consumed so the grid does not handle it too; any other key is passed on.
        if (key->key() == Qt::Key_Delete && (key->modifiers() & Qt::ControlModifier)) {
            deleteResidentRow();
            return true;
        }
    }
    return TMBFM_TreeBaseInfo::eventFilter(watched, event);
}

bool Tfmrm_RoomManWHP::lastRowUntyped() const {
    const int last = adoMain->rowCount() - 1;
    // An empty grid is never untyped, so ↓ can still add a first row.
    if (last < 0) return false;
    // The last row counts as fresh when it is the current row being inserted or a row not yet
    // saved.
    const bool fresh = (last == adoMain->recNo() && adoMain->state() == db::DataSetState::Insert) ||
                       adoMain->rowState(last) == db::RowState::New;
    return fresh && rowText(*adoMain, last, QStringLiteral("BedNO")).isEmpty() &&
           rowText(*adoMain, last, QStringLiteral("StudentNO")).isEmpty() &&
           rowText(*adoMain, last, QStringLiteral("StudentName")).isEmpty();
}

// Read at save time, so the save writes the room's telephone as stored then, or empty text when
// there is none.
QString Tfmrm_RoomManWHP::roomTelNO() const {
    const QVariant v = connection()->scalar(QStringLiteral("select TelNO from bs_Room where RoomNO=:RoomNO"),
                                            {{QStringLiteral("RoomNO"), edtRoomNO->text().trimmed()}});
    return v.toString().trimmed();
}

void Tfmrm_RoomManWHP::btnSaveClick() {
    if (!adoMain->isOpen()) return;
    // Posts the open edit so that its values are in the rows collected below.
    if (adoMain->isEditing()) adoMain->post();
    QVector<ResidentRow> rows;
    for (int r = 0; r < adoMain->rowCount(); ++r) {
        const auto v = [&](const char* f) {
            return adoMain->value(r, adoMain->fieldIndex(QString::fromLatin1(f)));
        };
        // A bed of blank text becomes null, meaning no bed.
        rows.append({v("StudentNO").toString(), v("StudentName").toString(), v("ClassNO").toString(),
                     v("BedNO").toString().trimmed().isEmpty() ? QVariant() : v("BedNO")});
    }
    // A room another office saved since it was read is told first: the checks below would judge the
    // typed rows against residents the window does not show (the save checks it again).
    core::Refusal refusal = m_roomRows.differs(*connection());
    // The checks run in order and the first refusal wins; the checks that use only the rows come
    // before those that read the database.
    if (!refusal) refusal = checkResidents(edtRoomBuildNO->text(), edtRoomNO->text(), rows);
    if (!refusal) refusal = checkResidentNumbers(*connection(), rows);
    if (!refusal) refusal = checkBedsOfOthers(*connection(), edtRoomNO->text(), rows, m_leavers);
    if (refusal) {
        showRefusal(refusal);
        btnSetBtns->click();
        return;
    }
    // The current row is kept so it can be selected again after the reload.
    const int at = adoMain->recNo();
    try {
        // A room another office saved since it was opened is refused; what was typed stays.
        if (const core::Refusal r = saveResidents(*connection(), edtRoomBuildNO->text(), edtRoomNO->text(),
                                                  roomTelNO(), rows, m_leavers, &m_roomRows)) {
            showRefusal(r);
            btnSetBtns->click();
            return;
        }
    } catch (const db::DbError& e) {
        // The message already begins with the failing step's text from saveResidents.
        ErrMsg(e.text());
        return;
    }
    // Reopening clears the leavers and remembers the room's rows again for the next save.
    openResidents();
    // The old position is restored only if it still exists in the reloaded rows.
    if (at >= 0 && at < adoMain->rowCount()) adoMain->setRecNo(at);
    btnSetBtns->click();
    MsgBox(QStringLiteral("数据保存成功！"), QStringLiteral("保存"));
}

void Tfmrm_RoomManWHP::bedZeroClick() {
    // Applies to every rm_RoomMan row with bed 0, in every room, not only the room shown.
    connection()->exec(QStringLiteral("Update rm_RoomMan set BedNO=Null where BedNO=0"));
    openResidents();
    MsgBox(QStringLiteral("操作已成功！请刷新数据即可看到效果！"), QStringLiteral("信息"));
}

QWidget* openRoomMan(HostScreen* host, db::Connection* conn) {
    return openWindow<Tfmrm_RoomManWHP>(host, conn);
}

} // namespace tavu::hulvane
