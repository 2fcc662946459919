#pragma once

// The four kinds of the spreadsheet import: students, teachers, dormitory rooms and residents.
// Each kind names its staging table, its target table, the fields a sheet column may be mapped to
// (field name and the caption the user sees) and the parameters of its checks.

#include <QString>
#include <QStringList>
#include <QVector>

namespace tavu::lumbrix {

enum class ImportKind { Students, Teachers, Rooms, Residents };

struct RequiredField {
    const char* field;
    const char* message; // added to the row's line when the field is empty
};

// A code a staged row gives that must name a row of another table: a code that names nothing is
// never written. The checks name the column by the staging grid's caption.
struct CodeReference {
    const char* field; // the staged column
    const char* table; // where the code must stand
    const char* key;   // its column there
};

struct ImportKindInfo {
    ImportKind kind;
    int code;                          // the module entry's function code
    const char* staging;               // staging table
    const char* target;                // the real table
    const char* caption;               // window caption
    const char* workbook;              // proposed workbook in the program folder
    const char* mustHave;              // the sample panel's list of fields a sheet must have
    const char* radio;                 // the kind's radio button
    const char* page;                  // the data page's title
    QStringList vocabulary;            // "Field***Caption"
    const char* keyField;              // the key checked for duplicates
    const char* keyCaption;            // "学号"
    const char* bracketLabel;          // "[学号]"
    const char* detailCaption;         // "　姓名：" (with the detail field)
    const char* detailField;           // StudentName
    QVector<RequiredField> required;   // in the order of the messages
    const char* rowLabel;              // the field naming a row in the validity lines
    const char* existingSql;           // staged rows whose key exists already
    QVector<CodeReference> references; // the codes that must name something
};

const ImportKindInfo& kindInfo(ImportKind kind);
// The kind of a function code (11, 22, 33, 44); false for any other code.
bool kindOfCode(int code, ImportKind* kind);

// "Field***Caption" split at the first "***".
QString vocabularyField(const QString& entry);
QString vocabularyCaption(const QString& entry);
// The field a chosen caption goes to: "CBirthDay" for "出生日期", otherwise the field of the
// vocabulary entry with that caption (letter case ignored); empty when none.
QString fieldOfCaption(const ImportKindInfo& info, const QString& caption);

} // namespace tavu::lumbrix
