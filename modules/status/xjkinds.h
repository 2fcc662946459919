#pragma once

// The eight kinds of approvable status change, one row each: what tells their windows apart (table,
// rights key, required fields and their message, the extra fields of the editor).

#include <QString>
#include <QStringList>

namespace tavu::vardosi {

enum XJKindFeature : unsigned {
    TypedStudent = 1u, // the new student number is typed (the student look-up is hidden), personal data
    NewSchool = 2u,    // receiving school NewSchoolName
    NewClass = 4u,     // new department and new class
    OutType = 8u,      // leaving type from the code list OUTTYPE
    CopyJiGuan = 16u,  // choosing the student also copies JiGuan
    RecordCard = 32u,  // a double-click on the grid opens the student's record card
};

struct XJKind {
    int code;                  // function code of the module entry
    const char* windowName;    // window name: object name, the approval's kind, the student filter
    const char* caption;       // window caption
    const char* table;         // document table
    const char* rightsKey;     // key asked of the rights library (with the rights code "A001")
    const char* required;      // required columns, comma-separated
    const char* requiredText;  // the message when one of them is empty
    unsigned features;         // XJKindFeature
    const char* newClassCombo; // object name of the new-class picker (NewClass kinds)
    const char* listFrom;      // the list statement up to the department rights filter

    bool has(XJKindFeature f) const { return (features & f) != 0; }
    QStringList requiredFields() const { return QString::fromLatin1(required).split(QLatin1Char(',')); }
};

// The kind of a function code; null when the code is none of the eight.
const XJKind* xjKindOfCode(int code);
// Every kind, in code order.
const XJKind* xjKinds(int* count);

} // namespace tavu::vardosi
