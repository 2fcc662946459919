/*
 * Maintains student records under a tree of departments and classes, or of schools, departments
 * and classes. Choosing a tree node fills the read-only boxes above the grids, sets m_departNo and
 * m_classNo, and reopens adoMain with a list query. A search result clears that choice instead.
 * adoMain is shown twice: a browsing grid and an editing grid, and btnSetBtnsClick swaps them
 * whenever the dataset's state changes. The student table runs under the maintenance core. A
 * beforePost hook wraps the core's check and copies the codes of the chosen lookup names.
 * btnInitSetClick must run before any list opens, because it connects and opens the lookup lists,
 * opens an empty adoMain, reads the settings and builds the tree.
 */
#include "modules/base/student/student_window.h"

#include "common/depttree.h"
#include "common/grid/datagrid.h"
#include "common/helpers.h"
#include "common/msg.h"
#include "common/windowkeys.h"
#include "modules/base/basedata_common.h"
#include "modules/base/license/license_dialog.h"
#include "modules/base/prandel_windows.h"
#include "modules/base/settings/propset_dialog.h"
#include "modules/base/stdsearch/delstudent_dialog.h"
#include "modules/base/stdsearch/stdsearch_window.h"
#include "modules/base/xjcard/xjcard_window.h"
#include "platform/db/connection.h"
#include "platform/db/dataset.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QToolButton>
#include <QTreeWidget>
#include <algorithm>

namespace tavu::prandel {

namespace {

// Makes a read-only box owned by parent. The caption becomes only its accessible name; no label is
// created for it.
QLineEdit* readOnlyEdit(QWidget* parent, const char* name, const QString& caption) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setReadOnly(true);
    e->setAccessibleName(caption);
    return e;
}

// A read-only box that widens to show the whole of what it is given (at least `sample` wide).
void fitToValue(QLineEdit* e, const QString& sample) {
    // The minimum width is the wider of sample and the current text, plus both text margins and 14
    // pixels of extra room. The box may shrink again, but never below the width of sample.
    const auto fit = [e, sample](const QString& text) {
        const QFontMetrics fm = e->fontMetrics();
        const int margins = e->textMargins().left() + e->textMargins().right() + 14;
        e->setMinimumWidth(std::max(fm.horizontalAdvance(sample), fm.horizontalAdvance(text)) + margins);
    };
    // Sizes the box to sample alone before any value arrives.
    fit(QString());
    // The box itself is the context object, so the connection ends with the box. Each new value
    // refits the width.
    QObject::connect(e, &QLineEdit::textChanged, e, fit);
}

// The buddy takes focus when the label's mnemonic is used.
QLabel* buddyLabel(QWidget* parent, const char* name, const QString& text, QWidget* buddy) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setBuddy(buddy);
    return l;
}

// Counts ancestors: a top-level item gives 0, its child 1, its grandchild 2. A null node also
// gives 0.
int depthOf(const QTreeWidgetItem* node) {
    int d = 0;
    for (const QTreeWidgetItem* p = node ? node->parent() : nullptr; p; p = p->parent())
        ++d;
    return d;
}

// Asked by deleteBaseInfo before the base information of the current student is removed.
const QString kDeleteWarning =
    QStringLiteral("警告：删除成功后，以下与当前学生相关的信息都将删除：\n[基本资料],[学籍异动],[家庭成员],["
                   "教育经历]等。\n\n"
                   "如果当前学生是流退学或其它学籍异动，请通过[学籍异动]处理!\n  确认删除吗？");

} // namespace

