/*
 * A base window for fee vouchers that keeps two data sets in step: adoMain lists the documents of
 * the chosen department-tree node, and adoDetail holds the lines of the current document, shown on
 * the "明细" tab. Scrolling adoMain reopens the lines and refreshes the fields and the buttons. The
 * tree node narrows the list and fills in a new document's department and class. The pickers chain
 * department to class to student and task, and write codes into the edited document; m_showing
 * stops those writes while code fills the pickers itself. A click on btnSetBtns is the common
 * refresh after each change of state.
 */
#include "modules/fees/feevoucher.h"

#include "common/core/maintenance.h"
#include "common/depttree.h"
#include "common/globals.h"
#include "common/grid/cellkeys.h"
#include "common/grid/datagrid.h"
#include "common/helpers.h"
#include "common/msg.h"
#include "modules/fees/feecommon.h"
#include "modules/fees/feenumbers.h"
#include "modules/fees/feepickers.h"
#include "modules/fees/reducefee_rules.h"
#include "platform/db/command.h"
#include "platform/db/connection.h"
#include "platform/db/dataset.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace tavu::fees {

TfmFee_VoucherBase::TfmFee_VoucherBase(const QString& name, const QString& caption,
                                       const QString& detailTable, QWidget* parent)
    : TMBFM_TreeBaseInfo(name, caption, parent), m_detailTable(detailTable) {
    // The detail data set starts with no connection; openDocuments gives it the window's
    // connection, so lines cannot open before that call.
    adoDetail = new db::DataSet(nullptr, this);
    adoDetail->setObjectName(QStringLiteral("adoDetail"));
    // Lines are written back to the detail table keyed by RowID, the same column openLines sorts
    // them by.
    adoDetail->setUpdateTable(detailTable, {QStringLiteral("RowID")});
    lbName->hide();
    lbCode->hide();
    // A document scrolled to: its lines (not while it is edited), its fields and the buttons.
    adoMain->afterScroll = [this](db::DataSet&) {
        guarded([this] {
            // Reopening closes adoDetail, which would drop the lines typed into a document still
            // being edited.
            if (!adoMain->isEditing()) openLines();
            showDocument();
            btnSetBtns->click();
        });
    };
}

void TfmFee_VoucherBase::bindEdit(QLineEdit* edit, const QString& field) {
    // textEdited fires only on user typing, not on setText, so showing a document never writes
    // back into it; writeField still ignores the text unless adoMain is editing.
    connect(edit, &QLineEdit::textEdited, this,
            [this, field](const QString& t) { guarded([&] { writeField(field, t); }); });
}

void TfmFee_VoucherBase::showApproveButton() {
    btnCheck->setText(QStringLiteral("审核"));
    btnCheck->show();
    layoutToolButtons();
}

// Returns the empty "明细" page, whose QVBoxLayout createLineGrid expects to find.
QWidget* TfmFee_VoucherBase::createPages(const QVector<db::ColumnSpec>& browseColumns) {
    PageControl1 = new QTabWidget(m_gridHost);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    auto* browse = new QWidget(PageControl1);
    browse->setObjectName(QStringLiteral("tsBrowse"));
    auto* browseLay = new QVBoxLayout(browse);
    browseLay->setContentsMargins(0, 0, 0, 0);
    auto* detail = new QWidget(PageControl1);
    detail->setObjectName(QStringLiteral("tsDetail"));
    new QVBoxLayout(detail);
    PageControl1->addTab(browse, QStringLiteral("浏览"));
    PageControl1->addTab(detail, QStringLiteral("明细"));
    m_gridHostLayout->addWidget(PageControl1);
    // The main grid lives on the page "浏览".
    QWidget* host = m_gridHost;
    QVBoxLayout* hostLay = m_gridHostLayout;
    // createMainGrid puts its grid into whatever m_gridHost and m_gridHostLayout name, so pointing
    // them at the browse page places the grid there; restoring them afterwards keeps later widgets
    // in the outer host.
    m_gridHost = browse;
    m_gridHostLayout = browseLay;
    createMainGrid(browseColumns);
    m_gridHost = host;
    m_gridHostLayout = hostLay;
    return detail;
}

