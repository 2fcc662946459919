/*
 * Shows a dialog for printing bed cards. The user picks a criterion (all beds, building, room,
 * department, class or student number) and options for the school name and photos. start() checks
 * the user's right to this window, fills the pickers and sets the default school name, so it has
 * to run before printing. printPreview() passes criterion() and criterionCode() through bedCardSql
 * into a query on m_conn. It copies each record into a map, builds the cards with buildBedCards
 * and shows the result in the report preview.
 */
#include "modules/dormitory/bedcard/bedcard_dialog.h"

#include "common/depttree.h"
#include "common/globals.h"
#include "common/helpers.h"
#include "common/msg.h"
#include "common/report/reportoutput.h"
#include "modules/dormitory/hulvane_windows.h"
#include "modules/dormitory/residence_widgets.h"
#include "platform/db/command.h"
#include "platform/db/dberror.h"
#include "platform/rights/rights.h"

#include <QBoxLayout>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlRecord>

namespace tavu::hulvane {

namespace {

// Sets the object name and hands back the same pointer, so each widget can be created, named and
// stored in one assignment.
template <class W> W* named(W* w, const char* name) {
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

} // namespace

Tfmrm_PrintBedCard::Tfmrm_PrintBedCard(db::Connection* conn, QWidget* parent)
    : QDialog(parent), m_conn(conn) {
    setObjectName(QString::fromLatin1(kWindowKey));
    setWindowTitle(QStringLiteral("床位卡打印"));
    auto* main = new QVBoxLayout(this);
    auto* criteria = new QGroupBox(QStringLiteral("打印条件"), this);
    auto* grid = new QGridLayout(criteria);
    rbAll = named(new QRadioButton(QStringLiteral("所有床位"), criteria), "rbAll");
    rbBuild = named(new QRadioButton(QStringLiteral("指定建筑体"), criteria), "rbBuild");
    cbBuild = named(new QComboBox(criteria), "cbBuild");
    cbBuild->setAccessibleName(QStringLiteral("建筑体"));
    rbRoom = named(new QRadioButton(QStringLiteral("指定房间"), criteria), "rbRoom");
    cbRoom = named(new QComboBox(criteria), "cbRoom");
    cbRoom->setAccessibleName(QStringLiteral("房间"));
    rbDepart = named(new QRadioButton(QStringLiteral("指定科系"), criteria), "rbDepart");
    cbDepart = named(new QComboBox(criteria), "cbDepart");
    cbDepart->setAccessibleName(QStringLiteral("科系"));
    edtDepartName = named(new QLineEdit(criteria), "edtDepartName");
    edtDepartName->setReadOnly(true);
    edtDepartName->setAccessibleName(QStringLiteral("科系名称"));
    rbClass = named(new QRadioButton(QStringLiteral("指定班级"), criteria), "rbClass");
    cbClass = named(new QComboBox(criteria), "cbClass");
    cbClass->setAccessibleName(QStringLiteral("班级"));
    edtClassName = named(new QLineEdit(criteria), "edtClassName");
    edtClassName->setReadOnly(true);
    edtClassName->setAccessibleName(QStringLiteral("班级名称"));
    rbStudent = named(new QRadioButton(QStringLiteral("指定学号"), criteria), "rbStudent");
    edtStudentNO = named(new QLineEdit(criteria), "edtStudentNO");
    edtStudentNO->setAccessibleName(QStringLiteral("学号"));
    rbAll->setChecked(true);
    // Counts grid rows; the post-increment comes on the last widget of each row, so rbAll lands on
    // row 0, building on 1, room on 2, department on 3, class on 4, the note on 5 and the student
    // number on 6.
    int r = 0;
    grid->addWidget(rbAll, r++, 0);
    grid->addWidget(rbBuild, r, 0);
    grid->addWidget(cbBuild, r++, 1);
    grid->addWidget(rbRoom, r, 0);
    grid->addWidget(cbRoom, r++, 1);
    grid->addWidget(rbDepart, r, 0);
    grid->addWidget(cbDepart, r, 1);
    grid->addWidget(edtDepartName, r++, 2);
    grid->addWidget(rbClass, r, 0);
    grid->addWidget(cbClass, r, 1);
    grid->addWidget(edtClassName, r++, 2);
    // The class picker is filled from rm_RoomMan in start(), so it lists only classes that have
    // residents.
    grid->addWidget(new QLabel(QStringLiteral("(只显示有住宿的班级)"), criteria), r++, 1);
    grid->addWidget(rbStudent, r, 0);
    grid->addWidget(edtStudentNO, r++, 1);
    main->addWidget(criteria);

    auto* other = new QGroupBox(QStringLiteral("其它"), this);
    auto* og = new QGridLayout(other);
    edtSchoolName = named(new QLineEdit(other), "edtSchoolName");
    edtSchoolName->setAccessibleName(QStringLiteral("校名"));
    og->addWidget(new QLabel(QStringLiteral("校名"), other), 0, 0);
    og->addWidget(edtSchoolName, 0, 1, 1, 3);
    og->addWidget(new QLabel(QStringLiteral("打印时校名对齐方式"), other), 1, 0);
    rbCenter = named(new QRadioButton(QStringLiteral("居中"), other), "rbCenter");
    rbLeft = named(new QRadioButton(QStringLiteral("靠左"), other), "rbLeft");
    rbCenter->setChecked(true);
    // The group keeps the two alignment buttons exclusive of each other, apart from the criterion
    // buttons in the other group box.
    auto* align = new QButtonGroup(other);
    align->addButton(rbCenter);
    align->addButton(rbLeft);
    og->addWidget(rbCenter, 1, 1);
    og->addWidget(rbLeft, 1, 2);
    ckPhoto = named(new QCheckBox(QStringLiteral("打印相片"), other), "ckPhoto");
    og->addWidget(ckPhoto, 2, 0);
    main->addWidget(other);

    auto* buttons = new QHBoxLayout;
    btnPrint = named(new QPushButton(QStringLiteral("打印/预览"), this), "btnPrint");
    btnClose = named(new QPushButton(QStringLiteral("关闭"), this), "btnClose");
    buttons->addStretch();
    buttons->addWidget(btnPrint);
    buttons->addWidget(btnClose);
    main->addLayout(buttons);

    // Each click runs the whole query and layout again with the current widget values; nothing is
    // cached between previews.
    connect(btnPrint, &QPushButton::clicked, this, [this] { printPreview(); });
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    // activated fires only on a user pick; the read-only field then shows the name that pickedName
    // gives for the chosen entry.
    connect(cbDepart, &QComboBox::activated, this, [this] { edtDepartName->setText(pickedName(cbDepart)); });
    connect(cbClass, &QComboBox::activated, this, [this] { edtClassName->setText(pickedName(cbClass)); });
}

bool Tfmrm_PrintBedCard::start() {
    // The flag is looked up for this window's key and the logged-in user; a non-zero NoRight ends
    // start() with a message and false, before any picker is filled.
    const TmyUserFlag flag =
        myGetThisUserFlag(gUserID, QString::fromLatin1(kWindowKey), QStringLiteral("A001"), 1, m_conn);
    if (flag.NoRight != 0) {
        ErrMsg(QStringLiteral("对不起，在当前模块中您没有任何执行权限！\r系统将强行退出此模块！"));
        return false;
    }
    // The department list is limited by the rights filter, whose parameters go with its SQL
    // fragment into fillPicker.
    const DeptRightsFilter rights = DepartRightsSQL(false);
    fillPicker(cbBuild, *m_conn, QStringLiteral("select * from bs_RoomBuild Order by RoomBuildNO"),
               QStringLiteral("RoomBuildNO"), QStringLiteral("RoomBuildName"));
    fillPicker(cbRoom, *m_conn, QStringLiteral("select * from bs_Room Order by RoomNO"),
               QStringLiteral("RoomNO"), QStringLiteral("RoomName"));
    fillPicker(cbDepart, *m_conn,
               QStringLiteral("select * from bs_Depart where DepartNO in") + rights.sql +
                   QStringLiteral("order by DepartNO"),
               QStringLiteral("DepartNO"), QStringLiteral("DepartName"), rights.params);
    // DISTINCT on rm_RoomMan gives each class with residents once; the LEFT JOIN keeps a class
    // that has no bs_Class row, with an empty name.
    fillPicker(
        cbClass, *m_conn,
        QStringLiteral("SELECT Distinct(a.ClassNO) as ClassNO, b.ClassName FROM rm_RoomMan AS a LEFT JOIN "
                       "bs_Class AS b ON a.ClassNO = b.ClassNO Order by ClassNO"),
        QStringLiteral("ClassNO"), QStringLiteral("ClassName"));
    edtSchoolName->setText(GetSchoolName());
    return true;
}

// Checks the buttons in a fixed order and falls back to All, which is also the button checked at
// construction.
BedCardCriterion Tfmrm_PrintBedCard::criterion() const {
    if (rbBuild->isChecked()) return BedCardCriterion::Building;
    if (rbRoom->isChecked()) return BedCardCriterion::Room;
    if (rbDepart->isChecked()) return BedCardCriterion::Department;
    if (rbClass->isChecked()) return BedCardCriterion::Class;
    if (rbStudent->isChecked()) return BedCardCriterion::Student;
    return BedCardCriterion::All;
}

// All has no code and gives an empty string; the student number is trimmed, so " 1001 " binds as
// "1001".
QString Tfmrm_PrintBedCard::criterionCode() const {
    switch (criterion()) {
    case BedCardCriterion::Building:
        return pickedCode(cbBuild);
    case BedCardCriterion::Room:
        return pickedCode(cbRoom);
    case BedCardCriterion::Department:
        return pickedCode(cbDepart);
    case BedCardCriterion::Class:
        return pickedCode(cbClass);
    case BedCardCriterion::Student:
        return edtStudentNO->text().trimmed();
    case BedCardCriterion::All:
        break;
    }
    return {};
}

// The All statement contains no :Code placeholder, which is why the code is bound only for the
// other criteria.
report::Document Tfmrm_PrintBedCard::buildDocument() {
    const BedCardCriterion c = criterion();
    db::Command q(*m_conn, bedCardSql(c));
    if (c != BedCardCriterion::All) q.bind(QStringLiteral("Code"), criterionCode());
    q.exec();
    report::MapRecordSource rows;
    while (q.next()) {
        const QSqlRecord rec = q.record();
        QVariantMap row;
        // Each row becomes a map keyed by field name, so the card layout can read values by name
        // whatever the column order.
        for (int i = 0; i < rec.count(); ++i)
            row.insert(rec.fieldName(i), rec.value(i));
        rows.append(row);
    }
    BedCardOptions o;
    o.schoolName = edtSchoolName->text();
    o.schoolLeft = rbLeft->isChecked();
    o.photos = ckPhoto->isChecked();
    return buildBedCards(rows, o);
}

void Tfmrm_PrintBedCard::printPreview() {
    // The button stays disabled while the query and layout run, which blocks a second click during
    // that time; both catch branches fall through to re-enable it.
    btnPrint->setEnabled(false);
    try {
        const report::Document doc = buildDocument();
        report::previewReport(doc, this);
    } catch (const db::DbError& e) {
        ErrMsg(e.text());
    } catch (const std::exception& e) {
        ErrMsg(QString::fromLocal8Bit(e.what()));
    }
    btnPrint->setEnabled(true);
}

// Opens the bed-card dialog for the host screen on the given connection through runDialog.
QWidget* openPrintBedCard(HostScreen* host, db::Connection* conn) {
    return runDialog<Tfmrm_PrintBedCard>(host, conn);
}

} // namespace tavu::hulvane
