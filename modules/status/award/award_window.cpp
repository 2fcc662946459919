/*
 * Builds and drives the awards and punishments window over xj_Award_Punish, with an editor panel
 * and a hidden search panel to the left of the main grid. Initialisation checks the rights, opens
 * every record of the user's departments and fills the pickers; the search panel later replaces
 * that list through awardSearchQuery. While the dataset is editing, the grid is disabled and the
 * editor shown. loadEditor copies the current record into the widgets with m_loading set, and each
 * widget's signal writes its value back through write, which ignores changes made during loading
 * or outside editing. Choosing a department refills the classes, and choosing a class refills the
 * students. A save first requires the six fields checked by awardMissingField.
 */
#include "modules/status/award/award_window.h"

#include "common/core/tabledesc.h"
#include "common/depttree.h"
#include "common/grid/datagrid.h"
#include "common/msg.h"
#include "modules/status/award/award_rules.h"
#include "modules/status/status_pickers.h"
#include "modules/status/vardosi_windows.h"
#include "platform/db/command.h"
#include "platform/db/connection.h"
#include "platform/db/dataset.h"

#include "common/input/dateinput.h"
#include "common/input/pickbox.h"
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace tavu::vardosi {

namespace {

// A pick-list: a code typed lands when it names an item, and is refused otherwise.
QComboBox* combo(QWidget* parent, const char* name) {
    auto* box = new PickBox(parent);
    // Typed codes are accepted, so users can enter a code instead of scrolling the list.
    box->setTakesTyped(true);
    box->setObjectName(QString::fromLatin1(name));
    box->setMinimumWidth(120);
    return box;
}

QLineEdit* edit(QWidget* parent, const char* name, int maxLength) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setMaxLength(maxLength);
    return e;
}

DateInput* dateEdit(QWidget* parent, const char* name) {
    auto* e = new DateInput(parent);
    e->setObjectName(QString::fromLatin1(name));
    return e;
}

// Turns a stored date value into a QDate for the editor. A null or unparsable value gives today, a
// date-time keeps only its date, and text is read from its first ten characters as ISO, so
// "YYYY-MM-DD hh:mm" still parses. Because loadEditor sets dates with m_loading on, this fallback
// only changes what the editor shows, not the record.
QDate dateOf(const QVariant& v) {
    if (v.isNull()) return QDate::currentDate();
    if (v.metaType().id() == QMetaType::QDate) return v.toDate();
    if (v.metaType().id() == QMetaType::QDateTime) return v.toDateTime().date();
    const QDate d = QDate::fromString(v.toString().left(10), Qt::ISODate);
    return d.isValid() ? d : QDate::currentDate();
}

} // namespace

