#pragma once

// The rules of the two return windows ("休学学生复学" and "退学/开除/流失/伤亡学生复学"), apart from
// their widgets: the lists they read and the return itself.

#include "common/depttree.h"
#include "platform/records.h"

#include <QDate>
#include <QString>
#include <QVariantMap>
#include <QVector>

namespace tavu::db {
class Connection;
}

namespace tavu::vardosi {

// One of the two twins: the document table it closes and the student flag it clears.
struct ReturnKind {
    QString windowKey;  // object name of the window
    QString caption;    // window caption
    QString table;      // document table: xj_Suspend or xj_DropOut
    QString flagColumn; // student flag cleared by the return: IsSuspend or IsDropOut
    QString note;       // note above the list
};

const ReturnKind& resumeKind();      // 210: suspended students
const ReturnKind& dropOutBackKind(); // 2081: students who left school

// Both windows ask for their rights under this one key.
inline const QString kReturnRightsKey = QStringLiteral("fmxj_Resume");

// A statement with its bound values.
struct BoundQuery {
    QString sql;
    QVariantMap params;
};

// Every open document (ReturnID NULL or 'F') of the departments the user may see.
BoundQuery openDocumentsQuery(const ReturnKind& kind, const DeptRightsFilter& rights);
// The open documents of one student (the search), also limited to the user's departments.
BoundQuery studentDocumentsQuery(const ReturnKind& kind, const QString& studentNo,
                                 const DeptRightsFilter& rights);
// Departments the user may see (DepartNO, DepartName): every department picker of the window.
BoundQuery departmentsQuery(const DeptRightsFilter& rights);
// Distinct classes (ClassNO, ClassName) of a department that have documents of the kind.
BoundQuery documentClassesQuery(const ReturnKind& kind, const QString& departNo,
                                const DeptRightsFilter& rights);
// Students (StudentNO, StudentName) of a class with an open document of the kind.
BoundQuery openStudentsQuery(const ReturnKind& kind, const QString& classNo, const DeptRightsFilter& rights);
// Classes (ClassNO, ClassName) of the new department.
BoundQuery newClassesQuery(const QString& departNo);

// One listed document: the student and the class he belonged to.
struct ReturnRow {
    QString studentNo;
    QString classNo;
};

struct ReturnRequest {
    QVector<ReturnRow> rows; // the listed documents, first to last
    QString newClassNo;      // its department comes from the class
    QDate returnDate;
};

// What the return did: empty error when every listed student came back.
struct ReturnOutcome {
    QString error;
    bool ok() const { return error.isEmpty(); }
};

inline const QString kReturnNoRows = QStringLiteral("上表中没有需要复学的学生!请重新筛选数据!");
inline const QString kReturnNoNewClass = QStringLiteral("新班级代码不可为空!");
inline const QString kReturnDone = QStringLiteral("学生返校复学成功！");
inline const QString kReturnUnknownClass = QStringLiteral("新班级不存在！班级代码：");

// Brings the listed students back in one transaction, each student once however many documents
// list him: every document of the student is closed (ReturnID 'T', new department and class, the
// return date), he moves into the new class and its department (the class's own department) with
// his flag cleared, the status "已复学" and NotInSCH 'F', one "复学" line with the class he leaves is
// added to the history, and the head counts follow him (the class he leaves loses him unless an
// approved drop-out already took him out of it, the new class gains him). Needs the edit right of
// the window. Any failing statement rolls all of it back and its message is returned.
ReturnOutcome applyReturn(db::Connection& conn, const ReturnKind& kind, const ReturnRequest& request,
                          const TmyUserFlag& rights);

} // namespace tavu::vardosi
