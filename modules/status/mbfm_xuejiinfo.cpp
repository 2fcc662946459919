/*
 * Gives the shared base window for student status documents (学籍), kept in one table named by the
 * subclass. It has a read-only list, an editing panel shown only while a document is being edited,
 * and approval through callApproval. The editing widgets are bound to fields through m_bindings.
 * showDocument copies the current row into them with m_showing set, and their change signals write
 * back through writeField, which does nothing while m_showing is set or when not editing. The
 * pickers cascade: a department reloads the classes, a class reloads the students the window's
 * kind may take, and a student copies his data into the document.
 */
#include "modules/status/mbfm_xuejiinfo.h"

#include "common/core/maintenance.h"
#include "common/depttree.h"
#include "common/globals.h"
#include "common/grid/datagrid.h"
#include "common/input/dateinput.h"
#include "common/input/pickbox.h"
#include "common/msg.h"
#include "modules/status/approval_call.h"
#include "modules/status/recordcard.h"
#include "modules/status/status_pickers.h"
#include "modules/status/vardosi_windows.h"
#include "platform/db/connection.h"
#include "platform/db/dataset.h"
#include "platform/db/transaction.h"

#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSysInfo>
#include <QVBoxLayout>

namespace tavu::vardosi {

namespace {

// 1900-01-01 stands for "no date" in the date inputs. Showing maps a null or earlier date to it,
// and writing maps it, or any earlier date, to null.
const QDate kNoDate(1900, 1, 1);

// Compares two texts with surrounding blanks ignored and without regard to case.
bool sameText(const QString& a, const QString& b) {
    return a.trimmed().compare(b.trimmed(), Qt::CaseInsensitive) == 0;
}

// Gives an empty string when the data set is closed or empty, or has no such field.
QString currentText(const db::DataSet& ds, const QString& field) {
    if (!ds.isOpen() || ds.isEmpty() || !ds.hasField(field)) return QString();
    return ds.value(field).toString().trimmed();
}

// Columns the list does not show: the creation stamps of the workstation and the row id.
bool hiddenColumn(const core::ColumnDesc& c) {
    static const QStringList hidden{QStringLiteral("LoginUserID"), QStringLiteral("SystemDate"),
                                    QStringLiteral("HostName"), QStringLiteral("OPID")};
    // Identity columns are hidden too, as well as the four named stamp columns in any case.
    return c.kind == core::ColumnKind::Identity || hidden.contains(c.name, Qt::CaseInsensitive);
}

} // namespace

TMBFM_XueJiInfo::TMBFM_XueJiInfo(const QString& name, const QString& caption, const QString& table,
                                 QWidget* parent)
    : TMBFM_BaseInfo(name, caption, parent), m_table(table) {
    const core::TableDesc& desc = core::table(table);
    useTable(desc, QStringLiteral("XueJi.Dat"));

    // The lookup data sets are created without a connection; btnInitSetClick gives them one later.
    const auto lookup = [this](const char* objName) {
        auto* ds = new db::DataSet(nullptr, this);
        ds->setObjectName(QString::fromLatin1(objName));
        return ds;
    };
    adoDepart_lookup = lookup("adoDepart_lookup");
    adoClass_lookup = lookup("adoClass_lookup");
    adoAllSTDNO_Lookup = lookup("adoAllSTDNO_Lookup");
    adoNation_Lookup = lookup("adoNation_Lookup");
    adoLeague_Lookup = lookup("adoLeague_Lookup");

    // The editing panel on the left of the list.
    auto* body = new QWidget(m_gridHost);
    body->setObjectName(QStringLiteral("pnBody"));
    auto* bodyLay = new QHBoxLayout(body);
    bodyLay->setContentsMargins(0, 0, 0, 0);
    pnEditor = new QFrame(body);
    pnEditor->setObjectName(QStringLiteral("pnEditor"));
    pnEditor->setFrameShape(QFrame::StyledPanel);
    pnEditor->setMinimumWidth(340);
    pnEditor->setMaximumWidth(420);
    bodyLay->addWidget(pnEditor);
    auto* gridHost = new QWidget(body);
    auto* gridLay = new QVBoxLayout(gridHost);
    gridLay->setContentsMargins(0, 0, 0, 0);
    bodyLay->addWidget(gridHost, 1);
    m_gridHostLayout->addWidget(body);
    // From here on the base's grid host is the widget to the right of the editor, so
    // createMainGrid puts the list beside the panel.
    m_gridHost = gridHost;
    m_gridHostLayout = gridLay;
    buildEditor();
    // The panel stays hidden until btnSetBtnsClick finds the data set editing.
    pnEditor->hide();

    QStringList columns;
    for (const core::ColumnDesc& c : desc.columns)
        if (!hiddenColumn(c)) columns << c.name;
    QVector<db::ColumnSpec> specs = describedColumns(columns);
    for (db::ColumnSpec& c : specs) {
        const core::ColumnDesc* d = desc.column(c.field);
        if (d && d->isDate()) c.kind = db::ColumnSpec::Kind::Date; // dates only: the time is not used
        if (c.field.compare(QLatin1String("CheckID"), Qt::CaseInsensitive) == 0)
            c.display = [](const QVariant& v) -> QVariant {
                return sameText(v.toString(), QStringLiteral("T")) ? QStringLiteral("√") : QString();
            };
    }
    createMainGrid(specs);
    DBGridEhMain->setGridReadOnly(true);
    // The viewport filter catches double-clicks for the record card (see eventFilter).
    DBGridEhMain->viewport()->installEventFilter(this);

    btnSeek->show();
    btnCheck->show();
    btnCheck->setText(QStringLiteral("审核"));
    btnCheck->setAccessibleName(QStringLiteral("审核"));
    layoutToolButtons();

    adoMain->afterScroll = [this](db::DataSet&) {
        guarded([this] {
            showDocument();
            btnSetBtns->click();
        });
    };
}

TMBFM_XueJiInfo::~TMBFM_XueJiInfo() = default;

QLineEdit* TMBFM_XueJiInfo::makeEdit(const char* name, int maxLength, bool readOnly) {
    auto* e = new QLineEdit(pnEditor);
    e->setObjectName(QString::fromLatin1(name));
    // A length of 0 or less leaves the edit's default maximum.
    if (maxLength > 0) e->setMaxLength(maxLength);
    e->setReadOnly(readOnly);
    return e;
}

DateInput* TMBFM_XueJiInfo::makeDate(const char* name, bool readOnly) {
    auto* d = new DateInput(pnEditor);
    d->setObjectName(QString::fromLatin1(name));
    d->setCalendarPopup(!readOnly);
    d->setEmptyAllowed(true); // the minimum stands for "no date"
    // Every date input starts at "no date".
    d->setDate(kNoDate);
    d->setReadOnly(readOnly);
    return d;
}

QHBoxLayout* TMBFM_XueJiInfo::codeNameRow(QComboBox* code, QLineEdit* name) {
    auto* row = new QHBoxLayout;
    row->addWidget(code, 1);
    row->addWidget(name, 1);
    return row;
}

QComboBox* TMBFM_XueJiInfo::makeCombo(const char* name) {
    auto* c = new PickBox(pnEditor);
    c->setTakesTyped(true);
    c->setObjectName(QString::fromLatin1(name));
    c->setMinimumContentsLength(8);
    c->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    return c;
}

void TMBFM_XueJiInfo::buildEditor() {
    auto* lay = new QVBoxLayout(pnEditor);
    m_form = new QFormLayout;
    m_form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    lay->addLayout(m_form);
    edtXJDepartNO = makeCombo("edtXJDepartNO");
    edtXJDepartName = makeEdit("edtXJDepartName", 0, true);
    m_form->addRow(QStringLiteral("科系代码："), codeNameRow(edtXJDepartNO, edtXJDepartName));
    edtXJClassNO = makeCombo("edtXJClassNO");
    edtXJClassName = makeEdit("edtXJClassName", 0, true);
    m_form->addRow(QStringLiteral("班级代码："), codeNameRow(edtXJClassNO, edtXJClassName));
    // The code pickers share their row with the name beside them: each is named for itself.
    edtXJDepartNO->setAccessibleName(QStringLiteral("科系代码"));
    edtXJDepartName->setAccessibleName(QStringLiteral("科系名称"));
    edtXJClassNO->setAccessibleName(QStringLiteral("班级代码"));
    edtXJClassName->setAccessibleName(QStringLiteral("班级名称"));
    edtXJStudentNO_Lookup = makeCombo("edtXJStudentNO_Lookup");
    m_form->addRow(QStringLiteral("选择学生："), edtXJStudentNO_Lookup);
    edtXJStudentNO = makeEdit("edtXJStudentNO", 15, true);
    m_form->addRow(QStringLiteral("学号："), edtXJStudentNO);
    edtXJStudentName = makeEdit("edtXJStudentName", 15, true);
    m_form->addRow(QStringLiteral("姓名："), edtXJStudentName);
    edtXJSex = makeCombo("edtXJSex");
    edtXJSex->addItems({QString(), QStringLiteral("男"), QStringLiteral("女")});
    m_form->addRow(QStringLiteral("性别："), edtXJSex);
    edtXJTurnDate = makeDate("edtXJTurnDate");
    m_form->addRow(QStringLiteral("异动日期："), edtXJTurnDate);
    edtXJTheReason = makeEdit("edtXJTheReason", 0);
    m_form->addRow(QStringLiteral("原因："), edtXJTheReason);

    auto* stamps = new QFormLayout;
    edtXJOPMan = makeEdit("edtXJOPMan", 0, true);
    stamps->addRow(QStringLiteral("经办人："), edtXJOPMan);
    edtXJCheckMan = makeEdit("edtXJCheckMan", 0, true);
    stamps->addRow(QStringLiteral("审核人："), edtXJCheckMan);
    edtCheckDate = makeDate("edtCheckDate", true);
    stamps->addRow(QStringLiteral("审核日期："), edtCheckDate);
    lay->addStretch();
    lay->addLayout(stamps);

    // When the table describes a positive length for TheReason, the reason edit takes that limit.
    if (core::table(m_table).column(QStringLiteral("TheReason"))) {
        const core::ColumnDesc* reason = core::table(m_table).column(QStringLiteral("TheReason"));
        if (reason->length > 0) edtXJTheReason->setMaxLength(reason->length);
    }
    // The department and class pickers are not bound; their close-up handlers write DepartNO and
    // ClassNO themselves.
    bindEdit(edtXJStudentNO, QStringLiteral("StudentNO"));
    bindEdit(edtXJStudentName, QStringLiteral("StudentName"));
    bindCombo(edtXJSex, QStringLiteral("Sex"));
    bindDate(edtXJTurnDate, QStringLiteral("OPDate"));
    bindEdit(edtXJTheReason, QStringLiteral("TheReason"));
    bindEdit(edtXJOPMan, QStringLiteral("OPMan"));
    bindEdit(edtXJCheckMan, QStringLiteral("CheckMan"));
    bindDate(edtCheckDate, QStringLiteral("CheckDate"));

    connect(edtXJDepartNO, qOverload<int>(&QComboBox::activated), this,
            [this](int) { guarded([this] { edtXJDepartNOCloseUp(); }); });
    // The refusal callback receives the text typed into the department box.
    static_cast<PickBox*>(edtXJDepartNO)->setRefusal([this](const QString& typed) {
        guarded([&] { edtXJDepartNONotInList(typed); });
    });
    connect(edtXJClassNO, qOverload<int>(&QComboBox::activated), this,
            [this](int) { guarded([this] { edtXJClassNOCloseUp(); }); });
    connect(edtXJStudentNO_Lookup, qOverload<int>(&QComboBox::activated), this,
            [this](int) { guarded([this] { edtXJStudentNO_LookupCloseUp(); }); });
}

void TMBFM_XueJiInfo::bindEdit(QLineEdit* edit, const QString& field) {
    m_bindings.append({edit, field});
    connect(edit, &QLineEdit::textEdited, this, [this, field](const QString& t) {
        // Blank text is written as null; other text is written as typed, without trimming.
        guarded([&] { writeField(field, t.trimmed().isEmpty() ? QVariant() : QVariant(t)); });
    });
}

void TMBFM_XueJiInfo::bindCombo(QComboBox* combo, const QString& field) {
    m_bindings.append({combo, field});
    // an item chosen, or a typed code taken as the clerk leaves the box
    connect(combo, &QComboBox::currentIndexChanged, this, [this, combo, field](int) {
        guarded([&] {
            // An empty code writes null.
            const QString code = codeOf(combo);
            writeField(field, code.isEmpty() ? QVariant() : QVariant(code));
        });
    });
}

void TMBFM_XueJiInfo::bindDate(DateInput* date, const QString& field) {
    m_bindings.append({date, field});
    connect(date, &QDateTimeEdit::dateChanged, this, [this, field](const QDate& d) {
        // Dates on or before 1900-01-01 are written as null.
        guarded([&] { writeField(field, d <= kNoDate ? QVariant() : QVariant(d)); });
    });
}

void TMBFM_XueJiInfo::writeField(const QString& field, const QVariant& value) {
    // This keeps showDocument from writing the values it displays back into the row, and ignores
    // input when no document is being edited or the table lacks the field.
    if (m_showing || !adoMain->isEditing() || !adoMain->hasField(field)) return;
    adoMain->setValue(field, value);
}

void TMBFM_XueJiInfo::showDocument() {
    // The flag is saved and restored and not just cleared, so a nested call, such as the one from
    // edtXJStudentNO_LookupCloseUp, does not end the outer display early.
    const bool was = m_showing;
    m_showing = true;
    const bool has = adoMain->isOpen() && !adoMain->isEmpty();
    for (const Binding& b : m_bindings) {
        const QVariant v = has && adoMain->hasField(b.field) ? adoMain->value(b.field) : QVariant();
        if (auto* e = qobject_cast<QLineEdit*>(b.widget)) {
            e->setText(v.toString().trimmed());
        } else if (auto* c = qobject_cast<QComboBox*>(b.widget)) {
            const QString t = v.toString().trimmed();
            // A stored code that is not in the picker is added as its own item, so it is still
            // shown.
            if (!showCode(c, t) && !t.isEmpty()) {
                c->addItem(t, t);
                c->setCurrentIndex(c->count() - 1);
            }
        } else if (auto* d = qobject_cast<DateInput*>(b.widget)) {
            // The field may hold a date or a date-time; either gives the date.
            const QDate date = v.toDate().isValid() ? v.toDate() : v.toDateTime().date();
            d->setDate(date.isValid() && date > kNoDate ? date : kNoDate);
        }
    }
    const QString depart = has ? currentText(*adoMain, QStringLiteral("DepartNO")) : QString();
    const QString cls = has ? currentText(*adoMain, QStringLiteral("ClassNO")) : QString();
    const QString student = has ? currentText(*adoMain, QStringLiteral("StudentNO")) : QString();
    showCode(edtXJDepartNO, depart);
    edtXJDepartName->setText(lookupName(edtXJDepartNO, depart));
    // Classes are reloaded only when the department differs from the lookup's current parameter,
    // and only once there is a connection.
    if (connection() && adoClass_lookup->param(QStringLiteral("DepartNO")).toString() != depart)
        reopenClasses(depart);
    // A class code not in the picker gives index -1, which leaves the picker blank.
    edtXJClassNO->setCurrentIndex(findCode(edtXJClassNO, cls));
    edtXJClassName->setText(lookupName(edtXJClassNO, cls));
    // A document being edited offers the students of its class again.
    if (adoMain->isEditing() && !cls.isEmpty() &&
        (!adoAllSTDNO_Lookup->isOpen() ||
         adoAllSTDNO_Lookup->param(QStringLiteral("ClassNO")).toString().compare(cls, Qt::CaseInsensitive) !=
             0))
        reopenStudents(cls);
    edtXJStudentNO_Lookup->setCurrentIndex(findCode(edtXJStudentNO_Lookup, student));
    // The previous flag is restored, which may still be set by an outer caller.
    m_showing = was;
}

void TMBFM_XueJiInfo::fillLookup(QComboBox* box, db::DataSet& ds, const QString& codeField,
                                 const QString& nameField) {
    // The edit text is kept across the refill, so whatever was shown or typed survives.
    const QString was = box->currentText();
    box->clear();
    // A leading empty item lets the picker stand for "nothing chosen".
    box->addItem(QString(), QString());
    if (ds.isOpen()) {
        const int codeCol = ds.fieldIndex(codeField);
        const int nameCol = ds.fieldIndex(nameField);
        for (int r = 0; r < ds.rowCount(); ++r) {
            const QString code = ds.value(r, codeCol).toString().trimmed();
            // Without a name column, every name is empty.
            const QString name = nameCol >= 0 ? ds.value(r, nameCol).toString().trimmed() : QString();
            box->addItem(code, code);
            // Names go under kNameRole, where lookupName reads them back.
            box->setItemData(box->count() - 1, name, kNameRole);
        }
    }
    if (!nameField.isEmpty()) listNamesBesideCodes(box);
    if (box->isEditable()) box->setEditText(was);
}

QString TMBFM_XueJiInfo::lookupName(QComboBox* box, const QString& code) {
    const int i = findCode(box, code);
    return i < 0 ? QString() : box->itemData(i, kNameRole).toString();
}

QString TMBFM_XueJiInfo::listStatement(const QString& rightsSql) const {
    // For a table T this gives "select * from T where 1=1 and DepartNO in " followed by the rights
    // text and "order by RowID".
    return QStringLiteral("  select * from %1   where 1=1    and DepartNO in ").arg(m_table) + rightsSql +
           QStringLiteral(" order by RowID");
}

void TMBFM_XueJiInfo::btnInitSetClick() {
    TMBFM_BaseInfo::btnInitSetClick();
    // Each lookup data set now shares the window's connection.
    for (db::DataSet* ds :
         {adoDepart_lookup, adoClass_lookup, adoAllSTDNO_Lookup, adoNation_Lookup, adoLeague_Lookup})
        ds->setConnection(connection());
    const DeptRightsFilter rights = DepartRightsSQL(false);
    adoDepart_lookup->close();
    adoDepart_lookup->clearParams();
    adoDepart_lookup->setCommandText(QStringLiteral("Select * from bs_Depart Where 1=1  and DepartNO in ") +
                                     rights.sql + QStringLiteral(" Order by DepartNO "));
    rights.bindTo(*adoDepart_lookup);
    adoDepart_lookup->open();
    // The flag is set so that the index changes made while filling the picker write nothing to the
    // document.
    m_showing = true;
    fillLookup(edtXJDepartNO, *adoDepart_lookup, QStringLiteral("DepartNO"), QStringLiteral("DepartName"));
    m_showing = false;
    adoClass_lookup->setCommandText(QStringLiteral(
        "select DepartNO, ClassNO, ClassName from bs_Class where DepartNO=:DepartNO order by ClassNO"));
    // This statement is replaced in reopenStudents, which adds the filter of the window's kind.
    adoAllSTDNO_Lookup->setCommandText(QStringLiteral(
        "select StudentNO, SN_NO, StudentName,Sex,JiGuan  from bs_Student  where  ClassNO=:ClassNO "));
    // The class picker starts from an empty department code.
    reopenClasses(QString());
}

void TMBFM_XueJiInfo::reopenClasses(const QString& depart) {
    adoClass_lookup->close();
    adoClass_lookup->setParam(QStringLiteral("DepartNO"), depart);
    adoClass_lookup->open();
    const bool was = m_showing;
    m_showing = true;
    fillLookup(edtXJClassNO, *adoClass_lookup, QStringLiteral("ClassNO"), QStringLiteral("ClassName"));
    // The class is cleared, as are its name and the student list, so no student of an earlier
    // class remains on offer.
    edtXJClassNO->setCurrentIndex(-1);
    edtXJClassName->clear();
    edtXJStudentNO_Lookup->clear();
    m_showing = was;
}

// Picks the extra where-text and its hint by the window's object name, compared without case. It
// returns false for a name it does not know, leaving both outputs untouched.
bool TMBFM_XueJiInfo::studentFilterOf(const QString& windowName, QString* filter, QString* hint) {
    const auto is = [&](const char* n) { return sameText(windowName, QString::fromLatin1(n)); };
    if (is("fmxj_TurnSchIn") || is("fmxj_BorrIn")) {
        *filter = QStringLiteral(" and 1=1 ");
        *hint = QString();
        return true;
    }
    if (is("fmxj_TurnSchOut")) {
        *filter = QStringLiteral(" and (IsTurnSchoolOut is NULL or IsTurnSchoolOut=0  ) ");
        *hint = QStringLiteral("已[转学到外校]的学生不会显示！");
        return true;
    }
    // These five kinds offer only students who have not moved out, been suspended, dropped out or
    // gone to study elsewhere.
    if (is("fmxj_TurnClass") || is("fmxj_BorrOut") || is("fmXj_FailGrade") || is("fmXj_DropOut") ||
        is("fmXj_Suspend")) {
        *filter = QStringLiteral(
            " and (IsTurnSchoolOut is NULL or IsTurnSchoolOut=0) and (IsSuspend is NULL or  IsSuspend=0)  "
            "and (IsDropOut is NULL or IsDropOut=0)  and (IsBorrowSTDOut is NULL or IsBorrowSTDOut=0) ");
        *hint = QStringLiteral("已[转学到外校]，[休学]，[开除/流失/退学/伤亡]，[外出借读]的学生不会显示！");
        return true;
    }
    return false;
}

void TMBFM_XueJiInfo::edtXJDepartNOCloseUp() {
    // The handler ignores changes while the display is being filled, and ignores an empty choice.
    if (m_showing) return;
    const QString depart = codeOf(edtXJDepartNO);
    if (depart.isEmpty()) return;
    edtXJDepartName->setText(lookupName(edtXJDepartNO, depart));
    // The code is written before the classes are reloaded; reopenClasses then clears the class and
    // the students.
    writeField(QStringLiteral("DepartNO"), depart);
    reopenClasses(depart);
}

// The box already shows the document's department again and takes the focus back.
void TMBFM_XueJiInfo::edtXJDepartNONotInList(const QString& typed) {
    ErrMsg(QStringLiteral("指定的科系代码不存在！\n科系代码：") + typed);
    // The classes of the typed code are loaded.
    reopenClasses(typed);
}

void TMBFM_XueJiInfo::edtXJClassNOCloseUp() {
    if (m_showing) return;
    const QString cls = codeOf(edtXJClassNO);
    if (cls.isEmpty()) return;
    edtXJClassName->setText(lookupName(edtXJClassNO, cls));
    writeField(QStringLiteral("ClassNO"), cls);
    reopenStudents(cls);
}

// The students of the class that the window's kind may take.
void TMBFM_XueJiInfo::reopenStudents(const QString& cls) {
    QString filter, hint;
    // For an unknown window kind, the handler shows the message and leaves the student list as it
    // was.
    if (!studentFilterOf(objectName(), &filter, &hint)) {
        ErrMsg(QStringLiteral("在继承的模块中没有发现当前学籍处理对应子过程！"));
        return;
    }
    adoAllSTDNO_Lookup->close();
    adoAllSTDNO_Lookup->clearParams();
    // The kind's filter is appended after the class condition.
    adoAllSTDNO_Lookup->setCommandText(
        QStringLiteral(
            "select StudentNO, SN_NO, StudentName,Sex,JiGuan  from bs_Student  where  ClassNO=:ClassNO ") +
        filter);
    adoAllSTDNO_Lookup->setParam(QStringLiteral("ClassNO"), cls);
    adoAllSTDNO_Lookup->open();
    const bool was = m_showing;
    m_showing = true;
    fillLookup(edtXJStudentNO_Lookup, *adoAllSTDNO_Lookup, QStringLiteral("StudentNO"),
               QStringLiteral("StudentName"));
    edtXJStudentNO_Lookup->setCurrentIndex(-1);
    m_showing = was;
    // The hint tells the clerk which students the list leaves out; it is empty for the transfer-in
    // kinds.
    edtXJStudentNO_Lookup->setToolTip(hint);
    edtXJStudentNO->setToolTip(hint);
}

void TMBFM_XueJiInfo::edtXJStudentNO_LookupCloseUp() {
    if (m_showing) return;
    const QString no = codeOf(edtXJStudentNO_Lookup);
    // locate moves the lookup to the chosen student, so the values below come from that row; if
    // the student is not found, nothing is written.
    if (no.isEmpty() || !adoAllSTDNO_Lookup->isOpen()) return;
    if (!adoAllSTDNO_Lookup->locate(QStringLiteral("StudentNO"), no)) return;
    edtXJStudentNO->setText(no);
    writeField(QStringLiteral("StudentNO"), no);
    writeField(QStringLiteral("StudentName"), adoAllSTDNO_Lookup->value(QStringLiteral("StudentName")));
    writeField(QStringLiteral("Sex"), adoAllSTDNO_Lookup->value(QStringLiteral("Sex")));
    // JiGuan is copied only when the document's table has that field.
    if (adoMain->hasField(QStringLiteral("JiGuan")))
        writeField(QStringLiteral("JiGuan"), adoAllSTDNO_Lookup->value(QStringLiteral("JiGuan")));
    // The editor is refreshed so that the copied values show at once.
    showDocument();
}

void TMBFM_XueJiInfo::btnSetBtnsClick() {
    TMBFM_BaseInfo::btnSetBtnsClick();
    const bool open = adoMain->isOpen();
    const bool editing = open && adoMain->isEditing();
    // Browsing counts only with no pending changes, so edit, delete and approval wait until cached
    // edits are saved or dropped.
    const bool browsing = open && adoMain->isBrowsing() && !adoMain->hasPendingChanges();
    const bool rows = open && !adoMain->isEmpty();
    const bool approved =
        rows && sameText(currentText(*adoMain, QStringLiteral("CheckID")), QStringLiteral("T"));
    // A document is the user's own when its LoginUserID matches gUserID. A blank user ID is never
    // taken as a match, even when the stamp is blank too.
    const bool own = rows && sameText(currentText(*adoMain, QStringLiteral("LoginUserID")), gUserID) &&
                     !gUserID.trimmed().isEmpty();
    // Only the user's own unapproved documents can be edited or deleted, and only with the
    // module's right to do so.
    btnEdit->setEnabled(browsing && m_flag.CanEdit && !approved && rows && own);
    btnDelete->setEnabled(browsing && m_flag.CanDelete && !approved && rows && own);
    // Only the drop-out and suspension windows can revoke an approval; their button switches
    // between approve and revoke according to the current row.
    const bool revocable = sameText(objectName(), QStringLiteral("fmXj_DropOut")) ||
                           sameText(objectName(), QStringLiteral("fmXj_Suspend"));
    if (revocable) {
        btnCheck->setEnabled(browsing && m_flag.CanCheck && rows);
        // With no rows, the mode keeps its earlier value.
        if (rows) m_checkMode = approved ? CheckMode::Revoke : CheckMode::Approve;
    } else {
        btnCheck->setEnabled(browsing && m_flag.CanCheck && !approved && rows);
    }
    showCheckCaption();
    // While editing, the editor is shown and the list is disabled, so the current row cannot move
    // under the editor.
    pnEditor->setVisible(editing);
    if (DBGridEhMain) {
        DBGridEhMain->setGridReadOnly(true);
        DBGridEhMain->setEnabled(!editing);
    }
}

void TMBFM_XueJiInfo::showCheckCaption() {
    const bool revoke = m_checkMode == CheckMode::Revoke;
    const QString text = revoke ? QStringLiteral("反审核") : QStringLiteral("审核");
    btnCheck->setText(text);
    btnCheck->setAccessibleName(text);
    btnCheck->setStyleSheet(revoke ? QStringLiteral("color: red;") : QString());
}

void TMBFM_XueJiInfo::btnNewClick() {
    TMBFM_BaseInfo::btnNewClick();
    // The stamps are set only when the base actually entered insert state.
    if (adoMain->state() != db::DataSetState::Insert) return;
    adoMain->setValue(QStringLiteral("OPMan"), gUserRealName);
    adoMain->setValue(QStringLiteral("OPDate"), QDate::currentDate());
    adoMain->setValue(QStringLiteral("LoginUserID"), gUserID);
    adoMain->setValue(QStringLiteral("SystemDate"), QDateTime::currentDateTime());
    // The host name is cut to 50 characters.
    adoMain->setValue(QStringLiteral("HostName"), QSysInfo::machineHostName().left(50));
    // A new document starts as not approved ("F").
    adoMain->setValue(QStringLiteral("CheckID"), QStringLiteral("F"));
    showDocument();
    btnSetBtns->click();
    edtXJDepartNO->setFocus();
}

void TMBFM_XueJiInfo::btnEditClick() {
    TMBFM_BaseInfo::btnEditClick();
    showDocument();
    edtXJDepartNO->setFocus();
}

void TMBFM_XueJiInfo::btnDeleteClick() {
    // Deletion runs only while browsing a list that has rows.
    if (!adoMain->isBrowsing() || adoMain->isEmpty()) return;
    deleteCurrent(QStringLiteral("数据删除后无法再恢复，确认删除吗？"), QStringLiteral("删除失败!原因:\n"));
    showDocument();
    btnSetBtns->click();
}

void TMBFM_XueJiInfo::btnSaveClick() {
    saveMain();
    showDocument();
    btnSetBtns->click();
}

void TMBFM_XueJiInfo::btnCancelClick() {
    TMBFM_BaseInfo::btnCancelClick();
    showDocument();
    btnSetBtns->click();
}

// Approval and revocation: the approval library applies the document to the student inside the
// window's transaction, the window marks the document in the same transaction and commits. Any
// failure rolls back the effects and the mark together; the list is read again either way.
void TMBFM_XueJiInfo::btnCheckClick() {
    // Approval needs a browsed, saved current row and a connection.
    if (!adoMain->isBrowsing() || adoMain->isEmpty() || adoMain->hasPendingChanges() || !connection()) return;
    // An unset mode is treated as approval.
    if (m_checkMode == CheckMode::None) m_checkMode = CheckMode::Approve;
    const int mode = int(m_checkMode);
    const QString studentNo = currentText(*adoMain, QStringLiteral("StudentNO"));
    const QVariant opDateValue = adoMain->value(QStringLiteral("OPDate"));
    const QDate opDate =
        opDateValue.toDate().isValid() ? opDateValue.toDate() : opDateValue.toDateTime().date();
    // The row is remembered, and the mark is then written to this same row.
    const int row = adoMain->recNo();
    core::Maintenance& m = maintenance();
    const core::RowRights rights = m.rights();
    QString failure;
    bool ok = false;
    {
        db::Transaction tx(*connection());
        // The operation date goes to the approval call as yyyy-MM-dd text, or as empty text when
        // it is missing.
        if (!callApproval(*connection(), gUserID, objectName(), studentNo,
                          opDate.isValid() ? opDate.toString(QStringLiteral("yyyy-MM-dd")) : QString(), mode,
                          gUserRealName)) {
            // When the call refuses, the transaction is rolled back and the handler returns
            // without reading the list again.
            tx.rollback();
            ErrMsg(QStringLiteral("数据[审核/反审核]失败！"));
            btnSetBtns->click();
            return;
        }
        // The mark is the approver's to write, whatever his right to edit documents.
        core::RowRights mark = rights;
        mark.canEdit = true;
        // The widened rights apply only to this save; they are put back below.
        m.setRights(mark);
        try {
            adoMain->setRecNo(row);
            adoMain->edit();
            if (m_checkMode == CheckMode::Approve) {
                adoMain->setValue(QStringLiteral("CheckID"), QStringLiteral("T"));
                adoMain->setValue(QStringLiteral("CheckMan"), gUserRealName);
                adoMain->setValue(QStringLiteral("CheckDate"), QDate::currentDate());
            } else {
                adoMain->setValue(QStringLiteral("CheckID"), QStringLiteral("F"));
                adoMain->setValue(QStringLiteral("CheckMan"), QVariant());
                adoMain->setValue(QStringLiteral("CheckDate"), QVariant());
            }
            // The save runs inside the transaction, and the transaction is committed only when the
            // save is done.
            const core::Result r = m.save();
            if (r.done()) {
                tx.commit();
                ok = true;
            } else {
                // A refusal's text is preferred to the error text.
                failure = r.refusal ? r.refusal.text : r.error;
            }
        } catch (const std::exception& e) {
            failure = core::errorTextOf(e);
        }
        // The rights are restored on every path out of the try, since its exceptions are caught
        // above.
        m.setRights(rights);
        if (!ok) tx.rollback();
    }
    // Any edit left open by a failure is dropped before the list is read again.
    if (adoMain->isEditing()) adoMain->cancel();
    adoMain->cancelUpdates();
    adoMain->reopen();
    if (ok)
        MsgBox(QStringLiteral("数据已成功审核/反审核！"), QStringLiteral("审核/反审核！"));
    else
        ErrMsg(QStringLiteral("数据[审核/反审核]失败！") + QStringLiteral("\n") + failure);
    showDocument();
    btnSetBtns->click();
}

bool TMBFM_XueJiInfo::eventFilter(QObject* watched, QEvent* event) {
    if (DBGridEhMain && watched == DBGridEhMain->viewport() && event->type() == QEvent::MouseButtonDblClick &&
        m_recordCard) {
        guarded([this] { openRecordCard(); });
        // The double-click is consumed, so the grid does not handle it too.
        return true;
    }
    return TMBFM_BaseInfo::eventFilter(watched, event);
}

void TMBFM_XueJiInfo::setRecordCardOnDoubleClick(bool on) {
    m_recordCard = on;
    // The grid's tooltip tells of the double-click only while the option is on.
    if (DBGridEhMain) DBGridEhMain->setToolTip(on ? kRecordCardHint : QString());
}

void TMBFM_XueJiInfo::openRecordCard() {
    if (!connection()) return;
    // With no current row, the student number is empty.
    vardosi::openRecordCard(*connection(), myDllConn, currentText(*adoMain, QStringLiteral("StudentNO")));
}

} // namespace tavu::vardosi