Tfmxj_Award_Punish::Tfmxj_Award_Punish(QWidget* parent)
    : TMBFM_BaseInfo(QString::fromLatin1(kWindowKey), QStringLiteral("学生奖励/处分"), parent) {
    setMinimumSize(960, 560);
    // The table and "Award.Dat" go to useTable, and the award rules are installed on the object it
    // returns before any widget is built.
    applyAwardRules(useTable(core::table(QStringLiteral("xj_Award_Punish")), QStringLiteral("Award.Dat")));

    // the grid on the right, the panels on its left
    auto* row = new QHBoxLayout;
    // The row takes all the host's stretch and holds the editor, the search panel and the grid
    // side by side, in that order.
    m_gridHostLayout->addLayout(row, 1);

    pnEditor = new QFrame(m_gridHost);
    pnEditor->setObjectName(QStringLiteral("pnEditor"));
    pnEditor->setFrameShape(QFrame::StyledPanel);
    pnEditor->setMinimumWidth(320);
    auto* form = new QFormLayout(pnEditor);
    edtDepartNO = combo(pnEditor, "edtDepartNO");
    lbDepartName = new QLabel(pnEditor);
    lbDepartName->setObjectName(QStringLiteral("lbDepartName"));
    edtClassNO = combo(pnEditor, "edtClassNO");
    lbClassName = new QLabel(pnEditor);
    lbClassName->setObjectName(QStringLiteral("lbClassName"));
    edtStudentNO = combo(pnEditor, "edtStudentNO");
    edtStudentName = edit(pnEditor, "edtStudentName", 15);
    edtAward_PunishType = combo(pnEditor, "edtAward_PunishType");
    // Each item carries the stored code as its data, so flagChosen writes T or F while the user
    // sees the word.
    edtAward_PunishType->addItem(QStringLiteral("奖励"), QStringLiteral("T"));
    edtAward_PunishType->addItem(QStringLiteral("处分"), QStringLiteral("F"));
    edtTheLevel = combo(pnEditor, "edtTheLevel");
    edtTheReason = edit(pnEditor, "edtTheReason", 255);
    edtTheOrderUnit = edit(pnEditor, "edtTheOrderUnit", 200);
    edtOrderDate = dateEdit(pnEditor, "edtOrderDate");
    edtOPMan = edit(pnEditor, "edtOPMan", 15);
    edtOPDate = dateEdit(pnEditor, "edtOPDate");
    edtShowItInStdDangAnID = combo(pnEditor, "edtShowItInStdDangAnID");
    // These are plain T and F items; loadEditor matches the stored value, upper-cased, against
    // their text.
    edtShowItInStdDangAnID->addItems({QStringLiteral("T"), QStringLiteral("F")});
    // Puts a code picker and its name label in one row, with the label taking the spare width.
    const auto withName = [this](QComboBox* box, QLabel* name) {
        auto* w = new QWidget(pnEditor);
        auto* l = new QHBoxLayout(w);
        l->setContentsMargins(0, 0, 0, 0);
        l->addWidget(box);
        l->addWidget(name, 1);
        return w;
    };
    form->addRow(QStringLiteral("科系代码"), withName(edtDepartNO, lbDepartName));
    form->addRow(QStringLiteral("班级代码"), withName(edtClassNO, lbClassName));
    form->addRow(QStringLiteral("学号"), edtStudentNO);
    form->addRow(QStringLiteral("姓名"), edtStudentName);
    form->addRow(QStringLiteral("奖惩标志"), edtAward_PunishType);
    form->addRow(QStringLiteral("奖惩级别"), edtTheLevel);
    form->addRow(QStringLiteral("奖惩原因"), edtTheReason);
    form->addRow(QStringLiteral("发文单位"), edtTheOrderUnit);
    form->addRow(QStringLiteral("发文日期"), edtOrderDate);
    form->addRow(QStringLiteral("输入人"), edtOPMan);
    form->addRow(QStringLiteral("输入日期"), edtOPDate);
    form->addRow(QStringLiteral("在学籍档案里显示否"), edtShowItInStdDangAnID);
    row->addWidget(pnEditor);

    pnLeft_Seek = new QFrame(m_gridHost);
    pnLeft_Seek->setObjectName(QStringLiteral("pnLeft_Seek"));
    pnLeft_Seek->setFrameShape(QFrame::StyledPanel);
    pnLeft_Seek->setMinimumWidth(300);
    auto* sg = new QGridLayout(pnLeft_Seek);
    const auto box = [this](const char* name, const QString& text) {
        auto* b = new QCheckBox(text, pnLeft_Seek);
        b->setObjectName(QString::fromLatin1(name));
        return b;
    };
    cbSeekDepart = box("cbSeekDepart", QStringLiteral("科系"));
    edtSeekDepartNO = combo(pnLeft_Seek, "edtSeekDepartNO");
    cbSeekClass = box("cbSeekClass", QStringLiteral("班级"));
    edtSeekClassNO = edit(pnLeft_Seek, "edtSeekClassNO", 15);
    cbSeekStudent = box("cbSeekStudent", QStringLiteral("学号"));
    edtSeekStudentNO = edit(pnLeft_Seek, "edtSeekStudentNO", 15);
    cbSeekName = box("cbSeekName", QStringLiteral("姓名"));
    edtSeekName = edit(pnLeft_Seek, "edtSeekName", 15);
    cbSeekDate = box("cbSeekDate", QStringLiteral("决定时间"));
    edtSeekDate1 = dateEdit(pnLeft_Seek, "edtSeekDate1");
    // The search range starts on the first day of the current year; the end date keeps the
    // DateInput default.
    edtSeekDate1->setDate(QDate(QDate::currentDate().year(), 1, 1));
    edtSeekDate2 = dateEdit(pnLeft_Seek, "edtSeekDate2");
    cbOnlyAward = box("cbOnlyAward", QStringLiteral("只显示奖励"));
    cbOnlyPunish = box("cbOnlyPunish", QStringLiteral("只显示处分"));
    sg->addWidget(cbSeekDepart, 0, 0);
    sg->addWidget(edtSeekDepartNO, 0, 1);
    sg->addWidget(cbSeekClass, 1, 0);
    sg->addWidget(edtSeekClassNO, 1, 1);
    sg->addWidget(cbSeekStudent, 2, 0);
    sg->addWidget(edtSeekStudentNO, 2, 1);
    sg->addWidget(cbSeekName, 3, 0);
    sg->addWidget(edtSeekName, 3, 1);
    sg->addWidget(cbSeekDate, 4, 0);
    sg->addWidget(edtSeekDate1, 4, 1);
    sg->addWidget(edtSeekDate2, 5, 1);
    sg->addWidget(cbOnlyAward, 6, 0, 1, 2);
    sg->addWidget(cbOnlyPunish, 7, 0, 1, 2);
    btnDoSeek = new QPushButton(QStringLiteral("查找"), pnLeft_Seek);
    btnDoSeek->setObjectName(QStringLiteral("btnDoSeek"));
    btnHideSeek = new QPushButton(QStringLiteral("隐藏"), pnLeft_Seek);
    btnHideSeek->setObjectName(QStringLiteral("btnHideSeek"));
    sg->addWidget(btnDoSeek, 8, 0);
    sg->addWidget(btnHideSeek, 8, 1);
    sg->setRowStretch(9, 1);
    row->addWidget(pnLeft_Seek);
    // The panel stays hidden until btnSeekClick shows it, and the hide button or the start of an
    // edit hides it again.
    pnLeft_Seek->hide();

    // the grid fills the rest
    auto* gridHost = new QWidget(m_gridHost);
    auto* gridLay = new QVBoxLayout(gridHost);
    gridLay->setContentsMargins(0, 0, 0, 0);
    // m_gridHost and its layout are swapped to a fresh widget around createMainGrid and restored
    // afterwards, so the grid is built inside that widget, which then takes the third place in the
    // row.
    QWidget* host = m_gridHost;
    QVBoxLayout* hostLay = m_gridHostLayout;
    m_gridHost = gridHost;
    m_gridHostLayout = gridLay;
    QVector<db::ColumnSpec> cols =
        describedColumns({QStringLiteral("DepartNO"), QStringLiteral("ClassNO"), QStringLiteral("StudentNO"),
                          QStringLiteral("StudentName"), QStringLiteral("Award_Punish_ID=奖惩标志"),
                          QStringLiteral("TheLevel=奖惩级别"), QStringLiteral("TheReason=奖惩原因"),
                          QStringLiteral("TheOrderUnit=发文单位"), QStringLiteral("OrderDate=发文日期"),
                          QStringLiteral("ShowItInStdDangAnID=在学籍档案里显示否"),
                          QStringLiteral("OPMan=输入人"), QStringLiteral("OPDate=输入日期")});
    // The flag column shows the text from awardFlagText, so T or t reads 奖励 and F or f reads 处分,
    // while the stored value stays as it is.
    for (db::ColumnSpec& c : cols)
        if (c.field == QLatin1String("Award_Punish_ID")) {
            c.kind = db::ColumnSpec::Kind::Text;
            c.display = [](const QVariant& v) -> QVariant { return awardFlagText(v.toString()); };
        }
    createMainGrid(cols);
    m_gridHost = host;
    m_gridHostLayout = hostLay;
    row->addWidget(gridHost, 1);

    // the editor writes what is chosen or typed into the record
    connect(edtDepartNO, &QComboBox::activated, this, [this] { guarded([this] { departChosen(); }); });
    connect(edtClassNO, &QComboBox::activated, this, [this] { guarded([this] { classChosen(); }); });
    connect(edtStudentNO, &QComboBox::activated, this, [this] { guarded([this] { studentChosen(); }); });
    connect(edtAward_PunishType, &QComboBox::activated, this, [this] { guarded([this] { flagChosen(); }); });
    // currentIndexChanged also fires on programmatic changes; write drops those while m_loading is
    // set, and fillLevels blocks this box's signals while it refills.
    connect(edtTheLevel, &QComboBox::currentIndexChanged, this,
            [this] { write("TheLevel", edtTheLevel->currentText()); });
    connect(edtShowItInStdDangAnID, &QComboBox::currentIndexChanged, this,
            [this] { write("ShowItInStdDangAnID", edtShowItInStdDangAnID->currentText()); });
    // textEdited fires only when the user types, not on setText, so loadEditor writes nothing back
    // through these.
    connect(edtStudentName, &QLineEdit::textEdited, this,
            [this](const QString& t) { write("StudentName", t); });
    connect(edtTheReason, &QLineEdit::textEdited, this, [this](const QString& t) { write("TheReason", t); });
    connect(edtTheOrderUnit, &QLineEdit::textEdited, this,
            [this](const QString& t) { write("TheOrderUnit", t); });
    connect(edtOPMan, &QLineEdit::textEdited, this, [this](const QString& t) { write("OPMan", t); });
    // dateChanged fires on setDate too, which is why write checks m_loading.
    connect(edtOrderDate, &QDateTimeEdit::dateChanged, this,
            [this](const QDate& d) { write("OrderDate", d); });
    connect(edtOPDate, &QDateTimeEdit::dateChanged, this, [this](const QDate& d) { write("OPDate", d); });
    connect(btnDoSeek, &QPushButton::clicked, this, [this] { guarded([this] { doSeek(); }); });
    connect(btnHideSeek, &QPushButton::clicked, pnLeft_Seek, &QWidget::hide);
}