void TfmFee_VoucherBase::createLineGrid(QWidget* page, const QString& accessibleName) {
    // The page must already carry a QVBoxLayout, as createPages gives it; any other layout makes
    // the cast null.
    auto* lay = qobject_cast<QVBoxLayout*>(page->layout());
    auto* buttons = new QHBoxLayout;
    const auto button = [&](const char* objName, const QString& text, const QString& tip) {
        auto* b = new QToolButton(page);
        b->setObjectName(QString::fromLatin1(objName));
        b->setText(text);
        b->setToolTip(tip);
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        buttons->addWidget(b);
        return b;
    };
    btnAddLine =
        button("btnAddLine", QStringLiteral("新增明细"), QStringLiteral("在表格末尾增加一行（Insert）"));
    btnDelLine = button("btnDelLine", QStringLiteral("删除明细"), QStringLiteral("删除表格当前行（Delete）"));
    buttons->addStretch();
    lay->addLayout(buttons);
    gridDetail = new DataGrid(page);
    gridDetail->setObjectName(QStringLiteral("gridDetail"));
    gridDetail->setAccessibleName(accessibleName);
    lay->addWidget(gridDetail, 1);
    // Filtering both the grid and its viewport lets eventFilter catch Insert and Delete wherever
    // the focus sits in the grid.
    gridDetail->installEventFilter(this);
    gridDetail->viewport()->installEventFilter(this);
    // ↓ below the last line (and Tab past its last cell) adds a line, unless that line has no item yet.
    CellKeys::setRowAppender(
        gridDetail,
        [this] {
            // Appending is allowed on an empty set, or when the last line has an item code; with
            // three lines whose last FeeItemNO is still blank, pressing ↓ adds nothing.
            return linesEditable() &&
                   (adoDetail->isEmpty() ||
                    !rowText(*adoDetail, adoDetail->rowCount() - 1, QStringLiteral("FeeItemNO")).isEmpty());
        },
        [this] { guarded([this] { addLine(); }); });
    connect(btnAddLine, &QToolButton::clicked, this, [this] { guarded([this] { addLine(); }); });
    connect(btnDelLine, &QToolButton::clicked, this, [this] { guarded([this] { removeLine(); }); });
}

void TfmFee_VoucherBase::setLineColumns(const QVector<db::ColumnSpec>& columns,
                                        const QStringList& moneyFields, const QString& sumField) {
    // The footer shows the running total of sumField over all lines, and the money fields are
    // formatted as amounts.
    gridDetail->setDataSet(adoDetail, columns);
    gridDetail->setMoneyFields(moneyFields);
    gridDetail->setFooter(sumField, DataGrid::FooterKind::Sum);
}

db::ColumnSpec TfmFee_VoucherBase::lineColumn(const QString& field, const QString& title, bool readOnly) {
    db::ColumnSpec c;
    c.field = field;
    c.title = title;
    c.readOnly = readOnly;
    return c;
}

QLineEdit* TfmFee_VoucherBase::fieldEdit(QWidget* page, const char* name, bool readOnly) {
    auto* e = new QLineEdit(page);
    e->setObjectName(QString::fromLatin1(name));
    e->setReadOnly(readOnly);
    return e;
}

QComboBox* TfmFee_VoucherBase::pickerBox(QWidget* page, const char* name) {
    auto* c = new QComboBox(page);
    c->setObjectName(QString::fromLatin1(name));
    c->setEditable(true);
    // Without a completer, a partial code such as "01" is not silently turned into a longer code
    // that merely begins with it.
    c->setCompleter(nullptr); // a typed code is kept as typed, never completed into another
    return c;
}

QLineEdit* TfmFee_VoucherBase::headerEdit(const char* name, QWidget* parent, const QString& widest) {
    QLineEdit* e = fieldEdit(parent, name, true);
    // The text, the line edit's own margins and its frame.
    e->setFixedWidth(e->fontMetrics().horizontalAdvance(widest) + 16);
    return e;
}

// ---------------------------------------------------------------------------------------------
// opening, names, tree

bool TfmFee_VoucherBase::openDocuments(const QString& rightsCode, const QString& emptySql) {
    // The order matters: the base setup and rights come first, then the detail connection, and the
    // names are loaded before adoMain opens so that the name columns can resolve codes.
    TMBFM_TreeBaseInfo::btnInitSetClick();
    initRights(rightsCode);
    adoDetail->setConnection(connection());
    try {
        loadNames();
        adoMain->close();
        adoMain->clearParams();
        adoMain->setCommandText(emptySql);
        adoMain->open();
    } catch (const std::exception& e) {
        // A failure is shown to the user and reported as false; nothing is thrown to the caller.
        ErrMsg(QStringLiteral("打开数据集时失败！\r") + QStringLiteral("\r") + core::errorTextOf(e));
        return false;
    }
    return true;
}