// installPostHook captures whatever beforePost adoMain holds when it is called, so it is called
// only after useTable, applyStudentRules and the post check are in place.
Tfmbs_Student::Tfmbs_Student(const StudentWindowNames& names, QWidget* parent)
    : TMBFM_TreeBaseInfo(QString::fromLatin1(kWindowKey), QStringLiteral("学生信息"), parent), m_n(names) {
    // The hint in the title bar.
    lbTitleHint = new QLabel(QStringLiteral("用户可通过[数据]－[Excel数据导入]导入以前的数据。"), pnQXPrompt);
    lbTitleHint->setObjectName(QStringLiteral("lbTitleHint"));
    auto* promptLay = new QHBoxLayout(pnQXPrompt);
    promptLay->setContentsMargins(4, 0, 8, 0);
    promptLay->addWidget(lbTitleHint);
    pnQXPrompt->show();

    // This button opens pmDelete through btnDeleteClick rather than deleting directly.
    btnDelete->setText(QStringLiteral("删除>>"));
    watchMenuButton(btnDelete);
    btnSeek->setVisible(true);
    btnProp->setVisible(true);
    btnProp->setEnabled(true);

    // The chosen department and class.
    edtDepartNO = readOnlyEdit(pnRight_TopBand, "edtDepartNO", QStringLiteral("科系代码"));
    edtDepartName = readOnlyEdit(pnRight_TopBand, "edtDepartName", QStringLiteral("科系名称"));
    edtClassNO = readOnlyEdit(pnRight_TopBand, "edtClassNO", QStringLiteral("班级代码"));
    edtClassName = readOnlyEdit(pnRight_TopBand, "edtClassName", QStringLiteral("班级名称"));
    lbName->setBuddy(edtDepartName);
    lbCode->setBuddy(edtDepartNO);
    auto* lbClassName = buddyLabel(pnRight_TopBand, "lbClassName", QStringLiteral("班级"), edtClassName);
    auto* lbClassNO = buddyLabel(pnRight_TopBand, "lbClassNO", QStringLiteral("班级代码"), edtClassNO);
    // Each sample sets the least width of its box, so typical codes and names show in full.
    fitToValue(edtDepartNO, QStringLiteral("0000"));
    fitToValue(edtClassNO, QStringLiteral("C000000000"));
    fitToValue(edtClassName, QStringLiteral("计算机应用01班"));
    pnSumRec = new QLabel(QStringLiteral("记录数:"), pnRight_TopBand);
    pnSumRec->setObjectName(QStringLiteral("pnSumRec"));
    // The positions interleave the new boxes with the items the base class already put in the
    // band. If the band's layout is not a box layout, none of these boxes is placed.
    if (auto* top = qobject_cast<QBoxLayout*>(pnRight_TopBand->layout())) {
        top->insertWidget(1, edtDepartName);
        top->insertWidget(3, edtDepartNO);
        top->insertWidget(4, lbClassName);
        top->insertWidget(5, edtClassName);
        top->insertWidget(6, lbClassNO);
        top->insertWidget(7, edtClassNO);
        top->addWidget(pnSumRec);
    }

    // The class filter of the tree, above it.
    auto* leftLay = new QHBoxLayout(pnLeft_TopBand);
    leftLay->setContentsMargins(2, 2, 2, 2);
    auto* lbFilter = new QLabel(QStringLiteral("班级"), pnLeft_TopBand);
    edtBiYeFilter = new QComboBox(pnLeft_TopBand);
    edtBiYeFilter->setObjectName(QStringLiteral("edtBiYeFilter"));
    edtBiYeFilter->addItems(
        {QStringLiteral("所有班级"), QStringLiteral("未毕业班级"), QStringLiteral("已毕业班级")});
    lbFilter->setBuddy(edtBiYeFilter);
    leftLay->addWidget(lbFilter);
    leftLay->addWidget(edtBiYeFilter, 1);
    // The tree is rebuilt only once there is a connection. The items above were added before this
    // connect, so filling the combo box does not rebuild the tree.
    connect(edtBiYeFilter, &QComboBox::currentIndexChanged, this, [this] {
        guarded([this] {
            if (connection()) buildTree();
        });
    });

    // The hints and options above the grids.
    lbHint1 = new QLabel(QStringLiteral("1. [浏览]状态下点击表头可以自动排序。  表格前4列固定,不能移动。"),
                         m_gridHost);
    lbHint1->setObjectName(QStringLiteral("lbHint1"));
    lbHint2 = new QLabel(QStringLiteral("2. 右击表格,可以设置表格列参数。"), m_gridHost);
    lbHint2->setObjectName(QStringLiteral("lbHint2"));
    m_gridHostLayout->addWidget(lbHint1);
    m_gridHostLayout->addWidget(lbHint2);

    // The student table under the maintenance core, with the window's rules.
    applyStudentRules(useTable(studentTableOf(m_n), QStringLiteral("Student.Dat")), m_n, &m_deleteStep);
    // Refusals of a posted row come here first. onPostRefused stores them in m_postRefusal, and
    // the beforePost hook reads that value.
    maintenance().installPostCheck([this](const core::Refusal& r) { onPostRefused(r); });
    installPostHook();

    // The browsing grid and the editing grid on the same data.
    setGridColumns();
    DBGridEhMain->setFrozenColumns(5);
    DBGridEhMain->setAlternatingRowColors(true);
    DBGridEhMain->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(DBGridEhMain, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { popupGridMenu(DBGridEhMain->viewport()->mapToGlobal(p)); });
    // The viewport filter catches editors as they are added. The grid filter catches Enter and the
    // keys that are spoken.
    wwDBGridMain->installEventFilter(this);
    wwDBGridMain->viewport()->installEventFilter(this);
    // Moving between cells of the editing grid drives the automatic student number; see
    // onEditCellChanged.
    connect(wwDBGridMain->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& cur, const QModelIndex& prev) {
                guarded([&] { onEditCellChanged(cur, prev); });
            });

    auto* options = new QWidget(m_gridHost);
    options->setObjectName(QStringLiteral("pnOptions"));
    auto* row = new QHBoxLayout(options);
    row->setContentsMargins(2, 2, 2, 2);
    cbAutoCreateSTDNO = new QCheckBox(QStringLiteral("允许自动产生学号 (班级号+编号) "), options);
    cbAutoCreateSTDNO->setObjectName(QStringLiteral("cbAutoCreateSTDNO"));
    // Automatic student numbers start on and voice read-back starts off. Both boxes are read on
    // every cell change and key press.
    cbAutoCreateSTDNO->setChecked(true);
    ckUseWav = new QCheckBox(QStringLiteral("允许语音报数 "), options);
    ckUseWav->setObjectName(QStringLiteral("ckUseWav"));
    ckUseWav->setChecked(false);
    btnXJCard = new QToolButton(options);
    btnXJCard->setObjectName(QStringLiteral("btnXJCard"));
    btnXJCard->setText(QStringLiteral("学籍卡方式..."));
    btnLicense = new QToolButton(options);
    btnLicense->setObjectName(QStringLiteral("btnLicense"));
    btnLicense->setText(QStringLiteral("打印学生证..."));
    row->addWidget(cbAutoCreateSTDNO);
    row->addWidget(ckUseWav);
    row->addStretch();
    row->addWidget(btnXJCard);
    row->addWidget(btnLicense);
    m_gridHostLayout->addWidget(options);
    connect(btnXJCard, &QToolButton::clicked, this, [this] {
        guarded([this] {
            // Both class actions first require a chosen class; classOnlyAction shows the message
            // otherwise.
            if (classOnlyAction()) openXJCard();
        });
    });
    connect(btnLicense, &QToolButton::clicked, this, [this] {
        guarded([this] {
            if (classOnlyAction())
                openLicenseSet(this, connection(), m_departNo, m_classNo, edtClassName->text().trimmed());
        });
    });

    // The delete menu.
    pmDelete = new QMenu(this);
    pmDelete->setObjectName(QStringLiteral("pmDelete"));
    mnDeleteBase = pmDelete->addAction(QStringLiteral("仅删除基本信息(默认)"));
    mnDeleteBase->setObjectName(QStringLiteral("mnDeleteBase"));
    mnDeleteAll = pmDelete->addAction(QStringLiteral("综合信息删除..."));
    mnDeleteAll->setObjectName(QStringLiteral("mnDeleteAll"));
    connect(mnDeleteBase, &QAction::triggered, this, [this] { guarded([this] { deleteBaseInfo(); }); });
    connect(mnDeleteAll, &QAction::triggered, this, [this] { guarded([this] { deleteAllInfo(); }); });

    // The look-up lists of the editing grid.
    adoNation = new db::DataSet(nullptr, this);
    adoNation->setObjectName(QStringLiteral("adoNation"));
    adoLeague = new db::DataSet(nullptr, this);
    adoLeague->setObjectName(QStringLiteral("adoLeague"));
    adoBody = new db::DataSet(nullptr, this);
    adoBody->setObjectName(QStringLiteral("adoBody"));

    // Only the bureau build replaces the class filter with the edition buttons and may add the
    // browse-only parts.
    if (m_n.bureauBuild) buildBureauParts();

    // Each new row starts with the department and class chosen in the tree.
    adoMain->onNewRecord = [this](db::DataSet& ds) { newRecord(ds); };
    connect(adoMain, &db::DataSet::rowChanged, this, [this](int) { guarded([this] { onRowChanged(); }); });
    // Every state change of adoMain reruns btnSetBtnsClick, so the grid swap and the row count
    // follow editing, posting and cancelling. It does so only once btnSetBtns exists.
    connect(adoMain, &db::DataSet::stateChanged, this, [this] {
        if (btnSetBtns) guarded([this] { btnSetBtnsClick(); });
    });
}

