/*
 * Shows the class course plans of the tree node the user picks, with a department, major and class
 * tree on the left and the plan grid on the right. The constructor builds the widgets, ties the
 * plan rules to the main data set and lays out the grid columns. btnInitSetClick then gives the
 * teacher and course data sets the connection, opens them and rebuilds the columns so the
 * drop-downs are filled, and only after that lists the rows and builds the tree. A change of tree
 * node sets m_node and m_nodeCode, which rereadList turns into the list query. The name columns
 * read m_courseNames and m_teacherNames at display time, and m_deleteStep is shared with the rules
 * so a failed delete can name its step.
 */
#include "modules/base/classcourse/classcourse_window.h"

#include "common/dbfuncs.h"
#include "common/depttree.h"
#include "common/grid/datagrid.h"
#include "common/helpers.h"
#include "common/msg.h"
#include "modules/base/basedata_common.h"
#include "modules/base/classcourse/copycourse_dialog.h"
#include "platform/db/connection.h"
#include "platform/db/dataset.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QToolButton>
#include <QTreeWidget>

namespace tavu::prandel {

namespace {

// Asked as a second question in btnDeleteClick, only when planHasScores finds score notes for the
// row's class, year, term and course.
const QString kScoresQuestion = QStringLiteral(
    "系统检测到该班当年学年/当前季度已有此课程的成绩!\n删除此课程后,相关成绩全部会被删除!请慎重考虑!"
    "\n\n确认删除吗？");

// The six course types and their names.
const char* const kCourseTypes[][2] = {
    {"A", "主修课"}, {"B", "辅修课"}, {"C", "实习"}, {"D", "课程设计"}, {"E", "公益劳动"}, {"X", "无"},
};

// The department, major and class fields above the grid are only filled from the tree, so they are
// read-only; the caption becomes their accessible name.
QLineEdit* readOnlyEdit(QWidget* parent, const char* name, const QString& caption) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setReadOnly(true);
    e->setAccessibleName(caption);
    return e;
}

QLabel* buddyLabel(const QString& text, QWidget* buddy, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setBuddy(buddy);
    return l;
}

// Counts the ancestors of an item: a top item gives 0, a department under it 1, and a class under
// a major under a department 3. A null node also gives 0.
int depthOf(const QTreeWidgetItem* node) {
    int d = 0;
    for (const QTreeWidgetItem* p = node ? node->parent() : nullptr; p; p = p->parent())
        ++d;
    return d;
}

// Closing first and clearing the bound values keeps a parameter of the previous query from
// carrying over into the new statement before it is opened.
void setDataSetQuery(db::DataSet* ds, const PlanQuery& q) {
    ds->close();
    ds->clearParams();
    ds->setCommandText(q.sql);
    for (auto it = q.params.constBegin(); it != q.params.constEnd(); ++it)
        ds->setParam(it.key(), it.value());
    ds->open();
}

} // namespace