void Tfmxj_Award_Punish::btnInitSetClick() {
    // Without the A001 rights the user is told, and InitRefused is thrown before any base
    // initialisation or query runs.
    if (!initRights(QStringLiteral("A001"))) {
        ErrMsg(QStringLiteral("对不起，在当前模块中您没有任何执行权限！\n系统将强行退出此模块！"));
        throw InitRefused();
    }
    TMBFM_BaseInfo::btnInitSetClick();
    // One rights filter serves the list and both department pickers, so the departments listed and
    // offered come from the same restriction.
    const DeptRightsFilter rights = DepartRightsSQL(false);
    const AwardQuery list = awardListQuery(rights);
    openList(list.sql, list.params);
    const QString departs = QStringLiteral("select DepartNO, DepartName from bs_Depart where DepartNO in ") +
                            rights.sql + QStringLiteral(" order by DepartNO");
    fillCodePicker(edtDepartNO, *connection(), departs, rights.params);
    fillCodePicker(edtSeekDepartNO, *connection(), departs, rights.params);
    // An empty flag loads the award and punishment levels together until a record is loaded.
    fillLevels(QString());
    pnLeft_Seek->hide();
    // Clicking the set-buttons button brings the toolbar, the grid and the editor visibility into
    // line with the list just opened.
    btnSetBtns->click();
}

