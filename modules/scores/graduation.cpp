/*
 * Builds the graduation-score table ks_BiYeCJ of a class and reads it back for a grid, a printed
 * report and a spreadsheet export. Shared SQL fragments (failedCondition, spanCondition,
 * studentFilter) make up the selects; bindConditions supplies every named value and readRows binds
 * only those a statement mentions. rebuild replaces a class's rows in one transaction: it reads
 * the sheets and their course columns from ks_CJMain, inserts one row per student and course from
 * ks_CJDetail with pass marks from ks_CJNote, then copies make-up scores from ks_BuKaoList.
 * buildTranscripts lays the rows out as per-student report pages, while readTemplate and
 * transcriptSheet fill a template page with six term blocks per page.
 */
#include "modules/scores/graduation.h"

#include "common/core/scorerules.h"
#include "common/grid/gridexport.h"
#include "common/report/bandreport.h"
#include "common/report/photo.h"
#include "platform/db/command.h"
#include "platform/db/connection.h"
#include "platform/db/dialect.h"
#include "platform/db/transaction.h"
#include "platform/settings/paths.h"
#include "platform/spreadsheet/firstsheet.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QSqlRecord>
#include <cmath>
#include <memory>

namespace tavu::ovelti::grad {

namespace sc = core::scores;

namespace {

// In the order the window's grid shows them.
const QString kRowColumns = QStringLiteral(
    "a.TheYear, a.TheTerm, c.CourseName, a.FirstScore, a.BKScore, a.PassedScore, a.KSNO, a.StudentNO, "
    "a.CourseNO, a.ExamTypeNO, a.DepartNO, a.ClassNO, a.CourseTypeID, b.StudentName");
// Must match kRowColumns one to one and in order, because readRows names each value by its
// position.
const QStringList kRowNames = {
    QStringLiteral("TheYear"),      QStringLiteral("TheTerm"),    QStringLiteral("CourseName"),
    QStringLiteral("FirstScore"),   QStringLiteral("BKScore"),    QStringLiteral("PassedScore"),
    QStringLiteral("KSNO"),         QStringLiteral("StudentNO"),  QStringLiteral("CourseNO"),
    QStringLiteral("ExamTypeNO"),   QStringLiteral("DepartNO"),   QStringLiteral("ClassNO"),
    QStringLiteral("CourseTypeID"), QStringLiteral("StudentName")};

// The rows of a select whose columns are listed in names (in that order), keyed by those names.
std::vector<QVariantMap> readRows(db::Connection& conn, const QString& sql, const QVariantMap& params,
                                  const QStringList& names) {
    db::Command cmd(conn, sql);
    for (auto it = params.cbegin(); it != params.cend(); ++it)
        if (sql.contains(QLatin1Char(':') + it.key())) cmd.bind(it.key(), it.value());
    cmd.exec();
    std::vector<QVariantMap> rows;
    while (cmd.next()) {
        QVariantMap row;
        for (int i = 0; i < names.size(); ++i)
            row.insert(names[i], cmd.value(i));
        rows.push_back(std::move(row));
    }
    return rows;
}

QString studentFilter(const Conditions& c, const QString& studentNo) {
    // A given student number replaces the pass filter entirely.
    if (!studentNo.isEmpty()) return QStringLiteral(" and a.StudentNO = :StudentNO");
    switch (c.filter) {
    case PassFilter::Passed:
        // Passed leaves out every student with at least one failed row in the class. Failed keeps
        // only those students.
        return QStringLiteral(" and a.StudentNO not in (") + failedStudentsSelect() + QLatin1Char(')');
    case PassFilter::Failed:
        return QStringLiteral(" and a.StudentNO in (") + failedStudentsSelect() + QLatin1Char(')');
    case PassFilter::All:
        break;
    }
    return {};
}

QString failedCourses(const Conditions& c) {
    // When failedCoursesOnly holds, only rows meeting failedCondition for alias a are kept.
    return c.failedCoursesOnly() ? QStringLiteral(" and ") + failedCondition(QStringLiteral("a")) : QString();
}

// "where 1=1" lets every later filter begin with " and".
const QString kRowsFrom =
    QStringLiteral(" from (ks_BiYeCJ a left join bs_Course c on a.CourseNO = c.CourseNO)"
                   " left join bs_Student b on a.StudentNO = b.StudentNO where 1=1");
// Ordering by SN_NO, then StudentNO, keeps each student's rows together. The term lines of the
// report and the student pages of transcriptSheet rely on this.
const QString kRowsOrder =
    QStringLiteral(" order by b.SN_NO, a.StudentNO, a.TheYear, a.TheTerm, a.KSNO, a.CourseNO");

bool isNumber(const QVariant& v, double* out) {
    // Null or invalid values are not numbers. Doubles and ints are read directly, and any other
    // type is parsed from its trimmed text, so "72.5 " gives 72.5 and "abc" gives false.
    if (v.isNull() || !v.isValid()) return false;
    // a number read from the database: its text would read back as the same value
    double d = 0;
    switch (v.typeId()) {
    case QMetaType::Double:
        d = *static_cast<const double*>(v.constData());
        break;
    case QMetaType::Int:
        d = *static_cast<const int*>(v.constData());
        break;
    case QMetaType::LongLong:
        d = double(*static_cast<const qlonglong*>(v.constData()));
        break;
    default: {
        bool ok = false;
        d = v.toString().trimmed().toDouble(&ok);
        if (ok && out) *out = d;
        return ok;
    }
    }
    if (out) *out = d;
    return true;
}

} // namespace

QString failedCondition(const QString& alias) {
    const QString a = alias + QLatin1Char('.');
    // A NULL counts as 0. First score 50, make-up 65 and pass mark 60 is not failed, while 50,
    // NULL and 60 is. With a NULL pass mark no row ever fails.
    return QStringLiteral("(coalesce(%1FirstScore, 0) < coalesce(%1PassedScore, 0) and "
                          "coalesce(%1BKScore, 0) < coalesce(%1PassedScore, 0))")
        .arg(a);
}

QString failedStudentsSelect() {
    // Needs :ClassNO bound. A student with several failing rows is listed more than once, which
    // "in" treats as one.
    return QStringLiteral("select f.StudentNO from ks_BiYeCJ f where f.ClassNO = :ClassNO and ") +
           failedCondition(QStringLiteral("f"));
}

QString spanCondition(const QString& alias) {
    // Year and term are joined as year*10+term, so year 2019, term 2 gives 20192. SpanFrom and
    // SpanTo are compared in that same form.
    return QStringLiteral(
               " and %1.TheYear * 10 + %1.TheTerm >= :SpanFrom and %1.TheYear * 10 + %1.TheTerm <= :SpanTo")
        .arg(alias);
}

QVariantMap bindConditions(const Conditions& c, const QString& studentNo) {
    QVariantMap p{{QStringLiteral("ClassNO"), c.classNo},
                  {QStringLiteral("ExamTypeNO"), c.examTypeNo},
                  {QStringLiteral("SpanFrom"), c.span.from()},
                  {QStringLiteral("SpanTo"), c.span.to()}};
    // StudentNO is added only for a single student. The other four names are always present.
    if (!studentNo.isEmpty()) p.insert(QStringLiteral("StudentNO"), studentNo);
    return p;
}

// The class's students in SN_NO order, narrowed by the pass filter; no span or exam type applies
// here.
std::vector<QVariantMap> students(db::Connection& conn, const Conditions& c) {
    const QString sql = QStringLiteral("select a.StudentNO, a.StudentName, a.ClassNO from bs_Student a "
                                       "where a.ClassNO = :ClassNO") +
                        studentFilter(c, QString()) + QStringLiteral(" order by a.SN_NO, a.StudentNO");
    return readRows(conn, sql, bindConditions(c),
                    {QStringLiteral("StudentNO"), QStringLiteral("StudentName"), QStringLiteral("ClassNO")});
}

// The class's sheets of the exam type within the span, ordered by year, term and sheet number.
std::vector<QVariantMap> sheets(db::Connection& conn, const Conditions& c) {
    const QString sql =
        QStringLiteral("select a.TheYear, a.TheTerm, a.ExamName, a.KSNO from ks_CJMain a "
                       "where a.ClassNO = :ClassNO") +
        spanCondition(QStringLiteral("a")) +
        QStringLiteral(" and a.ExamTypeNO = :ExamTypeNO order by a.TheYear, a.TheTerm, a.KSNO");
    return readRows(conn, sql, bindConditions(c),
                    {QStringLiteral("TheYear"), QStringLiteral("TheTerm"), QStringLiteral("ExamName"),
                     QStringLiteral("KSNO")});
}

// One row per course note of those sheets, with the course name joined when bs_Course has it.
std::vector<QVariantMap> sheetCourses(db::Connection& conn, const Conditions& c) {
    const QString sql =
        QStringLiteral(
            "select a.TheYear, a.TheTerm, b.CourseName, a.CourseNO, a.ClassNO, a.KSNO "
            "from ks_CJNote a left join bs_Course b on a.CourseNO = b.CourseNO where a.ClassNO = :ClassNO") +
        spanCondition(QStringLiteral("a")) +
        QStringLiteral(" and a.ExamTypeNO = :ExamTypeNO order by a.TheYear, a.TheTerm, a.KSNO, a.CourseNO");
    return readRows(conn, sql, bindConditions(c),
                    {QStringLiteral("TheYear"), QStringLiteral("TheTerm"), QStringLiteral("CourseName"),
                     QStringLiteral("CourseNO"), QStringLiteral("ClassNO"), QStringLiteral("KSNO")});
}

// No class filter: all of one student's rows in the span. The caller binds StudentNO and both span
// bounds.
QString studentRowsSql(const Conditions& c) {
    return QStringLiteral("select ") + kRowColumns + kRowsFrom +
           QStringLiteral(" and a.StudentNO = :StudentNO") + spanCondition(QStringLiteral("a")) +
           failedCourses(c) + kRowsOrder;
}

// The class's rows in the span, narrowed either to one student or by the pass filter, and
// optionally to failed courses.
std::vector<QVariantMap> transcriptRows(db::Connection& conn, const Conditions& c, const QString& studentNo) {
    const QString sql = QStringLiteral("select ") + kRowColumns + kRowsFrom +
                        spanCondition(QStringLiteral("a")) + QStringLiteral(" and a.ClassNO = :ClassNO") +
                        studentFilter(c, studentNo) + failedCourses(c) + kRowsOrder;
    return readRows(conn, sql, bindConditions(c, studentNo), kRowNames);
}

// ---------------------------------------------------------------------------------------------

RebuildResult rebuild(db::Connection& conn, const QString& classNo, const Span& span,
                      const QString& examTypeNo, const ProgressFn& progress) {
    const QVariantMap sheetParams{{QStringLiteral("ClassNO"), classNo},
                                  {QStringLiteral("ExamTypeNO"), examTypeNo},
                                  {QStringLiteral("SpanFrom"), span.from()},
                                  {QStringLiteral("SpanTo"), span.to()}};
    // progress may be empty, and then nothing is reported.
    const auto report = [&](int step, int done, int total) {
        if (progress) progress(RebuildProgress{step, done, total});
    };
    RebuildResult result;

    // The sheets: their numbers, terms and score columns (the course of each).
    struct SheetCourse {
        QString column; // as ks_CJMain names it
        QString courseNo;
    };
    struct Sheet {
        QString ksno;
        int year = 0;
        int term = 0;
        std::vector<SheetCourse> courses;
    };
    std::vector<Sheet> list;
    // The transaction spans all three steps. Only the commit at the end makes the new rows stay.
    db::Transaction tx(conn);
    try {
        db::Command cmd(
            conn,
            QStringLiteral("select * from ks_CJMain a where a.ClassNO = :ClassNO") +
                spanCondition(QStringLiteral("a")) +
                QStringLiteral(" and a.ExamTypeNO = :ExamTypeNO order by a.TheYear, a.TheTerm, a.KSNO"));
        for (auto it = sheetParams.cbegin(); it != sheetParams.cend(); ++it)
            cmd.bind(it.key(), it.value());
        cmd.exec();
        // The select reads every column, so each is recognised by its name, case-insensitively.
        const QSqlRecord rec = cmd.record();
        while (cmd.next()) {
            Sheet s;
            QStringList seen;
            for (int i = 0; i < rec.count(); ++i) {
                const QString name = rec.fieldName(i);
                if (name.compare(QLatin1String("KSNO"), Qt::CaseInsensitive) == 0)
                    s.ksno = cmd.value(i).toString();
                else if (name.compare(QLatin1String("TheYear"), Qt::CaseInsensitive) == 0)
                    s.year = cmd.value(i).toInt();
                else if (name.compare(QLatin1String("TheTerm"), Qt::CaseInsensitive) == 0)
                    s.term = cmd.value(i).toInt();
                else if (sc::isScoreColumn(name)) {
                    const QString course = cmd.value(i).toString().trimmed();
                    // A course placed in two columns counts once (its first column).
                    if (course.isEmpty() || seen.contains(course, Qt::CaseInsensitive)) continue;
                    seen << course;
                    s.courses.push_back({name, course});
                }
            }
            list.push_back(std::move(s));
        }
        // Every ks_BiYeCJ row of the class is deleted, whatever its span or exam type, after the
        // sheets have been read.
        conn.exec(QStringLiteral("delete from ks_BiYeCJ where ClassNO = :ClassNO"),
                  {{QStringLiteral("ClassNO"), classNo}});
    } catch (const db::DbError& e) {
        // Any database error in the first step ends the rebuild as a RebuildError, without commit.
        throw RebuildError(QStringLiteral("删除原数据时出错！系统终止执行。原因：\n") + e.text());
    }
    result.sheets = int(list.size());
    // Step 1 reports 0 of the sheet count; each sheet of step 2 then reports with step 0.
    report(1, 0, result.sheets);

    // Step 2: one row per student and course of every sheet.
    const QString insert = QStringLiteral(
        "insert into ks_BiYeCJ (KSNO, DepartNO, ClassNO, StudentNO, TheYear, TheTerm, ExamTypeNO, CourseNO, "
        "FirstScore, PassedScore, CourseTypeID) select d.KSNO, d.DepartNO, d.ClassNO, d.StudentNO, "
        "cast(:TheYear as integer), cast(:TheTerm as integer), cast(:ExamTypeNO as varchar(5)), "
        "cast(:CourseNO as varchar(5)), %1, cast(:PassedScore as numeric(18,2)), "
        "cast(:CourseTypeID as varchar(1)) from ks_CJDetail d where d.KSNO = :KSNO");
    // The score columns of the student rows, read once: a sheet's column is used only when the
    // student table has it, quoted as the database names it.
    QHash<QString, QString> detailColumns; // upper-cased -> quoted
    try {
        // Keys are upper-cased, so a ks_CJMain column name finds its detail column whatever its
        // case.
        for (const QString& c : sc::scoreColumns(conn, QStringLiteral("ks_CJDetail")))
            detailColumns.insert(c.toUpper(), conn.dialect().quoteIdentifier(c));
    } catch (const db::DbError& e) {
        throw RebuildError(QStringLiteral("更新毕业成绩Step2--加载原始成绩时出错！原因：\n") + e.text());
    }
    int done = 0;
    for (const Sheet& s : list) {
        // The pass mark and course type of each course of this sheet, keyed by its upper-cased
        // code.
        QHash<QString, std::pair<QVariant, QVariant>> notes; // upper-cased course -> pass mark, type
        try {
            db::Command n(conn, QStringLiteral("select CourseNO, PassedScore, CourseTypeID from ks_CJNote "
                                               "where KSNO = :KSNO"));
            n.bind(QStringLiteral("KSNO"), s.ksno);
            n.exec();
            while (n.next())
                notes.insert(n.value(0).toString().trimmed().toUpper(), {n.value(1), n.value(2)});
        } catch (const db::DbError& e) {
            throw RebuildError(QStringLiteral("更新毕业成绩Step2--加载原始成绩时出错！原因：\n") + e.text());
        }
        for (const SheetCourse& course : s.courses) {
            try {
                const QString column = detailColumns.value(course.column.trimmed().toUpper());
                // A sheet column missing from ks_CJDetail ends the whole rebuild, with the sheet
                // and course named in the error.
                if (column.isEmpty())
                    throw db::DbError(QStringLiteral("“%1”不是表 ks_CJDetail 的成绩列！").arg(course.column));
                const auto note = notes.value(course.courseNo.toUpper());
                double mark = 0;
                // A pass mark of NULL, text or 0 becomes 60, so every inserted row has a positive
                // pass mark; 55 stays 55.
                if (!isNumber(note.first, &mark) || mark <= 0) mark = 60;
                const QString type = note.second.toString().trimmed();
                // %1 becomes d. plus the quoted column, so FirstScore is copied from that course's
                // column. The casts fix the types of the bound values in the select list.
                db::Command ins(conn, insert.arg(QStringLiteral("d.") + column));
                ins.bind(QStringLiteral("TheYear"), s.year)
                    .bind(QStringLiteral("TheTerm"), s.term)
                    .bind(QStringLiteral("ExamTypeNO"), examTypeNo)
                    .bind(QStringLiteral("CourseNO"), course.courseNo)
                    .bind(QStringLiteral("PassedScore"), mark)
                    .bind(QStringLiteral("CourseTypeID"), type.isEmpty() ? QVariant() : QVariant(type))
                    .bind(QStringLiteral("KSNO"), s.ksno);
                ins.exec();
                // The result counts the inserted rows, one per detail row of the sheet for each
                // course.
                result.rows += ins.numRowsAffected();
            } catch (const db::DbError& e) {
                throw RebuildError(
                    QStringLiteral("写入新数据到毕业成绩时出错！系统终止执行。\n流水号:%1\n课程代码:%2\n"
                                   "出错原因：%3")
                        .arg(s.ksno, course.courseNo, e.text()));
            }
        }
        report(0, ++done, result.sheets);
    }
    report(2, done, result.sheets);

    // Step 3: the make-up scores above 0.
    try {
        const QString match = QStringLiteral(
            "from ks_BuKaoList k where k.KSNO = ks_BiYeCJ.KSNO and k.CourseNO = ks_BiYeCJ.CourseNO "
            "and k.StudentNO = ks_BiYeCJ.StudentNO and k.BKScore > 0");
        // Rows without a positive make-up score are left alone through "exists". Otherwise the
        // highest is taken, so make-up scores 0 and 58 give BKScore 58.
        result.makeUpScores = conn.exec(
            QStringLiteral("update ks_BiYeCJ set BKScore = (select max(k.BKScore) ") + match +
                QStringLiteral(") where ClassNO = :ClassNO and exists (select 1 ") + match + QLatin1Char(')'),
            {{QStringLiteral("ClassNO"), classNo}});
    } catch (const db::DbError& e) {
        throw RebuildError(QStringLiteral("更新毕业成绩表中的补考成绩时出错！系统终止执行。原因：\n") +
                           e.text());
    }
    report(3, done, result.sheets);
    // Committed only after all three steps; the result holds the sheet count, inserted rows and
    // updated make-up rows.
    tx.commit();
    return result;
}

// ---------------------------------------------------------------------------------------------

QString numberText(const QVariant& v) {
    double d = 0;
    // Non-numbers give their trimmed text, or empty for NULL.
    if (!isNumber(v, &d)) return v.isNull() ? QString() : v.toString().trimmed();
    // Whole values print without decimals, so 85.0 gives "85". The 1e15 bound keeps the qint64
    // conversion in range.
    if (std::fabs(d - std::round(d)) < 1e-9 && std::fabs(d) < 1e15)
        return QString::number(qint64(std::round(d)));
    // Other values print with six decimals and the trailing zeros are cut: 72.5 gives "72.500000",
    // then "72.5".
    QString s = QString::number(d, 'f', 6);
    while (s.endsWith(QLatin1Char('0')))
        s.chop(1);
    if (s.endsWith(QLatin1Char('.'))) s.chop(1);
    return s;
}

QString scoreText(const QVariant& firstScore, const QVariant& makeUpScore, bool zeroForEmpty) {
    // First score 45 with make-up 70 gives "45(70)". A make-up of 0 or less adds nothing, and an
    // empty first score becomes "0" only when zeroForEmpty holds.
    QString text = numberText(firstScore);
    if (zeroForEmpty && text.isEmpty()) text = QStringLiteral("0");
    double bk = 0;
    if (isNumber(makeUpScore, &bk) && bk > 0)
        text += QLatin1Char('(') + numberText(makeUpScore) + QLatin1Char(')');
    bool ok = false;
    // Text with a bracket does not parse, so specialWord replaces only a plain number, and only
    // when it gives a word for it.
    const double asNumber = text.toDouble(&ok);
    if (ok) {
        const QString word = sc::specialWord(asNumber);
        if (!word.isEmpty()) return word;
    }
    return text;
}

report::Document buildTranscripts(const TranscriptInfo& info, const std::vector<QVariantMap>& rows) {
    using namespace report;
    BandReport r;
    r.title = QStringLiteral("学生毕业成绩单");
    r.page = PageSetup::a4();
    r.page.marginsMm = {15, 12, 15, 12};
    r.columns = 2;
    r.columnSpacingMm = 6;
    const double colW = r.columnWidthMm();
    // The course name takes 68% of each column's width and the score the remainder, in both the
    // heading and the detail band.
    const double nameW = colW * 0.68;
    FontSpec normal;
    normal.pointSize = 10;
    FontSpec bold = normal;
    bold.bold = true;
    FontSpec big;
    big.pointSize = 18;
    big.bold = true;

    // Student groups: each from a new page.
    Group byStudent = Group::byField(QStringLiteral("StudentNO"));
    byStudent.header.newPageBefore = true;
    // The student group draws nothing; it only starts each student on a new page.
    byStudent.header.draw = [](BandCanvas&, const BandContext&) {};
    r.groups.push_back(byStudent);

    r.pageHeader.heightMm = 52;
    r.pageHeader.draw = [=](BandCanvas& c, const BandContext& ctx) {
        const double w = c.width();
        c.addText({0, 0, w, 10}, QStringLiteral("学生毕业成绩单"), big, Qt::AlignCenter);
        c.addText({0, 11, w, 6}, info.schoolName, bold, Qt::AlignCenter);
        c.addText({0, 20, 110, 6},
                  QStringLiteral("系/学部代码：") + info.departNo + QStringLiteral("  ") + info.departName,
                  normal, Qt::AlignLeft | Qt::AlignVCenter, TextFit::Shrink);
        c.addText({0, 27, 110, 6},
                  QStringLiteral("班级代码：") + ctx.text(QStringLiteral("ClassNO")) + QStringLiteral("  ") +
                      info.className,
                  normal, Qt::AlignLeft | Qt::AlignVCenter, TextFit::Shrink);
        c.addText({0, 34, 55, 6}, QStringLiteral("学号：") + ctx.text(QStringLiteral("StudentNO")), normal);
        c.addText({55, 34, 60, 6}, QStringLiteral("姓名：") + ctx.text(QStringLiteral("StudentName")),
                  normal);
        // The photo is drawn only when asked for and when the header belongs to a record, so an
        // empty report has none.
        if (info.photos && ctx.row >= 0) {
            const QImage photo = loadStudentPhoto(info.departNo, ctx.text(QStringLiteral("ClassNO")),
                                                  ctx.text(QStringLiteral("StudentNO")));
            c.addPicture({w - 30, 8, 25, 34}, photo);
        }
        for (int col = 0; col < 2; ++col) {
            // x advances by one column width plus the 6 mm column spacing set above, so each
            // heading sits over its column.
            const double x = col * (colW + 6);
            c.addRect({x, 44, colW, 8});
            c.addText({x + 2, 44, nameW - 2, 8}, QStringLiteral("课程名称"), bold);
            c.addText({x + nameW, 44, colW - nameW, 8}, QStringLiteral("成绩"), bold, Qt::AlignCenter);
        }
    };

    // The previously printed row of each record: a term line where year, term or student change.
    // The records that start a term: the first, and every one whose year, term or student differs from
    // the record before; read once, before the pages are laid out.
    const auto source = std::make_shared<MapRecordSource>(rows);
    // Held by shared_ptr so every copy of the band lambdas uses the same table.
    auto termStarts = std::make_shared<std::vector<bool>>(rows.size(), true);
    {
        const QStringList fields{QStringLiteral("TheYear"), QStringLiteral("TheTerm"),
                                 QStringLiteral("StudentNO")};
        QStringList before;
        for (int i = 0; i < source->count(); ++i) {
            QStringList keys;
            for (const QString& f : fields)
                keys << source->value(i, f).toString().trimmed();
            (*termStarts)[size_t(i)] = i == 0 || keys != before;
            before = std::move(keys);
        }
    }
    const auto newTerm = [termStarts](const BandContext& ctx) {
        // A row at or before the first, or past the table, is treated as the start of a term.
        return ctx.row <= 0 || size_t(ctx.row) >= termStarts->size() || (*termStarts)[size_t(ctx.row)];
    };
    r.detail.heightMm = 7;
    r.detail.stretch = true;
    const bool zero = info.zeroForEmpty;
    r.detail.draw = [=](BandCanvas& c, const BandContext& ctx) {
        double y = 0;
        // A term start draws a 7 mm term line above the course row. The band stretches to hold
        // both.
        if (newTerm(ctx)) {
            c.addText({2, 1, c.width() - 2, 6},
                      ctx.text(QStringLiteral("TheYear")) + QStringLiteral("年") + QStringLiteral("第") +
                          ctx.text(QStringLiteral("TheTerm")) + QStringLiteral("学期"),
                      bold);
            y = 7;
            c.addLine({0, y}, {c.width(), y});
        }
        c.addLine({0, y}, {0, y + 7});
        c.addLine({c.width(), y}, {c.width(), y + 7});
        c.addLine({nameW, y}, {nameW, y + 7});
        c.addLine({0, y + 7}, {c.width(), y + 7});
        c.addText({2, y, nameW - 3, 7}, ctx.text(QStringLiteral("CourseName")), normal,
                  Qt::AlignLeft | Qt::AlignVCenter, TextFit::Shrink);
        c.addText(
            {nameW, y, c.width() - nameW, 7},
            scoreText(ctx.value(QStringLiteral("FirstScore")), ctx.value(QStringLiteral("BKScore")), zero),
            normal, Qt::AlignCenter, TextFit::Shrink);
    };

    const QString printed = info.printDate.isValid()
                                ? info.printDate.toString(QStringLiteral("yyyy年MM月dd日"))
                                : QDate::currentDate().toString(QStringLiteral("yyyy年MM月dd日"));
    r.pageFooter.heightMm = 16;
    r.pageFooter.draw = [=](BandCanvas& c, const BandContext&) {
        c.addLine({0, 1}, {c.width(), 1});
        c.addText({0, 2, c.width(), 6}, QStringLiteral("备注：成绩一栏的数字若有括号表示补考成绩。"), normal);
        c.addText({0, 9, c.width() * 0.5, 6}, QStringLiteral("     教务科"), normal);
        c.addText({c.width() * 0.5, 9, c.width() * 0.5, 6}, QStringLiteral("打印时间:") + printed, normal,
                  Qt::AlignRight | Qt::AlignVCenter);
    };
    // An empty row list still prints, with its headers.
    r.printIfEmpty = true;
    return r.build(*source);
}

// ---------------------------------------------------------------------------------------------

TemplatePage readTemplate(const QString& path) {
    // The template's cells are copied onto every page as texts, without their formats: taken as the
    // template shows them, so that the pages look like it.
    const sheet::ReadResult read = sheet::readFirstSheet(path);
    if (!read.ok())
        throw ExportError(
            QStringLiteral("无法读取成绩单模板文件“%1”：%2").arg(QDir::toNativeSeparators(path), read.error));
    TemplatePage t;
    // Rows and columns are 1-based. Cells past the sheet's end are taken as the sheet returns
    // them.
    for (int r = 1; r <= kPageRows; ++r) {
        QStringList line;
        for (int c = 1; c <= kPageColumns; ++c)
            line << read.sheet->cell(r, c);
        t.cells << line;
    }
    return t;
}

TemplatePage readTemplate() {
    const QString dir = programDir();
    // The .xls name is tried before .xlsx, and the first file found is read.
    for (const char* name : {"XuvanV1.xls", "XuvanV1.xlsx"}) {
        const QString path = findFileNoCase(dir, QString::fromLatin1(name));
        if (QFileInfo(path).isFile()) return readTemplate(path);
    }
    throw ExportError(QStringLiteral("找不到成绩单模板文件“XuvanV1.xls”或“XuvanV1.xlsx”。\n"
                                     "请把模板文件放到程序文件夹“%1”中再导出。")
                          .arg(QDir::toNativeSeparators(dir)));
}

SheetHeader classHeader(db::Connection& conn, const QString& classNo) {
    SheetHeader h;
    const auto rows =
        readRows(conn,
                 QStringLiteral("select a.StudyYears, a.XueLi, a.InYear, b.MajorName from bs_Class a "
                                "left outer join bs_Major b on a.MajorNO = b.MajorNO "
                                "where a.ClassNO = :ClassNO"),
                 {{QStringLiteral("ClassNO"), classNo}},
                 {QStringLiteral("StudyYears"), QStringLiteral("XueLi"), QStringLiteral("InYear"),
                  QStringLiteral("MajorName")});
    // A class missing from bs_Class gives an empty header, with no error.
    if (rows.empty()) return h;
    const QVariantMap& r = rows.front();
    // Read through numberText, so a stored 3.0 becomes "3".
    h.studyYears = numberText(r.value(QStringLiteral("StudyYears")));
    h.xueLi = r.value(QStringLiteral("XueLi")).toString().trimmed();
    h.inYear = numberText(r.value(QStringLiteral("InYear")));
    h.majorName = r.value(QStringLiteral("MajorName")).toString().trimmed();
    return h;
}

QString courseTypeWord(const QString& courseTypeId) {
    // Codes A to E give a word, in either case and with blanks around them. Any other code gives
    // empty text.
    const QString t = courseTypeId.trimmed().toUpper();
    if (t == QLatin1String("A")) return QStringLiteral("主修");
    if (t == QLatin1String("B")) return QStringLiteral("辅修");
    if (t == QLatin1String("C")) return QStringLiteral("实习");
    if (t == QLatin1String("D")) return QStringLiteral("课程设计");
    if (t == QLatin1String("E")) return QStringLiteral("公益劳动");
    return {};
}

CellSheet transcriptSheet(const TemplatePage& tpl, const SheetHeader& header,
                          const std::vector<QVariantMap>& rows, int* pages) {
    // The template page with the class's header written into it, as every page carries it.
    QVector<QStringList> page = tpl.cells;
    // The page is padded to the full row and column count, so the 1-based writes below stay in
    // range.
    page.resize(kPageRows);
    for (QStringList& line : page)
        while (line.size() < kPageColumns)
            line << QString();
    const auto put = [&](int row, int col, const QString& v) { page[row - 1][col - 1] = v; };
    put(2, 8, header.schoolName);
    put(3, 3, header.majorName);
    // "年" is added only when the study years are known.
    put(3, 5, header.studyYears.isEmpty() ? QString() : header.studyYears + QStringLiteral("年"));
    put(3, 8, header.xueLi);
    put(4, 3, header.departName);
    put(4, 5, header.inYear);

    CellSheet out;
    // Ten widths: two five-column halves, matching the blocks at columns 1 and 6.
    out.columnWidths = {8, 16, 4, 7, 7, 8, 16, 4, 7, 7};
    int pageCount = 0;
    const auto newPage = [&](const QVariantMap& student) {
        // Page k starts after k times kPageRows rows. Its template cells are copied with row 1
        // flagged, and the student's number and name are written into row 2.
        const int r = pageCount * kPageRows;
        ++pageCount;
        for (int row = 1; row <= kPageRows; ++row)
            for (int col = 1; col <= kPageColumns; ++col)
                if (const QString& v = page[row - 1][col - 1]; !v.isEmpty())
                    out.cells.push_back({r + row, col, v, row == 1});
        out.cells.push_back({r + 2, 3, student.value(QStringLiteral("StudentNO")).toString().trimmed()});
        out.cells.push_back({r + 2, 5, student.value(QStringLiteral("StudentName")).toString().trimmed()});
        return r;
    };
    static constexpr int kFirstRow[kBlocksPerPage] = {7, 7, 20, 20, 33, 33};
    static constexpr int kFirstColumn[kBlocksPerPage] = {1, 6, 1, 6, 1, 6};
    // Course rows of a block before the next block's heading (the last two end above the page's
    // foot): a sheet with more courses goes on in the next block under the same heading.
    static constexpr int kBlockRows[kBlocksPerPage] = {11, 11, 11, 11, 13, 13};

    size_t i = 0;
    while (i < rows.size()) {
        const QString student = rows[i].value(QStringLiteral("StudentNO")).toString().trimmed();
        // Each pass of this loop handles one student, who always starts on a new page. This relies
        // on the student's rows being consecutive.
        int r = newPage(rows[i]);
        int block = -1; // on this page
        QString ksno;
        int courseRow = 0;
        for (; i < rows.size() && rows[i].value(QStringLiteral("StudentNO")).toString().trimmed() == student;
             ++i) {
            const QVariantMap& row = rows[i];
            const QString k = row.value(QStringLiteral("KSNO")).toString();
            // A block is opened by the first row, by a sheet change, or by a full block.
            const bool newSheet = block < 0 || k != ksno;
            if (newSheet || courseRow == kBlockRows[block]) {
                ksno = k;
                // a seventh block: the student continues on a page of his own
                if (++block == kBlocksPerPage) {
                    r = newPage(row);
                    block = 0;
                }
                courseRow = 0;
                const int year = row.value(QStringLiteral("TheYear")).toInt();
                // Year 2019, term 1 gives 19 blanks, then "2019--2020学年度第1学期".
                const QString heading =
                    QString(19, QLatin1Char(' ')) + QString::number(year) + QStringLiteral("--") +
                    QString::number(year + 1) + QStringLiteral("学年度第") +
                    row.value(QStringLiteral("TheTerm")).toString().trimmed() + QStringLiteral("学期") +
                    (newSheet ? QString() : QStringLiteral("（续）"));
                out.cells.push_back({r + kFirstRow[block] - 2, kFirstColumn[block], heading, true});
            }
            // In block 2 the courses go to rows 20, 21 and onward of the page, at offset r.
            const int at = r + kFirstRow[block] + courseRow++;
            const int col = kFirstColumn[block];
            out.cells.push_back(
                {at, col, courseTypeWord(row.value(QStringLiteral("CourseTypeID")).toString())});
            out.cells.push_back({at, col + 1, row.value(QStringLiteral("CourseName")).toString()});
            double first = 0;
            // A first score that is not a number is written as 0. A make-up cell is written only
            // when its value is numeric.
            if (!isNumber(row.value(QStringLiteral("FirstScore")), &first)) first = 0;
            out.cells.push_back({at, col + 3, first});
            double bk = 0;
            if (isNumber(row.value(QStringLiteral("BKScore")), &bk)) out.cells.push_back({at, col + 4, bk});
        }
    }
    // pages receives the number of pages laid out, 0 for no rows.
    if (pages) *pages = pageCount;
    return out;
}

} // namespace tavu::ovelti::grad