void TfmFee_VoucherBase::loadNames() {
    // All three caches are cleared first, so calling this again replaces the old names instead of
    // adding to them.
    m_itemNames.clear();
    m_studentNames.clear();
    m_items.clear();
    db::Command items(*connection(),
                      QStringLiteral("select ItemNO, ItemName from fee_FeeItem order by ItemNO"));
    items.exec();
    while (items.next()) {
        const QString code = items.value(0).toString().trimmed();
        const QString name = items.value(1).toString().trimmed();
        m_items.append({code, name});
        // Keys are trimmed and lower-cased, so " a01" and "A01" find the same name; if two codes
        // differ only in case, the later one wins in the map.
        m_itemNames.insert(code.toLower(), name);
    }
    db::Command students(*connection(),
                         QStringLiteral("select StudentNO, StudentName from bs_Student order by StudentNO"));
    students.exec();
    while (students.next())
        m_studentNames.insert(students.value(0).toString().trimmed().toLower(),
                              students.value(1).toString().trimmed());
}

QString TfmFee_VoucherBase::itemName(const QString& code) const {
    // An unknown or empty code gives an empty name.
    return m_itemNames.value(code.trimmed().toLower());
}

QString TfmFee_VoucherBase::studentName(const QString& code) const {
    return m_studentNames.value(code.trimmed().toLower());
}

db::ColumnSpec TfmFee_VoucherBase::itemNameColumn(const QString& title) const {
    db::ColumnSpec c = lineColumn(QStringLiteral("FeeItemNO"), title, true);
    // The column stays bound to FeeItemNO but shows the item's name; a code that is not in
    // fee_FeeItem shows blank.
    c.display = [this](const QVariant& v) -> QVariant { return itemName(v.toString()); };
    return c;
}

db::ColumnSpec TfmFee_VoucherBase::studentNameColumn(const QString& title) const {
    db::ColumnSpec c = lineColumn(QStringLiteral("StudentNO"), title, true);
    c.display = [this](const QVariant& v) -> QVariant { return studentName(v.toString()); };
    return c;
}

void TfmFee_VoucherBase::buildTree() {
    try {
        // A failure is only shown to the user, so the window stays open with whatever tree was
        // built.
        BuildDeptTree(TreeView1, connection(), 2, QStringLiteral("所有系/学部"), false, 2);
    } catch (const std::exception& e) {
        ErrMsg(QStringLiteral("初始化窗体对象时失败！原因如下：\r\r") + core::errorTextOf(e));
    }
}

void TfmFee_VoucherBase::TreeView1Change(QTreeWidgetItem* node) {
    if (!node) return;
    // The level is the node's depth: 0 for the root, 1 for a department, 2 for a class, whose
    // department is then its parent.
    m_nodeLevel = 0;
    for (QTreeWidgetItem* p = node->parent(); p; p = p->parent())
        ++m_nodeLevel;
    m_nodeDepart.clear();
    m_nodeDepartName.clear();
    m_nodeClass.clear();
    m_nodeClassName.clear();
    if (m_nodeLevel >= 1) {
        QTreeWidgetItem* d = m_nodeLevel == 1 ? node : node->parent();
        m_nodeDepart = d->data(0, kNodeCodeRole).toString().trimmed();
        m_nodeDepartName = BracketPart(d->text(0), 2).trimmed();
    }
    if (m_nodeLevel == 2) {
        m_nodeClass = node->data(0, kNodeCodeRole).toString().trimmed();
        m_nodeClassName = BracketPart(node->text(0), 2).trimmed();
    }
    // The window's own reaction runs before the base class handles the change.
    nodeChanged();
    TMBFM_TreeBaseInfo::TreeView1Change(node);
}

// ---------------------------------------------------------------------------------------------
// the current document

bool TfmFee_VoucherBase::hasDocument() const {
    return adoMain->isOpen() && !adoMain->isEmpty();
}