void Tfmxj_Award_Punish::openList(const QString& sql, const QVariantMap& params) {
    adoMain->close();
    adoMain->setCommandText(sql);
    // Parameters are cleared before rebinding, so bindings from an earlier search do not carry
    // over to a statement that lacks them.
    adoMain->clearParams();
    for (auto it = params.constBegin(); it != params.constEnd(); ++it)
        adoMain->setParam(it.key(), it.value());
    adoMain->open();
}

void Tfmxj_Award_Punish::btnSetBtnsClick() {
    TMBFM_BaseInfo::btnSetBtnsClick();
    // The grid is disabled and the editor shown only while the dataset is editing; entering an
    // edit also hides the search panel.
    const bool editing = adoMain->isEditing();
    DBGridEhMain->setEnabled(!editing);
    pnEditor->setVisible(editing);
    if (editing) pnLeft_Seek->hide();
}

void Tfmxj_Award_Punish::btnNewClick() {
    TMBFM_BaseInfo::btnNewClick();
    // Nothing is defaulted unless the base call actually put the dataset into insert mode.
    if (adoMain->state() != db::DataSetState::Insert) return;
    const QDate today = QDate::currentDate();
    // Both the decision date and the input date default to today before the editor is loaded, so
    // it shows them.
    adoMain->setValue(QStringLiteral("OrderDate"), today);
    adoMain->setValue(QStringLiteral("OPDate"), today);
    loadEditor();
    btnSetBtns->click();
}

