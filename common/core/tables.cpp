// The descriptions of the tables of the account and system databases, in schema order: name and
// caption of each table, then one line a column: name, caption, kind, length (texts: characters;
// decimals: digits after the point), flags.

#include "common/core/tabledesc.h"

namespace tavu::core {

namespace {

// One column line of the table list further down. makeTable copies every field of it into a
// ColumnDesc. Name and caption are narrow UTF-8 strings. kind and length follow the rule in the
// header comment. flags is a bitmask built from the tabledesc.h flags that the rows use: Masked,
// Check, ReadOnly and DocNumber. No row sets Required; makeTable adds that flag itself.
struct ColumnRow {
    // The column name as the database knows it. makeTable matches it against the table's key
    // without regard to case. Later steps find columns such as SumScore and BookedByClassesList by
    // this name with a case-sensitive match.
    const char* name;
    // The caption, in UTF-8. The rows give Chinese text, so makeTable converts it with fromUtf8. A
    // Latin-1 conversion would mangle every caption.
    const char* caption;
    // One of the ColumnKind aliases declared below the struct. The kind decides how length is
    // read.
    ColumnKind kind;
    // For texts and codes, a number of characters. For Decimal, the digits after the point. Rows
    // whose kind takes no length give 0, as the Integer, Real, DateTime, Money and Identity
    // columns do. A Decimal with 0, such as AverageIncome, has no digits after the point.
    int length;
    // The row's own flags, usually 0. makeTable can only add Required to them; it never clears a
    // bit.
    unsigned flags;
};

// One table of the list: its name, caption, home database, key column names and columns in schema
// order. makeTable reads it once and turns it into a TableDesc. No other step sees a TableRow.
struct TableRow {
    // The table name. Later steps pick tables by this exact, case-sensitive name: addScoreColumns,
    // addBedColumns, addExchangeStampColumns, addReferences, addBureauTables and bureauNamed.
    // Renaming a table here means changing the string literals in those steps too, or they quietly
    // skip it.
    const char* name;
    // The table's caption, in UTF-8, converted the same way as the column captions.
    const char* caption;
    // Account or System, written through the aliases below. Of the listed rows, bs_AccInfo,
    // sy_UserLog and sy_DataLog are System; every other row is Account, including sy_Tables, which
    // comes after them.
    TableHome home;
    // The key column names, in key order. The list may be empty, as for ks_CJ_TJ_OneScore,
    // rm_RoomMan, rm_FreeBed, rm_TempRoomMan and Mod_FeeSeekArrearDetail. Those tables then get a
    // key with no entries and no Required column.
    std::initializer_list<const char*> key;
    // The columns in schema order. The order is kept as written, and the steps that insert columns
    // later depend on it.
    std::initializer_list<ColumnRow> columns;
};

// Turns one row into a TableDesc. It copies name, caption, home and key as written, then converts
// each column in order. Any column named in the key gets Required ORed into its flags. Nothing
// else of the TableDesc is set here, so references stay as TableDesc builds them until
// addReferences fills them. Example: sy_UsersFlagList has the key UserID, PrgModName_EN. Of its
// ten columns, those two get Required, and the eight Can* columns keep only Check.
TableDesc makeTable(const TableRow& row) {
    TableDesc t;
    t.name = QString::fromUtf8(row.name);
    t.caption = QString::fromUtf8(row.caption);
    t.home = row.home;
    // Key names are copied without checking that a column of that name exists. A key entry that
    // names no column simply leaves no column marked Required for it.
    for (const char* k : row.key)
        t.key << QString::fromUtf8(k);
    // Each column keeps its position. The inserting steps run after this and depend on schema
    // order to find their anchor columns.
    for (const ColumnRow& c : row.columns) {
        ColumnDesc d{QString::fromUtf8(c.name), QString::fromUtf8(c.caption), c.kind, c.length, c.flags};
        // The match ignores case, so a key written "classno" would still mark ClassNO. Required is
        // ORed in, so a column that already had it would be unchanged. No row sets it, which makes
        // key membership the only source of Required for listed tables.
        if (t.key.contains(d.name, Qt::CaseInsensitive)) d.flags |= Required;
        t.columns << d;
    }
    // Returned by value; the caller appends it to the vector being built in schoolTables.
    return t;
}

// Short aliases so that the rows and the helper functions read as compact tuples, such as Code, 15
// or Money, 0, without the enum prefix. They are plain constexpr copies of the enumerators, so
// comparing with the full names gives the same result.
constexpr TableHome Account = TableHome::Account;
constexpr TableHome System = TableHome::System;
constexpr ColumnKind Code = ColumnKind::Code;
constexpr ColumnKind Text = ColumnKind::Text;
constexpr ColumnKind Memo = ColumnKind::Memo;
constexpr ColumnKind Integer = ColumnKind::Integer;
constexpr ColumnKind Real = ColumnKind::Real;
// Decimal is the only kind whose length counts digits after the point. InSumScore and the score
// columns use 2.
constexpr ColumnKind Decimal = ColumnKind::Decimal;
// Money columns appear only in the fee tables. Every Money row has length 0.
constexpr ColumnKind Money = ColumnKind::Money;
constexpr ColumnKind Date = ColumnKind::Date;
constexpr ColumnKind DateTime = ColumnKind::DateTime;
// Blob is declared for completeness; no row or helper in this file uses it.
constexpr ColumnKind Blob = ColumnKind::Blob;
// Identity columns are the numbered row keys: RowID in the staging, detail and status tables,
// SetID, LogID and RecNO. In every case here the Identity column is the table's whole key.
constexpr ColumnKind Identity = ColumnKind::Identity;

// The score sheets carry kScoreColumnCount numbered score columns: in ks_CJMain the course code of
// each column, in the three detail tables the student's score, credit or grade point. They follow
// the columns named before them in the schema.
constexpr int kScoreColumnCount = 40;

// Gives each score sheet its kScoreColumnCount numbered columns. The column list is rebuilt into a
// fresh vector and then swapped in, because inserting into t.columns while looping over it would
// invalidate the loop. ks_CJMain gets Score1..Score40 as Code 5 after its last column. Each detail
// table gets Score1..Score40 as Decimal 2 just before SumScore. Example: ks_CJDetail's 15 columns
// become 55, in the order KSNO..IsEditID, Score1..Score40, SumScore..TempMingCi. ks_CJMain goes
// from 9 columns to 49.
void addScoreColumns(QVector<TableDesc>& tables) {
    for (TableDesc& t : tables) {
        // An exact, case-sensitive match, so only the one sheet table qualifies.
        const bool sheet = t.name == QLatin1String("ks_CJMain");
        // A prefix match, which catches ks_CJDetail, ks_CJDetail_XueF and ks_CJDetail_JiD. Any
        // table added later whose name starts with ks_CJDetail would get the 40 columns too,
        // inserted before its own SumScore.
        const bool detail = t.name.startsWith(QLatin1String("ks_CJDetail"));
        // All other tables are left alone, including ks_CJNote and ks_BiYeCJ, which also hold
        // scores.
        if (!sheet && !detail) continue;
        // The new column list. It replaces t.columns only after the loop has finished reading the
        // old one.
        QVector<ColumnDesc> columns;
        for (const ColumnDesc& c : t.columns) {
            // For the sheet, this is never true, so nothing is inserted inside the loop. For a
            // detail table it is true once for each column named SumScore. A detail table without
            // SumScore would therefore get no score columns at all.
            const bool before = sheet ? false : c.name == QLatin1String("SumScore");
            if (before) {
                // The generated columns bypass makeTable, so they get flags 0 and can never be
                // Required, even if a key were to name one.
                for (int i = 1; i <= kScoreColumnCount; ++i)
                    columns << ColumnDesc{QStringLiteral("Score%1").arg(i), QStringLiteral("成绩%1").arg(i),
                                          ColumnKind::Decimal, 2, 0};
            }
            // The existing column follows the inserted block. SumScore and everything after it
            // keep their relative order.
            columns << c;
        }
        // The sheet's course columns are appended after the loop, after TheJiDu.
        if (sheet) {
            // Code length 5 matches bs_Course's CourseNO and the CourseNO columns of ks_CJNote and
            // ks_BiYeCJ. The names Score<k> are the same as in the detail tables, so column k of a
            // sheet and column k of its details share a name.
            for (int i = 1; i <= kScoreColumnCount; ++i)
                columns << ColumnDesc{QStringLiteral("Score%1").arg(i), QStringLiteral("课程%1").arg(i),
                                      ColumnKind::Code, 5, 0};
        }
        // Only tables that passed the name test reach this point. The rest keep their column
        // vector untouched.
        t.columns = columns;
    }
}

// Each room keeps the student number of bed k in its column NO<k>, k = 1 .. kBedColumnCount, placed
// after BookedByClassesList as in the schema.
constexpr int kBedColumnCount = 20;

// Puts NO1..NO20 (Code 10, caption 床位<k>) into bs_Room right after BookedByClassesList, so they
// sit before LastElecNum. As with the score columns, a new vector is built and then swapped in.
// bs_Room's 16 columns become 36. addExchangeStampColumns runs later and appends six more at the
// end, for 42 in all.
void addBedColumns(QVector<TableDesc>& tables) {
    for (TableDesc& t : tables) {
        // Only bs_Room, matched exactly. bsMod_Room and rm_FreeBed also carry BookedByClassesList,
        // but they get no bed columns.
        if (t.name != QLatin1String("bs_Room")) continue;
        QVector<ColumnDesc> columns;
        for (const ColumnDesc& c : t.columns) {
            columns << c;
            // The anchor is found by exact name. If bs_Room ever lost BookedByClassesList, the
            // room table would come out with no bed columns and no error.
            if (c.name == QLatin1String("BookedByClassesList")) {
                // Flags 0, so none of the bed columns is Required.
                for (int i = 1; i <= kBedColumnCount; ++i)
                    columns << ColumnDesc{QStringLiteral("NO%1").arg(i), QStringLiteral("床位%1").arg(i),
                                          ColumnKind::Code, 10, 0};
            }
        }
        // The rebuilt list replaces the room's columns. Tables that were skipped keep theirs.
        t.columns = columns;
    }
}

// The record card's tables beside bs_Student (one row per student, except the user-defined layout).
// Term columns carry the school year n (1..6) and the term t (1, 2): Year<n><t>, MingCi<n><t> and, for
// the term totals, FailNum<n><t>; years 1 to 4 are floating point, years 5 and 6 exact.
void addRecordCardTables(QVector<TableDesc>& tables) {
    // Builds one ColumnDesc, with flags 0 unless given. The tables in this function are not built
    // by makeTable, so Required has to be passed by hand for each key column.
    const auto col = [](const QString& name, const QString& caption, ColumnKind kind, int length,
                        unsigned flags = 0) {
        return ColumnDesc{name, caption, kind, length, flags};
    };
    // One StudentNO column, copied into five tables: family, history, both cards and status. It
    // carries Required explicitly because these tables are keyed on StudentNO.
    const ColumnDesc student = col(QStringLiteral("StudentNO"), QStringLiteral("学号"), Code, 15, Required);

    // Like every table this function builds, family sets name, caption, key and columns only. home
    // is left at TableDesc's default.
    TableDesc family;
    family.name = QStringLiteral("bs_StdFamily");
    family.caption = QStringLiteral("家庭成员");
    family.key = QStringList{QStringLiteral("StudentNO")};
    family.columns << student;
    // Five blocks of four columns, one block per family member: ParentName1, Relation1,
    // WorkAddress1, TelNO1, then ParentName2 and so on. With StudentNO that makes 21 columns.
    for (int i = 1; i <= 5; ++i)
        family.columns << col(QStringLiteral("ParentName%1").arg(i), QStringLiteral("家庭成员%1").arg(i),
                              Text, 15)
                       << col(QStringLiteral("Relation%1").arg(i), QStringLiteral("关系%1").arg(i), Text, 10)
                       << col(QStringLiteral("WorkAddress%1").arg(i), QStringLiteral("工作单位%1").arg(i),
                              Text, 50)
                       << col(QStringLiteral("TelNO%1").arg(i), QStringLiteral("电话%1").arg(i), Text, 15);
    // Appended after every listed table, so the record card tables come after sy_Tables in the
    // returned order.
    tables << family;

    // The study history, again keyed on the student number.
    TableDesc history;
    history.name = QStringLiteral("xj_STDHistoryEdu");
    history.caption = QStringLiteral("学习简历");
    history.key = QStringList{QStringLiteral("StudentNO")};
    history.columns << student;
    // Three blocks of five columns, 16 columns with StudentNO. The start and end dates are of kind
    // Date. They are the only columns in this file that use Date rather than DateTime.
    for (int i = 1; i <= 3; ++i)
        history.columns
            << col(QStringLiteral("StartDate%1").arg(i), QStringLiteral("起始日期%1").arg(i), Date, 0)
            << col(QStringLiteral("EndDate%1").arg(i), QStringLiteral("终止日期%1").arg(i), Date, 0)
            << col(QStringLiteral("School%1").arg(i), QStringLiteral("学校%1").arg(i), Text, 50)
            << col(QStringLiteral("Teacher%1").arg(i), QStringLiteral("证明人%1").arg(i), Text, 15)
            << col(QStringLiteral("XueLi%1").arg(i), QStringLiteral("学历%1").arg(i), Text, 10);
    tables << history;

    // Two passes build both cards from one template. sums true gives xjCard_SumScore, which has
    // the FailNum columns. sums false gives xjCard_ZongHeCP, which does not. The sum card ends
    // with 38 columns (1 + 12 + 12 + 12 + Remark). The other card ends with 26.
    for (const bool sums : {true, false}) {
        TableDesc card;
        // The name and the captions below all switch on the same flag, so the two cards differ
        // only in name, captions and the FailNum block.
        card.name = sums ? QStringLiteral("xjCard_SumScore") : QStringLiteral("xjCard_ZongHeCP");
        card.caption = sums ? QStringLiteral("学籍卡总成绩") : QStringLiteral("学籍卡综合测评");
        card.key = QStringList{QStringLiteral("StudentNO")};
        card.columns << student;
        // %1 takes the school year and %2 the term. The first arg fills %1 and the second fills
        // %2. Example: n = 2, t = 1 gives 第2学年第1学期总成绩 on the sum card.
        const QString valueCaption =
            sums ? QStringLiteral("第%1学年第%2学期总成绩") : QStringLiteral("第%1学年第%2学期综合测评");
        // Concatenates prefix, year and term. Example: term("Year", 3, 2) gives "Year32". Both
        // numbers are single digits here (years 1..6, terms 1..2), so no two pairs can produce the
        // same name.
        const auto term = [](const char* prefix, int n, int t) {
            return QString::fromLatin1(prefix) + QString::number(n) + QString::number(t);
        };
        // Year-major order: Year11, Year12, Year21 and so on up to Year62. The n <= 4 test picks
        // the floating-point kind for years 1 to 4 and exact two-digit decimals for years 5 and 6.
        for (int n = 1; n <= 6; ++n)
            for (int t = 1; t <= 2; ++t)
                card.columns << col(term("Year", n, t), valueCaption.arg(n).arg(t), n <= 4 ? Real : Decimal,
                                    n <= 4 ? 0 : 2);
        // The ranks follow in the same year-major order, as Integer columns. Both cards have them.
        for (int n = 1; n <= 6; ++n)
            for (int t = 1; t <= 2; ++t)
                card.columns << col(term("MingCi", n, t),
                                    QStringLiteral("第%1学年第%2学期名次").arg(n).arg(t), Integer, 0);
        // The count of failed courses appears only on the sum card.
        if (sums)
            for (int n = 1; n <= 6; ++n)
                for (int t = 1; t <= 2; ++t)
                    card.columns << col(term("FailNum", n, t),
                                        QStringLiteral("第%1学年第%2学期不及格课程数").arg(n).arg(t), Integer,
                                        0);
        // Remark is always the last column of either card, after the term blocks.
        card.columns << col(QStringLiteral("Remark"), QStringLiteral("备注"), Text, 250);
        tables << card;
    }

    // The status card table has only the StudentNO column here.
    TableDesc status;
    status.name = QStringLiteral("xj_XJCardYD");
    status.caption = QStringLiteral("学籍卡异动");
    status.key = QStringList{QStringLiteral("StudentNO")};
    // StudentNO is both the whole key and the only column.
    status.columns << student;
    tables << status;

    // The user-defined layout table, the only table here not keyed by StudentNO. It has a two-part
    // key, MouldCode then ControlName, and both columns are marked Required by hand below.
    TableDesc layout;
    layout.name = QStringLiteral("sy_UserField");
    layout.caption = QStringLiteral("学籍卡自定义字段");
    layout.key = QStringList{QStringLiteral("MouldCode"), QStringLiteral("ControlName")};
    // 13 columns. Apart from the two key codes and the two caption texts, all of them are Integer
    // with length 0.
    layout.columns << col(QStringLiteral("MouldCode"), QStringLiteral("模块代码"), Code, 50, Required)
                   << col(QStringLiteral("ControlName"), QStringLiteral("控件名"), Code, 50, Required)
                   << col(QStringLiteral("IsLabel"), QStringLiteral("是否标签"), Integer, 0)
                   << col(QStringLiteral("LableCaption_Def"), QStringLiteral("默认标题"), Text, 50)
                   << col(QStringLiteral("LableCaption_User"), QStringLiteral("用户标题"), Text, 50)
                   << col(QStringLiteral("IsShow"), QStringLiteral("是否显示"), Integer, 0)
                   << col(QStringLiteral("ControlWidth"), QStringLiteral("宽度"), Integer, 0)
                   << col(QStringLiteral("ControlHeight"), QStringLiteral("高度"), Integer, 0)
                   << col(QStringLiteral("ControlLeft"), QStringLiteral("左边距"), Integer, 0)
                   << col(QStringLiteral("ControlTop"), QStringLiteral("上边距"), Integer, 0)
                   << col(QStringLiteral("ControlLeft_Def"), QStringLiteral("默认左边距"), Integer, 0)
                   << col(QStringLiteral("ControlTop_Def"), QStringLiteral("默认上边距"), Integer, 0)
                   << col(QStringLiteral("FieldTag"), QStringLiteral("字段组"), Integer, 0);
    // Last of the record card tables. addExchangeStampColumns runs after this but does not list
    // any of them, so none gets stamp columns.
    tables << layout;
}

// The tables a department exchanges with the school carry six stamp columns after their own: when
// and by whom a row was sent and received.
void addExchangeStampColumns(QVector<TableDesc>& tables) {
    // The exchanged tables, by exact name. bs_Major, bs_Class and bs_Student are in the list, so
    // their bureau copies, made later in addBureauTables, inherit the stamps. bs_Depart is not in
    // the list, so bs_EduDepart has none.
    static const char* const exchanged[] = {"bs_Major",  "bs_Class",       "bs_Student", "bs_Teacher",
                                            "bs_Course", "bs_ClassCourse", "bs_Nation",  "bs_RoomBuild",
                                            "bs_Room",   "rm_RoomMan"};
    // Every table is tested, including the record card tables already appended. None of them
    // matches.
    for (TableDesc& t : tables) {
        bool found = false;
        // found stays true once set, so at most ten string comparisons decide each table.
        for (const char* name : exchanged)
            found = found || t.name == QLatin1String(name);
        // A table not in the list keeps its columns unchanged.
        if (!found) continue;
        // The six columns go after everything else, and after the bed columns, so bs_Room ends ...
        // Remark, ExportID .. ImportUserID. Nothing checks for stamp columns already present, so
        // the function is called once, from schoolTables. ExportID and ImportID are one-character
        // Text columns. All six have flags 0.
        t.columns << ColumnDesc{QStringLiteral("ExportID"), QStringLiteral("已导出"), ColumnKind::Text, 1, 0}
                  << ColumnDesc{QStringLiteral("ExportDate"), QStringLiteral("导出时间"),
                                ColumnKind::DateTime, 0, 0}
                  << ColumnDesc{QStringLiteral("ExportUserID"), QStringLiteral("导出人"), ColumnKind::Text,
                                15, 0}
                  << ColumnDesc{QStringLiteral("ImportID"), QStringLiteral("已导入"), ColumnKind::Text, 1, 0}
                  << ColumnDesc{QStringLiteral("ImportDate"), QStringLiteral("导入时间"),
                                ColumnKind::DateTime, 0, 0}
                  << ColumnDesc{QStringLiteral("ImportUserID"), QStringLiteral("导入人"), ColumnKind::Text,
                                15, 0};
    }
}

// The status tables: the eight kinds of status-change documents (common columns, then the kind's
// own), awards and punishments, class graduations and the status history. Each has a numbered RowID.
void addStatusTables(QVector<TableDesc>& tables) {
    // The same as ColumnRow without flags, because make gives every listed column flags 0. Only
    // RowID is Required.
    struct Col {
        const char* name;
        const char* caption;
        ColumnKind kind;
        int length;
    };
    // Builds a table keyed on RowID. RowID (Identity, Required) comes first, then the parts in the
    // order given, each part's columns in order. home is not set. Example: xj_TurnSchIn is 1 +
    // head 5 + reason 1 + stamps 9 + personal 7 + XJUnusual 1, which is 24 columns.
    const auto make = [](const char* name, const char* caption,
                         std::initializer_list<std::initializer_list<Col>> parts) {
        TableDesc t;
        t.name = QString::fromUtf8(name);
        t.caption = QString::fromUtf8(caption);
        // Every table made here has the same one-column key. Several of them repeat StudentNO, so
        // the number rather than the student tells rows apart.
        t.key = QStringList{QStringLiteral("RowID")};
        t.columns << ColumnDesc{QStringLiteral("RowID"), QStringLiteral("行号"), Identity, 0, Required};
        // The parts are concatenated without any check for repeated names. A column that appears
        // in two parts would appear twice.
        for (const auto& part : parts)
            for (const Col& c : part)
                t.columns << ColumnDesc{QString::fromUtf8(c.name), QString::fromUtf8(c.caption), c.kind,
                                        c.length, 0};
        return t;
    };
    // The head columns shared by all eight change documents. Editing this list changes all eight
    // at once. The last three tables in the chain write out their own columns instead of using it.
    const std::initializer_list<Col> head = {
        {"DepartNO", "科系代码", Code, 3}, {"ClassNO", "班级代码", Code, 15}, {"StudentNO", "学号", Code, 15},
        {"StudentName", "姓名", Text, 15}, {"Sex", "性别", Text, 2},
    };
    // The 255-character reason used by seven of the change documents.
    const std::initializer_list<Col> reason = {{"TheReason", "原因", Text, 255}};
    // The same name and caption, only 50 characters long. xj_Suspend is the only table that uses
    // it.
    const std::initializer_list<Col> shortReason = {{"TheReason", "原因", Text, 50}};
    // Nine columns recording who completed, who checked and who entered a document. They are
    // shared by all eight change documents, placed after the reason.
    const std::initializer_list<Col> stamps = {
        {"OPID", "完成标记", Code, 1},         {"OPMan", "经办人", Text, 15},
        {"OPDate", "操作日期", DateTime, 0},   {"CheckID", "已审核", Code, 1},
        {"CheckMan", "审核人", Text, 15},      {"CheckDate", "审核日期", DateTime, 0},
        {"LoginUserID", "录入用户", Code, 15}, {"SystemDate", "录入时间", DateTime, 0},
        {"HostName", "计算机名", Text, 50},
    };
    // Personal details, used only by the two documents that bring an outside student in:
    // xj_TurnSchIn and xj_BorrIn.
    const std::initializer_list<Col> personal = {
        {"BirthDay", "出生日期", DateTime, 0}, {"League", "政治面貌", Text, 30},
        {"Nation", "民族", Text, 30},          {"ZipCode", "邮编", Text, 6},
        {"Address", "家庭住址", Text, 50},     {"ParentName", "家长姓名", Text, 15},
        {"OldSchoolName", "原学校", Text, 50},
    };
    // One chained expression appends the 11 tables in schema order: eight change documents, then
    // awards and punishments, graduations and the status history. In each call, the outer braces
    // are the list of parts and each inner list is one part. So {{...}} is one part holding the
    // listed columns, and the last three tables pass their whole column list as a single part.
    tables << make("xj_TurnSchIn", "外校转入本校",
                   {head, reason, stamps, personal, {{"XJUnusual", "学籍异动", Text, 50}}})
           << make("xj_TurnSchOut", "本校转出",
                   {head,
                    reason,
                    stamps,
                    {{"NewSchoolName", "转入学校", Text, 50}, {"IsHideOldInfo", "隐藏原信息", Integer, 0}}})
           << make("xj_TurnClass", "转科系/转班",
                   {head,
                    reason,
                    stamps,
                    {{"NewDepartNO", "新科系代码", Code, 3}, {"NewClassNO", "新班级代码", Code, 15}}})
           << make("xj_BorrIn", "外校学生来本校借读",
                   {head,
                    reason,
                    stamps,
                    personal,
                    {{"SN_NO", "编号", Integer, 0},
                     {"ReturnID", "已返回", Code, 1},
                     {"ReturnDate", "返回日期", DateTime, 0}}})
           << make("xj_BorrOut", "本校学生到外校借读",
                   {head,
                    reason,
                    stamps,
                    {{"NewSchoolName", "借读学校", Text, 50},
                     {"ReturnID", "已返回", Code, 1},
                     {"ReturnDate", "返回日期", DateTime, 0}}})
           << make("xj_FailGrade", "学生留级",
                   {head,
                    reason,
                    stamps,
                    {{"NewDepartNO", "新科系代码", Code, 3},
                     {"NewClassNO", "新班级代码", Code, 15},
                     {"SN_NO", "编号", Integer, 0},
                     {"NewSN_NO", "新编号", Integer, 0}}})
           << make("xj_DropOut", "退学/开除/流失/伤亡",
                   {head,
                    reason,
                    stamps,
                    {{"JiGuan", "籍贯", Text, 20},
                     {"OutTypeName", "离校类别", Text, 10},
                     {"ReturnID", "已复学", Code, 1},
                     {"NewDepartNO", "新科系代码", Code, 15},
                     {"NewClassNO", "新班级代码", Code, 15},
                     {"FactReturnDate", "实际复学日期", DateTime, 0},
                     {"ReturnOPMan", "复学经办人", Text, 50}}})
           << make("xj_Suspend", "休学",
                   {head,
                    shortReason,
                    stamps,
                    {{"JiGuan", "籍贯", Text, 20},
                     {"NewDepartNO", "新科系代码", Code, 15},
                     {"NewClassNO", "新班级代码", Code, 15},
                     {"PlanStartDate", "计划休学日期", DateTime, 0},
                     {"PlanStopDate", "计划复学日期", DateTime, 0},
                     {"FactReturnDate", "实际复学日期", DateTime, 0},
                     {"ReturnID", "已复学", Code, 1},
                     {"ReturnOPMan", "复学经办人", Text, 15}}})
           << make("xj_Award_Punish", "学生奖励/处分",
                   {{{"DepartNO", "科系代码", Code, 3},
                     {"ClassNO", "班级代码", Code, 15},
                     {"StudentNO", "学号", Code, 15},
                     {"StudentName", "姓名", Text, 15},
                     {"Award_Punish_ID", "奖惩标志", Code, 1},
                     {"TheLevel", "奖惩级别", Text, 50},
                     {"TheReason", "奖惩原因", Text, 255},
                     {"TheOrderUnit", "发文单位", Text, 200},
                     {"OrderDate", "发文日期", DateTime, 0},
                     {"ShowItInStdDangAnID", "在学籍档案里显示否", Code, 1},
                     {"OPMan", "输入人", Text, 15},
                     {"OPDate", "输入日期", DateTime, 0}}})
           << make("xj_Graduate", "班级毕业",
                   {{{"DepartNO", "科系代码", Code, 3},
                     {"ClassNO", "班级代码", Code, 15},
                     {"ClassName", "班级名称", Text, 50},
                     {"MasterName", "班主任", Text, 15},
                     {"ManNum", "原有人数", Integer, 0},
                     {"GraduateManNum", "毕业人数", Integer, 0},
                     {"InDate", "入学日期", DateTime, 0},
                     {"GraduateDate", "毕业日期", DateTime, 0},
                     {"OPID", "完成标记", Code, 1},
                     {"OPDate", "操作日期", DateTime, 0},
                     {"OPMan", "经办人", Text, 15},
                     {"CheckID", "已审核", Code, 1},
                     {"CheckMan", "审核人", Text, 15}}})
           << make("xj_Unusal", "学籍异动记录",
                   {{{"ClassNO", "班级代码", Code, 15},
                     {"StudentNO", "学号", Code, 15},
                     {"TheDate", "日期", DateTime, 0},
                     {"ItemName", "异动类别", Text, 20},
                     {"TheReason", "原因", Text, 255},
                     {"Remark", "备注", Text, 100},
                     {"Lisence", "批文", Text, 100}}});
}

// The codes a clerk types that must name a row of another table: the column, the table and column
// it names, and for a list of codes its separator. The maintenance core refuses a new or changed code
// that names nothing (references.h).
void addReferences(QVector<TableDesc>& tables) {
    // One reference line: a table and column holding a code, the table and column the code must
    // name, and a separator. An empty separator means the column holds a single code. ";" means it
    // holds a list of codes separated by semicolons.
    struct Row {
        const char* table;
        const char* column;
        const char* refTable;
        const char* refColumn;
        // BookedByClassesList is the only column here that gives a separator, ";". It holds a list
        // of class codes.
        const char* separator;
    };
    // Built once, because it is static. There are thirty-three rows. A table can appear in several
    // rows, and its references are appended in row order; fee_Reduce, for example, gets four.
    static const Row rows[] = {
        {"bs_Major", "DepartNO", "bs_Depart", "DepartNO", ""},
        {"bs_Class", "DepartNO", "bs_Depart", "DepartNO", ""},
        {"bs_Class", "MajorNO", "bs_Major", "MajorNO", ""},
        {"bs_Student", "DepartNO", "bs_Depart", "DepartNO", ""},
        {"bs_Student", "ClassNO", "bs_Class", "ClassNO", ""},
        {"bs_Student", "RoomNO", "bs_Room", "RoomNO", ""},
        {"bs_Teacher", "DepartNO", "bs_Depart", "DepartNO", ""},
        {"bs_Course", "DepartNO", "bs_Depart", "DepartNO", ""},
        {"bs_ClassCourse", "ClassNO", "bs_Class", "ClassNO", ""},
        {"bs_ClassCourse", "CourseNO", "bs_Course", "CourseNO", ""},
        {"bs_ClassCourse", "TeacherNO", "bs_Teacher", "TeacherNO", ""},
        {"bs_Room", "RoomBuildNO", "bs_RoomBuild", "RoomBuildNO", ""},
        {"bs_Room", "DepartNO", "bs_Depart", "DepartNO", ""},
        {"bs_Room", "BookedByClassesList", "bs_Class", "ClassNO", ";"},
        {"rm_RoomMan", "StudentNO", "bs_Student", "StudentNO", ""},
        {"fee_FeeItem", "StyleNO", "fee_FeeRevertByStyle", "StyleNO", ""},
        {"fee_TicketStore", "TicketStyleCode", "fee_TicketStyle", "TicketStyleCode", ""},
        {"fee_TicketStore", "PowerByUserID", "sy_Users", "UserID", ""},
        {"fee_Task", "DepartNO", "bs_Depart", "DepartNO", ""},
        {"fee_Task", "ClassNO", "bs_Class", "ClassNO", ""},
        {"fee_TaskDetail", "FeeItemNO", "fee_FeeItem", "ItemNO", ""},
        {"fee_DueOrder", "StudentNO", "bs_Student", "StudentNO", ""},
        {"fee_DueOrder", "TaskNO", "fee_Task", "TaskNO", ""},
        {"fee_DueOrderDetail", "FeeItemNO", "fee_FeeItem", "ItemNO", ""},
        {"fee_Reduce", "DepartNO", "bs_Depart", "DepartNO", ""},
        {"fee_Reduce", "ClassNO", "bs_Class", "ClassNO", ""},
        {"fee_Reduce", "StudentNO", "bs_Student", "StudentNO", ""},
        {"fee_Reduce", "TaskNO", "fee_Task", "TaskNO", ""},
        {"fee_ReduceDetail", "FeeItemNO", "fee_FeeItem", "ItemNO", ""},
        {"fee_Refund", "DepartNO", "bs_Depart", "DepartNO", ""},
        {"fee_Refund", "ClassNO", "bs_Class", "ClassNO", ""},
        {"fee_Refund", "TaskNO", "fee_Task", "TaskNO", ""},
        // (the students of a refund's lines are the window's own check, with the user's departments)
        {"fee_RefundDetail", "FeeItemNO", "fee_FeeItem", "ItemNO", ""},
    };
    // Each table takes every row that names it, matched exactly and case-sensitively. A row naming
    // a table that is not in the vector adds nothing, with no error. Neither the column names nor
    // the referred table names are checked against the descriptions here. fromLatin1 is enough
    // because all these names are ASCII.
    for (TableDesc& t : tables)
        for (const Row& r : rows)
            if (t.name == QLatin1String(r.table))
                t.references << Reference{QString::fromLatin1(r.column), QString::fromLatin1(r.refTable),
                                          QString::fromLatin1(r.refColumn), QString::fromLatin1(r.separator)};
}

// The education bureau's tables: its subordinate schools, and its copies of the schools' departments,
// majors, classes and students, each keyed by the school's code and the school's own key, with the
// class code as ClassNO_L.
void addBureauTables(QVector<TableDesc>& tables) {
    // The bureau's own table of its schools. Only name, caption, key and columns are set.
    TableDesc schools;
    schools.name = QStringLiteral("bs_EduSchool");
    schools.caption = QStringLiteral("下属学校");
    // SchoolNO is both the key and the first column, marked Required by hand. It is Code 15, the
    // same as the SchoolNO put in front of each copy below.
    schools.key = QStringList{QStringLiteral("SchoolNO")};
    schools.columns << ColumnDesc{QStringLiteral("SchoolNO"), QStringLiteral("学校代码"), Code, 15, Required}
                    << ColumnDesc{QStringLiteral("SchoolName"), QStringLiteral("学校名称"), Text, 50, 0}
                    << ColumnDesc{QStringLiteral("LinkMan"), QStringLiteral("联系人"), Text, 15, 0}
                    << ColumnDesc{QStringLiteral("TelNO"), QStringLiteral("电话号码"), Text, 15, 0}
                    << ColumnDesc{QStringLiteral("EMail"), QStringLiteral("电子邮箱"), Text, 50, 0}
                    << ColumnDesc{QStringLiteral("Remark"), QStringLiteral("备注"), Text, 50, 0};
    // The copies are collected apart from tables and appended after the loop. Appending to tables
    // inside the range-for over tables could reallocate the vector and break the loop.
    QVector<TableDesc> copies;
    // For each table named school, which is normally exactly one, builds a bureau copy. It asks
    // renamed for the copy under the bureau name, with ClassNO given as ClassNO_L. It then clears
    // the copy's references, sets the caption, and puts SchoolNO in front of both the key and the
    // columns. If no table has the school name, nothing is copied and no error is raised.
    const auto copyOf = [&](const char* school, const char* bureau, const char* caption) {
        for (const TableDesc& t : tables) {
            // A case-sensitive exact match, the same as the other steps use.
            if (t.name != QLatin1String(school)) continue;
            // renamed is asked for the new table name and the single column rename. DepartNO,
            // MajorNO and StudentNO pass as they are.
            TableDesc c = t.renamed(QString::fromLatin1(bureau), QStringLiteral("ClassNO"),
                                    QStringLiteral("ClassNO_L"));
            // The caption is replaced because renamed is given no caption. Without this line the
            // copy would show the school table's caption.
            c.caption = QString::fromUtf8(caption);
            c.references.clear(); // the schools' codes, read from their reports, not typed
            // SchoolNO is prepended to whatever key the copy has, so one school's DepartNO or
            // StudentNO can repeat in another school's rows without a clash.
            c.key.prepend(QStringLiteral("SchoolNO"));
            // The SchoolNO column becomes the first column, Code 15 and Required, matching
            // bs_EduSchool's key column. No Reference ties it to bs_EduSchool, since the
            // references were just cleared.
            c.columns.prepend(
                ColumnDesc{QStringLiteral("SchoolNO"), QStringLiteral("学校代码"), Code, 15, Required});
            // Each copy is kept in the order its copyOf call is made.
            copies << c;
        }
    };
    // The four calls fix the order of the copies: departments, majors, classes, students. The
    // copies of majors, classes and students also carry the six exchange stamp columns added
    // earlier, because renamed copies the finished school tables.
    copyOf("bs_Depart", "bs_EduDepart", "下属学校科系");
    copyOf("bs_Major", "bs_EduMajor", "下属学校专业");
    copyOf("bs_Class", "bs_EduClass", "下属学校班级");
    copyOf("bs_Student", "bs_EduStudent", "下属学校学生");
    // bs_EduSchool and then the four copies become the last tables of the school set.
    tables << schools << copies;
}

// The descriptions of a database made for the education-bureau edition: the class code ClassNO_L in
// the classes, students, class course plans and score notes; the season TheJiDu for the term.
QVector<TableDesc> bureauNamed(QVector<TableDesc> tables) {
    // Takes the school set by value, so schoolTables' vector is never changed. It renames ClassNO
    // to ClassNO_L in four tables. In bs_ClassCourse it turns the term into the season. In
    // ks_CJNote it drops the term. In every table, references aimed at bs_Class's ClassNO are
    // moved to ClassNO_L. Example: fee_Task is not renamed, so its reference keeps the column
    // ClassNO but now names bs_Class's ClassNO_L.
    for (TableDesc& t : tables) {
        // The original name, held apart from t, so the tests below still see the school name after
        // t is reassigned from renamed.
        const QString n = t.name;
        // The four tables whose class code column is called ClassNO_L in the bureau edition.
        // renamed is passed the table's own name, so only the column changes. Other tables, such
        // as fee_Task, keep their ClassNO column.
        if (n == QLatin1String("bs_Class") || n == QLatin1String("bs_Student") ||
            n == QLatin1String("bs_ClassCourse") || n == QLatin1String("ks_CJNote"))
            t = t.renamed(n, QStringLiteral("ClassNO"), QStringLiteral("ClassNO_L"));
        // For bs_ClassCourse, the Integer TheTerm becomes TheJiDu, a two-character code that
        // matches the TheJiDu length in ks_CJMain and ks_CJNote.
        if (n == QLatin1String("bs_ClassCourse")) {
            t = t.renamed(n, QStringLiteral("TheTerm"), QStringLiteral("TheJiDu"));
            // column() returns a const pointer into t.columns, and the cast lets the caption, kind
            // and length be set in place. Precondition: after the rename just above,
            // bs_ClassCourse has a column named TheJiDu.
            ColumnDesc* season = const_cast<ColumnDesc*>(t.column(QStringLiteral("TheJiDu")));
            season->caption = QStringLiteral("季度");
            // TheTerm was an Integer with length 0. The season is stored as a Code of length 2
            // instead.
            season->kind = Code;
            season->length = 2;
        } else if (n == QLatin1String("ks_CJNote")) {
            // ks_CJNote already has a TheJiDu column, so TheTerm is removed rather than renamed,
            // which would leave two columns called TheJiDu. Every column named TheTerm goes. The
            // key, KSNO and CourseNO, does not include it.
            t.columns.removeIf([](const ColumnDesc& c) { return c.name == QLatin1String("TheTerm"); });
        }
        // the classes named by other tables under their own name
        for (Reference& r : t.references)
            if (r.table == QLatin1String("bs_Class") && r.key == QLatin1String("ClassNO"))
                r.key = QStringLiteral("ClassNO_L");
    }
    // Returned by value. allTables keeps it in its own static.
    return tables;
}

} // namespace

namespace {

// Builds the school set once, on first call, and returns the same vector on every later call. C++
// guarantees that initialising a function-local static is thread-safe, so concurrent first calls
// build it only once.
const QVector<TableDesc>& schoolTables() {
    // An immediately invoked lambda, so all the building happens inside the static's initialiser
    // and nothing outside ever sees a half-built vector.
    static const QVector<TableDesc> tables = [] {
        // Notes on the list: a key column need not come first. bs_Class's key ClassNO is its third
        // column, and bs_Room's RoomNO is its second. Masked marks the password columns (Password,
        // WebPassWord). ReadOnly marks fee_TicketStore's StartCode, EndCode and NowCode. DocNumber
        // marks task and receipt numbers in the fee tables. The staging, detail and log tables are
        // keyed on one Identity column.
        const TableRow rows[] = {
            {"sy_Users",
             "用户",
             Account,
             {"UserID"},
             {
                 {"UserID", "用户代码", Code, 15, 0},
                 {"RealName", "姓名", Text, 15, 0},
                 {"Password", "密码", Text, 200, Masked},
                 {"FlagList", "权限列表", Text, 50, 0},
                 {"IsEnabled", "启用", Integer, 0, Check},
                 {"NoLimitForDepart", "不受科系访问权约束", Code, 1, 0},
             }},
            {"sy_PrgMod",
             "程序模块",
             Account,
             {"PrgModName_EN"},
             {
                 {"PrgModName_EN", "功能窗体", Code, 50, 0},
                 {"PrgModName_CN", "功能名称", Text, 50, 0},
                 {"FlagCode", "权限代码", Code, 10, 0},
                 {"ColItemNO", "菜单列号", Integer, 0, 0},
                 {"RowItemNO", "菜单行号", Integer, 0, 0},
                 {"IsHide", "隐藏", Integer, 0, Check},
                 {"SoftType", "版本类别", Code, 10, 0},
             }},
            {"sy_UsersFlagList",
             "用户权限",
             Account,
             {"UserID", "PrgModName_EN"},
             {
                 {"UserID", "用户代码", Code, 15, 0},
                 {"PrgModName_EN", "功能窗体", Code, 50, 0},
                 {"CanNew", "新增", Integer, 0, Check},
                 {"CanEdit", "修改", Integer, 0, Check},
                 {"CanDelete", "删除", Integer, 0, Check},
                 {"CanBrowse", "浏览", Integer, 0, Check},
                 {"CanSeek", "查询", Integer, 0, Check},
                 {"CanPrint", "打印", Integer, 0, Check},
                 {"CanExport", "导出", Integer, 0, Check},
                 {"CanCheck", "审核", Integer, 0, Check},
             }},
            {"sy_UsersFlagInDepart",
             "用户科系权限",
             Account,
             {"UserID", "DepartNO"},
             {
                 {"UserID", "用户代码", Code, 15, 0},
                 {"DepartNO", "科系", Code, 3, 0},
                 {"CanAccess", "允许访问", Integer, 0, Check},
             }},
            {"sy_SystemSet",
             "系统设置",
             Account,
             {"SetID"},
             {
                 {"SetID", "设置序号", Identity, 0, 0},
                 {"IsVerifyFlag", "启用审核", Integer, 0, Check},
                 {"SchoolName", "学校名称", Text, 50, 0},
                 {"SchoolName_S", "学校简称", Text, 50, 0},
             }},
            {"sy_CommConfig",
             "公共参数",
             Account,
             {"ParaCode", "ParaName"},
             {
                 {"ParaCode", "参数代码", Code, 50, 0},
                 {"ParaName", "参数名称", Code, 50, 0},
                 {"ParaValue1", "参数值1", Text, 200, 0},
                 {"ParaValue2", "参数值2", Text, 200, 0},
             }},
            {"bs_Depart",
             "科系信息",
             Account,
             {"DepartNO"},
             {
                 {"DepartNO", "代码", Code, 3, 0},
                 {"DepartName", "名称", Text, 50, 0},
                 {"HasMajor", "是否有专业设置", Integer, 0, Check},
                 {"Remark", "备注", Text, 50, 0},
             }},
            {"bs_Major",
             "专业信息",
             Account,
             {"MajorNO"},
             {
                 {"MajorNO", "专业代码", Code, 7, 0},
                 {"MajorName", "专业名称", Text, 30, 0},
                 {"DepartNO", "科系", Code, 3, 0},
                 {"StudyYears", "学制(年)", Integer, 0, 0},
                 {"Remark", "备注", Text, 50, 0},
             }},
            {"bs_Class",
             "班级信息",
             Account,
             {"ClassNO"},
             {
                 {"DepartNO", "科系", Code, 3, 0},
                 {"MajorNO", "专业代码", Code, 7, 0},
                 {"ClassNO", "班级代码", Code, 15, 0},
                 {"ClassName", "班级名称", Text, 20, 0},
                 {"InDate", "入校时间", DateTime, 0, 0},
                 {"InYear", "入学年份", Integer, 0, 0},
                 {"StudyYears", "学制(年)", Integer, 0, 0},
                 {"XueLi", "学历名称", Text, 20, 0},
                 {"MasterName", "班主任", Text, 20, 0},
                 {"NewCLassID", "正在招生", Code, 1, 0},
                 {"OutDate", "毕业时间", DateTime, 0, 0},
                 {"IsGraduated", "已毕业否", Integer, 0, Check},
                 {"IsSelected", "选中", Integer, 0, Check},
                 {"IsNewClass", "新班", Integer, 0, Check},
                 {"ManNum", "人数", Integer, 0, 0},
                 {"SumZaiCeMan", "在册人数", Integer, 0, 0},
                 {"SumSuppendMan", "休学人数", Integer, 0, 0},
                 {"SumDropOutMan", "流退人数", Integer, 0, 0},
                 {"SumTurnSchOutMan", "转学(出)人数", Integer, 0, 0},
                 {"SumBorrOutMan", "外出借读人数", Integer, 0, 0},
             }},
            {"bs_TableNo",
             "单据编号",
             Account,
             {"TableName"},
             {
                 {"TableName", "表名", Code, 50, 0},
                 {"ChangeDate", "变更日期", DateTime, 0, 0},
                 {"NowNo", "当前序号", Integer, 0, 0},
                 {"MaxLength", "序号长度", Integer, 0, 0},
             }},
            {"bs_OtherCode",
             "其它代码",
             Account,
             {"TypeID", "Code"},
             {
                 {"TypeID", "系统识别码", Code, 10, 0},
                 {"Code", "代码", Code, 2, 0},
                 {"Name", "名称", Text, 20, 0},
                 {"Remark", "备注", Text, 50, 0},
             }},
            {"bs_League",
             "政治面貌",
             Account,
             {"LeagueNO"},
             {
                 {"LeagueNO", "政治面貌", Code, 2, 0},
                 {"LeagueName", "政治面貌名称", Text, 30, 0},
             }},
            {"bs_Nation",
             "民族",
             Account,
             {"NationNO"},
             {
                 {"NationNO", "民族", Code, 2, 0},
                 {"NationName", "民族名称", Text, 20, 0},
             }},
            {"bs_Student",
             "学生信息",
             Account,
             {"StudentNO"},
             {
                 {"StudentNO", "学号", Code, 15, 0},
                 {"DepartNO", "科系代码", Code, 3, 0},
                 {"ClassNO", "班级代码", Code, 15, 0},
                 {"SN_NO", "编号", Integer, 0, 0},
                 {"StudentName", "姓名", Text, 15, 0},
                 {"OldName", "曾用名", Text, 15, 0},
                 {"Sex", "性别", Text, 2, 0},
                 {"BirthDay", "出生日期", DateTime, 0, 0},
                 {"BodyID", "身份证号", Code, 18, 0},
                 {"NationNO", "民族", Code, 2, 0},
                 {"Nation", "民族", Text, 20, 0},
                 {"LeagueNO", "政治面貌", Code, 2, 0},
                 {"League", "政治面貌", Text, 30, 0},
                 {"JiGuan", "籍贯", Text, 20, 0},
                 {"HuKou", "户口", Text, 1, 0},
                 {"BodyStatus", "健康状况", Text, 10, 0},
                 {"AiHao", "特长与爱好", Text, 30, 0},
                 {"PhotoFileName", "相片文件", Text, 50, 0},
                 {"Address", "家庭住址", Text, 50, 0},
                 {"ZipCode", "邮编", Text, 6, 0},
                 {"TelNO", "固定电话", Text, 15, 0},
                 {"MobileNO", "移动电话", Text, 15, 0},
                 {"PersonalTelNO", "个人电话", Text, 15, 0},
                 {"EMail", "电子邮箱", Text, 50, 0},
                 {"ParentName", "家长姓名", Text, 15, 0},
                 {"FromSchool", "毕业学校", Text, 50, 0},
                 {"InSumScore", "入学总分", Decimal, 2, 0},
                 {"LodgeCode", "住宿类型", Code, 1, 0},
                 {"RoomNO", "宿舍代码", Code, 10, 0},
                 {"BedNO", "床位号", Integer, 0, 0},
                 {"RoomTelNO", "宿舍电话", Text, 15, 0},
                 {"IsTurnSchoolOut", "转学(转出)", Integer, 0, Check},
                 {"IsSuspend", "休学", Integer, 0, Check},
                 {"IsDropOut", "离退伤亡", Integer, 0, Check},
                 {"IsBorrowSTDOut", "借读(出)", Integer, 0, Check},
                 {"IsBorrowSTDIn", "借读(入)", Integer, 0, Check},
                 {"NotInSCH", "不在校", Text, 1, 0},
                 {"XJUnusual", "学籍异动", Text, 50, 0},
                 {"IsHide", "隐藏", Integer, 0, Check},
                 {"Prise", "奖励", Text, 200, 0},
                 {"Punish", "处罚", Text, 200, 0},
                 {"WebPassWord", "网上查分密码", Text, 15, Masked},
                 {"Remark", "备注", Text, 255, 0},
                 {"POS1", "担任职务1", Text, 50, 0},
                 {"POS1FromDate", "(从...至...)", DateTime, 0, 0},
                 {"POS1EndDate", "职务1结束日期", DateTime, 0, 0},
                 {"POS2", "担任职务2", Text, 50, 0},
                 {"POS2FromDate", "职务2开始日期", DateTime, 0, 0},
                 {"POS2EndDate", "职务2结束日期", DateTime, 0, 0},
                 {"POS3", "担任职务3", Text, 50, 0},
                 {"POS3FromDate", "职务3开始日期", DateTime, 0, 0},
                 {"POS3EndDate", "职务3结束日期", DateTime, 0, 0},
                 {"ComputerType", "电脑类型", Text, 20, 0},
                 {"ComputerNO", "电脑编号", Text, 20, 0},
                 {"CPCTrainDate_Dep", "参加系党校培训时间", DateTime, 0, 0},
                 {"CPCTrainScore_Dep", "成绩(系)", Decimal, 0, 0},
                 {"CPCTrainDate_Sch", "参加校党校培训时间", DateTime, 0, 0},
                 {"CPCTrainScore_Sch", "分数(校)", Decimal, 0, 0},
                 {"JoinCPCDate", "入党时间", DateTime, 0, 0},
                 {"TurnSureCPCDate", "转正时间", DateTime, 0, 0},
                 {"JobDirection", "就业去向", Text, 100, 0},
                 {"JobLinkAddress", "通讯录", Text, 100, 0},
                 {"AverageIncome", "家庭人均收入", Decimal, 0, 0},
                 {"PinKunLevel", "贫困等级", Text, 50, 0},
                 {"FamilyRemark", "家庭情况", Text, 250, 0},
                 {"StudyFeeStateY1", "第1学年缴费状态", Text, 50, 0},
                 {"StudyFeeStateY2", "第2学年缴费状态", Text, 50, 0},
                 {"StudyFeeStateY3", "第3学年缴费状态", Text, 50, 0},
                 {"StudyFeeStateY4", "第4学年缴费状态", Text, 50, 0},
                 {"StudyFeeStateY5", "第5学年缴费状态", Text, 50, 0},
                 {"StudyFeeStateY6", "第6学年缴费状态", Text, 50, 0},
                 {"HelpFeeY11", "第1学年助学金1", Decimal, 0, 0},
                 {"HelpFeeY12", "第1学年助学金2", Decimal, 0, 0},
                 {"HelpFeeY21", "第2学年助学金1", Decimal, 0, 0},
                 {"HelpFeeY22", "第2学年助学金2", Decimal, 0, 0},
                 {"HelpFeeY31", "第3学年助学金1", Decimal, 0, 0},
                 {"HelpFeeY32", "第3学年助学金2", Decimal, 0, 0},
                 {"HelpFeeY41", "第4学年助学金1", Decimal, 0, 0},
                 {"HelpFeeY42", "第4学年助学金2", Decimal, 0, 0},
                 {"HelpFeeY51", "第5学年助学金1", Decimal, 0, 0},
                 {"HelpFeeY52", "第5学年助学金2", Decimal, 0, 0},
                 {"HelpFeeY61", "第6学年助学金1", Decimal, 0, 0},
                 {"HelpFeeY62", "第6学年助学金2", Decimal, 0, 0},
                 {"HelpStudyFee11", "第1学年助学费1", Decimal, 0, 0},
                 {"HelpStudyFee12", "第1学年助学费2", Decimal, 0, 0},
                 {"HelpStudyFee21", "第2学年助学费1", Decimal, 0, 0},
                 {"HelpStudyFee22", "第2学年助学费2", Decimal, 0, 0},
                 {"HelpStudyFee31", "第3学年助学费1", Decimal, 0, 0},
                 {"HelpStudyFee32", "第3学年助学费2", Decimal, 0, 0},
                 {"HelpStudyFee41", "第4学年助学费1", Decimal, 0, 0},
                 {"HelpStudyFee42", "第4学年助学费2", Decimal, 0, 0},
                 {"HelpStudyFee51", "第5学年助学费1", Decimal, 0, 0},
                 {"HelpStudyFee52", "第5学年助学费2", Decimal, 0, 0},
                 {"HelpStudyFee61", "第6学年助学费1", Decimal, 0, 0},
                 {"HelpStudyFee62", "第6学年助学费2", Decimal, 0, 0},
                 {"User_Varchar_1", "自定义(字符)1", Text, 250, 0},
                 {"User_Varchar_2", "自定义(字符)2", Text, 250, 0},
                 {"User_Varchar_3", "自定义(字符)3", Text, 250, 0},
                 {"User_Varchar_4", "自定义(字符)4", Text, 250, 0},
                 {"User_Varchar_5", "自定义(字符)5", Text, 250, 0},
                 {"User_Varchar_6", "自定义(字符)6", Text, 250, 0},
                 {"User_Varchar_7", "自定义(字符)7", Text, 250, 0},
                 {"User_Varchar_8", "自定义(字符)8", Text, 250, 0},
                 {"User_Varchar_9", "自定义(字符)9", Text, 250, 0},
                 {"User_Varchar_10", "自定义(字符)10", Text, 250, 0},
                 {"User_Varchar_11", "自定义(字符)11", Text, 250, 0},
                 {"User_Varchar_12", "自定义(字符)12", Text, 250, 0},
                 {"User_Varchar_13", "自定义(字符)13", Text, 250, 0},
                 {"User_Varchar_14", "自定义(字符)14", Text, 250, 0},
                 {"User_Varchar_15", "自定义(字符)15", Text, 250, 0},
                 {"User_Int_1", "自定义(整数)1", Integer, 0, 0},
                 {"User_Int_2", "自定义(整数)2", Integer, 0, 0},
                 {"User_Int_3", "自定义(整数)3", Integer, 0, 0},
                 {"User_Int_4", "自定义(整数)4", Integer, 0, 0},
                 {"User_Int_5", "自定义(整数)5", Integer, 0, 0},
                 {"User_Float_1", "自定义(小数)1", Real, 0, 0},
                 {"User_Float_2", "自定义(小数)2", Real, 0, 0},
                 {"User_Float_3", "自定义(小数)3", Real, 0, 0},
                 {"User_Float_4", "自定义(小数)4", Real, 0, 0},
                 {"User_Float_5", "自定义(小数)5", Real, 0, 0},
                 {"User_Float_6", "自定义(小数)6", Real, 0, 0},
                 {"User_Float_7", "自定义(小数)7", Real, 0, 0},
                 {"User_Float_8", "自定义(小数)8", Real, 0, 0},
                 {"User_Float_9", "自定义(小数)9", Real, 0, 0},
                 {"User_Float_10", "自定义(小数)10", Real, 0, 0},
                 {"User_Date_1", "自定义(日期)1", DateTime, 0, 0},
                 {"User_Date_2", "自定义(日期)2", DateTime, 0, 0},
                 {"User_Date_3", "自定义(日期)3", DateTime, 0, 0},
                 {"User_Date_4", "自定义(日期)4", DateTime, 0, 0},
                 {"User_Date_5", "自定义(日期)5", DateTime, 0, 0},
                 {"User_Date_6", "自定义(日期)6", DateTime, 0, 0},
                 {"User_Date_7", "自定义(日期)7", DateTime, 0, 0},
                 {"User_Date_8", "自定义(日期)8", DateTime, 0, 0},
                 {"User_Date_9", "自定义(日期)9", DateTime, 0, 0},
                 {"User_Date_10", "自定义(日期)10", DateTime, 0, 0},
             }},
            {"bs_Teacher",
             "教师信息",
             Account,
             {"TeacherNO"},
             {
                 {"TeacherNO", "教师代码", Code, 10, 0},
                 {"DepartNO", "科系", Code, 3, 0},
                 {"TeacherName", "姓名", Text, 20, 0},
                 {"Sex", "性别", Text, 2, 0},
                 {"BirthDay", "出生日期", DateTime, 0, 0},
                 {"WorkType", "工作性质", Text, 10, 0},
                 {"MobileNO", "移动电话", Text, 15, 0},
                 {"TelNO", "固定电话", Text, 15, 0},
                 {"EMail", "电子邮箱", Text, 20, 0},
                 {"Address", "地址", Text, 50, 0},
                 {"ZipCode", "邮编", Text, 6, 0},
                 {"WebPassWord", "网上查分密码", Text, 15, Masked},
                 {"AtPOS", "在职否", Integer, 0, Check},
                 {"Remark", "备注", Text, 255, 0},
             }},
            {"bs_Course",
             "课程信息",
             Account,
             {"CourseNO"},
             {
                 {"CourseNO", "课程代码", Code, 5, 0},
                 {"CourseName", "课程名称", Text, 20, 0},
                 {"DepartNO", "科系", Code, 3, 0},
                 {"DefKCKSType", "默认课程类别", Text, 1, 0},
                 {"CourseTypeID", "课程类别", Text, 1, 0},
                 {"XueFen", "学分", Real, 0, 0},
                 {"CourseTimes", "课时数", Integer, 0, 0},
                 {"Remark", "备注", Text, 50, 0},
                 {"IsSelected", "选中", Integer, 0, Check},
             }},
            {"bs_ExamType",
             "考试类别",
             Account,
             {"ExamTypeNO"},
             {
                 {"ExamTypeNO", "代码", Code, 5, 0},
                 {"ExamName", "名称", Text, 20, 0},
                 {"IsDefForBYCJ", "毕业成绩默认考试", Integer, 0, Check},
                 {"ScorePercent", "占总评百比分比(%)", Integer, 0, 0},
                 {"SortIndex", "排序优先级", Integer, 0, 0},
                 {"Checked", "已审核", Integer, 0, Check},
             }},
            {"bs_ScoreJiDian",
             "绩点定义",
             Account,
             {"Score"},
             {
                 {"Score", "成绩", Real, 0, 0},
                 {"JiDian", "绩点", Real, 0, 0},
             }},
            {"ks_CJMain",
             "成绩主表",
             Account,
             {"KSNO"},
             {
                 {"KSNO", "考试流水号", Text, 15, 0},
                 {"ClassNO", "班级代码", Code, 15, 0},
                 {"DepartNO", "科系代码", Code, 3, 0},
                 {"TheYear", "年度", Integer, 0, 0},
                 {"TheTerm", "学期", Integer, 0, 0},
                 {"ExamTypeNO", "考试类别", Code, 5, 0},
                 {"ExamName", "考试名称", Text, 50, 0},
                 {"MingCiStyle", "排名方式", Text, 1, 0},
                 {"TheJiDu", "季度", Text, 2, 0},
             }},
            {"ks_CJDetail",
             "原始成绩表",
             Account,
             {"KSNO", "StudentNO"},
             {
                 {"KSNO", "考试流水号", Text, 15, 0},
                 {"DepartNO", "科系代码", Code, 3, 0},
                 {"ClassNO", "班级代码", Code, 15, 0},
                 {"SN_NO", "班内序号", Integer, 0, 0},
                 {"StudentNO", "学号", Code, 15, 0},
                 {"StudentName", "姓名", Text, 15, 0},
                 {"IsEditID", "修改标志", Text, 1, 0},
                 {"SumScore", "总分", Decimal, 2, 0},
                 {"ZMingCi", "名次", Integer, 0, 0},
                 {"DKMingCi", "单科名次", Integer, 0, 0},
                 {"FailedNums", "不及格门数", Integer, 0, 0},
                 {"ZongHeCPScore", "综合测评分", Decimal, 2, 0},
                 {"MingCiZongHeCP", "综合测评名次", Integer, 0, 0},
                 {"TempSumScore", "临时总分", Decimal, 2, 0},
                 {"TempMingCi", "临时名次", Integer, 0, 0},
             }},
            {"ks_CJDetail_XueF",
             "学分表",
             Account,
             {"KSNO", "StudentNO"},
             {
                 {"KSNO", "考试流水号", Text, 15, 0},
                 {"DepartNO", "科系代码", Code, 3, 0},
                 {"ClassNO", "班级代码", Code, 15, 0},
                 {"SN_NO", "班内序号", Integer, 0, 0},
                 {"StudentNO", "学号", Code, 15, 0},
                 {"StudentName", "姓名", Text, 15, 0},
                 {"IsEditID", "修改标志", Text, 1, 0},
                 {"SumScore", "总分", Decimal, 2, 0},
                 {"ZMingCi", "名次", Integer, 0, 0},
                 {"DKMingCi", "单科名次", Integer, 0, 0},
                 {"FailedNums", "不及格门数", Integer, 0, 0},
                 {"ZongHeCPScore", "综合测评分", Decimal, 2, 0},
                 {"MingCiZongHeCP", "综合测评名次", Integer, 0, 0},
                 {"TempSumScore", "临时总分", Decimal, 2, 0},
                 {"TempMingCi", "临时名次", Integer, 0, 0},
             }},
            {"ks_CJDetail_JiD",
             "绩点表",
             Account,
             {"KSNO", "StudentNO"},
             {
                 {"KSNO", "考试流水号", Text, 15, 0},
                 {"DepartNO", "科系代码", Code, 3, 0},
                 {"ClassNO", "班级代码", Code, 15, 0},
                 {"SN_NO", "班内序号", Integer, 0, 0},
                 {"StudentNO", "学号", Code, 15, 0},
                 {"StudentName", "姓名", Text, 15, 0},
                 {"IsEditID", "修改标志", Text, 1, 0},
                 {"SumScore", "总分", Decimal, 2, 0},
                 {"ZMingCi", "名次", Integer, 0, 0},
                 {"DKMingCi", "单科名次", Integer, 0, 0},
                 {"FailedNums", "不及格门数", Integer, 0, 0},
                 {"ZongHeCPScore", "综合测评分", Decimal, 2, 0},
                 {"MingCiZongHeCP", "综合测评名次", Integer, 0, 0},
                 {"TempSumScore", "临时总分", Decimal, 2, 0},
                 {"TempMingCi", "临时名次", Integer, 0, 0},
             }},
            {"ks_CJNote",
             "成绩备注表",
             Account,
             {"KSNO", "CourseNO"},
             {
                 {"KSNO", "考试流水号", Text, 15, 0},
                 {"ClassNO", "班级代码", Code, 15, 0},
                 {"DepartNO", "科系代码", Code, 3, 0},
                 {"TheYear", "年度", Integer, 0, 0},
                 {"TheTerm", "学期", Integer, 0, 0},
                 {"ExamTypeNO", "考试类别", Code, 5, 0},
                 {"ExamName", "考试名称", Text, 50, 0},
                 {"TheJiDu", "季度", Text, 2, 0},
                 {"CourseNO", "课程代码", Code, 5, 0},
                 {"PassedScore", "及格分", Decimal, 2, 0},
                 {"KHFS_ID", "考核方式", Code, 1, 0},
                 {"JiFenZhi_ID", "记分制", Code, 1, 0},
                 {"CourseTypeID", "课程类型", Code, 1, 0},
                 {"XueFen", "学分", Real, 0, 0},
                 {"CHK_ID", "审核", Code, 1, 0},
                 {"Input_UserID", "录入人代码", Code, 15, 0},
                 {"Input_UserRealName", "录入人", Text, 15, 0},
                 {"Input_DateTime", "录入时间", DateTime, 0, 0},
                 {"Edit_UserID", "修改人代码", Code, 15, 0},
                 {"Edit_UserRealName", "修改人", Text, 15, 0},
                 {"Edit_DateTime", "修改时间", DateTime, 0, 0},
                 {"CHK_UserID", "审核人代码", Code, 15, 0},
                 {"CHK_UserRealName", "审核人", Text, 15, 0},
                 {"CHK_DateTime", "审核时间", DateTime, 0, 0},
             }},
            {"ks_PrintOneScore",
             "单科成绩打印",
             Account,
             {"KSNO", "StudentNO"},
             {
                 {"KSNO", "考试流水号", Text, 15, 0},
                 {"StudentNO", "学号", Text, 15, 0},
                 {"StudentName", "姓名", Text, 15, 0},
                 {"Score", "成绩", Decimal, 2, 0},
                 {"MingCi", "名次", Decimal, 2, 0},
                 {"IsPrintID", "打印标志", Code, 1, 0},
             }},
            {"ks_CJ_TJ_OneScore",
             "单科成绩统计",
             Account,
             {},
             {
                 {"ItemName", "统计项目", Text, 50, 0},
                 {"Num", "统计值", Real, 0, 0},
                 {"PercentNum", "百分比", Real, 0, 0},
             }},
            {"bs_ClassCourse",
             "班级课程设置",
             Account,
             {"ClassNO", "TheYear", "TheTerm", "CourseNO"},
             {
                 {"DepartNO", "科系", Code, 3, 0},
                 {"ClassNO", "班级代码", Code, 15, 0},
                 {"TheYear", "年度", Integer, 0, 0},
                 {"TheTerm", "学期", Integer, 0, 0},
                 {"CourseNO", "课程代码", Code, 5, 0},
                 {"TeacherNO", "教师", Code, 10, 0},
                 {"CourseTimes", "课时", Integer, 0, 0},
                 {"XueFen", "学分", Real, 0, 0},
                 {"CourseTypeID", "课程类型", Code, 1, 0},
                 {"KHFS_ID", "考核方式", Code, 1, 0},
                 {"IsSelected", "选择", Integer, 0, 0},
             }},
            {"Mod_ExternalCJ",
             "外部成绩导入",
             Account,
             {"RowID"},
             {
                 {"RowID", "行号", Identity, 0, 0},
                 {"KSNO", "考试流水号", Text, 15, 0},
                 {"ClassNO", "班级代码", Code, 15, 0},
                 {"StudentNO", "学号", Code, 15, 0},
                 {"StudentName", "姓名", Text, 50, 0},
                 {"Score", "成绩", Real, 0, 0},
                 {"FailedNums", "不及格门数", Integer, 0, 0},
                 {"ZongHeCPScore", "综合测评分", Real, 0, 0},
                 {"IsEditID", "修改标志", Text, 1, 0},
             }},
            {"bs_RoomBuild",
             "宿舍楼宇信息",
             Account,
             {"RoomBuildNO"},
             {
                 {"RoomBuildNO", "建筑楼宇代码", Code, 10, 0},
                 {"RoomBuildName", "楼宇名称", Text, 30, 0},
                 {"ManagerName", "管理员姓名", Text, 15, 0},
                 {"TelNO", "联系电话", Text, 15, 0},
                 {"MobileNO", "联系手机", Text, 15, 0},
                 {"Remark", "备注", Text, 50, 0},
             }},
            {"bs_Room",
             "宿舍信息",
             Account,
             {"RoomNO"},
             {
                 {"RoomBuildNO", "建筑体代码", Code, 10, 0},
                 {"RoomNO", "房间编号", Code, 10, 0},
                 {"RoomName", "房间名称", Text, 30, 0},
                 {"RoomSex", "房间性别", Text, 2, 0},
                 {"DepartNO", "科系代码", Code, 3, 0},
                 {"ClassNO", "班级代码", Code, 15, 0},
                 {"BedNum", "床位数", Integer, 0, 0},
                 {"HadManNumNow", "现居住人数", Integer, 0, 0},
                 {"NowManNum", "现人数", Integer, 0, 0},
                 {"TelNO", "电话", Text, 15, 0},
                 {"RoomManagerName", "寝室长", Text, 15, 0},
                 {"BookedByClassesList", "宿舍所属班级代码列表", Text, 255, 0},
                 {"LastElecNum", "上次电表读数", Real, 0, 0},
                 {"ThisElecNum", "本次电表读数", Real, 0, 0},
                 {"FactElecNum", "实际用电数", Real, 0, 0},
                 {"Remark", "备注", Text, 50, 0},
             }},
            {"rm_RoomMan",
             "宿舍入住人员信息",
             Account,
             {},
             {
                 {"RoomBuildNO", "楼宇代码", Code, 10, 0},
                 {"RoomNO", "房间编号", Code, 10, 0},
                 {"StudentNO", "学号", Code, 15, 0},
                 {"StudentName", "姓名", Text, 15, 0},
                 {"BedNO", "床位编号", Integer, 0, 0},
                 {"ClassNO", "班级代码", Code, 15, 0},
                 {"EditFlag", "修改标志", Text, 1, 0},
             }},
            // Staging tables of the spreadsheet import (one per kind); the import checks every cell
            // read from a sheet against these columns before it is staged.
            {"bsMod_Student",
             "学生导入暂存表",
             Account,
             {"RowID"},
             {
                 {"RowID", "行号", Identity, 0, 0},
                 {"SN_NO", "编号", Integer, 0, 0},
                 {"DepartNO", "学部代码", Code, 3, 0},
                 {"ClassNO", "班级代码", Code, 15, 0},
                 {"StudentNO", "学号", Code, 15, 0},
                 {"StudentName", "姓名", Text, 15, 0},
                 {"Sex", "性别", Text, 2, 0},
                 {"CBirthDay", "导入前的出生日期", Text, 50, 0},
                 {"BirthDay", "出生日期", DateTime, 0, 0},
                 {"JiGuan", "籍贯", Text, 20, 0},
                 {"BodyID", "身份证号", Code, 18, 0},
                 {"Address", "家庭地址", Text, 50, 0},
                 {"ParentName", "家长姓名", Text, 15, 0},
                 {"TelNO", "固定电话", Text, 15, 0},
                 {"MobileNO", "移动电话", Text, 15, 0},
                 {"ZipCode", "邮编", Text, 6, 0},
                 {"FromSchool", "来源学校", Text, 50, 0},
                 {"PhotoFileName", "照片文件位置", Text, 50, 0},
                 {"EMail", "电子邮箱", Text, 50, 0},
                 {"Nation", "民族", Text, 20, 0},
                 {"League", "政治面貌", Text, 30, 0},
                 {"RoomNO", "宿舍代码", Code, 10, 0},
                 {"BedNO", "床位号", Integer, 0, 0},
             }},
            {"bsMod_Teacher",
             "教师导入暂存表",
             Account,
             {"RowID"},
             {
                 {"RowID", "行号", Identity, 0, 0},
                 {"DepartNO", "科系代码", Code, 3, 0},
                 {"TeacherNO", "教师代码", Code, 10, 0},
                 {"TeacherName", "教师姓名", Text, 20, 0},
                 {"Sex", "性别", Text, 2, 0},
                 {"CBirthDay", "出生日期(导入前)", Text, 50, 0},
                 {"BirthDay", "出生日期", DateTime, 0, 0},
                 {"WorkType", "工作性质", Text, 10, 0},
                 {"TelNO", "固定电话", Text, 15, 0},
                 {"MobileNO", "移动电话", Text, 15, 0},
                 {"EMail", "电子邮箱", Text, 50, 0},
                 {"Address", "家庭地址", Text, 50, 0},
                 {"ZipCode", "邮编", Text, 6, 0},
                 {"AtPOS", "在职否", Integer, 0, 0},
                 {"WebPassWord", "网上查分密码", Text, 15, Masked},
                 {"Remark", "备注", Text, 255, 0},
             }},
            {"bsMod_Room",
             "宿舍导入暂存表",
             Account,
             {"RowID"},
             {
                 {"RowID", "行号", Identity, 0, 0},
                 {"RoomBuildNO", "楼宇代码", Code, 10, 0},
                 {"RoomNO", "宿舍代码(必须唯一)", Code, 10, 0},
                 {"RoomName", "房间名称", Text, 30, 0},
                 {"RoomSex", "性别", Text, 2, 0},
                 {"BookedByClassesList", "所属班级列表(含预留)", Text, 255, 0},
                 {"RoomManagerName", "寝室长", Text, 15, 0},
                 {"TelNO", "电话号码", Text, 15, 0},
                 {"BedNum", "床位数", Integer, 0, 0},
                 {"LastElecNum", "上次电表读数", Real, 0, 0},
                 {"ThisElecNum", "本次电表读数", Real, 0, 0},
                 {"Remark", "备注", Text, 50, 0},
             }},
            {"bsMod_RoomMan",
             "入住人员导入暂存表",
             Account,
             {"RowID"},
             {
                 {"RowID", "行号", Identity, 0, 0},
                 {"RoomBuildNO", "楼宇代码", Code, 10, 0},
                 {"ClassNO", "班级代码", Code, 15, 0},
                 {"StudentNO", "学号", Code, 15, 0},
                 {"StudentName", "姓名", Text, 15, 0},
                 {"RoomNO", "宿舍代码", Code, 10, 0},
                 {"BedNO", "床位号", Integer, 0, 0},
             }},
            {"rm_FreeBed",
             "空床位统计",
             Account,
             {},
             {
                 {"RoomBuildNO", "楼宇代码", Code, 10, 0},
                 {"RoomNO", "房间编号", Code, 10, 0},
                 {"BedNum", "床位数", Integer, 0, 0},
                 {"FreeBedNum", "空床位数", Integer, 0, 0},
                 {"FreeBedList", "空床位列表", Text, 100, 0},
                 {"BookedByClassesList", "宿舍所属班级代码列表", Text, 255, 0},
             }},
            {"rm_TempRoomMan",
             "入住人员临时表",
             Account,
             {},
             {
                 {"StudentNO", "学号", Code, 15, 0},
                 {"StudentName", "姓名", Text, 15, 0},
                 {"ClassNO", "班级代码", Code, 15, 0},
             }},
            {"sy_IniConfig",
             "宿舍设置",
             Account,
             {"IniFile", "TheSection", "TheIdent"},
             {
                 {"AccNO", "帐套代码", Text, 10, 0},
                 {"IniFile", "配置文件", Code, 20, 0},
                 {"TheSection", "节", Code, 50, 0},
                 {"TheIdent", "项", Code, 50, 0},
                 {"TheValue", "值", Text, 50, 0},
                 {"Remark", "备注", Text, 200, 0},
             }},
            {"fee_FeeRevertByStyle",
             "收费类别",
             Account,
             {"StyleNO"},
             {
                 {"StyleNO", "代码", Code, 10, 0},
                 {"StyleName", "名称", Text, 30, 0},
                 {"Remark", "备注", Text, 50, 0},
             }},
            {"fee_FeeItem",
             "收费项目",
             Account,
             {"ItemNO"},
             {
                 {"ItemNO", "项目代码", Code, 15, 0},
                 {"ItemName", "费用名称", Text, 50, 0},
                 {"StyleNO", "类别代码", Code, 10, 0},
                 {"Remark", "备注", Text, 50, 0},
                 {"IsEnabled", "启用", Integer, 0, 0},
             }},
            {"fee_TicketStyle",
             "票据种类",
             Account,
             {"TicketStyleCode"},
             {
                 {"TicketStyleCode", "票据类型代码", Code, 10, 0},
                 {"TicketStyleName", "票据类型名", Text, 50, 0},
                 {"Remark", "备注", Text, 50, 0},
             }},
            {"fee_TicketStore",
             "票据库存",
             Account,
             {"TicketNO"},
             {
                 {"TicketNO", "票据识别码(唯一编号)", Code, 20, 0},
                 {"TicketStyleCode", "票据类别号", Code, 10, 0},
                 {"HeadChar", "票据前缀字符", Text, 15, 0},
                 {"StartNum", "开始数字", Integer, 0, 0},
                 {"EndNum", "结束数字", Integer, 0, 0},
                 {"NextWillUseNum", "下次将用数字", Integer, 0, 0},
                 {"WholeLen", "数字段长度(后缀)", Integer, 0, 0},
                 {"IsPublicID", "是否公用票据", Code, 1, 0},
                 {"PowerByUserID", "专用人登录代码", Code, 15, 0},
                 {"GetTicketMan", "领用人", Text, 15, 0},
                 {"CreateMan", "登记人", Text, 15, 0},
                 {"CreateDate", "登记日期", DateTime, 0, 0},
                 {"StopUseID", "停止使用", Code, 1, 0},
                 {"Remark", "备注", Text, 50, 0},
                 {"StartCode", "起始号", Integer, 0, ReadOnly},
                 {"EndCode", "结束号之后", Integer, 0, ReadOnly},
                 {"NowCode", "下次号", Integer, 0, ReadOnly},
             }},
            {"fee_Task",
             "收费任务",
             Account,
             {"TaskNO"},
             {
                 {"TaskNO", "任务单号", Code, 20, DocNumber},
                 {"UserSelfNO", "自编号码", Text, 20, 0},
                 {"TaskName", "任务名称", Text, 50, 0},
                 {"TheYear", "学年", Integer, 0, 0},
                 {"TheTerm", "学期", Integer, 0, 0},
                 {"GetFeeRangeID", "收费范围", Integer, 0, 0},
                 {"DepartNO", "科系代码", Code, 3, 0},
                 {"ClassNO", "班级代码", Code, 15, 0},
                 {"SumFee", "合计金额", Money, 0, 0},
                 {"Remark", "备注", Text, 255, 0},
                 {"CreateMan", "开单人", Text, 15, 0},
                 {"CreateDate", "开单日期", DateTime, 0, 0},
                 {"CheckMan", "审核人", Text, 15, 0},
                 {"CheckDate", "审核日期", DateTime, 0, 0},
                 {"CheckID", "已审核", Code, 1, 0},
                 {"CreatedDueID", "已生成应收款", Code, 1, 0},
             }},
            {"fee_TaskDetail",
             "收费任务明细",
             Account,
             {"RowID"},
             {
                 {"RowID", "行号", Identity, 0, 0},
                 {"TaskNO", "任务单号", Code, 20, DocNumber},
                 {"FeeItemNO", "收费项目代码", Code, 15, 0},
                 {"NormalFee", "收费标准金额", Money, 0, 0},
                 {"Remark", "备注", Text, 50, 0},
             }},
            {"fee_DueOrder",
             "学生应缴费用",
             Account,
             {"TaskNO", "StudentNO"},
             {
                 {"TaskNO", "任务单号", Code, 20, DocNumber},
                 {"StudentNO", "学号", Code, 15, 0},
                 {"DepartNO", "科系代码", Code, 3, 0},
                 {"ClassNO", "班级代码", Code, 15, 0},
                 {"TheYear", "学年", Integer, 0, 0},
                 {"TheTerm", "学期", Integer, 0, 0},
                 {"SumThisManNormalFee", "应收合计", Money, 0, 0},
                 {"CreateMan", "开单人", Text, 15, 0},
                 {"CreateDate", "开单日期", DateTime, 0, 0},
                 {"CheckMan", "审核人", Text, 15, 0},
                 {"CheckDate", "审核日期", DateTime, 0, 0},
                 {"CheckID", "已审核", Code, 1, 0},
                 {"Remark", "备注", Text, 50, 0},
             }},
            {"fee_DueOrderDetail",
             "学生应缴费用明细",
             Account,
             {"RowID"},
             {
                 {"RowID", "行号", Identity, 0, 0},
                 {"IndexNO", "序号", Integer, 0, 0},
                 {"TaskNO", "任务单号", Code, 20, DocNumber},
                 {"StudentNO", "学号", Code, 15, 0},
                 {"FeeItemNO", "收费项目代码", Code, 15, 0},
                 {"NormalFee", "收费标准金额", Money, 0, 0},
                 {"ThisManNormalFee", "应收金额", Money, 0, 0},
                 {"Remark", "备注", Text, 50, 0},
             }},
            {"fee_Income",
             "收款单",
             Account,
             {"OS_NO"},
             {
                 {"OS_NO", "流水号", Code, 15, DocNumber},
                 {"InvoiceNO", "发票收据", Code, 20, 0},
                 {"UserSelfNO", "自编号码", Text, 20, 0},
                 {"TheYear", "学年", Integer, 0, 0},
                 {"TheTerm", "学期", Integer, 0, 0},
                 {"DepartNO", "科系代码", Code, 3, 0},
                 {"ClassNO", "班级代码", Code, 15, 0},
                 {"StudentNO", "学号", Code, 15, 0},
                 {"TaskNO", "收费任务", Code, 20, DocNumber},
                 {"IsPrinted", "已打印", Integer, 0, 0},
                 {"Remark", "备注", Text, 255, 0},
                 {"SumThisManNormalFee", "标准小计", Money, 0, 0},
                 {"SumReduceFee", "减免小计", Money, 0, 0},
                 {"SumFactFee", "实收小计", Money, 0, 0},
                 {"CreateMan", "开单人", Text, 15, 0},
                 {"CreateDate", "开单日期", DateTime, 0, 0},
                 {"CheckMan", "审核人", Text, 15, 0},
                 {"CheckDate", "审核日期", DateTime, 0, 0},
                 {"CheckID", "已审核", Code, 1, 0},
                 {"CancelID", "已作废", Code, 1, 0},
                 {"CancelMan", "作废人", Text, 15, 0},
                 {"CancelDate", "作废日期", DateTime, 0, 0},
             }},
            {"fee_IncomeDetail",
             "收款单明细",
             Account,
             {"RowID"},
             {
                 {"RowID", "行号", Identity, 0, 0},
                 {"OS_NO", "流水号", Code, 15, DocNumber},
                 {"FeeItemNO", "收费项目代码", Code, 15, 0},
                 {"NormalFee", "收费标准金额", Money, 0, 0},
                 {"ThisManNormalFee", "应收金额标准", Money, 0, 0},
                 {"BeforeReduceFee", "已减免", Money, 0, 0},
                 {"BeforePayFee", "已交纳", Money, 0, 0},
                 {"BeforeRefundFee", "已退款", Money, 0, 0},
                 {"ThisReduceFee", "本次减免", Money, 0, 0},
                 {"ThisFactFee", "本次实收", Money, 0, 0},
                 {"Remark", "备注", Text, 50, 0},
             }},
            {"fee_Reduce",
             "减免单",
             Account,
             {"OS_NO"},
             {
                 {"OS_NO", "减免单号", Code, 15, 0},
                 {"UserSelfNO", "自编号码", Text, 20, 0},
                 {"DepartNO", "科系代码", Code, 3, 0},
                 {"ClassNO", "班级代码", Code, 15, 0},
                 {"StudentNO", "学号", Code, 15, 0},
                 {"TaskNO", "收费任务", Code, 20, DocNumber},
                 {"TheYear", "学年", Integer, 0, 0},
                 {"TheTerm", "学期", Integer, 0, 0},
                 {"InComeOS_NO", "收款单号", Code, 15, DocNumber},
                 {"SumReduceFee", "减免合计", Money, 0, 0},
                 {"CreateMan", "开单人", Text, 15, 0},
                 {"CreateDate", "开单日期", DateTime, 0, 0},
                 {"CheckID", "已审核", Code, 1, 0},
                 {"CheckMan", "审核人", Text, 15, 0},
                 {"CheckDate", "审核日期", DateTime, 0, 0},
                 {"CancelID", "已作废", Code, 1, 0},
                 {"CancelMan", "作废人", Text, 15, 0},
                 {"CancelDate", "作废日期", DateTime, 0, 0},
                 {"Remark", "备注", Text, 50, 0},
             }},
            {"fee_ReduceDetail",
             "减免单明细",
             Account,
             {"RowID"},
             {
                 {"RowID", "行号", Identity, 0, 0},
                 {"OS_NO", "减免单号", Code, 15, 0},
                 {"FeeItemNO", "收费项目代码", Code, 15, 0},
                 {"NormalFee", "收费标准金额", Money, 0, 0},
                 {"ThisManNormalFee", "应收金额", Money, 0, 0},
                 {"ThisReduceFee", "本次减免", Money, 0, 0},
                 {"Remark", "备注", Text, 50, 0},
             }},
            {"fee_Refund",
             "退款单",
             Account,
             {"OS_NO"},
             {
                 {"OS_NO", "退款单号", Code, 15, 0},
                 {"UserSelfNO", "自编号码", Text, 20, 0},
                 {"DepartNO", "科系代码", Code, 3, 0},
                 {"ClassNO", "班级代码", Code, 15, 0},
                 {"TheYear", "学年", Integer, 0, 0},
                 {"TheTerm", "学期", Integer, 0, 0},
                 {"TaskNO", "收费任务", Code, 20, DocNumber},
                 {"SumRefundFee", "退款合计", Money, 0, 0},
                 {"CreateMan", "开单人", Text, 15, 0},
                 {"CreateDate", "开单日期", DateTime, 0, 0},
                 {"CheckID", "已审核", Code, 1, 0},
                 {"CheckMan", "审核人", Text, 15, 0},
                 {"CheckDate", "审核日期", DateTime, 0, 0},
                 {"CancelID", "已作废", Code, 1, 0},
                 {"Remark", "备注", Text, 50, 0},
             }},
            {"fee_RefundDetail",
             "退款单明细",
             Account,
             {"RowID"},
             {
                 {"RowID", "行号", Identity, 0, 0},
                 {"OS_NO", "退款单号", Code, 15, 0},
                 {"StudentNO", "学号", Code, 15, 0},
                 {"FeeItemNO", "收费项目代码", Code, 15, 0},
                 {"NormalFee", "收费标准金额", Money, 0, 0},
                 {"ThisManNormalFee", "应收金额", Money, 0, 0},
                 {"BeforeReduceFee", "已减免", Money, 0, 0},
                 {"BeforeFactFee", "已交纳", Money, 0, 0},
                 {"BeforeRefundFee", "已退款", Money, 0, 0},
                 {"ThisRefundFee", "本次退款", Money, 0, 0},
                 {"GetFeeOS_NO", "收款单号", Code, 15, DocNumber},
                 {"GetFeeUserSelfNO", "收款单自编号", Text, 20, 0},
                 {"BedRoomFeeID", "住宿费", Code, 1, 0},
                 {"Remark", "备注", Text, 50, 0},
             }},
            {"Mod_FeeSeekArrearDetail",
             "欠费明细",
             Account,
             {},
             {
                 {"DepartNO", "科系代码", Code, 3, 0},
                 {"DepartName", "科系名称", Text, 50, 0},
                 {"ClassNO", "班级代码", Code, 15, 0},
                 {"StudentNO", "学号", Code, 15, 0},
                 {"StudentName", "姓名", Text, 15, 0},
                 {"TaskNO", "收费任务", Code, 20, DocNumber},
                 {"TaskName", "任务名称", Text, 50, 0},
                 {"TheYear", "学年", Integer, 0, 0},
                 {"TheTerm", "学期", Integer, 0, 0},
                 {"FeeItemNO", "收费项目代码", Code, 15, 0},
                 {"FeeItemName", "收费项目名称", Text, 50, 0},
                 {"ThisManNormalFee", "应收金额", Money, 0, 0},
                 {"ThisReduceFee", "已减免", Money, 0, 0},
                 {"ThisFactFee", "已交纳", Money, 0, 0},
                 {"ThisRefundFee", "已退款", Money, 0, 0},
                 {"ThisArrearFee", "欠款", Money, 0, 0},
                 {"Remark", "备注", Text, 50, 0},
             }},
            {"ks_BiYeCJ",
             "毕业成绩",
             Account,
             {"KSNO", "StudentNO", "CourseNO"},
             {
                 {"KSNO", "考试流水号", Text, 15, 0},
                 {"DepartNO", "科系代码", Code, 3, 0},
                 {"ClassNO", "班级代码", Code, 15, 0},
                 {"StudentNO", "学号", Code, 15, 0},
                 {"TheYear", "年度", Integer, 0, 0},
                 {"TheTerm", "学期", Integer, 0, 0},
                 {"ExamTypeNO", "考试类别", Code, 5, 0},
                 {"CourseNO", "课程代码", Code, 5, 0},
                 {"FirstScore", "原始成绩", Decimal, 2, 0},
                 {"PassedScore", "及格线", Decimal, 2, 0},
                 {"BKScore", "补考成绩", Real, 0, 0},
                 {"CourseTypeID", "课程类型", Code, 1, 0},
             }},
            {"ks_CET_JSJ",
             "等级考试成绩",
             Account,
             {"StudentNO"},
             {
                 {"StudentNO", "学号", Code, 15, 0},
                 {"DepartNO", "科系代码", Code, 3, 0},
                 {"ClassNO", "班级代码", Code, 15, 0},
                 {"CET3", "CET3", Decimal, 2, 0},
                 {"CET4", "CET4", Decimal, 2, 0},
                 {"CET6", "CET6", Decimal, 2, 0},
                 {"JSJ2", "计算机2级", Decimal, 2, 0},
                 {"JSJ3", "计算机3级", Decimal, 2, 0},
                 {"JSJ4", "计算机4级", Decimal, 2, 0},
                 {"JSJ_JiNeng", "计算机技能考试", Real, 0, 0},
                 {"IsSelected", "选择", Integer, 0, 0},
             }},
            {"ks_BuKaoList",
             "补考名单",
             Account,
             {"KSNO", "CourseNO", "StudentNO"},
             {
                 {"KSNO", "考试流水号", Text, 15, 0},
                 {"CourseNO", "课程代码", Code, 5, 0},
                 {"StudentNO", "学号", Code, 15, 0},
                 {"DepartNO", "科系代码", Code, 3, 0},
                 {"ClassNO", "班级代码", Code, 15, 0},
                 {"TheYear", "年", Integer, 0, 0},
                 {"TheTerm", "学期", Integer, 0, 0},
                 {"ExamTypeNO", "考试类型", Code, 5, 0},
                 {"FirstScore", "原始成绩", Decimal, 2, 0},
                 {"BKScore1", "补考成绩1", Decimal, 2, 0},
                 {"BKScore2", "补考成绩2", Decimal, 2, 0},
                 {"SelectScore", "有效成绩", Decimal, 2, 0},
                 {"PassedScore", "及格分", Decimal, 2, 0},
                 {"BKScore", "补考成绩", Decimal, 2, 0},
                 {"BKPassedID", "补考及格", Text, 1, 0},
                 {"IsEditID", "修改", Text, 1, 0},
             }},
            {"ks_TempBukaoList",
             "补考名单临时表",
             Account,
             {"RowID"},
             {
                 {"RowID", "行号", Identity, 0, 0},
                 {"KSNO", "考试流水号", Text, 15, 0},
                 {"StudentNO", "学号", Code, 15, 0},
                 {"CourseNO", "课程代码", Code, 5, 0},
                 {"ExamTypeNO", "考试类型", Code, 5, 0},
                 {"TheYear", "年", Integer, 0, 0},
                 {"TheTerm", "学期", Integer, 0, 0},
                 {"FirstScore", "原始成绩", Decimal, 2, 0},
                 {"PassedScore", "及格分", Decimal, 2, 0},
             }},
            {"bs_AccInfo",
             "帐套信息",
             System,
             {"AccCode"},
             {
                 {"SortIndex", "排序优先级", Integer, 0, 0},
                 {"AccCode", "帐套代码", Code, 10, 0},
                 {"AccName", "帐套名称", Text, 50, 0},
                 {"DBName", "数据库名", Text, 50, 0},
                 {"CreateDate", "建立日期", DateTime, 0, 0},
                 {"IsDisplay", "显示", Integer, 0, Check},
                 {"Remark", "备注", Text, 200, 0},
             }},
            {"sy_UserLog",
             "用户日志",
             System,
             {"LogID"},
             {
                 {"LogID", "日志序号", Identity, 0, 0},
                 {"UserID", "用户代码", Code, 15, 0},
                 {"RealName", "姓名", Text, 15, 0},
                 {"HostName", "主机名", Text, 50, 0},
                 {"HostIP", "主机IP", Text, 30, 0},
                 {"AccCode", "帐套代码", Code, 10, 0},
                 {"MouldNO", "模块代码", Code, 50, 0},
                 {"MouldName", "模块名称", Text, 50, 0},
                 {"LoginTime", "登录时间", DateTime, 0, 0},
                 {"LogOutTime", "退出时间", DateTime, 0, 0},
                 {"PrgVer", "程序版本号", Text, 15, 0},
                 {"PrgType", "程序类别", Text, 10, 0},
             }},
            {"sy_DataLog",
             "数据日志",
             System,
             {"RecNO"},
             {
                 {"RecNO", "记录号", Identity, 0, 0},
                 {"UserID", "用户代码", Code, 15, 0},
                 {"RealName", "姓名", Text, 15, 0},
                 {"AccCode", "帐套代码", Code, 10, 0},
                 {"MouldNO", "模块代码", Code, 50, 0},
                 {"MouldName", "模块名称", Text, 50, 0},
                 {"OPCode", "操作类别", Code, 10, 0},
                 {"OPTime", "操作时间", DateTime, 0, 0},
                 {"DataKeyCode", "数据主键", Code, 50, 0},
                 {"Remark", "备注", Text, 200, 0},
             }},
            {"sy_Tables",
             "数据表清单",
             Account,
             {"TableName_EN"},
             {
                 {"TableName_EN", "表名(英文)", Code, 50, 0},
                 {"TableName_CN", "表名(中文含义)", Text, 100, 0},
                 {"TheType", "类别", Integer, 0, 0},
                 {"SortIndex", "顺序", Integer, 0, 0},
             }},
        };
        // The order of the steps below is fixed by what each step needs. The inserting steps need
        // the listed columns in place. The stamps must come after the bed columns. The bureau
        // copies must come last so that they copy finished tables.
        QVector<TableDesc> out;
        // One TableDesc per row, in listed order. This is where key columns get Required.
        for (const TableRow& r : rows)
            out << makeTable(r);
        // Runs on the freshly made rows, when the detail tables still have SumScore and ks_CJMain
        // ends with TheJiDu.
        addScoreColumns(out);
        // Runs before the stamps, so bs_Room's bed columns sit inside its own columns and the six
        // stamps come after Remark.
        addBedColumns(out);
        // Appends the six record card tables after the listed ones.
        addRecordCardTables(out);
        // Runs before addBureauTables, so the bureau copies of bs_Major, bs_Class and bs_Student
        // also carry the stamps.
        addExchangeStampColumns(out);
        // Appends the 11 status tables after the record card tables. None of them is exchanged or
        // referenced, so the only effect of their place in the order is where they sit in the
        // vector.
        addStatusTables(out);
        // Runs after every referencing table exists. addBureauTables then clears the references in
        // the copies it makes.
        addReferences(out);
        // Last, because it copies bs_Depart, bs_Major, bs_Class and bs_Student in their final
        // form.
        addBureauTables(out);
        return out;
    }();
    // A reference to the static, valid for the rest of the program. Callers must not expect a
    // fresh copy.
    return tables;
}

} // namespace

// Returns the school set for ColumnNames::School. Any other value gets the bureau set, which is
// bureauNamed applied to a copy of the school set. Each set is built once, and both are returned
// by reference to a static. Example: two calls with School return the same vector, and two calls
// with any other value return the one bureau vector.
const QVector<TableDesc>& allTables(db::ColumnNames names) {
    // The school set is served directly, so the bureau set is only built if some caller asks for
    // it.
    if (names == db::ColumnNames::School) return schoolTables();
    // Built on the first non-School call. schoolTables runs inside this initialiser, so the school
    // set is built first if it does not exist yet, and bureauNamed works on a copy of it.
    static const QVector<TableDesc> bureau = bureauNamed(schoolTables());
    // The same bureau vector is returned on every later call.
    return bureau;
}

} // namespace tavu::core