Tfmbs_ClassCourse::Tfmbs_ClassCourse(const ClassWindowNames& names, QWidget* parent)
    : TMBFM_TreeBaseInfo(QString::fromLatin1(kWindowKey), QStringLiteral("班级课程设置"), parent), m_n(names),
      m_planTable(planTableDesc(names)) {
    // The view and the class filter of the tree, above it.
    auto* leftLay = new QGridLayout(pnLeft_TopBand);
    leftLay->setContentsMargins(2, 0, 2, 0);
    leftLay->setVerticalSpacing(1);
    edtView = new QComboBox(pnLeft_TopBand);
    edtView->setObjectName(QStringLiteral("edtView"));
    edtView->addItems({QStringLiteral("普通视图"), QStringLiteral("专业分组视图")});
    edtBiYeFilter = new QComboBox(pnLeft_TopBand);
    edtBiYeFilter->setObjectName(QStringLiteral("edtBiYeFilter"));
    edtBiYeFilter->addItems(
        {QStringLiteral("所有班级"), QStringLiteral("未毕业班级"), QStringLiteral("已毕业班级")});
    leftLay->addWidget(buddyLabel(QStringLiteral("视图"), edtView, pnLeft_TopBand), 0, 0);
    leftLay->addWidget(edtView, 0, 1);
    leftLay->addWidget(buddyLabel(QStringLiteral("班级"), edtBiYeFilter, pnLeft_TopBand), 1, 0);
    leftLay->addWidget(edtBiYeFilter, 1, 1);
    // Both boxes show only when m_n.planViews is set; buildTree and TreeView1Change read them only
    // in that case.
    edtView->setVisible(m_n.planViews);
    edtBiYeFilter->setVisible(m_n.planViews);
    // The tree is rebuilt only once a connection exists, so the signals that fire while the
    // constructor sets things up do nothing.
    for (QComboBox* box : {edtView, edtBiYeFilter})
        connect(box, &QComboBox::currentIndexChanged, this, [this] {
            guarded([this] {
                if (connection()) buildTree();
            });
        });

    // The chosen department, major and class.
    QBoxLayout* top = addDepartBand(this, edtDepartNO, edtDepartName);
    edtDepartNO->setAccessibleName(m_n.departCaption + QStringLiteral("代码"));
    edtDepartName->setAccessibleName(m_n.departCaption + QStringLiteral("名称"));
    edtMajorName = readOnlyEdit(pnRight_TopBand, "edtMajorName", QStringLiteral("专业"));
    edtClassNO = readOnlyEdit(pnRight_TopBand, "edtClassNO", QStringLiteral("班级代码"));
    edtClassName = readOnlyEdit(pnRight_TopBand, "edtClassName", QStringLiteral("班级名称"));
    // The major, class name and class code are inserted one after another from position 4 onward;
    // when addDepartBand gives no layout they are created but never placed.
    if (top) {
        int at = 4;
        auto* lbMajor = buddyLabel(QStringLiteral("专业"), edtMajorName, pnRight_TopBand);
        lbMajor->setVisible(m_n.planViews);
        edtMajorName->setVisible(m_n.planViews);
        top->insertWidget(at++, lbMajor);
        top->insertWidget(at++, edtMajorName);
        top->insertWidget(at++, buddyLabel(QStringLiteral("班级"), edtClassName, pnRight_TopBand));
        top->insertWidget(at++, edtClassName);
        top->insertWidget(at++, buddyLabel(QStringLiteral("班级代码"), edtClassNO, pnRight_TopBand));
        top->insertWidget(at++, edtClassNO);
    }

    // The defaults of new rows and the course drop-down's filters, above the grids.
    auto* options = new QWidget(m_gridHost);
    options->setObjectName(QStringLiteral("pnOptions"));
    auto* row = new QHBoxLayout(options);
    row->setContentsMargins(2, 2, 2, 2);
    chkCanDefault = new QCheckBox(QStringLiteral("使用默认值"), options);
    chkCanDefault->setObjectName(QStringLiteral("chkCanDefault"));
    chkCanDefault->setChecked(true);
    edtTheYear = new QSpinBox(options);
    edtTheYear->setObjectName(QStringLiteral("edtTheYear"));
    // The default year starts at the current year; newRecord copies it into the new row only while
    // 使用默认值 is ticked.
    edtTheYear->setRange(1999, kLastPlanYear);
    edtTheYear->setValue(QDate::currentDate().year());
    edtTheYear->setAccessibleName(QStringLiteral("默认学年"));
    // newRecord treats radTerm2 checked as term 2 and anything else as term 1, so the first term
    // is the preset.
    radTerm1 = new QRadioButton(m_n.term1Caption, options);
    radTerm1->setObjectName(QStringLiteral("radTerm1"));
    radTerm1->setChecked(true);
    radTerm2 = new QRadioButton(m_n.term2Caption, options);
    radTerm2->setObjectName(QStringLiteral("radTerm2"));
    chkKHFS = new QCheckBox(QStringLiteral("考核方式: "), options);
    chkKHFS->setObjectName(QStringLiteral("chkKHFS"));
    chkKHFS->setChecked(true);
    auto* khfsHint = new QLabel(QStringLiteral("T=考试"), options);
    chkOnlyMyDepart = new QCheckBox(QStringLiteral("仅本科系"), options);
    chkOnlyMyDepart->setObjectName(QStringLiteral("chkOnlyMyDepart"));
    chkPubKC = new QCheckBox(QStringLiteral("显示公共课"), options);
    chkPubKC->setObjectName(QStringLiteral("chkPubKC"));
    row->addWidget(chkCanDefault);
    row->addWidget(buddyLabel(QStringLiteral("学年"), edtTheYear, options));
    row->addWidget(edtTheYear);
    row->addWidget(radTerm1);
    row->addWidget(radTerm2);
    row->addSpacing(12);
    row->addWidget(chkKHFS);
    row->addWidget(khfsHint);
    row->addSpacing(12);
    row->addWidget(chkOnlyMyDepart);
    row->addWidget(chkPubKC);
    row->addStretch();
    m_gridHostLayout->addWidget(options);
    // The course drop-down's lookup list is copied from adoCourse when the columns are built, so
    // both filters reopen the list and then rebuild the columns.
    for (QCheckBox* box : {chkOnlyMyDepart, chkPubKC})
        connect(box, &QCheckBox::toggled, this, [this] {
            guarded([this] {
                if (!connection()) return;
                openCourseList();
                setGridColumns();
            });
        });

    // "复制...": the copy of a plan to another class or term (the school build only).
    btnProp->setText(QStringLiteral("复制..."));
    // The property button serves as the copy button; btnSetBtnsClick also enables it only while
    // adoMain is editing.
    btnProp->setVisible(m_n.planCopy);

    // Both lookup data sets start without a connection; btnInitSetClick gives them one before
    // opening them.
    adoTeacher = new db::DataSet(nullptr, this);
    adoTeacher->setObjectName(QStringLiteral("adoTeacher"));
    adoCourse = new db::DataSet(nullptr, this);
    adoCourse->setObjectName(QStringLiteral("adoCourse"));

    // The shared m_deleteStep lets the rules record which delete step failed, and btnDeleteClick
    // reads it afterwards.
    applyClassCourseRules(useTable(m_planTable, QStringLiteral("ClassCourse.Dat")), m_n, m_deleteStep);
    setGridColumns();
    // Each new row gets its defaults from the option band at the moment it is inserted.
    adoMain->onNewRecord = [this](db::DataSet& ds) { newRecord(ds); };
}

