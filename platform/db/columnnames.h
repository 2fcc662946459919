#pragma once

#include <QString>

namespace tavu::db {

// How an account database names the class code of the classes, students, class course plans and
// score notes, and the term of the plans and notes. A database made for the school edition names
// them ClassNO and TheTerm; one made for the education-bureau edition ClassNO_L and TheJiDu (the
// season "春" or "秋"). Chosen when the database is created, kept for its life.
enum class ColumnNames { School, Bureau };

// The names a window's class code column stands for: "ClassNO_L" is the bureau's.
inline ColumnNames columnNamesOfClassColumn(const QString& classNo) {
    return classNo.compare(QLatin1String("ClassNO_L"), Qt::CaseInsensitive) == 0 ? ColumnNames::Bureau
                                                                                 : ColumnNames::School;
}

} // namespace tavu::db