void Tfmxj_Award_Punish::btnEditClick() {
    // An edit is ignored when the list is closed or has no record.
    if (!adoMain->isOpen() || adoMain->isEmpty()) return;
    TMBFM_BaseInfo::btnEditClick();
    loadEditor();
}

void Tfmxj_Award_Punish::loadEditor() {
    // m_loading stays set for the whole copy, so the signals raised by filling the widgets do not
    // write back into the record.
    m_loading = true;
    const auto text = [this](const char* f) {
        return adoMain->value(QString::fromLatin1(f)).toString().trimmed();
    };
    const QString depart = text("DepartNO");
    // A stored department that is not among the picker's items clears the picker instead of
    // leaving an earlier choice; the value of the expression is discarded.
    pickCode(edtDepartNO, depart) || (edtDepartNO->setCurrentIndex(-1), false);
    lbDepartName->setText(pickerName(edtDepartNO));
    // The class and student pickers are refilled from the record's own codes, not from the user's
    // last choices.
    fillCodePicker(
        edtClassNO, *connection(),
        QStringLiteral("select ClassNO, ClassName from bs_Class where DepartNO=:DepartNO order by ClassNO"),
        {{QStringLiteral("DepartNO"), depart}});
    pickCode(edtClassNO, text("ClassNO"));
    lbClassName->setText(pickerName(edtClassNO));
    fillCodePicker(
        edtStudentNO, *connection(),
        QStringLiteral(
            "select StudentNO, StudentName from bs_Student where ClassNO=:ClassNO order by StudentNO"),
        {{QStringLiteral("ClassNO"), text("ClassNO")}});
    pickCode(edtStudentNO, text("StudentNO"));
    edtStudentName->setText(text("StudentName"));
    const QString flag = text("Award_Punish_ID");
    // The stored flag is upper-cased to match the item data T or F; a blank or any other value
    // leaves no selection.
    edtAward_PunishType->setCurrentIndex(flag.isEmpty() ? -1 : edtAward_PunishType->findData(flag.toUpper()));
    // fillLevels clears the level box, so the stored level is picked afterwards by its text; a
    // level missing from the list leaves no selection.
    fillLevels(flag);
    edtTheLevel->setCurrentIndex(edtTheLevel->findText(text("TheLevel")));
    edtTheReason->setText(text("TheReason"));
    edtTheOrderUnit->setText(text("TheOrderUnit"));
    edtOrderDate->setDate(dateOf(adoMain->value(QStringLiteral("OrderDate"))));
    edtOPMan->setText(text("OPMan"));
    edtOPDate->setDate(dateOf(adoMain->value(QStringLiteral("OPDate"))));
    edtShowItInStdDangAnID->setCurrentIndex(
        edtShowItInStdDangAnID->findText(text("ShowItInStdDangAnID").toUpper()));
    m_loading = false;
}

void Tfmxj_Award_Punish::write(const char* field, const QVariant& value) {
    // The value reaches the record only while the dataset is editing and no load is running.
    if (m_loading || !adoMain->isEditing()) return;
    adoMain->setValue(QString::fromLatin1(field), value);
}

// A new department refills the classes for it and empties the class name and the student list; the
// record's ClassNO and StudentNO keep their values until new ones are chosen.
void Tfmxj_Award_Punish::departChosen() {
    const QString depart = pickerCode(edtDepartNO);
    lbDepartName->setText(pickerName(edtDepartNO));
    write("DepartNO", depart);
    fillCodePicker(
        edtClassNO, *connection(),
        QStringLiteral("select ClassNO, ClassName from bs_Class where DepartNO=:DepartNO order by ClassNO"),
        {{QStringLiteral("DepartNO"), depart}});
    lbClassName->clear();
    edtStudentNO->clear();
}

