/*
 * Fills department and class combo boxes from the database, and checks a single department, always
 * narrowed by the rights filter from DepartRightsSQL(false). The filter's sql fragment is appended
 * right after "in", and bindTo binds its values after any other binding. The local fill adds each
 * row's first two columns as code and name, so the boxes read back with comboCode and comboName.
 */
#include "modules/scores/classpicker.h"

#include "common/depttree.h"
#include "modules/scores/codecombo.h"
#include "platform/db/command.h"

#include <QComboBox>
#include <QRadioButton>
#include <QSignalBlocker>

namespace tavu::ovelti {

namespace {

void fill(QComboBox* box, db::Command& cmd) {
    // The blocker keeps slots connected to the box from seeing the clear, each added item or the
    // final index of -1. It is released when fill returns.
    const QSignalBlocker block(box);
    box->clear();
    cmd.exec();
    while (cmd.next())
        addCodeItem(box, cmd.value(0).toString(), cmd.value(1).toString());
    finishCodeCombo(box);
}

} // namespace

// A checked graduated button wins even when the other one is also checked. A null button counts as
// unchecked, and with neither checked every class is offered.
ClassFilter classFilterOf(const QRadioButton* notGraduated, const QRadioButton* graduated) {
    if (graduated && graduated->isChecked()) return ClassFilter::Graduated;
    if (notGraduated && notGraduated->isChecked()) return ClassFilter::NotGraduated;
    return ClassFilter::All;
}

void loadDepartCombo(QComboBox* box, db::Connection& conn) {
    const DeptRightsFilter rights = DepartRightsSQL(false);
    db::Command cmd(conn, QStringLiteral("select DepartNO, DepartName from bs_Depart where DepartNO in") +
                              rights.sql + QStringLiteral("order by DepartNO"));
    rights.bindTo(cmd);
    fill(box, cmd);
}

void loadClassCombo(QComboBox* box, db::Connection& conn, const QString& departNo, ClassFilter filter) {
    // " and 1=1 " keeps the statement the same shape when no graduation filter applies. The
    // not-graduated filter also takes classes whose IsGraduated is NULL.
    QString graduated = QStringLiteral(" and 1=1 ");
    if (filter == ClassFilter::NotGraduated)
        graduated = QStringLiteral(" and (IsGraduated=0 or IsGraduated is Null) ");
    if (filter == ClassFilter::Graduated) graduated = QStringLiteral(" and (IsGraduated=1) ");
    const DeptRightsFilter rights = DepartRightsSQL(false);
    db::Command cmd(conn,
                    QStringLiteral("Select ClassNO, ClassName from bs_Class Where DepartNO=:DepartNO and "
                                   "DepartNO in") +
                        rights.sql + graduated + QStringLiteral(" Order by ClassNO"));
    cmd.bind(QStringLiteral("DepartNO"), departNo.trimmed());
    rights.bindTo(cmd);
    fill(box, cmd);
}

QString comboCode(const QComboBox* box) {
    return chosenCode(box);
}

QString comboName(const QComboBox* box) {
    return chosenName(box);
}

bool departAllowed(db::Connection& conn, const QString& departNo) {
    const DeptRightsFilter rights = DepartRightsSQL(false);
    db::Command cmd(conn, QStringLiteral("select count(*) from bs_Depart where DepartNO=:DepartNO and "
                                         "DepartNO in") +
                              rights.sql);
    cmd.bind(QStringLiteral("DepartNO"), departNo.trimmed());
    rights.bindTo(cmd);
    // True only when the trimmed code exists in bs_Depart and also passes the rights filter.
    return cmd.scalar().toInt() > 0;
}

} // namespace tavu::ovelti