// Hides every direct child of the left band, the class filter included. It then reuses the
// QHBoxLayout the constructor created there, so it must run after that layout exists.
void Tfmbs_Student::buildBureauParts() {
    // The tree lists every class: no class filter above it; the edition in its place.
    for (QWidget* w : pnLeft_TopBand->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        w->hide();
    auto* editionLay = qobject_cast<QHBoxLayout*>(pnLeft_TopBand->layout());
    rbSchoolVer = new QRadioButton(QStringLiteral("学校版"), pnLeft_TopBand);
    rbSchoolVer->setObjectName(QStringLiteral("rbSchoolVer"));
    rbEduVer = new QRadioButton(QStringLiteral("教委版"), pnLeft_TopBand);
    rbEduVer->setObjectName(QStringLiteral("rbEduVer"));
    (m_n.browseOnly ? rbEduVer : rbSchoolVer)->setChecked(true);
    for (QRadioButton* rb : {rbSchoolVer, rbEduVer}) {
        rb->setEnabled(false);
        editionLay->addWidget(rb);
    }
    editionLay->addStretch();
    // The school row and the read-only state below apply only to the browse-only bureau window.
    if (!m_n.browseOnly) return;

    // The school of the chosen node, on its own row above the department and class, so that every
    // box has room for its whole value.
    auto* pnSchool = new QFrame(pnRight_Band);
    pnSchool->setObjectName(QStringLiteral("pnSchool"));
    auto* schoolLay = new QHBoxLayout(pnSchool);
    // The row's left margin matches the top band's, so the school boxes line up with the
    // department boxes under them.
    schoolLay->setContentsMargins(pnRight_TopBand->layout()->contentsMargins().left(), 4, 0, 0);
    edtSchoolNO = readOnlyEdit(pnSchool, "edtSchoolNO", QStringLiteral("学校代码"));
    edtSchoolName = readOnlyEdit(pnSchool, "edtSchoolName", QStringLiteral("学校名称"));
    fitToValue(edtSchoolNO, QStringLiteral("SCH0000001"));
    fitToValue(edtSchoolName, QStringLiteral("青禾职业技术学校"));
    schoolLay->addWidget(buddyLabel(pnSchool, "lbSchoolNO", QStringLiteral("学校代码："), edtSchoolNO));
    schoolLay->addWidget(edtSchoolNO);
    schoolLay->addWidget(buddyLabel(pnSchool, "lbSchoolName", QStringLiteral("学校名称："), edtSchoolName));
    schoolLay->addWidget(edtSchoolName);
    schoolLay->addStretch();
    // Index 0 puts the school row above the department and class band.
    if (auto* band = qobject_cast<QBoxLayout*>(pnRight_Band->layout())) band->insertWidget(0, pnSchool);
    lbName->setText(QStringLiteral("系/学部"));

    // Browsing only: the data change only by a new import.
    pnNotice = new QLabel(kBureauNotice, m_gridHost);
    pnNotice->setObjectName(QStringLiteral("pnNotice"));
    pnNotice->setStyleSheet(QStringLiteral("QLabel { color: #b00000; font-weight: bold; padding: 4px; }"));
    m_gridHostLayout->insertWidget(0, pnNotice);
    // Every control that writes, prints or opens the student card is hidden, and the grid is made
    // read-only. btnInitSetClick also zeroes the write rights.
    for (QWidget* w :
         std::initializer_list<QWidget*>{btnNew, btnEdit, btnDelete, btnSave, btnCancel, btnLicense,
                                         btnXJCard, cbAutoCreateSTDNO, ckUseWav, lbHint1, lbTitleHint})
        w->hide();
    DBGridEhMain->setGridReadOnly(true);
}

// Builds one column spec per grid field from "field=title" pairs, then sets the special kinds. The
// lookup lambda gives an empty list while a lookup dataset is closed. That is why a call from the
// constructor has empty lookups and the call in btnInitSetClick, made after openLookups, fills
// them.
void Tfmbs_Student::setGridColumns() {
    using Kind = db::ColumnSpec::Kind;
    const auto names = [](db::DataSet* ds, const QString& field) {
        QVector<QPair<QVariant, QString>> items;
        if (ds && ds->isOpen())
            for (int r = 0; r < ds->rowCount(); ++r) {
                const QString name = rowText(*ds, r, field);
                // Both the stored value and the shown text are the name, so the row keeps the
                // name. syncLookupCodes writes the matching code when the row is posted.
                items.append({name, name});
            }
        return items;
    };
    QStringList items;
    for (const QString& f : studentGridFields(m_n))
        items << f + QLatin1Char('=') + studentGridTitle(m_n, f);
    QVector<db::ColumnSpec> cols = describedColumns(items);
    for (db::ColumnSpec& c : cols) {
        // A column stays read-only if describedColumns already made it so. Otherwise the window's
        // editable-field rule decides.
        c.readOnly = c.readOnly || !isStudentGridEditable(m_n, c.field);
        // Field names are matched without regard to case.
        const QString f = c.field.toLower();
        if (f == QLatin1String("birthday")) {
            c.kind = Kind::Date;
        } else if (f == QLatin1String("nation")) {
            c.kind = Kind::LookUp;
            c.lookUp = names(adoNation, QStringLiteral("NationName"));
        } else if (f == QLatin1String("league")) {
            c.kind = Kind::LookUp;
            c.lookUp = names(adoLeague, QStringLiteral("LeagueName"));
        } else if (f == QLatin1String("bodystatus")) {
            c.kind = Kind::LookUp;
            c.lookUp = names(adoBody, QStringLiteral("Name"));
        } else if (f == QLatin1String("lodgecode") && !m_n.bureauBuild) {
            c.kind = Kind::LookUp;
            c.lookUp = {{QStringLiteral("0"), QStringLiteral("走读")},
                        {QStringLiteral("1"), QStringLiteral("住校")}};
            c.display = [](const QVariant& v) -> QVariant {
                const QString s = v.toString().trimmed();
                if (s == QLatin1String("0")) return QStringLiteral("走读");
                if (s == QLatin1String("1")) return QStringLiteral("住校");
                return QString();
            };
        }
    }
    // The browsing grid is created before the title colours are set, so only the editing grid
    // draws red titles.
    createMainGrid(cols);
    // The editing grid draws the titles of the required columns and the sex in red.
    for (db::ColumnSpec& c : cols)
        for (const QString& f : {QStringLiteral("DepartNO"), m_n.classNo, QStringLiteral("StudentNO"),
                                 QStringLiteral("StudentName"), QStringLiteral("Sex")})
            if (c.field.compare(f, Qt::CaseInsensitive) == 0) c.titleColor = Qt::red;
    setEditingGrid(wwDBGridMain, m_gridHost, m_gridHostLayout, adoMain, cols, QStringLiteral("学生信息编辑"));
}

// m_hideFilter is used by the next tree-node query; it does not change a list that is already
// open.
void Tfmbs_Student::readSettings() {
    m_settings = readStudentSettings(gMyConfigFile);
    m_hideFilter = hideFilterSql(m_settings);
}

// Each dataset is closed before its command changes. The body-status list is filtered by the
// parameter TypeID set to BODY.
void Tfmbs_Student::openLookups() {
    adoNation->close();
    adoNation->setCommandText(QStringLiteral("select * from ") + m_n.nationTable +
                              QStringLiteral(" order by NationNO"));
    adoNation->open();
    adoLeague->close();
    adoLeague->setCommandText(QStringLiteral("select * from ") + m_n.leagueTable +
                              QStringLiteral(" order by LeagueNO"));
    adoLeague->open();
    adoBody->close();
    adoBody->clearParams();
    adoBody->setCommandText(QStringLiteral("select * from ") + m_n.codeTable +
                            QStringLiteral(" where TypeID=:TypeID order by Code"));
    adoBody->setParam(QStringLiteral("TypeID"), QStringLiteral("BODY"));
    adoBody->open();
    // Maps names to codes for syncLookupCodes. A duplicated name keeps the code of its last row in
    // code order, because a later insert overwrites an earlier one.
    m_nationCodes.clear();
    for (int r = 0; r < adoNation->rowCount(); ++r)
        m_nationCodes.insert(rowText(*adoNation, r, QStringLiteral("NationName")),
                             rowText(*adoNation, r, QStringLiteral("NationNO")));
    m_leagueCodes.clear();
    for (int r = 0; r < adoLeague->rowCount(); ++r)
        m_leagueCodes.insert(rowText(*adoLeague, r, QStringLiteral("LeagueName")),
                             rowText(*adoLeague, r, QStringLiteral("LeagueNO")));
}

// Passes BuildDeptTree the graduation code for the filter's index: 0 gives 2, 1 gives 0, 2 gives
// 1. An index outside 0 to 2, such as -1 for an empty combo box, falls back to index 0.
void Tfmbs_Student::buildTree() {
    // 所有班级: every class; 未毕业班级: IsGraduated 0; 已毕业班级: IsGraduated 1. The bureau's build
    // always lists every class.
    static const int graduated[] = {2, 0, 1};
    const int i = m_n.bureauBuild ? 0 : edtBiYeFilter->currentIndex();
    BuildDeptTree(TreeView1, connection(), m_n.treeLevel, m_n.treeRoot, false,
                  graduated[i >= 0 && i < 3 ? i : 0], m_n.classNo);
}

void Tfmbs_Student::btnInitSetClick() {
    initRights(QStringLiteral("A005"));
    // The rights are zeroed before the base class initialises, so the base already sees them.
    if (m_n.browseOnly) {
        // Nothing here is written, whatever the user's rights on the school's students window.
        TmyUserFlag f = userFlag();
        f.CanNew = f.CanEdit = f.CanDelete = 0;
        setUserFlag(f);
    }
    TMBFM_TreeBaseInfo::btnInitSetClick();
    adoNation->setConnection(connection());
    adoLeague->setConnection(connection());
    adoBody->setConnection(connection());
    try {
        openLookups();
        adoMain->close();
        adoMain->clearParams();
        // "where 1=2" opens the student table with its columns but no rows. Nothing is listed
        // until a tree node is chosen.
        adoMain->setCommandText(QStringLiteral(" Select * from ") + m_n.studentTable +
                                QStringLiteral(" where 1=2 "));
        adoMain->open();
    } catch (const std::exception& e) {
        // If any of the four opens fails, the method stops here: the settings, tree and columns
        // below are not set up, and the final readSettings is skipped.
        ErrMsg(QStringLiteral("打开数据集时失败！\n数据集：[adoNation]\n") + exceptionText(e));
        return;
    }
    try {
        EnsureConfigFile(gMyConfigFile, true);
        readSettings();
        btnSetBtns->click();
        buildTree();
        // Runs again so that the lookup columns get the lists that openLookups has just filled.
        setGridColumns();
    } catch (const std::exception& e) {
        ErrMsg(QStringLiteral("初始化窗体对象时失败！原因如下：\n\n") + exceptionText(e));
    }
    // Runs even when the block above fails partway, so the settings and hide filter are read in
    // either case.
    readSettings();
}

// Order matters. The base class handles the node first. Then, for any non-null node, the chosen
// class and department are cleared, new and edit are disabled, and the list closes. While
// showSearchResult selects the root, m_showingResult stops the method there, so the search query
// is not replaced by a node query.
void Tfmbs_Student::TreeView1Change(QTreeWidgetItem* node) {
    TMBFM_TreeBaseInfo::TreeView1Change(node);
    if (!node) return;
    edtClassNO->clear();
    edtClassName->clear();
    m_classNo.clear();
    m_departNo.clear();
    btnNew->setEnabled(false);
    btnEdit->setEnabled(false);
    adoMain->close();
    if (m_showingResult) return;

    if (edtSchoolNO) {
        edtSchoolNO->clear();
        edtSchoolName->clear();
    }
    StudentNode kind = StudentNode::Root;
    QString code;
    // In the three-level tree the top-level item is the root. Depth 1 is a school, 2 a department
    // and 3 a class. For a class node (depth 3), the loop stores the node in path[2], its
    // department in path[1] and its school in path[0].
    const int depth = depthOf(node);
    if (m_n.treeLevel == 3) {
        // Schools, their departments and classes: each node keeps to its school.
        StudentNodeCodes codes;
        QTreeWidgetItem* at = node;
        QTreeWidgetItem* path[3] = {};
        for (int d = depth; d >= 1 && at; --d, at = at->parent())
            path[d - 1] = at;
        const auto nameOf = [](QTreeWidgetItem* item) { return BracketPart(item->text(0), 2).trimmed(); };
        const auto codeOf = [](QTreeWidgetItem* item) { return item->data(0, kNodeCodeRole).toString(); };
        edtDepartNO->clear();
        edtDepartName->clear();
        // This branch writes the school boxes without checking them. A three-level tree therefore
        // needs the school row that buildBureauParts makes in browse-only mode.
        if (path[0]) {
            codes.school = codeOf(path[0]);
            edtSchoolNO->setText(codes.school);
            edtSchoolName->setText(nameOf(path[0]));
            kind = StudentNode::School;
        }
        if (path[1]) {
            m_departNo = codes.depart = codeOf(path[1]);
            edtDepartNO->setText(codes.depart);
            edtDepartName->setText(nameOf(path[1]));
            kind = StudentNode::Depart;
        }
        if (path[2]) {
            m_classNo = codes.classNo = codeOf(path[2]);
            edtClassNO->setText(codes.classNo);
            edtClassName->setText(nameOf(path[2]));
            kind = StudentNode::Class;
        }
        openList(studentNodeQuery(m_n, kind, codes, m_hideFilter, DeptRightsFilter{}));
        return;
    }
    // In the two-level tree, codes and names come from parts 1 and 2 of the node text. A class
    // node reads its department from its parent. The root, and anything deeper, lists with an
    // empty code.
    if (depth == 1) {
        kind = StudentNode::Depart;
        m_departNo = code = BracketPart(node->text(0), 1).trimmed();
        edtDepartNO->setText(m_departNo);
        edtDepartName->setText(BracketPart(node->text(0), 2).trimmed());
    } else if (depth == 2) {
        kind = StudentNode::Class;
        m_departNo = BracketPart(node->parent()->text(0), 1).trimmed();
        edtDepartNO->setText(m_departNo);
        edtDepartName->setText(BracketPart(node->parent()->text(0), 2).trimmed());
        m_classNo = code = BracketPart(node->text(0), 1).trimmed();
        edtClassNO->setText(m_classNo);
        edtClassName->setText(BracketPart(node->text(0), 2).trimmed());
    } else {
        edtDepartNO->clear();
        edtDepartName->clear();
    }

    openList(studentListQuery(m_n, kind, code, m_hideFilter, DepartRightsSQL(false)));
}

// The old parameters are cleared first, so none from an earlier query is left on adoMain.
// TreeView1Change has already closed the list before this runs.
void Tfmbs_Student::openList(const StudentListQuery& q) {
    adoMain->clearParams();
    adoMain->setCommandText(q.sql);
    for (auto it = q.params.constBegin(); it != q.params.constEnd(); ++it)
        adoMain->setParam(it.key(), it.value());
    adoMain->open();
    btnSetBtns->click();
}

void Tfmbs_Student::btnSetBtnsClick() {
    TMBFM_TreeBaseInfo::btnSetBtnsClick();
    const bool editing = adoMain->isEditing();
    // On entering edit while the editing grid is hidden, it takes the browsing grid's column
    // layout without the sort field. It does not take it again while it stays shown.
    if (editing && wwDBGridMain->isHidden()) {
        // The editing grid shows the columns of the browsing grid as the user arranged them.
        GridLayoutState st = DBGridEhMain->layoutState();
        st.sortField.clear();
        wwDBGridMain->applyLayoutState(st);
    }
    showGridFor(editing, DBGridEhMain, wwDBGridMain);
    // The count follows every change of the list: opening, new rows, saves, deletes, cancels.
    pnSumRec->setText(QStringLiteral("记录数:") +
                      QString::number(adoMain->isOpen() ? adoMain->rowCount() : 0));
    // The class filter is disabled while the tree is locked for pending changes, and always in the
    // bureau build.
    edtBiYeFilter->setEnabled(!lockTreeWhilePending(this) && !m_n.bureauBuild);
    btnProp->setEnabled(true);
    mnDeleteAll->setEnabled(m_flag.CanDelete != 0);
}

void Tfmbs_Student::btnNewClick() {
    // New rows need a class, because newRecord writes m_classNo into them.
    if (m_classNo.isEmpty()) {
        ErrMsg(m_n.chooseClass);
        btnSetBtns->click();
        return;
    }
    TMBFM_TreeBaseInfo::btnNewClick();
}

void Tfmbs_Student::newRecord(db::DataSet& ds) {
    ds.setValue(QStringLiteral("DepartNO"), m_departNo);
    ds.setValue(m_n.classNo, m_classNo);
}

// For the current row, looks up the chosen nation and league names in the hashes. If a name is
// unknown, or the code already matches, the code is left alone. For example, if the name maps to
// "03" and the row holds "01", NationNO becomes "03".
void Tfmbs_Student::syncLookupCodes(db::DataSet& ds) {
    const auto sync = [&](const QString& nameField, const QString& codeField,
                          const QHash<QString, QString>& codes) {
        const QString name = rowText(ds, ds.recNo(), nameField);
        const auto it = codes.constFind(name);
        if (it == codes.constEnd() || rowText(ds, ds.recNo(), codeField) == *it) return;
        ds.setValue(codeField, *it);
    };
    sync(QStringLiteral("Nation"), QStringLiteral("NationNO"), m_nationCodes);
    sync(QStringLiteral("League"), QStringLiteral("LeagueNO"), m_leagueCodes);
}

void Tfmbs_Student::onPostRefused(const core::Refusal& r) {
    m_postRefusal = r;
    // With CanMoveRecOnError a row that only lacks required fields may be left: the message is shown
    // and the cursor goes where the user moved it (the save refuses the row later).
    if (m_settings.canMoveRecOnError && r.text == m_n.requiredText) {
        ErrMsg(r.text);
        return;
    }
    showRefusal(r);
}

// m_postRefusal is reset before each check, so the catch below sees only this post's refusal. The
// abort is swallowed only for a missing-required-fields refusal when canMoveRecOnError is set;
// then the post goes on and the codes are synced.
void Tfmbs_Student::installPostHook() {
    // The core's check of the posted row, then the codes of the chosen names.
    auto coreCheck = adoMain->beforePost;
    adoMain->beforePost = [this, coreCheck](db::DataSet& ds) {
        m_postRefusal = {};
        try {
            if (coreCheck) coreCheck(ds);
        } catch (const db::AbortPost&) {
            if (!(m_settings.canMoveRecOnError && m_postRefusal.text == m_n.requiredText)) throw;
        }
        // While the codes are written, m_adjusting stops onRowChanged from acting on its own
        // rowChanged signals. The flag is cleared on the error path too.
        m_adjusting = true;
        try {
            syncLookupCodes(ds);
        } catch (...) {
            m_adjusting = false;
            throw;
        }
        m_adjusting = false;
    };
}

// Replaces the Sex value with the result of sexShorthand while editing. When the mapped value
// equals the current one, nothing is written, and m_adjusting blocks the rowChanged raised by its
// own setValue.
void Tfmbs_Student::onRowChanged() {
    if (m_adjusting || !adoMain->isEditing()) return;
    const QVariant sex = adoMain->value(QStringLiteral("Sex"));
    if (sex.isNull()) return;
    const QString mapped = sexShorthand(sex.toString());
    if (mapped == sex.toString()) return;
    m_adjusting = true;
    try {
        adoMain->setValue(QStringLiteral("Sex"), mapped);
    } catch (...) {
        m_adjusting = false;
        throw;
    }
    m_adjusting = false;
}

// Fills department and class only where they are empty; values already in the row are kept.
void Tfmbs_Student::fillDepartAndClass() {
    if (rowText(*adoMain, adoMain->recNo(), QStringLiteral("DepartNO")).isEmpty())
        adoMain->setValue(QStringLiteral("DepartNO"), m_departNo);
    if (rowText(*adoMain, adoMain->recNo(), m_n.classNo).isEmpty()) adoMain->setValue(m_n.classNo, m_classNo);
}

// Builds StudentNO from the row's class code and SN_NO, and does nothing when SN_NO is null or
// blank. If generatedNoTooLong returns a message, it is shown and StudentNO stays unchanged.
void Tfmbs_Student::makeStudentNo() {
    const QVariant sn = adoMain->value(QStringLiteral("SN_NO"));
    if (sn.isNull() || sn.toString().trimmed().isEmpty()) return;
    const QString number =
        autoStudentNo(rowText(*adoMain, adoMain->recNo(), m_n.classNo), sn.toString(), !m_n.bureauBuild);
    const QString tooLong = generatedNoTooLong(number);
    if (!tooLong.isEmpty()) {
        ErrMsg(tooLong);
        return;
    }
    adoMain->setValue(QStringLiteral("StudentNO"), number);
}

// Acts only while editing with automatic numbers on, and only on the current row. Entering the
// SN_NO column first fills department and class, so the class code is there. Leaving SN_NO for
// another column then builds the number from it.
void Tfmbs_Student::onEditCellChanged(const QModelIndex& current, const QModelIndex& previous) {
    if (!adoMain->isEditing() || !cbAutoCreateSTDNO->isChecked()) return;
    const int snColumn = wwDBGridMain->columnOfField(QStringLiteral("SN_NO"));
    if (snColumn < 0) return;
    if (previous.isValid() && previous.column() == snColumn && current.column() != snColumn &&
        previous.row() == adoMain->recNo())
        makeStudentNo();
    if (current.isValid() && current.column() == snColumn && current.row() == adoMain->recNo())
        fillDepartAndClass();
}

// The current column's field must be in the lowercase wavFields setting. Each character that
// isKeySoundChar accepts is played in turn.
void Tfmbs_Student::speakKeys(const QString& text) {
    if (!ckUseWav->isChecked() || text.isEmpty()) return;
    QString field = wwDBGridMain->columnField(wwDBGridMain->currentIndex().column());
    // The setting of the class column is "ClassNO", whatever the build calls the column.
    if (field.compare(m_n.classNo, Qt::CaseInsensitive) == 0) field = QStringLiteral("ClassNO");
    if (!m_settings.wavFields.contains(field.toLower())) return;
    for (const QChar ch : text)
        if (isKeySoundChar(ch)) PlayWav(ch);
}

bool Tfmbs_Student::eventFilter(QObject* watched, QEvent* event) {
    // Editors are added to the viewport after the constructor runs, so each new widget child gets
    // this filter when it appears.
    if (wwDBGridMain && watched == wwDBGridMain->viewport() && event->type() == QEvent::ChildAdded) {
        // Editors of the editing grid are children of its viewport: their keys are spoken too.
        if (auto* child = static_cast<QChildEvent*>(event)->child(); child && child->isWidgetType())
            child->installEventFilter(this);
    } else if (event->type() == QEvent::KeyPress && wwDBGridMain) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Any watched object other than the grid itself, such as an editor, gets its typed text
        // spoken. Key presses on the grid itself are not spoken.
        if (watched != wwDBGridMain) {
            speakKeys(key->text());
        } else {
            // Keys reach the grid itself only while no editor is open.
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
                // Enter moves on to the next column of the editing grid.
                const QModelIndex cur = wwDBGridMain->currentIndex();
                // Enter moves to the next shown column in screen order. For example, with order
                // [0,3,1,2], current column 3 and column 1 hidden, it moves to column 2. Past the
                // last shown column it returns false, and the grid gets the key without the base
                // filter.
                const QVector<int> order = wwDBGridMain->columnsInScreenOrder();
                const int at = order.indexOf(cur.column());
                for (int i = at + 1; cur.isValid() && i < order.size(); ++i)
                    if (wwDBGridMain->isColumnShown(order[i])) {
                        wwDBGridMain->setCurrentIndex(cur.siblingAtColumn(order[i]));
                        return true;
                    }
                return false;
            }
            // A key that opens an editor reaches the editor as well; it is spoken there.
        }
    }
    return TMBFM_TreeBaseInfo::eventFilter(watched, event);
}