void Tfmxj_Award_Punish::classChosen() {
    const QString classNo = pickerCode(edtClassNO);
    lbClassName->setText(pickerName(edtClassNO));
    write("ClassNO", classNo);
    fillCodePicker(
        edtStudentNO, *connection(),
        QStringLiteral(
            "select StudentNO, StudentName from bs_Student where ClassNO=:ClassNO order by StudentNO"),
        {{QStringLiteral("ClassNO"), classNo}});
}

// Choosing a student copies the picker's name into the name field and into the record.
void Tfmxj_Award_Punish::studentChosen() {
    write("StudentNO", pickerCode(edtStudentNO));
    const QString name = pickerName(edtStudentNO);
    edtStudentName->setText(name);
    write("StudentName", name);
}

void Tfmxj_Award_Punish::flagChosen() {
    // The item data, not the shown word, is written, so the record gets T or F; the level list is
    // then narrowed to that type.
    const QString flag = edtAward_PunishType->currentData().toString();
    write("Award_Punish_ID", flag);
    fillLevels(flag);
}

void Tfmxj_Award_Punish::fillLevels(const QString& flag) {
    // Signals are blocked during the refill, so clearing and adding items writes no level into the
    // record.
    const QSignalBlocker block(edtTheLevel);
    const AwardQuery q = awardLevelsQuery(flag);
    edtTheLevel->clear();
    db::Command cmd(*connection(), q.sql);
    for (auto it = q.params.constBegin(); it != q.params.constEnd(); ++it)
        cmd.bind(it.key(), it.value());
    cmd.exec();
    while (cmd.next())
        edtTheLevel->addItem(cmd.value(QStringLiteral("Name")).toString().trimmed());
    edtTheLevel->setCurrentIndex(-1);
}

void Tfmxj_Award_Punish::btnSaveClick() {
    // Only a record being edited is checked; the message lists all six required fields, whichever
    // one is missing.
    if (adoMain->isEditing()) {
        const QString missing = awardMissingField(*adoMain, adoMain->recNo());
        if (!missing.isEmpty()) {
            ErrMsg(kAwardIncomplete);
            return;
        }
    }
    saveMain();
}

void Tfmxj_Award_Punish::btnDeleteClick() {
    deleteCurrent(QStringLiteral("数据删除后无法再恢复，确认删除吗？"),
                  QStringLiteral("删除数据时出错！原因："));
}

void Tfmxj_Award_Punish::btnSeekClick() {
    // The search panel cannot be opened during an edit.
    if (adoMain->isEditing()) return;
    pnLeft_Seek->show();
}

// Every box and value is read, ticked or not; awardSearchQuery uses only the values whose box is
// ticked. The department comes from the picker's code, the other values from typed text.
AwardCriteria Tfmxj_Award_Punish::criteria() const {
    AwardCriteria c;
    c.byDepart = cbSeekDepart->isChecked();
    c.departNo = pickerCode(edtSeekDepartNO);
    c.byClass = cbSeekClass->isChecked();
    c.classNo = edtSeekClassNO->text();
    c.byStudent = cbSeekStudent->isChecked();
    c.studentNo = edtSeekStudentNO->text();
    c.byName = cbSeekName->isChecked();
    c.name = edtSeekName->text();
    c.byDate = cbSeekDate->isChecked();
    c.from = edtSeekDate1->date();
    c.to = edtSeekDate2->date();
    c.onlyAwards = cbOnlyAward->isChecked();
    c.onlyPunishments = cbOnlyPunish->isChecked();
    return c;
}

void Tfmxj_Award_Punish::doSeek() {
    // Each search takes a fresh rights filter and replaces the list, then the buttons are
    // refreshed for the new rows.
    const AwardQuery q = awardSearchQuery(criteria(), DepartRightsSQL(false));
    openList(q.sql, q.params);
    btnSetBtns->click();
}

} // namespace tavu::vardosi