QString TfmFee_VoucherBase::documentText(const QString& field) const {
    // Reads from the current row (recNo); with no open or no non-empty set, every field reads as
    // empty.
    return hasDocument() ? rowText(*adoMain, adoMain->recNo(), field) : QString();
}

bool TfmFee_VoucherBase::isApproved() const {
    // Only "T" counts as approved; "F", an empty value or having no document all count as not
    // approved.
    return documentText(QStringLiteral("CheckID")) == QLatin1String("T");
}

void TfmFee_VoucherBase::writeField(const QString& field, const QVariant& value) {
    // Writes that arrive while pickers are being filled, or while the document is only being
    // browsed, are dropped, so filling pickers never dirties a record.
    if (m_showing || !adoMain->isEditing()) return;
    adoMain->setValue(field, value);
}

void TfmFee_VoucherBase::openLinesOf(const QString& sql, const QStringList& keyFields) {
    if (!connection()) return;
    adoDetail->close();
    adoDetail->clearParams();
    adoDetail->setCommandText(sql);
    QVariantList values;
    for (const QString& f : keyFields) {
        // The key values come from the current document; with no document they are empty strings,
        // and the query then matches no lines.
        values << documentText(f);
        adoDetail->setParam(f, values.last());
    }
    // The save writes the document's lines as a whole: it holds them against these, read first.
    maintenance().rowSets.remember(*connection(),
                                   {core::RowSet{m_detailTable, keyFields, values, {}, {}, {}}});
    // The row set is remembered before the open, so the save can compare against exactly these key
    // values.
    adoDetail->open();
}

void TfmFee_VoucherBase::openLines() {
    // The detail table is one of the module's own names.
    openLinesOf(QStringLiteral("select * from ") + m_detailTable +
                    QStringLiteral(" where OS_NO=:OS_NO order by RowID"),
                {QStringLiteral("OS_NO")});
}

void TfmFee_VoucherBase::reloadList(const QString& keep) {
    reloadVouchers(maintenance().table()->name, keep);
}

bool TfmFee_VoucherBase::isEditingDocument() const {
    return adoMain->isEditing();
}

QString TfmFee_VoucherBase::nodeCondition(db::DataSet& ds) const {
    // The parameter is set on the same data set that will run the returned clause; level 0 adds no
    // clause, leaving every department the user may see.
    if (m_nodeLevel == 1) {
        ds.setParam(QStringLiteral("DepartNO"), m_nodeDepart);
        return QStringLiteral(" and DepartNO=:DepartNO ");
    }
    if (m_nodeLevel == 2) {
        ds.setParam(QStringLiteral("ClassNO"), m_nodeClass);
        return QStringLiteral(" and ClassNO=:ClassNO ");
    }
    return {};
}

bool TfmFee_VoucherBase::openMain(const QString& sql) {
    adoMain->setCommandText(sql);
    try {
        adoMain->open();
        return true;
    } catch (const std::exception& e) {
        // The failing SQL is shown along with the error text.
        ErrMsg(QStringLiteral("adoMain打开失败！原因如下：\r") + core::errorTextOf(e) + QStringLiteral("\r") +
               sql);
        return false;
    }
}

void TfmFee_VoucherBase::reloadVouchers(const QString& table, const QString& keep) {
    const DeptRightsFilter rights = DepartRightsSQL(false);
    adoMain->close();
    // Parameters are cleared before nodeCondition and the rights filter bind theirs; clearing them
    // later would drop those bindings.
    adoMain->clearParams();
    // The table is one of the module's own fixed names, never typed.
    const QString sql = QStringLiteral("select * from ") + table + QStringLiteral(" where DepartNO in ") +
                        rights.sql + nodeCondition(*adoMain) + QStringLiteral(" order by OS_NO");
    rights.bindTo(*adoMain);
    // If the open fails, the lines, the fields and the buttons are left as they were.
    if (!openMain(sql)) return;
    // After a reload the cursor goes back to the document numbered keep, when one is given.
    if (!keep.isEmpty()) adoMain->locate(QStringLiteral("OS_NO"), keep);
    openLines();
    showDocument();
    btnSetBtns->click();
}