void Tfmbs_Student::btnSaveClick() {
    SaveTexts texts;
    texts.success = QStringLiteral("数据已成功保存！");
    texts.successCaption = QStringLiteral("保存");
    texts.failurePrefix = QStringLiteral("保存数据时失败！原因:\n");
    saveMain(texts);
}

void Tfmbs_Student::btnDeleteClick() {
    popupMenuOf(btnDelete, pmDelete);
}

// Acts only on a non-empty list while browsing. The core may refuse before the question is asked,
// or during the removal itself.
void Tfmbs_Student::deleteBaseInfo() {
    if (!adoMain->isBrowsing() || adoMain->isEmpty()) return;
    core::Maintenance& m = maintenance();
    const int recNo = adoMain->recNo();
    if (const core::Refusal r = m.checkRemove(recNo)) {
        showRefusal(r);
        return;
    }
    if (!Ask(kDeleteWarning, QStringLiteral("删除"))) return;
    // The student's rows of the dependent tables and the student, in one transaction.
    const core::Result r = m.remove(recNo);
    // The buttons and row count are refreshed before any outcome is reported.
    btnSetBtns->click();
    if (r.outcome == core::Result::Outcome::Refused) {
        showRefusal(r.refusal);
        return;
    }
    // When the delete fails, an empty m_deleteStep adds the general failure text before the error;
    // otherwise the error alone is reported. Both end with the undone notice.
    if (!r.done()) {
        const QString report =
            m_deleteStep.isEmpty() ? kStudentDeleteFailure + QStringLiteral("\n") + r.error : r.error;
        ErrMsg(report + kStudentDeleteUndone);
        return;
    }
    MsgBox(QStringLiteral("数据已成功删除!"), QStringLiteral("删除"));
}

