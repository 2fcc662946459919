/*
 * Builds the classes window on the tree-based maintenance frame: a department tree, an option
 * band, and a browsing grid and an editing grid over the same adoMain data set. btnInitSetClick
 * attaches the look-up data sets to the connection, loads majors and education levels, rebuilds
 * the grid columns from them and opens an empty list. Choosing a tree node or pressing refresh
 * then rebuilds the query from the options and the user's department rights. New rows take the
 * chosen department and, when enabled, defaults read from the user's settings file. Editing the
 * entry date writes the entry year back into the row.
 */
#include "modules/base/class_window.h"

#include "common/basewin/flowlayout.h"
#include "common/depttree.h"
#include "common/grid/datagrid.h"
#include "common/helpers.h"
#include "common/msg.h"
#include "modules/base/basedata_common.h"
#include "modules/base/headcount/countinfo_dialog.h"
#include "modules/base/prandel_windows.h"
#include "modules/base/settings/propset_dialog.h"
#include "platform/db/command.h"
#include "platform/db/connection.h"
#include "platform/db/dataset.h"
#include "platform/settings/ini.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QDateTime>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QToolButton>
#include <QTreeWidget>

namespace tavu::prandel {

namespace {

// Settings section under which readClassDefaults finds every key it reads.
const QString kSection = QStringLiteral("ClassInfo");

// A date of a row, whether the database gave a date, a date-time or a text.
QDate dateOf(const QVariant& v) {
    // Null or invalid values give an invalid QDate, which applyInYear treats as nothing to do.
    if (v.isNull() || !v.isValid()) return {};
    if (v.metaType().id() == QMetaType::QDateTime) return v.toDateTime().date();
    if (v.metaType().id() == QMetaType::QDate) return v.toDate();
    const QString s = v.toString().trimmed();
    // Text is tried first as its first ten characters in yyyy-MM-dd, so a date followed by a time
    // still parses; otherwise the whole text is parsed as an ISO date-time.
    QDate d = QDate::fromString(s.left(10), QStringLiteral("yyyy-MM-dd"));
    if (!d.isValid()) d = QDateTime::fromString(s, Qt::ISODate).date();
    return d;
}

} // namespace

ClassDefaults readClassDefaults(const QString& iniFile) {
    const IniFile ini(iniFile);
    ClassDefaults d;
    // A flag is on only when its trimmed value is exactly "1"; a missing key reads as "0", and
    // anything else, such as "true", counts as off.
    d.inDateAuto = ini.read(kSection, QStringLiteral("InDate_Auto"), QStringLiteral("0")).trimmed() ==
                   QLatin1String("1");
    d.inDate = QDate::fromString(ini.read(kSection, QStringLiteral("InDate")).trimmed(),
                                 QStringLiteral("yyyy-MM-dd"));
    // An empty or malformed date falls back to the current date at the time of reading.
    if (!d.inDate.isValid()) d.inDate = QDate::currentDate();
    d.studyYearsAuto = ini.read(kSection, QStringLiteral("StudyYears_Auto"), QStringLiteral("0")).trimmed() ==
                       QLatin1String("1");
    bool ok = false;
    const int years =
        ini.read(kSection, QStringLiteral("StudyYears"), QStringLiteral("3")).trimmed().toInt(&ok);
    // Non-numeric text falls back to 3; a numeric value is taken as is, including 0 or a negative
    // number.
    d.studyYears = ok ? years : 3;
    d.xueLiAuto =
        ini.read(kSection, QStringLiteral("XueLi_Auto"), QStringLiteral("0")).trimmed() == QLatin1String("1");
    d.xueLiName = ini.read(kSection, QStringLiteral("XueLiName"));
    d.newClassIdAuto = ini.read(kSection, QStringLiteral("NewClassID_Auto"), QStringLiteral("0")).trimmed() ==
                       QLatin1String("1");
    d.newClassId = ini.read(kSection, QStringLiteral("NewClassID"));
    return d;
}

// Member order matters: m_classTable is built from names before useTable receives it below, and
// m_majorNames exists before setGridColumns captures it in the major-name column.
Tfmbs_Class::Tfmbs_Class(const ClassWindowNames& names, QWidget* parent)
    : TMBFM_TreeBaseInfo(QString::fromLatin1(kWindowKey), QStringLiteral("班级信息"), parent), m_n(names),
      m_classTable(classTableDesc(names)), m_majorNames(std::make_shared<QHash<QString, QString>>()) {
    // The chosen department and the hints in the band above the grid.
    if (QBoxLayout* top = addDepartBand(this, edtDepartNO, edtDepartName)) {
        // The hint label is added only when addDepartBand returns a layout to put it in.
        auto* hints =
            new QLabel(QStringLiteral("全校班级代码必须唯一。\n建议格式为 年份+科系代码+专业代码+班级编号。"),
                       pnRight_TopBand);
        hints->setObjectName(QStringLiteral("lbHints"));
        top->addWidget(hints);
    }

    // The list options above the grids.
    auto* options = new QWidget(m_gridHost);
    options->setObjectName(QStringLiteral("pnOptions"));
    auto* row = new FlowLayout(options);
    chkOnlyAtSchool = new QCheckBox(QStringLiteral("只显示未毕业班级"), options);
    chkOnlyAtSchool->setObjectName(QStringLiteral("chkOnlyAtSchool"));
    // Starts checked, so the first department list shows only ungraduated classes, like the empty
    // query in btnInitSetClick.
    chkOnlyAtSchool->setChecked(true);
    chkSpcifyYear = new QCheckBox(QStringLiteral("入学年份(从...到...)"), options);
    chkSpcifyYear->setObjectName(QStringLiteral("chkSpcifyYear"));
    edtTheYear1 = new QSpinBox(options);
    edtTheYear1->setObjectName(QStringLiteral("edtTheYear1"));
    edtTheYear1->setAccessibleName(QStringLiteral("入学年份从"));
    edtTheYear2 = new QSpinBox(options);
    edtTheYear2->setObjectName(QStringLiteral("edtTheYear2"));
    edtTheYear2->setAccessibleName(QStringLiteral("入学年份到"));
    // Both year boxes stay disabled until chkSpcifyYear is checked; btnInitSetClick sets both to
    // the current year.
    for (QSpinBox* s : {edtTheYear1, edtTheYear2}) {
        s->setRange(1990, 2099);
        s->setEnabled(false);
    }
    btnReFreshYear = new QToolButton(options);
    btnReFreshYear->setObjectName(QStringLiteral("btnReFreshYear"));
    btnReFreshYear->setText(QStringLiteral("刷新"));
    auto* refreshHint = new QLabel(QStringLiteral("更改年份后请刷新  "), options);
    chkCanDefault = new QCheckBox(QStringLiteral("新增时使用默认值"), options);
    chkCanDefault->setObjectName(QStringLiteral("chkCanDefault"));
    chkCanDefault->setChecked(true);
    Button1 = new QToolButton(options);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setText(QStringLiteral("统计/更新..."));
    auto* remark = new QLabel(QStringLiteral(" [正在招生]: T=是  F=否"), options);
    remark->setObjectName(QStringLiteral("lbRemark"));
    row->addWidget(chkOnlyAtSchool);
    row->addWidget(chkSpcifyYear);
    row->addWidget(edtTheYear1);
    row->addWidget(edtTheYear2);
    row->addWidget(btnReFreshYear);
    row->addWidget(refreshHint);
    row->addWidget(chkCanDefault);
    row->addWidget(Button1);
    row->addWidget(remark);
    m_gridHostLayout->addWidget(options);

    connect(chkSpcifyYear, &QCheckBox::toggled, this, [this](bool on) {
        edtTheYear1->setEnabled(on);
        edtTheYear2->setEnabled(on);
    });
    connect(chkOnlyAtSchool, &QCheckBox::toggled, this, [this] {
        guarded([this] {
            // Reloads the current node only when one is chosen and nothing is being edited or
            // pending, so toggling the filter does not throw away unsaved changes.
            if (TreeView1->currentItem() && !adoMain->isEditing() && !adoMain->hasPendingChanges())
                TreeView1Change(TreeView1->currentItem());
        });
    });
    // The head counts of the current class, and the user's class defaults.
    connect(Button1, &QToolButton::clicked, this, [this] {
        guarded([this] {
            // With a closed or empty list the count dialog opens with an empty class code.
            const QString classNo = adoMain->isOpen() && !adoMain->isEmpty()
                                        ? rowText(*adoMain, adoMain->recNo(), m_n.classNo)
                                        : QString();
            openCountInfo(this, connection(), classNo);
        });
    });
    btnProp->setVisible(true);
    // Refresh applies the year range without touching the tree; see refreshByYear.
    connect(btnReFreshYear, &QToolButton::clicked, this, [this] { guarded([this] { refreshByYear(); }); });

    // The look-up lists: majors (of the user's departments) and education levels.
    adoMajor = new db::DataSet(nullptr, this);
    adoMajor->setObjectName(QStringLiteral("adoMajor"));
    adoXueLi = new db::DataSet(nullptr, this);
    adoXueLi->setObjectName(QStringLiteral("adoXueLi"));

    // Browsing grid and editing grid on the same data.
    applyClassRules(useTable(m_classTable), m_n);
    setGridColumns();
    adoMain->onNewRecord = [this](db::DataSet& ds) { newRecord(ds); };
    // A changed date of entry gives the year of entry at once.
    connect(adoMain, &db::DataSet::rowChanged, this, [this](int) {
        // m_settingYear stops the row change raised by applyInYear's own setValue from entering it
        // again; rows not being edited are left alone.
        if (!m_settingYear && adoMain->isEditing()) applyInYear(*adoMain);
    });
}

// Called again from openLookups, since the major and education-level choices are copied from their
// data sets at build time and are empty before those are open.
void Tfmbs_Class::setGridColumns() {
    using Kind = db::ColumnSpec::Kind;
    // The shared hash is captured by pointer, so names loaded later by openLookups show without
    // rebuilding this display function.
    const auto majors = m_majorNames;
    db::ColumnSpec majorName = gridColumn(QStringLiteral("MajorNO"), QStringLiteral("专业名称"));
    majorName.readOnly = true;
    majorName.display = [majors](const QVariant& v) -> QVariant {
        // Looks up the trimmed, lower-cased code, matching the lower-cased keys openLookups
        // stores; unknown codes show blank.
        return majors->value(v.toString().trimmed().toLower(), QString());
    };
    db::ColumnSpec newClass =
        gridColumn(QStringLiteral("NewCLassID"), QStringLiteral("正在招生"), Kind::LookUp);
    newClass.lookUp.append({QVariant(QStringLiteral("T")), QStringLiteral("是")});
    newClass.lookUp.append({QVariant(QStringLiteral("F")), QStringLiteral(" 否")});
    db::ColumnSpec graduated = gridColumn(QStringLiteral("IsGraduated"), QStringLiteral("已毕业否"));
    graduated.readOnly = true;
    graduated.display = [](const QVariant& v) -> QVariant {
        // Only the value 1 shows as 是; 0, null or anything else shows blank.
        return v.toInt() == 1 ? QStringLiteral("是") : QString();
    };
    db::ColumnSpec major = gridColumn(QStringLiteral("MajorNO"), QStringLiteral("专业代码"), Kind::LookUp);
    db::ColumnSpec xueLi = gridColumn(QStringLiteral("XueLi"), QStringLiteral("学历名称"), Kind::LookUp);
    if (adoMajor && adoMajor->isOpen())
        for (int r = 0; r < adoMajor->rowCount(); ++r) {
            const QString code = rowText(*adoMajor, r, QStringLiteral("MajorNO"));
            // Each choice displays code, name, department and study years separated by spaces,
            // while the stored value is the code alone.
            major.lookUp.append(
                {QVariant(code), code + QLatin1Char(' ') +
                                     rowText(*adoMajor, r, QStringLiteral("MajorName")) + QLatin1Char(' ') +
                                     rowText(*adoMajor, r, QStringLiteral("DepartNO")) + QLatin1Char(' ') +
                                     rowText(*adoMajor, r, QStringLiteral("StudyYears"))});
        }
    // The cell shows the stored code rather than the long look-up text; null shows blank.
    major.display = [](const QVariant& v) -> QVariant { return v.isNull() ? QString() : v.toString(); };
    if (adoXueLi && adoXueLi->isOpen())
        for (int r = 0; r < adoXueLi->rowCount(); ++r) {
            const QString name = rowText(*adoXueLi, r, QStringLiteral("Name"));
            xueLi.lookUp.append({QVariant(name), name});
        }
    const auto readOnly = [](const QString& field, const QString& title) {
        db::ColumnSpec c = gridColumn(field, title);
        c.readOnly = true;
        return c;
    };
    // Order matters: showMajorColumns addresses positions 1 and 2 by index, so a column inserted
    // before major shifts what it hides.
    const QVector<db::ColumnSpec> cols{
        gridColumn(QStringLiteral("DepartNO"), m_n.departCaption),
        major,
        majorName,
        gridColumn(m_n.classNo, QStringLiteral("班级代码**")),
        gridColumn(QStringLiteral("ClassName"), QStringLiteral("班级名称**")),
        gridColumn(QStringLiteral("InDate"), QStringLiteral("入校时间**"), Kind::Date),
        gridColumn(QStringLiteral("InYear"), QStringLiteral("入学年份")),
        gridColumn(QStringLiteral("StudyYears"), QStringLiteral("学制(年)")),
        xueLi,
        gridColumn(QStringLiteral("MasterName"), QStringLiteral("班主任")),
        newClass,
        readOnly(QStringLiteral("OutDate"), QStringLiteral("毕业时间")),
        graduated,
        readOnly(QStringLiteral("SumZaiCeMan"), QStringLiteral("在册人数")),
        readOnly(QStringLiteral("SumSuppendMan"), QStringLiteral("休学人数")),
        readOnly(QStringLiteral("SumDropOutMan"), QStringLiteral("流退人数")),
        readOnly(QStringLiteral("SumTurnSchOutMan"), QStringLiteral("转学(出)人数")),
        readOnly(QStringLiteral("SumBorrOutMan"), QStringLiteral("外出借读人数")),
    };
    createMainGrid(cols);
    // The editing grid gets the same column list, so both grids stay aligned by position.
    setEditingGrid(wwDBGridMain, m_gridHost, m_gridHostLayout, adoMain, cols, QStringLiteral("班级信息编辑"));
}

void Tfmbs_Class::showMajorColumns(bool shown) {
    // Columns 1 and 2: MajorNO and its name.
    for (DataGrid* g : {DBGridEhMain, wwDBGridMain})
        for (int c : {1, 2})
            g->setColumnShown(c, shown);
}

// Ends in Where 1=1 so every caller can append each filter with a leading and.
QString Tfmbs_Class::baseQuery() const {
    return QStringLiteral(" select A.*,B.MajorName  from ") + m_n.classTable +
           QStringLiteral(" as A  Left Outer Join ") + m_n.majorTable +
           QStringLiteral(" as B  On A.MajorNO=B.MajorNO  Where 1=1 ");
}

void Tfmbs_Class::readDefaults() {
    m_defaults = readClassDefaults(gMyConfigFile);
}

void Tfmbs_Class::openLookups() {
    adoXueLi->close();
    // Parameters are cleared before the new command text so no binding from an earlier query is
    // left on the data set.
    adoXueLi->clearParams();
    adoXueLi->setCommandText(QStringLiteral("select Code,Name from ") + m_n.codeTable +
                             QStringLiteral(" where TypeID=:TypeID order by Code"));
    adoXueLi->setParam(QStringLiteral("TypeID"), QStringLiteral("XUELI"));
    adoXueLi->open();
    // The rights filter carries both an SQL fragment and its parameters; bindTo runs after
    // clearParams so they are not wiped.
    const DeptRightsFilter rights = DepartRightsSQL(false);
    adoMajor->close();
    adoMajor->clearParams();
    adoMajor->setCommandText(QStringLiteral("Select * from ") + m_n.majorTable +
                             QStringLiteral(" where DepartNO in ") + rights.sql +
                             QStringLiteral(" order by DepartNO,MajorNO"));
    rights.bindTo(*adoMajor);
    adoMajor->open();
    // The name map is rebuilt from the freshly opened majors, then the columns are rebuilt to pick
    // up the new look-up choices.
    m_majorNames->clear();
    for (int r = 0; r < adoMajor->rowCount(); ++r)
        m_majorNames->insert(rowText(*adoMajor, r, QStringLiteral("MajorNO")).toLower(),
                             rowText(*adoMajor, r, QStringLiteral("MajorName")));
    setGridColumns();
}

void Tfmbs_Class::btnInitSetClick() {
    TMBFM_TreeBaseInfo::btnInitSetClick();
    initRights(QStringLiteral("A003"));
    adoMajor->setConnection(connection());
    adoXueLi->setConnection(connection());
    openLookups();
    // An empty list until a department is chosen.
    adoMain->close();
    adoMain->clearParams();
    adoMain->setCommandText(baseQuery() +
                            QStringLiteral(" and (IsGraduated=0 or  IsGraduated is Null)  and 1=2"));
    adoMain->open();
    BuildDeptTree(TreeView1, connection(), 1, m_n.treeRoot, false, 2, m_n.classNo);
    readDefaults();
    const int year = QDate::currentDate().year();
    edtTheYear1->setValue(year);
    edtTheYear2->setValue(year);
    // Clicking btnSetBtns runs btnSetBtnsClick, which picks the visible grid and enables the
    // options.
    btnSetBtns->click();
}

void Tfmbs_Class::TreeView1Change(QTreeWidgetItem* node) {
    TMBFM_TreeBaseInfo::TreeView1Change(node);
    if (!node) return;
    // The root has no parent, so only a department node filters by department; the root lists
    // every class within the user's rights.
    const bool onDepart = node->parent() != nullptr;
    const QString code = showChosenDepart(node, edtDepartNO, edtDepartName);
    QString sql = baseQuery();
    if (chkOnlyAtSchool->isChecked()) sql += QStringLiteral(" and (IsGraduated=0 or  IsGraduated is Null) ");
    adoMain->close();
    // Parameters are cleared before the filters add theirs, so each bound name matches a fragment
    // in this SQL.
    adoMain->clearParams();
    if (onDepart) {
        sql += QStringLiteral(" and  A.DepartNO=:DepartNO ");
        adoMain->setParam(QStringLiteral("DepartNO"), code);
    }
    if (chkSpcifyYear->isChecked()) {
        sql += QStringLiteral(" and A.InYear>=:InYear1 and A.InYear<=:InYear2 ");
        adoMain->setParam(QStringLiteral("InYear1"), edtTheYear1->value());
        adoMain->setParam(QStringLiteral("InYear2"), edtTheYear2->value());
    }
    {
        const DeptRightsFilter rights = DepartRightsSQL(false);
        sql += QStringLiteral(" And a.DepartNO in ") + rights.sql;
        rights.bindTo(*adoMain);
    }
    sql += QStringLiteral(" order by A.DepartNO,A.") + m_n.classNo;
    adoMain->setCommandText(sql);
    adoMain->open();

    // The root keeps the major columns shown; for a department HasMajor must equal 1, so 0 or null
    // hides them.
    bool hasMajor = true;
    if (onDepart) {
        db::Command c(*connection(), QStringLiteral("Select  HasMajor   from ") + m_n.departTable +
                                         QStringLiteral(" where DepartNO=:DepartNO"));
        c.bind(QStringLiteral("DepartNO"), code);
        hasMajor = c.scalar().toInt() == 1;
    }
    showMajorColumns(hasMajor);
    btnSetBtns->click();
}

void Tfmbs_Class::refreshByYear() {
    // Does nothing while a row is edited or changes are pending, so a refresh never drops them.
    if (adoMain->isEditing() || adoMain->hasPendingChanges()) return;
    const DeptRightsFilter rights = DepartRightsSQL(false);
    // Unlike TreeView1Change this always leaves out graduated classes, whatever chkOnlyAtSchool
    // says, and takes the department from edtDepartNO instead of the tree node.
    QString sql = baseQuery() + QStringLiteral(" and (IsGraduated=0 or  IsGraduated is Null) ");
    adoMain->close();
    adoMain->clearParams();
    sql += QStringLiteral(" and a.DepartNO in ") + rights.sql;
    rights.bindTo(*adoMain);
    if (chkSpcifyYear->isChecked()) {
        sql += QStringLiteral(" and (InYear>=:Y1 and InYear<=:Y2) ");
        adoMain->setParam(QStringLiteral("Y1"), edtTheYear1->value());
        adoMain->setParam(QStringLiteral("Y2"), edtTheYear2->value());
    }
    const QString depart = edtDepartNO->text().trimmed();
    if (!depart.isEmpty()) {
        sql += QStringLiteral(" and a.DepartNO=:DepartNO");
        adoMain->setParam(QStringLiteral("DepartNO"), depart);
    }
    sql += QStringLiteral(" Order by a.DepartNO,") + m_n.classNo;
    adoMain->setCommandText(sql);
    adoMain->open();
    btnSetBtns->click();
}

void Tfmbs_Class::btnSetBtnsClick() {
    TMBFM_TreeBaseInfo::btnSetBtnsClick();
    const bool browsing = !adoMain->isEditing();
    // The editing grid is shown while editing and the browsing grid otherwise; properties are
    // usable only while browsing.
    showGridFor(!browsing, DBGridEhMain, wwDBGridMain);
    chkOnlyAtSchool->setEnabled(!lockTreeWhilePending(this));
    btnProp->setEnabled(browsing);
}

void Tfmbs_Class::btnNewClick() {
    // New rows need a chosen department because newRecord copies it from edtDepartNO.
    if (edtDepartNO->text().trimmed().isEmpty()) {
        ErrMsg(m_n.chooseDepart);
        return;
    }
    TMBFM_TreeBaseInfo::btnNewClick();
}

void Tfmbs_Class::newRecord(db::DataSet& ds) {
    // A department already on the row is kept; otherwise the chosen one is filled in.
    if (rowText(ds, ds.recNo(), QStringLiteral("DepartNO")).isEmpty())
        ds.setValue(QStringLiteral("DepartNO"), edtDepartNO->text().trimmed());
    ds.setValue(QStringLiteral("IsGraduated"), 0);
    // With chkCanDefault off only the department and IsGraduated=0 are set.
    if (!chkCanDefault->isChecked()) return;
    if (m_defaults.inDateAuto)
        ds.setValue(QStringLiteral("InDate"), QDateTime(m_defaults.inDate, QTime(0, 0)));
    if (m_defaults.studyYearsAuto) ds.setValue(QStringLiteral("StudyYears"), m_defaults.studyYears);
    if (m_defaults.xueLiAuto) ds.setValue(QStringLiteral("XueLi"), m_defaults.xueLiName);
    if (m_defaults.newClassIdAuto) ds.setValue(QStringLiteral("NewCLassID"), m_defaults.newClassId);
}

void Tfmbs_Class::applyInYear(db::DataSet& ds) {
    const QDate d = dateOf(ds.value(QStringLiteral("InDate")));
    // Invalid dates and those on or before the epoch day leave InYear untouched.
    if (!d.isValid() || d <= QDate(1970, 1, 1)) return;
    const QVariant cur = ds.value(QStringLiteral("InYear"));
    // Skips the write when the stored year already matches, so an unchanged year raises no further
    // row change.
    if (!cur.isNull() && cur.toString().trimmed() == QString::number(d.year())) return;
    m_settingYear = true;
    // The flag is reset on both the normal path and an exception, so a failed write does not leave
    // year updates switched off.
    try {
        ds.setValue(QStringLiteral("InYear"), d.year());
    } catch (...) {
        m_settingYear = false;
        throw;
    }
    m_settingYear = false;
}

void Tfmbs_Class::btnSaveClick() {
    saveMain();
}

void Tfmbs_Class::btnDeleteClick() {
    deleteCurrent(QStringLiteral("确认删除吗？"), QStringLiteral("删除失败!原因如下:\n"));
}

void Tfmbs_Class::btnPropClick() {
    if (adoMain->isEditing()) return;
    openPropSet(this, connection(), PropSetPage::ClassInfo);
    // Defaults are read again after the dialog so new rows use what the user just saved.
    readDefaults();
}

} // namespace tavu::prandel
