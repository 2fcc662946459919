/*
 * Supplies the two sets of names the classes window runs under and attaches the class table's
 * checks to a maintenance object. The school set is the struct's defaults; the bureau set swaps
 * the code column and wordings, stores terms as season texts and turns off plan views and copying.
 * applyClassRules sets the one-column duplicate key and two checks: first the required fields,
 * then the department and the code against the database.
 */
#include "modules/base/class_rules.h"

#include "common/core/maintenance.h"
#include "modules/base/basedata_common.h"
#include "platform/db/dataset.h"

namespace tavu::prandel {

ClassWindowNames schoolClassNames() {
    // Empty braces keep every default member initialiser of ClassWindowNames.
    return {};
}

ClassWindowNames bureauClassNames() {
    ClassWindowNames n;
    n.classNo = QStringLiteral("ClassNO_L");
    n.treeRoot = QStringLiteral("所有系/学部");
    n.chooseDepart = QStringLiteral("请先选择系部/学部！");
    n.departCaption = QStringLiteral("系/学部");
    n.termColumn = QStringLiteral("TheJiDu");
    // Terms become text here, which is what isSeasonTerm tests in the plan rules to pick bureau
    // column names and varchar term casts.
    n.term1 = QStringLiteral("春");
    n.term2 = QStringLiteral("秋");
    n.term1Caption = QStringLiteral("春季");
    n.term2Caption = QStringLiteral("秋季");
    n.planViews = false;
    n.planCopy = false;
    return n;
}

core::TableDesc classTableDesc(const ClassWindowNames& names) {
    // The column set follows the code column name; the table name is then replaced with
    // names.classTable.
    core::TableDesc t = core::table(QStringLiteral("bs_Class"), db::columnNamesOfClassColumn(names.classNo));
    t.name = names.classTable;
    return t;
}

void applyClassRules(core::Maintenance& m, const ClassWindowNames& names) {
    const QString code = names.classNo;
    m.duplicateKeyField = code;
    m.duplicateKeyCaption = QStringLiteral("班级代码");
    // The inserting flag is unused: the same four fields are required for new and edited rows, and
    // the first empty one in list order is reported.
    m.requiredCheck = [code](const db::DataSet& ds, int row, bool) -> core::Refusal {
        for (const QString& field :
             {code, QStringLiteral("ClassName"), QStringLiteral("InDate"), QStringLiteral("StudyYears")})
            if (rowText(ds, row, field).isEmpty())
                return core::refuse(QStringLiteral("班级代码、名称、入学时间、学制不可为空!"), row, field);
        return {};
    };
    m.rowCheck = [names](const db::DataSet& ds, int row, bool inserting) -> core::Refusal {
        db::Connection* conn = ds.connection();
        // Without a connection both database checks are skipped and the row passes.
        if (!conn) return {};
        const QString depart = rowText(ds, row, QStringLiteral("DepartNO"));
        if (!isUserDepart(*conn, names.departTable, depart))
            return refuseUnknownDepart(names.departCaption, depart, row);
        return refuseTakenCode(ds, row, inserting, names.classTable, names.classNo,
                               QStringLiteral("当前班级代码已经存在!"));
    };
}

} // namespace tavu::prandel