void TfmFee_VoucherBase::newVoucher() {
    if (!adoMain->isOpen()) return;
    // A new document gets the kNewVoucherNo placeholder number, the user's name and the time, and
    // is marked neither approved nor cancelled ("F").
    adoMain->append();
    adoMain->setValue(QStringLiteral("OS_NO"), kNewVoucherNo);
    adoMain->setValue(QStringLiteral("CreateMan"), gUserRealName);
    adoMain->setValue(QStringLiteral("CreateDate"), QDateTime::currentDateTime());
    adoMain->setValue(QStringLiteral("CheckID"), QStringLiteral("F"));
    adoMain->setValue(QStringLiteral("CancelID"), QStringLiteral("F"));
    if (!m_nodeDepart.isEmpty()) adoMain->setValue(QStringLiteral("DepartNO"), m_nodeDepart);
    // The tree node's department and class are filled in when a node is chosen.
    if (!m_nodeClass.isEmpty()) adoMain->setValue(QStringLiteral("ClassNO"), m_nodeClass);
    openLines();
    // The document opens with one blank line, ready to be typed into.
    adoDetail->append();
    showDocument();
    btnSetBtns->click();
    // The pickers are refilled for the node's department; classPicked then writes the class
    // picker's current code into ClassNO and refills the student and task pickers.
    fillClassPicker(m_nodeDepart);
    classPicked();
}

void TfmFee_VoucherBase::approveCurrent(const QString& table, const QString& documentKind) {
    // Only a document that is being browsed, is present, and is not yet approved can be approved.
    if (!adoMain->isBrowsing() || adoMain->isEmpty() || isApproved()) return;
    const QString no = documentText(documentKeyColumn(table));
    const bool approved = SetDocumentCheckState(*connection(), table, no, QStringLiteral("F"), gUserRealName);
    // On success the list is reloaded, keeping the cursor on the approved number before the
    // message is shown.
    if (approved) reloadList(no);
    btnSetBtns->click();
    if (approved)
        MsgBox(documentKind + QStringLiteral("[") + no + QStringLiteral("]已审核！"), QStringLiteral("审核"));
    focusList();
}

void TfmFee_VoucherBase::focusList() {
    if (!DBGridEhMain) return;
    // Outside editing, the browse tab comes forward so the list grid can take the focus.
    if (PageControl1 && !isEditingDocument()) PageControl1->setCurrentIndex(0);
    DBGridEhMain->setFocus(Qt::OtherFocusReason);
}

// ---------------------------------------------------------------------------------------------
// pickers

void TfmFee_VoucherBase::connectPickers(QComboBox* depart, QComboBox* cls, QComboBox* student,
                                        QComboBox* task, QLineEdit* taskName, QLineEdit* studentNameEdit) {
    // The student picker and the name edit may be null, and the code checks for that; the
    // department, class and task pickers are used with no check.
    m_pickDepart = depart;
    m_pickClass = cls;
    m_pickStudent = student;
    m_pickTask = task;
    m_pickTaskName = taskName;
    m_pickStudentName = studentNameEdit;
    connect(depart, &QComboBox::currentTextChanged, this, [this] {
        guarded([this] {
            if (m_showing) return;
            const QString dep = codeOf(m_pickDepart->currentText());
            // An empty code is written as null, not as an empty string; the class list is then
            // refilled for the new department.
            writeField(QStringLiteral("DepartNO"), dep.isEmpty() ? QVariant() : QVariant(dep));
            fillClassPicker(dep);
        });
    });
    connect(cls, &QComboBox::currentTextChanged, this, [this] { guarded([this] { classPicked(); }); });
    if (student)
        connect(student, &QComboBox::currentTextChanged, this, [this](const QString& t) {
            guarded([&] {
                if (m_showing) return;
                const QString code = codeOf(t);
                writeField(QStringLiteral("StudentNO"), code.isEmpty() ? QVariant() : QVariant(code));
                if (m_pickStudentName) m_pickStudentName->setText(studentName(code));
            });
        });
    connect(task, &QComboBox::currentTextChanged, this, [this] {
        guarded([this] {
            // A task chosen while the document is only being browsed writes nothing.
            if (!m_showing && adoMain->isEditing()) taskPicked();
        });
    });
}

void TfmFee_VoucherBase::fillDepartPicker() {
    if (!m_pickDepart) return;
    const DeptRightsFilter rights = DepartRightsSQL(false);
    // m_showing brackets the fill, so the picker signals it sets off are ignored by the handlers
    // in connectPickers.
    m_showing = true;
    fillCodeCombo(connection(), m_pickDepart,
                  QStringLiteral("select DepartNO, DepartName from bs_Depart where DepartNO in ") +
                      rights.sql + QStringLiteral(" order by DepartNO"),
                  rights.params);
    m_showing = false;
}