// Returns true and shows the message while the open list is editing or holds unsaved changes. A
// closed list never refuses.
bool Tfmbs_Student::refusePending(const QString& action) {
    if (!adoMain->isOpen() || (!adoMain->isEditing() && !adoMain->hasPendingChanges())) return false;
    ErrMsg(QStringLiteral("学生信息中有尚未保存的修改，请先保存或取消后再") + action + QStringLiteral("！"));
    return true;
}

void Tfmbs_Student::deleteAllInfo() {
    if (!m_flag.CanDelete || refusePending(QStringLiteral("删除"))) return;
    QString number, name;
    int recNo = -1;
    if (adoMain->isOpen() && !adoMain->isEmpty()) {
        recNo = adoMain->recNo();
        number = rowText(*adoMain, recNo, QStringLiteral("StudentNO"));
        name = rowText(*adoMain, recNo, QStringLiteral("StudentName"));
    }
    // The dialog gets the current student's number and name, or empty strings for an empty or
    // closed list. The list is read again only if the dialog returns true and the list is still
    // open.
    if (!openDelStudent(this, connection(), m_n, number, name) || !adoMain->isOpen()) return;
    // The list again, back at the remembered row where it still exists.
    try {
        adoMain->reopen();
        // The remembered row is clamped to the new size. For example, row 5 with five rows left
        // becomes row 4.
        if (recNo >= 0 && !adoMain->isEmpty()) adoMain->setRecNo(qMin(recNo, adoMain->rowCount() - 1));
    } catch (const std::exception& e) {
        ErrMsg(exceptionText(e));
    }
    btnSetBtns->click();
}

