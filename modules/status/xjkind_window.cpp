/*
 * The window of one status-change kind. The constructor applies the kind's save rules and reshapes
 * the base editor form by the kind's feature bits; the reason row always ends up last.
 * btnInitSetClick checks the kind's rights, then opens the document list under the department
 * rights filter and fills the look-ups the kind uses. A refusal throws InitRefused to the opener.
 * For NewClass kinds, choosing a new department reloads its classes, and choosing a class fills in
 * its name.
 */
#include "modules/status/xjkind_window.h"

#include "common/depttree.h"
#include "common/globals.h"
#include "common/grid/datagrid.h"
#include "common/input/dateinput.h"
#include "common/msg.h"
#include "modules/status/status_pickers.h"
#include "modules/status/xjkind_rules.h"
#include "platform/db/dataset.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>

namespace tavu::vardosi {

TfmXJ_Kind::TfmXJ_Kind(const XJKind& kind, QWidget* parent)
    : TMBFM_XueJiInfo(QString::fromLatin1(kind.windowName), QString::fromUtf8(kind.caption),
                      QString::fromLatin1(kind.table), parent),
      m_kind(kind) {
    // The rules are set before the form changes; they read only the kind.
    applyXJKindRules(maintenance(), kind);
    QFormLayout* form = editorForm();
    if (kind.has(TypedStudent)) {
        // The new student's number is typed; there is nobody to pick yet.
        form->setRowVisible(edtXJStudentNO_Lookup, false);
        // The caption changes only when the field's label is a QLabel.
        if (auto* label = qobject_cast<QLabel*>(form->labelForField(edtXJStudentNO)))
            label->setText(QStringLiteral("新学号："));
        // A typed student has no picked record, so number and name become editable.
        edtXJStudentNO->setReadOnly(false);
        edtXJStudentName->setReadOnly(false);
        edtBirthDay = makeDate("edtBirthDay");
        form->addRow(QStringLiteral("出生日期："), edtBirthDay);
        bindDate(edtBirthDay, QStringLiteral("BirthDay"));
        // This data set comes from the base window; here it only gets its object name.
        adoNation_Lookup->setObjectName(QStringLiteral("adoNation_Lookup"));
        edtNation = makeCombo("edtNation");
        form->addRow(QStringLiteral("民族："), edtNation);
        bindCombo(edtNation, QStringLiteral("Nation"));
        edtLeague = makeCombo("edtLeague");
        form->addRow(QStringLiteral("政治面貌："), edtLeague);
        bindCombo(edtLeague, QStringLiteral("League"));
        edtAddress = makeEdit("edtAddress", 50);
        form->addRow(QStringLiteral("家庭住址："), edtAddress);
        bindEdit(edtAddress, QStringLiteral("Address"));
        edtZipCode = makeEdit("edtZipCode", 6);
        form->addRow(QStringLiteral("邮政编码："), edtZipCode);
        bindEdit(edtZipCode, QStringLiteral("ZipCode"));
        edtParentName = makeEdit("edtParentName", 15);
        form->addRow(QStringLiteral("家长姓名："), edtParentName);
        bindEdit(edtParentName, QStringLiteral("ParentName"));
        edtOldSchoolName = makeEdit("edtOldSchoolName", 50);
        form->addRow(QStringLiteral("原学校："), edtOldSchoolName);
        bindEdit(edtOldSchoolName, QStringLiteral("OldSchoolName"));
    } else {
        // Name and sex come with the student picked from the look-up.
        edtXJSex->setEnabled(false);
    }
    if (kind.has(NewSchool)) {
        edtNewSchoolName = makeEdit("edtNewSchoolName", 50);
        form->addRow(QStringLiteral("接收学校："), edtNewSchoolName);
        bindEdit(edtNewSchoolName, QStringLiteral("NewSchoolName"));
    }
    if (kind.has(NewClass)) {
        // The look-up data sets start without a connection (they are owned by the window);
        // btnInitSetClick gives them the window's connection.
        adoNewDepart_Lookup = new db::DataSet(nullptr, this);
        adoNewDepart_Lookup->setObjectName(QStringLiteral("adoNewDepart_Lookup"));
        adoNewClass_Lookup = new db::DataSet(nullptr, this);
        adoNewClass_Lookup->setObjectName(QStringLiteral("adoNewClass_Lookup"));
        edtXJDepartNONew = makeCombo("edtXJDepartNONew");
        edtXJDepartNameNew = makeEdit("edtXJDepartNameNew", 0, true);
        form->addRow(QStringLiteral("新系/学部："), codeNameRow(edtXJDepartNONew, edtXJDepartNameNew));
        // The picker's object name comes from the kind: edtXJClassNO_L_New for 203,
        // edtXJClassNO_New for 207.
        edtXJClassNONew = makeCombo(kind.newClassCombo);
        edtXJClassNameNew = makeEdit("edtXJClassNameNew", 0, true);
        form->addRow(QStringLiteral("新班级："), codeNameRow(edtXJClassNONew, edtXJClassNameNew));
        edtXJDepartNONew->setAccessibleName(QStringLiteral("新系/学部代码"));
        edtXJDepartNameNew->setAccessibleName(QStringLiteral("新系/学部名称"));
        edtXJClassNONew->setAccessibleName(QStringLiteral("新班级代码"));
        edtXJClassNameNew->setAccessibleName(QStringLiteral("新班级名称"));
        bindCombo(edtXJDepartNONew, QStringLiteral("NewDepartNO"));
        bindCombo(edtXJClassNONew, QStringLiteral("NewClassNO"));
        // activated is emitted only for a choice by the user, so setting the index from code does
        // not reload the classes.
        connect(edtXJDepartNONew, qOverload<int>(&QComboBox::activated), this,
                [this](int) { guarded([this] { newDepartChosen(); }); });
        connect(edtXJClassNONew, qOverload<int>(&QComboBox::activated), this,
                [this](int) { guarded([this] { newClassChosen(); }); });
    }
    if (kind.has(OutType)) {
        adoOutType_Lookup = new db::DataSet(nullptr, this);
        adoOutType_Lookup->setObjectName(QStringLiteral("adoOutType_Lookup"));
        edtOutTypeName = makeCombo("edtOutTypeName");
        form->addRow(QStringLiteral("离校类别："), edtOutTypeName);
        bindCombo(edtOutTypeName, QStringLiteral("OutTypeName"));
        // The note is parented to pnEditor and added as a full-width row.
        auto* note = new QLabel(QStringLiteral("(此处的类别可在[基本资料]--[其它代码]--[离校类别]中作加减。"),
                                pnEditor);
        note->setObjectName(QStringLiteral("lbOutTypeNote"));
        note->setWordWrap(true);
        form->addRow(note);
    }
    // The reason goes last, after the kind's own fields.
    if (QWidget* reasonLabel = form->labelForField(edtXJTheReason)) {
        // The row's layout items are ours once taken; the widgets go into the new row.
        const QFormLayout::TakeRowResult taken = form->takeRow(edtXJTheReason);
        delete taken.labelItem;
        delete taken.fieldItem;
        form->addRow(reasonLabel, edtXJTheReason);
    }
    // Only kinds 208 and 209 have RecordCard set.
    setRecordCardOnDoubleClick(kind.has(RecordCard));
}

// listFrom ends in "DepartNO in ", so the rights SQL must supply the list. For 202 this gives
// "select * from xj_TurnSchOut where 1=1 and DepartNO in <rights> order by RowID".
QString TfmXJ_Kind::listStatement(const QString& rightsSql) const {
    // In the order the records were entered, on every database (PostgreSQL keeps no order of its own).
    return QString::fromLatin1(m_kind.listFrom) + rightsSql + QStringLiteral(" order by RowID");
}

// The base start runs first. The rights are then asked with the kind's own key and code "A001". On
// refusal the message is shown and InitRefused lets openKindWindow free the window without a
// second message.
void TfmXJ_Kind::btnInitSetClick() {
    TMBFM_XueJiInfo::btnInitSetClick();
    if (!initRights(QString::fromLatin1(m_kind.rightsKey), QStringLiteral("A001"))) {
        ErrMsg(QStringLiteral("对不起，在当前模块中您没有任何执行权限！") + QLatin1Char('\r') +
               QStringLiteral("系统将强行退出此模块！"));
        throw InitRefused();
    }
    // One filter serves both the document list and the new-department list, so both show the same
    // departments.
    const DeptRightsFilter rights = DepartRightsSQL(false);
    adoMain->close();
    // Old parameters are cleared before the filter binds its own, so none from an earlier start
    // remain.
    adoMain->clearParams();
    adoMain->setCommandText(listStatement(rights.sql));
    rights.bindTo(*adoMain);
    adoMain->open();
    DBGridEhMain->fitColumnWidths();
    // Clicking btnSetBtns runs that button's handler after the list is loaded.
    btnSetBtns->click();

    if (m_kind.has(TypedStudent)) {
        // The nation and league lists are reopened on every start and fill the pickers by name
        // only.
        adoNation_Lookup->close();
        adoNation_Lookup->setCommandText(QStringLiteral("select * from bs_Nation order by NationNO"));
        adoNation_Lookup->open();
        fillLookup(edtNation, *adoNation_Lookup, QStringLiteral("NationName"), QString());
        adoLeague_Lookup->close();
        adoLeague_Lookup->setCommandText(QStringLiteral("select * from bs_League order by LeagueNO"));
        adoLeague_Lookup->open();
        fillLookup(edtLeague, *adoLeague_Lookup, QStringLiteral("LeagueName"), QString());
    }
    if (m_kind.has(NewClass)) {
        // Set here because these data sets were built without a connection.
        adoNewDepart_Lookup->setConnection(connection());
        adoNewClass_Lookup->setConnection(connection());
        adoNewDepart_Lookup->close();
        adoNewDepart_Lookup->clearParams();
        adoNewDepart_Lookup->setCommandText(
            QStringLiteral("Select * from bs_Depart Where 1=1  and DepartNO in ") + rights.sql +
            QStringLiteral(" Order by DepartNO "));
        rights.bindTo(*adoNewDepart_Lookup);
        adoNewDepart_Lookup->open();
        fillLookup(edtXJDepartNONew, *adoNewDepart_Lookup, QStringLiteral("DepartNO"),
                   QStringLiteral("DepartName"));
        // The class look-up only gets its statement here; newDepartChosen opens it with the chosen
        // department bound to :DepartNO.
        adoNewClass_Lookup->setCommandText(QStringLiteral(
            "select DepartNO, ClassNO, ClassName from bs_Class where DepartNO=:DepartNO order by ClassNO"));
    }
    if (m_kind.has(OutType)) {
        adoOutType_Lookup->setConnection(connection());
        adoOutType_Lookup->close();
        adoOutType_Lookup->setCommandText(
            QStringLiteral("select Name from bs_OtherCode where TypeID='OUTTYPE' order by Code"));
        adoOutType_Lookup->open();
        fillLookup(edtOutTypeName, *adoOutType_Lookup, QStringLiteral("Name"), QString());
    }
    // The document is shown only after every look-up is filled.
    showDocument();
}

// Reloads the classes of the chosen department. Both the class choice and the class name are
// cleared, so a class from the earlier department cannot stay selected; e.g. switching departments
// leaves the class picker empty until a new class is chosen.
void TfmXJ_Kind::newDepartChosen() {
    const QString depart = codeOf(edtXJDepartNONew);
    edtXJDepartNameNew->setText(lookupName(edtXJDepartNONew, depart));
    adoNewClass_Lookup->close();
    adoNewClass_Lookup->setParam(QStringLiteral("DepartNO"), depart);
    adoNewClass_Lookup->open();
    fillLookup(edtXJClassNONew, *adoNewClass_Lookup, QStringLiteral("ClassNO"), QStringLiteral("ClassName"));
    edtXJClassNONew->setCurrentIndex(-1);
    edtXJClassNameNew->clear();
}

// Fills in the name that matches the chosen class code.
void TfmXJ_Kind::newClassChosen() {
    edtXJClassNameNew->setText(lookupName(edtXJClassNONew, codeOf(edtXJClassNONew)));
}

} // namespace tavu::vardosi