// Called again whenever the course or teacher list is reopened. The lookup items are rebuilt from
// the data sets' current rows as "code name department". The first call creates the main grid and
// later calls only replace its columns; the editing grid always gets the same columns.
void Tfmbs_ClassCourse::setGridColumns() {
    using Kind = db::ColumnSpec::Kind;
    // A null value shows as empty and any other value as its own text, so the code column shows
    // the stored code rather than the lookup's longer item.
    const auto raw = [](const QVariant& v) -> QVariant { return v.isNull() ? QString() : v.toString(); };
    db::ColumnSpec course =
        gridColumn(QStringLiteral("CourseNO"), QStringLiteral("**课程代码"), Kind::LookUp);
    if (adoCourse->isOpen())
        for (int r = 0; r < adoCourse->rowCount(); ++r) {
            const QString code = rowText(*adoCourse, r, QStringLiteral("CourseNO"));
            course.lookUp.append({QVariant(code), code + QLatin1Char(' ') +
                                                      rowText(*adoCourse, r, QStringLiteral("CourseName")) +
                                                      QLatin1Char(' ') +
                                                      rowText(*adoCourse, r, QStringLiteral("DepartNO"))});
        }
    course.display = raw;
    db::ColumnSpec teacher = gridColumn(QStringLiteral("TeacherNO"), QStringLiteral("教师"), Kind::LookUp);
    if (adoTeacher->isOpen())
        for (int r = 0; r < adoTeacher->rowCount(); ++r) {
            const QString code = rowText(*adoTeacher, r, QStringLiteral("TeacherNO"));
            teacher.lookUp.append(
                {QVariant(code), code + QLatin1Char(' ') +
                                     rowText(*adoTeacher, r, QStringLiteral("TeacherName")) +
                                     QLatin1Char(' ') + rowText(*adoTeacher, r, QStringLiteral("DepartNO"))});
        }
    teacher.display = raw;
    db::ColumnSpec type =
        gridColumn(QStringLiteral("CourseTypeID"), QStringLiteral("课程类型"), Kind::LookUp);
    for (const auto& t : kCourseTypes)
        type.lookUp.append({QVariant(QString::fromLatin1(t[0])),
                            QString::fromLatin1(t[0]) + QLatin1Char(' ') + QString::fromUtf8(t[1])});
    // The name columns look up their field's code, trimmed and lower-cased, in a shared hash when
    // each cell is drawn. For example, " MA01 " is looked up as "ma01", and an unknown code shows
    // empty. The hashes are refilled in place by openTeacherList, so columns built earlier still
    // see the new names.
    const auto nameOf = [](const QString& field, const QString& title,
                           const std::shared_ptr<QHash<QString, QString>>& names) {
        db::ColumnSpec c = gridColumn(field, title);
        c.readOnly = true;
        c.display = [names](const QVariant& v) -> QVariant {
            return names->value(v.toString().trimmed().toLower(), QString());
        };
        return c;
    };
    QVector<db::ColumnSpec> cols = describedColumns({
        QStringLiteral("DepartNO"),
        m_n.classNo + QStringLiteral("=班级代码"),
        QStringLiteral("TheYear"),
        m_n.termColumn + QStringLiteral("=学期"),
    });
    // Department and class come from the tree.
    cols[0].readOnly = true;
    // Indexes 0 and 1 are the department and class columns, in the order they were passed to
    // describedColumns.
    cols[1].readOnly = true;
    cols << course << nameOf(QStringLiteral("CourseNO"), QStringLiteral("课程名称"), m_courseNames) << teacher
         << nameOf(QStringLiteral("TeacherNO"), QStringLiteral("任课教师"), m_teacherNames)
         << describedColumns({QStringLiteral("CourseTimes"), QStringLiteral("XueFen")}) << type
         << describedColumns({QStringLiteral("KHFS_ID")});
    // Title sorting is switched on only in the build with the two views.
    if (!DBGridEhMain) {
        createMainGrid(cols);
        DBGridEhMain->setAccessibleName(windowTitle());
        DBGridEhMain->setTitleSort(m_n.planViews);
    } else {
        DBGridEhMain->setColumns(cols);
    }
    setEditingGrid(wwDBGridMain, m_gridHost, m_gridHostLayout, adoMain, cols,
                   QStringLiteral("班级课程设置编辑"));
}