// Returns the one search window, or null before btnSeekClick has created it.
Tfmbs_SeekStudent* Tfmbs_Student::seekWindow() const {
    return m_seek.data();
}

// A single search window is kept and brought to the front on later clicks. It gets the names
// already loaded in the nation and league lists.
void Tfmbs_Student::btnSeekClick() {
    if (m_seek) {
        showInFront(m_seek);
        return;
    }
    auto* seek = new Tfmbs_SeekStudent(
        connection(), m_n, [this](const StudentSearchQuery& q) { return showSearchResult(q); }, this);
    QStringList nations, leagues;
    for (int r = 0; adoNation->isOpen() && r < adoNation->rowCount(); ++r)
        nations << rowText(*adoNation, r, QStringLiteral("NationName"));
    for (int r = 0; adoLeague->isOpen() && r < adoLeague->rowCount(); ++r)
        leagues << rowText(*adoLeague, r, QStringLiteral("LeagueName"));
    try {
        seek->loadLookups(nations, leagues);
    } catch (...) {
        delete seek;
        throw;
    }
    m_seek = seek;
    showInFront(seek);
}

// Returns -1 without searching when unsaved changes are pending. Otherwise it returns the number
// of rows found.
int Tfmbs_Student::showSearchResult(const StudentSearchQuery& q) {
    if (refusePending(QStringLiteral("查找"))) return -1;
    // The root of the tree stands for the found students. The bureau's root ("所有下属学校") says
    // that already and keeps its caption.
    if (QTreeWidgetItem* root = TreeView1->topLevelItem(0)) {
        root->setExpanded(true);
        if (m_n.treeLevel < 3) root->setText(0, QStringLiteral("所有班级"));
        // The flag makes the TreeView1Change caused by selecting the root only clear the boxes and
        // close the list. It is reset on the error path too.
        m_showingResult = true;
        try {
            TreeView1->setCurrentItem(root);
        } catch (...) {
            m_showingResult = false;
            throw;
        }
        m_showingResult = false;
    }
    adoMain->close();
    adoMain->clearParams();
    adoMain->setCommandText(q.sql);
    for (auto it = q.params.constBegin(); it != q.params.constEnd(); ++it)
        adoMain->setParam(it.key(), it.value());
    adoMain->open();
    edtDepartNO->clear();
    edtDepartName->clear();
    edtClassNO->clear();
    edtClassName->clear();
    // With no class or department chosen, new rows and class actions are refused until a tree node
    // is chosen again.
    m_classNo.clear();
    m_departNo.clear();
    btnSetBtns->click();
    return adoMain->rowCount();
}

