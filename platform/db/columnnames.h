#pragma once

namespace tavu::db {

// How an account database names the class code of the classes, students, class course plans and
// score notes, and the term of the plans and notes. A database made for the school edition names
// them ClassNO and TheTerm; one made for the education-bureau edition ClassNO_L and TheJiDu (the
// season "春" or "秋"). Chosen when the database is created, kept for its life.
enum class ColumnNames { School, Bureau };

} // namespace tavu::db