// Uses the department field the tree fills; at the root that field is empty.
void Tfmbs_ClassCourse::openCourseList() {
    const QString depart = edtDepartNO->text().trimmed();
    setDataSetQuery(adoCourse, courseListQuery(chkOnlyMyDepart->isChecked(), chkPubKC->isChecked(), depart));
}

// Also fills both name hashes, with lower-cased codes as keys so they match the display lookups.
void Tfmbs_ClassCourse::openTeacherList() {
    setDataSetQuery(adoTeacher, {QStringLiteral("select * from bs_Teacher Order by DepartNO,TeacherNO"), {}});
    m_teacherNames->clear();
    for (int r = 0; r < adoTeacher->rowCount(); ++r)
        m_teacherNames->insert(rowText(*adoTeacher, r, QStringLiteral("TeacherNO")).toLower(),
                               rowText(*adoTeacher, r, QStringLiteral("TeacherName")));
    m_courseNames->clear();
    // This local data set reads every course whatever the drop-down's filters, so a row whose
    // course is filtered out of the drop-down still shows its name.
    db::DataSet all(connection());
    all.setCommandText(QStringLiteral("select CourseNO,CourseName from bs_Course"));
    all.open();
    for (int r = 0; r < all.rowCount(); ++r)
        m_courseNames->insert(rowText(all, r, QStringLiteral("CourseNO")).toLower(),
                              rowText(all, r, QStringLiteral("CourseName")));
}