bool Tfmbs_Student::classOnlyAction() {
    if (m_classNo.isEmpty()) {
        ErrMsg(QStringLiteral("请选择班级后再作本操作!"));
        return false;
    }
    return true;
}

// reread skips lists that are closed, not browsing or holding unsaved changes. Otherwise it
// reopens the list and moves to the given student if one is named.
void Tfmbs_Student::openXJCard() {
    // The card keeps the class's students; after each save, and when the card closes (it may have
    // deleted students), the list here is read again on the student last worked on.
    const auto reread = [this](const QString& studentNo) {
        if (!adoMain->isOpen() || !adoMain->isBrowsing() || adoMain->hasPendingChanges()) return;
        adoMain->reopen();
        if (!studentNo.isEmpty()) adoMain->locate(QStringLiteral("StudentNO"), studentNo);
        btnSetBtns->click();
    };
    QString last = adoMain->isOpen() && adoMain->recNo() >= 0
                       ? adoMain->value(QStringLiteral("StudentNO")).toString().trimmed()
                       : QString();
    // The card opens at the student chosen in the list.
    const QString chosen = last;
    openClassCard(
        this, connection(), userFlag(), m_classNo, m_n,
        [&](const QString& studentNo) {
            last = studentNo;
            reread(studentNo);
        },
        chosen);
    reread(last);
}

// Only the settings are read again here; the open list keeps its current filter.
void Tfmbs_Student::btnPropClick() {
    // The settings dialog writes the user's "MyConFig.Ini"; the hide filter applies from the next
    // change of the tree.
    openPropSet(this, connection(), PropSetPage::StudentInfo);
    readSettings();
}

} // namespace tavu::prandel