void TfmFee_VoucherBase::fillClassPicker(const QString& departNo) {
    if (!m_pickClass) return;
    const DeptRightsFilter rights = DepartRightsSQL(false);
    m_showing = true;
    // Only classes not graduated (IsGraduated 0 or null) of the given department that are also
    // within the user's rights are listed.
    fillCodeCombo(
        connection(), m_pickClass,
        QStringLiteral("Select ClassNO, ClassName from bs_Class where (IsGraduated = 0 or IsGraduated "
                       "is Null) and DepartNO=:DepartNO and DepartNO in ") +
            rights.sql + QStringLiteral(" order by ClassNO"),
        rights.merged({{QStringLiteral("DepartNO"), departNo}}));
    m_showing = false;
}

void TfmFee_VoucherBase::classPicked() {
    if (m_showing || !m_pickClass) return;
    const QString cls = codeOf(m_pickClass->currentText());
    writeField(QStringLiteral("ClassNO"), cls.isEmpty() ? QVariant() : QVariant(cls));
    const DeptRightsFilter rights = DepartRightsSQL(false);
    // The rights parameters and ClassNO are merged into one set, and the student and task queries
    // share it.
    const QVariantMap params = rights.merged({{QStringLiteral("ClassNO"), cls}});
    m_showing = true;
    if (m_pickStudent)
        fillCodeCombo(
            connection(), m_pickStudent,
            QStringLiteral("Select StudentNO, StudentName from bs_Student where ClassNO=:ClassNO and "
                           "DepartNO in ") +
                rights.sql + QStringLiteral(" order by StudentNO"),
            params);
    // Tasks are listed newest first; m_pickTask is used without a check, so connectPickers must
    // have been given one.
    fillCodeCombo(
        connection(), m_pickTask,
        QStringLiteral("select TaskNO, TaskName from fee_Task where ClassNO=:ClassNO and DepartNO in ") +
            rights.sql + QStringLiteral(" order by CreateDate desc, TaskNO desc"),
        params);
    m_showing = false;
}

TfmFee_VoucherBase::TaskFacts TfmFee_VoucherBase::taskFacts(const QString& taskNo) const {
    db::Command c(*connection(),
                  QStringLiteral("select TaskName, TheYear, TheTerm from fee_Task where TaskNO=:TaskNO"));
    c.bind(QStringLiteral("TaskNO"), taskNo);
    c.exec();
    TaskFacts t;
    // When no task matches, found stays false with an empty name and null year and term.
    if (!c.next()) return t;
    t.found = true;
    t.name = c.value(0).toString().trimmed();
    t.year = c.value(1);
    t.term = c.value(2);
    return t;
}

TfmFee_VoucherBase::TaskFacts TfmFee_VoucherBase::writePickedTask() {
    const QString task = codeOf(m_pickTask->currentText());
    // TaskNO, TheYear and TheTerm are written together, so an unknown task leaves the year and
    // term null.
    writeField(QStringLiteral("TaskNO"), task.isEmpty() ? QVariant() : QVariant(task));
    const TaskFacts t = taskFacts(task);
    if (m_pickTaskName) m_pickTaskName->setText(t.name);
    writeField(QStringLiteral("TheYear"), t.year);
    writeField(QStringLiteral("TheTerm"), t.term);
    return t;
}

void TfmFee_VoucherBase::taskPicked() {
    // The task's facts are not needed here and are dropped.
    writePickedTask();
}

// ---------------------------------------------------------------------------------------------
// buttons

void TfmFee_VoucherBase::btnSetBtnsClick() {
    TMBFM_TreeBaseInfo::btnSetBtnsClick();
    const bool editing = isEditingDocument();
    // Browsing counts only when neither data set holds unsaved changes, so an edited line also
    // locks Edit and Approve.
    const bool browsing =
        adoMain->isBrowsing() && !adoMain->hasPendingChanges() && !adoDetail->hasPendingChanges();
    const bool open = hasDocument() && !isApproved();
    // An approved document is read-only: no edit, no second approval.
    btnEdit->setEnabled(browsing && open && m_flag.CanEdit);
    btnCheck->setEnabled(browsing && open && m_flag.CanCheck);
    // Editing brings the line tab forward and opens the line grid; browsing shows the list and
    // locks the lines.
    if (PageControl1) PageControl1->setCurrentIndex(editing ? 1 : 0);
    if (gridDetail) gridDetail->setGridReadOnly(!editing);
    if (btnAddLine) btnAddLine->setEnabled(editing);
    if (btnDelLine) btnDelLine->setEnabled(editing);
}