void Tfmbs_ClassCourse::buildTree() {
    // 所有班级: every class; 未毕业班级: IsGraduated 0; 已毕业班级: IsGraduated 1.
    static const int graduated[] = {2, 0, 1};
    // An index outside 0..2 falls back to 0, all classes. Without the views, all classes are
    // always shown in the department view.
    const int i = m_n.planViews ? edtBiYeFilter->currentIndex() : 0;
    const bool majorView = m_n.planViews && edtView->currentIndex() == 1;
    BuildDeptTree(TreeView1, connection(), majorView ? 4 : 2, m_n.treeRoot, false,
                  graduated[i >= 0 && i < 3 ? i : 0], m_n.classNo);
    // After a rebuild no node is chosen, so the fields of the previous choice are cleared.
    for (QLineEdit* e : {edtDepartNO, edtDepartName, edtMajorName, edtClassNO, edtClassName})
        e->clear();
    TreeView1->setFocus();
}

// The lookup lists must be open before setGridColumns runs, or the drop-downs stay empty. If
// setting edtView to 0 changes its index, the signal rebuilds the tree once before the explicit
// buildTree call.
void Tfmbs_ClassCourse::btnInitSetClick() {
    TMBFM_TreeBaseInfo::btnInitSetClick();
    initRights(QStringLiteral("A007"));
    adoTeacher->setConnection(connection());
    adoCourse->setConnection(connection());
    openTeacherList();
    openCourseList();
    setGridColumns();
    m_node = PlanNode::Root;
    m_nodeCode.clear();
    rereadList();
    edtView->setCurrentIndex(0);
    buildTree();
    edtTheYear->setValue(QDate::currentDate().year());
    btnSetBtns->click();
}

// The list is always limited to the departments the user may see, whatever the node.
void Tfmbs_ClassCourse::rereadList() {
    setDataSetQuery(adoMain, planListQuery(m_n, m_node, m_nodeCode, DepartRightsSQL(false)));
}

// Depth 0 is the root and depth 1 a department. Depth 2 is a major in the major view and a class
// otherwise, and depth 3 is a class in the major view, which takes the major's name from its
// parent. The code and name come from BracketPart's parts 1 and 2 of the item text.
void Tfmbs_ClassCourse::TreeView1Change(QTreeWidgetItem* node) {
    TMBFM_TreeBaseInfo::TreeView1Change(node);
    if (!node) return;
    for (QLineEdit* e : {edtDepartNO, edtDepartName, edtMajorName, edtClassNO, edtClassName})
        e->clear();
    const bool majorView = m_n.planViews && edtView->currentIndex() == 1;
    const int depth = depthOf(node);
    // The department node above the chosen one (or the chosen one itself).
    const QTreeWidgetItem* depart = node;
    // Climbs to the item at depth 1, which is the department the chosen node belongs to.
    while (depart && depthOf(depart) > 1)
        depart = depart->parent();
    if (depth >= 1 && depart) {
        edtDepartNO->setText(BracketPart(depart->text(0), 1).trimmed());
        edtDepartName->setText(BracketPart(depart->text(0), 2).trimmed());
    }
    const QString code = BracketPart(node->text(0), 1).trimmed();
    if (depth == 0) {
        m_node = PlanNode::Root;
    } else if (depth == 1) {
        m_node = PlanNode::Depart;
    } else if (majorView && depth == 2) {
        m_node = PlanNode::Major;
        edtMajorName->setText(BracketPart(node->text(0), 2).trimmed());
    } else {
        m_node = PlanNode::Class;
        if (majorView) edtMajorName->setText(BracketPart(node->parent()->text(0), 2).trimmed());
        edtClassNO->setText(code);
        edtClassName->setText(BracketPart(node->text(0), 2).trimmed());
    }
    // The root lists every visible row, so it carries no code.
    m_nodeCode = depth == 0 ? QString() : code;
    rereadList();
    btnSetBtns->click();
}

void Tfmbs_ClassCourse::btnSetBtnsClick() {
    TMBFM_TreeBaseInfo::btnSetBtnsClick();
    const bool editing = adoMain->isEditing();
    showGridFor(editing, DBGridEhMain, wwDBGridMain);
    // While the tree is locked for pending changes, the view boxes are disabled too, since
    // changing either one rebuilds the tree.
    const bool locked = lockTreeWhilePending(this);
    edtView->setEnabled(!locked);
    edtBiYeFilter->setEnabled(!locked);
    btnProp->setEnabled(m_n.planCopy && editing);
}

