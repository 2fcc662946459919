/*
 * Builds the non-modal student search window, with one grid row per criterion. Each row has a tick
 * box, its input and, for text criteria that may match a part, a 精确查找 box. loadLookups fills the
 * department, nationality and political-status drop-downs. criteria() reads every widget into a
 * StudentSearchCriteria. seek() turns those criteria into a query through studentSearchQuery and
 * passes it to the showResult callback, which runs it and returns the count shown at the bottom.
 * The lodging row exists only outside the bureau build, so criteria() checks for it before reading
 * it.
 */
#include "modules/base/stdsearch/stdsearch_window.h"

#include "common/dbfuncs.h"
#include "common/depttree.h"
#include "common/msg.h"
#include "platform/db/command.h"
#include "platform/db/connection.h"

#include "common/input/dateinput.h"
#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace tavu::prandel {

Tfmbs_SeekStudent::Tfmbs_SeekStudent(db::Connection* conn, const StudentWindowNames& names,
                                     ShowResultFn showResult, QWidget* parent)
    : QDialog(parent), m_conn(conn), m_n(names), m_showResult(std::move(showResult)) {
    setObjectName(QString::fromLatin1(kWindowKey));
    setWindowTitle(QStringLiteral("学生基本信息查询"));
    // Above the other windows, without blocking them.
    setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setModal(false);
    // Closing destroys the window, so the opener must not use its pointer after the user closes
    // it.
    setAttribute(Qt::WA_DeleteOnClose);
    const bool bureau = isBureauEdition(m_n);

    auto* box = new QGroupBox(QStringLiteral("查询条件"), this);
    auto* grid = new QGridLayout(box);
    // Only the input column stretches. The tick boxes and exact boxes keep their natural width.
    grid->setColumnStretch(1, 1);

    cbDepartNO = new QComboBox(box);
    cbDepartNO->setObjectName(QStringLiteral("cbDepartNO"));
    cbDepartNO->setMinimumWidth(200);
    chkDepartNO = addRow(grid, "chkDepartNO", QStringLiteral("系部/学部"), cbDepartNO);

    // The bureau build gives the class row its own object names, while the caption stays the same.
    edtClassNO = lineEdit(bureau ? "edtClassNO_L" : "edtClassNO");
    chkClassNO = addRow(grid, bureau ? "chkClassNO_L" : "chkClassNO", QStringLiteral("班级代码"), edtClassNO);

    edtStudentNO = lineEdit("edtStudentNO");
    chkStudentNO = addRow(grid, "chkStudentNO", QStringLiteral("学号"), edtStudentNO);

    edtStudentName = lineEdit("edtStudentName");
    chkNameExact = exactBox("chkNameExact");
    chkStudentName = addRow(grid, "chkStudentName", QStringLiteral("姓名"), edtStudentName, chkNameExact);

    auto* sexBox = new QWidget(box);
    auto* sexLay = new QHBoxLayout(sexBox);
    sexLay->setContentsMargins(0, 0, 0, 0);
    rbMale = new QRadioButton(QStringLiteral("男"), sexBox);
    rbMale->setObjectName(QStringLiteral("rbMale"));
    rbFemale = new QRadioButton(QStringLiteral("女"), sexBox);
    rbFemale->setObjectName(QStringLiteral("rbFemale"));
    sexLay->addWidget(rbMale);
    sexLay->addWidget(rbFemale);
    sexLay->addStretch();
    chkSex = addRow(grid, "chkSex", QStringLiteral("性别"), sexBox);

    cbNation = new QComboBox(box);
    cbNation->setObjectName(QStringLiteral("cbNation"));
    chkNationNO = addRow(grid, "chkNationNO", QStringLiteral("民族"), cbNation);

    cbLeague = new QComboBox(box);
    cbLeague->setObjectName(QStringLiteral("cbLeague"));
    chkLeagueNO = addRow(grid, "chkLeagueNO", QStringLiteral("政治面貌"), cbLeague);

    edtJiguan = lineEdit("edtJiguan");
    chkJiguanExact = exactBox("chkJiguanExact");
    chkJiguan = addRow(grid, "chkJiguan", QStringLiteral("籍贯"), edtJiguan, chkJiguanExact);

    edtBodyID = lineEdit("edtBodyID");
    chkBodyIDNO = addRow(grid, "chkBodyIDNO", QStringLiteral("身份证号"), edtBodyID);

    edtZipCode = lineEdit("edtZipCode");
    chkZipCode = addRow(grid, "chkZipCode", QStringLiteral("邮编"), edtZipCode);

    edtAddress = lineEdit("edtAddress");
    chkAddressExact = exactBox("chkAddressExact");
    chkAddress = addRow(grid, "chkAddress", QStringLiteral("家庭住址"), edtAddress, chkAddressExact);

    auto* dates = new QWidget(box);
    auto* datesLay = new QHBoxLayout(dates);
    datesLay->setContentsMargins(0, 0, 0, 0);
    // Both dates share a format, a calendar popup and a width. Only their names differ.
    const auto dateEdit = [&](const char* name, const QString& accessible) {
        auto* d = new DateInput(dates);
        d->setObjectName(QString::fromLatin1(name));
        d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        d->setCalendarPopup(true);
        d->setAccessibleName(accessible);
        d->setMinimumWidth(110);
        return d;
    };
    edtBirthFrom = dateEdit("edtBirthFrom", QStringLiteral("出生日期(从)"));
    edtBirthTo = dateEdit("edtBirthTo", QStringLiteral("出生日期(到)"));
    datesLay->addWidget(edtBirthFrom);
    datesLay->addWidget(new QLabel(QStringLiteral("--"), dates));
    datesLay->addWidget(edtBirthTo);
    datesLay->addStretch();
    chkBirthday = addRow(grid, "chkBirthday", QStringLiteral("出生日期(从--到)"), dates);

    edtFromSchool = lineEdit("edtFromSchool");
    chkFromSchoolExact = exactBox("chkFromSchoolExact");
    chkFromSchool =
        addRow(grid, "chkFromSchool", QStringLiteral("来源学校"), edtFromSchool, chkFromSchoolExact);

    edtParentName = lineEdit("edtParentName");
    chkParentNameExact = exactBox("chkParentNameExact");
    chkParentName =
        addRow(grid, "chkParentName", QStringLiteral("家长姓名"), edtParentName, chkParentNameExact);

    // In the bureau build chkLodge and cbLodge stay null, and criteria() relies on that null to
    // leave lodging off.
    if (!bureau) {
        cbLodge = new QComboBox(box);
        cbLodge->setObjectName(QStringLiteral("cbLodge"));
        // The item order must match the lodges table in criteria(): index 0 is a day student, 1 a
        // boarder, 2 empty.
        cbLodge->addItems({QStringLiteral("走读"), QStringLiteral("住宿"), QStringLiteral("[空]")});
        cbLodge->setCurrentIndex(0);
        chkLodge = addRow(grid, "chkLodge", QStringLiteral("住宿情况"), cbLodge);
    }

    // The count and the buttons.
    auto* bottom = new QHBoxLayout;
    auto* lbSumRec = new QLabel(QStringLiteral("一共找到记录数："), this);
    edtSumRec = new QLineEdit(this);
    edtSumRec->setObjectName(QStringLiteral("edtSumRec"));
    edtSumRec->setReadOnly(true);
    edtSumRec->setMaximumWidth(90);
    lbSumRec->setBuddy(edtSumRec);
    // The ampersand makes Alt+Z press the button.
    btnSeek = new QPushButton(QStringLiteral("查    找(&Z)"), this);
    btnSeek->setObjectName(QStringLiteral("btnSeek"));
    // Enter in any criterion starts the search.
    btnSeek->setDefault(true);
    btnSeek->setAutoDefault(true);
    btnClose = new QPushButton(QStringLiteral("关    闭(&Q)"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    btnClose->setAutoDefault(false);
    bottom->addWidget(lbSumRec);
    bottom->addWidget(edtSumRec);
    bottom->addStretch();
    bottom->addWidget(btnSeek);
    bottom->addWidget(btnClose);

    auto* lay = new QVBoxLayout(this);
    lay->addWidget(box);
    lay->addLayout(bottom);
    setMinimumWidth(520);

    connect(btnSeek, &QPushButton::clicked, this, [this] {
        // A database error during the search is shown instead of escaping the Qt slot.
        try {
            seek();
        } catch (const std::exception& e) {
            ErrMsg(exceptionText(e));
        }
    });
    // Because of WA_DeleteOnClose, this close also deletes the window.
    connect(btnClose, &QPushButton::clicked, this, &QDialog::close);
}

// The edit is created on the dialog. Adding it to the grid moves it into the group box.
QLineEdit* Tfmbs_SeekStudent::lineEdit(const char* name) {
    auto* e = new QLineEdit(this);
    e->setObjectName(QString::fromLatin1(name));
    e->setMinimumWidth(200);
    e->clear();
    return e;
}

QCheckBox* Tfmbs_SeekStudent::exactBox(const char* name) {
    auto* c = new QCheckBox(QStringLiteral("精确查找"), this);
    c->setObjectName(QString::fromLatin1(name));
    return c;
}

QCheckBox* Tfmbs_SeekStudent::addRow(QGridLayout* grid, const char* name, const QString& caption,
                                     QWidget* input, QWidget* extra) {
    // Each call appends below the rows already there, so the rows appear in the order the
    // constructor adds them.
    const int row = grid->rowCount();
    auto* chk = new QCheckBox(caption, grid->parentWidget());
    chk->setObjectName(QString::fromLatin1(name));
    // The input takes the row's caption as its accessible name, since its visible label is the
    // tick box.
    input->setAccessibleName(caption);
    grid->addWidget(chk, row, 0);
    grid->addWidget(input, row, 1);
    // The optional third column holds the exact box of criteria that may match a part.
    if (extra) grid->addWidget(extra, row, 2);
    return chk;
}

void Tfmbs_SeekStudent::loadLookups(const QStringList& nations, const QStringList& leagues) {
    cbDepartNO->clear();
    if (m_conn) {
        // The bureau's own window offers the bureau's departments, whatever the grants (they name the
        // bureau's departments, not the schools'); the others the departments the user may see.
        const DeptRightsFilter rights = m_n.browseOnly ? DeptRightsFilter{} : DepartRightsSQL(false);
        const QString table = m_n.browseOnly ? QStringLiteral("bs_Depart") : m_n.departTable;
        QString sql =
            QStringLiteral("Select DepartNO, DepartName from ") + table + QStringLiteral(" Where 1=1");
        if (!m_n.browseOnly) sql += QStringLiteral(" and DepartNO in ") + rights.sql;
        db::Command c(*m_conn, sql + QStringLiteral(" order by DepartNO "));
        rights.bindTo(c);
        c.exec();
        while (c.next()) {
            const QString code = c.value(0).toString().trimmed();
            // The item shows the department's display text but carries its code as data, and
            // criteria() reads that code.
            cbDepartNO->addItem(deptNodeText(c.value(1).toString().trimmed(), code), code);
        }
    }
    cbNation->clear();
    cbNation->addItems(nations);
    cbLeague->clear();
    cbLeague->addItems(leagues);
}

StudentSearchCriteria Tfmbs_SeekStudent::criteria() const {
    // A criterion without an exact box passes nullptr, which reads as not exact.
    const auto text = [](QCheckBox* on, QLineEdit* e, QCheckBox* exact = nullptr) {
        return TextCriterion{on->isChecked(), e->text(), exact && exact->isChecked()};
    };
    StudentSearchCriteria c;
    // The department row matches on the stored code, not the text shown in the drop-down.
    c.depart = {chkDepartNO->isChecked(), cbDepartNO->currentData().toString(), true};
    c.classNo = text(chkClassNO, edtClassNO);
    c.studentNo = text(chkStudentNO, edtStudentNO);
    c.name = text(chkStudentName, edtStudentName, chkNameExact);
    c.sexOn = chkSex->isChecked();
    // Neither button checked gives None, which studentSearchQuery refuses when the sex row is
    // ticked.
    c.sex = rbMale->isChecked()     ? SexChoice::Male
            : rbFemale->isChecked() ? SexChoice::Female
                                    : SexChoice::None;
    // Nationality and political status match on the text shown, exactly.
    c.nation = {chkNationNO->isChecked(), cbNation->currentText(), true};
    c.league = {chkLeagueNO->isChecked(), cbLeague->currentText(), true};
    c.jiGuan = text(chkJiguan, edtJiguan, chkJiguanExact);
    c.bodyId = text(chkBodyIDNO, edtBodyID);
    c.zipCode = text(chkZipCode, edtZipCode);
    c.address = text(chkAddress, edtAddress, chkAddressExact);
    c.birthOn = chkBirthday->isChecked();
    c.birthFrom = edtBirthFrom->date();
    c.birthTo = edtBirthTo->date();
    c.fromSchool = text(chkFromSchool, edtFromSchool, chkFromSchoolExact);
    c.parentName = text(chkParentName, edtParentName, chkParentNameExact);
    if (chkLodge) {
        c.lodgeOn = chkLodge->isChecked();
        static const LodgeChoice lodges[] = {LodgeChoice::DayStudent, LodgeChoice::Boarder,
                                             LodgeChoice::Empty};
        const int i = cbLodge->currentIndex();
        // An index outside 0 to 2, such as -1 for an empty combo, falls back to a day student.
        c.lodge = lodges[i >= 0 && i < 3 ? i : 0];
    }
    return c;
}

void Tfmbs_SeekStudent::seek() {
    const StudentSearchQuery q =
        studentSearchQuery(m_n, criteria(), m_n.browseOnly ? DeptRightsFilter{} : DepartRightsSQL(false));
    if (!q.refusal.isEmpty()) {
        ErrMsg(q.refusal);
        return;
    }
    // Without a callback nothing runs, and the count shown is left as it was.
    if (!m_showResult) return;
    const int found = m_showResult(q);
    // A negative count leaves the previous figure in place.
    if (found >= 0) edtSumRec->setText(QString::number(found));
}

} // namespace tavu::prandel