void TfmFee_VoucherBase::btnEditClick() {
    TMBFM_TreeBaseInfo::btnEditClick();
    showDocument();
    btnSetBtns->click();
}

void TfmFee_VoucherBase::btnCancelClick() {
    // The line being typed is cancelled and all cached line changes are dropped before the base
    // class cancels the document; the lines are then read again from the database.
    if (adoDetail->isEditing()) adoDetail->cancel();
    adoDetail->cancelUpdates();
    TMBFM_TreeBaseInfo::btnCancelClick();
    openLines();
    showDocument();
    btnSetBtns->click();
}

// ---------------------------------------------------------------------------------------------
// line entry

bool TfmFee_VoucherBase::linesEditable() const {
    // Lines can be edited only while the document is being edited, the line set is open, and the
    // grid is not read-only.
    return gridDetail && adoDetail->isOpen() && isEditingDocument() && !gridDetail->isGridReadOnly();
}

void TfmFee_VoucherBase::addLine() {
    if (!linesEditable()) return;
    // A cell being typed into keeps what was typed: the editor is closed (and its text taken) first.
    gridDetail->setCurrentIndex(QModelIndex());
    // The line being edited is posted before the append, so it is kept.
    if (adoDetail->isEditing()) adoDetail->post();
    adoDetail->append();
    gridDetail->syncCurrentRow();
    // The cursor on the new line's first cell that may be typed into.
    const int row = adoDetail->recNo();
    // The search walks the columns in screen order and picks the first shown, editable one; if
    // there is none, the cursor stays unset.
    for (const int c : gridDetail->columnsInScreenOrder()) {
        const QModelIndex cell = gridDetail->model()->index(row, c);
        if (!gridDetail->isColumnShown(c) || !(gridDetail->model()->flags(cell) & Qt::ItemIsEditable))
            continue;
        gridDetail->setCurrentIndex(cell);
        break;
    }
    gridDetail->setFocus();
    btnSetBtns->click();
}

void TfmFee_VoucherBase::removeLine() {
    if (!linesEditable() || adoDetail->isEmpty()) return;
    // The cursor's column is kept, so after the delete the cursor lands on the same column of the
    // row that is now current.
    const int column = gridDetail->currentIndex().isValid() ? gridDetail->currentIndex().column() : 0;
    gridDetail->setCurrentIndex(QModelIndex());
    // A line that was appended but never posted is only cancelled, which drops it; a stored line
    // has any edit cancelled and is then removed.
    if (adoDetail->state() == db::DataSetState::Insert) {
        adoDetail->cancel();
    } else {
        if (adoDetail->isEditing()) adoDetail->cancel();
        adoDetail->remove();
    }
    const int row = adoDetail->recNo();
    // A negative recNo means no row is left, so the cursor is not placed.
    if (row >= 0) gridDetail->setCurrentIndex(gridDetail->model()->index(row, column));
    btnSetBtns->click();
}

bool TfmFee_VoucherBase::eventFilter(QObject* watched, QEvent* event) {
    if (gridDetail && (watched == gridDetail || watched == gridDetail->viewport()) &&
        event->type() == QEvent::KeyPress && linesEditable()) {
        auto* key = static_cast<QKeyEvent*>(event);
        // The keypad modifier is masked out, so the keypad's Insert and Delete act like the main
        // keys.
        const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
        if (key->key() == Qt::Key_Insert && mods == Qt::NoModifier) {
            guarded([this] { addLine(); });
            return true;
        }
        // Delete, plain or with Ctrl, is taken only when the grid itself has the event, not its
        // viewport.
        if (key->key() == Qt::Key_Delete && (mods == Qt::NoModifier || mods == Qt::ControlModifier) &&
            watched == gridDetail) {
            guarded([this] { removeLine(); });
            return true;
        }
    }
    // Every other event, and any key while lines are not editable, goes on to the base class.
    return TMBFM_TreeBaseInfo::eventFilter(watched, event);
}

} // namespace tavu::fees