void Tfmbs_ClassCourse::btnNewClick() {
    // A new row takes its class from the chosen class node, so any other node refuses to add a
    // row.
    if (edtClassNO->text().trimmed().isEmpty()) {
        ErrMsg(QStringLiteral("请先选择班级！"));
        return;
    }
    // The course list is reopened for the current department before the row is added, so the
    // drop-down matches the chosen class.
    openCourseList();
    setGridColumns();
    TMBFM_TreeBaseInfo::btnNewClick();
    // Focus moves to the new row's course cell only if the insert really started and the editing
    // grid shows.
    if (adoMain->state() != db::DataSetState::Insert || !wwDBGridMain->isVisibleTo(this)) return;
    const int col = wwDBGridMain->columnOfField(QStringLiteral("CourseNO"));
    const int row = adoMain->recNo();
    if (col >= 0 && row >= 0 && row < wwDBGridMain->model()->rowCount())
        wwDBGridMain->setCurrentIndex(wwDBGridMain->model()->index(row, col));
}

void Tfmbs_ClassCourse::newRecord(db::DataSet& ds) {
    PlanDefaults d;
    d.departNo = edtDepartNO->text().trimmed();
    d.classNo = edtClassNO->text().trimmed();
    d.useDefaults = chkCanDefault->isChecked();
    d.year = edtTheYear->value();
    d.term = radTerm2->isChecked() ? 2 : 1;
    d.examCourse = chkKHFS->isChecked();
    applyPlanDefaults(ds, m_n, d);
}

void Tfmbs_ClassCourse::btnSaveClick() {
    saveMain();
}

// The order is: the rules' remove check, the plain question, then a second question only when
// scores exist. If either question is declined, nothing is removed.
void Tfmbs_ClassCourse::btnDeleteClick() {
    if (!adoMain->isOpen() || adoMain->isEmpty()) return;
    core::Maintenance& m = maintenance();
    const int row = adoMain->recNo();
    if (const core::Refusal r = m.checkRemove(row)) {
        showRefusal(r);
        return;
    }
    if (!Ask(QStringLiteral("确认删除吗？"), QStringLiteral("删除"))) return;
    // Scores of the course in this class, year and term go with the plan row: asked once more.
    if (planHasScores(*connection(), m_n, planKeyOf(*adoMain, row, m_n)) &&
        !Ask(kScoresQuestion, QStringLiteral("删除确认")))
        return;
    // The rules clear the course's scores as part of this remove.
    const core::Result r = m.remove(row);
    // The buttons are refreshed before any message, so they match the state even after a refusal
    // or a failure.
    btnSetBtns->click();
    if (r.outcome == core::Result::Outcome::Refused) {
        showRefusal(r.refusal);
        return;
    }
    if (!r.done()) {
        // A failed clearing of the scores names its own step; the plan row's delete says so.
        ErrMsg(m_deleteStep->isEmpty() ? QStringLiteral("删除时出错！原因：\n") + r.error : r.error);
        return;
    }
}

// The copy writes to the database directly, so the list is reread afterwards unless edits are
// pending.
void Tfmbs_ClassCourse::btnPropClick() {
    if (!m_n.planCopy) return;
    openCopyCourse(this, connection(), m_n, maintenance().rights().canNew);
    // The copied rows show at once: a row opened for editing but left as it was is given up first.
    // Typed values are never thrown away for it; they show with the next choice in the tree.
    if (adoMain->state() == db::DataSetState::Edit && !adoMain->hasPendingChanges()) {
        bool untouched = true;
        const int row = adoMain->recNo();
        for (int c = 0; c < adoMain->fieldCount() && untouched; ++c)
            untouched = adoMain->value(row, c) == adoMain->originalValue(row, c);
        if (untouched) adoMain->cancel();
    }
    // If anything is still being edited or is pending, the list is not reread, so typed values
    // survive.
    if (!adoMain->isEditing() && !adoMain->hasPendingChanges()) {
        try {
            rereadList();
        } catch (const std::exception& e) {
            ErrMsg(exceptionText(e)); // the list says it could not be read, not a part of it as whole
        }
    }
    btnSetBtns->click();
}

} // namespace tavu::prandel
