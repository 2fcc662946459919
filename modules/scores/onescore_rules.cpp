/*
 * Carries out the single-course score rules against the database. It confirms a course on a sheet
 * and reads its settings, turns typed scores into stored values and refuses bad ones, stamps
 * saves, deletes a student's rows, and wires these checks into a maintenance core. confirmCourse
 * asks its questions first. Then, inside one transaction, it finds or makes the sheet and gives
 * the course a note and a column, and after the commit it calls readCourseSettings to fill in the
 * course. applyOneScoreRules keeps the addresses of the caller's OpenCourse and user id, so its
 * checks see whatever was last written there.
 */
#include "modules/scores/onescore_rules.h"

#include "common/core/scorerules.h"
#include "common/core/tableno.h"
#include "modules/scores/scoresheet_store.h"
#include "platform/db/command.h"
#include "platform/db/connection.h"
#include "platform/db/dataset.h"
#include "platform/db/transaction.h"

#include <QDateTime>

namespace tavu::ovelti {

namespace sc = core::scores;

namespace {

// A value of a row read with "select *": PostgreSQL names the columns in lower case.
QVariant fieldOf(const QVariantMap& row, const QString& name) {
    // A linear scan with a case-insensitive key compare, so "DepartNO" finds "departno". No match
    // returns an invalid QVariant, whose toString is empty.
    for (auto it = row.cbegin(); it != row.cend(); ++it)
        if (it.key().compare(name, Qt::CaseInsensitive) == 0) return it.value();
    return {};
}

bool isBlank(const QVariant& v) {
    // Null and whitespace-only text both count as blank; for example "  " is blank but "0" is not.
    return v.isNull() || v.toString().trimmed().isEmpty();
}

} // namespace

QString newSheetQuestion(const ConfirmRequest& req) {
    return QStringLiteral("当前成绩库中不存在以下条件的记录，是否新增此考试的记录？\n\n班级代码：") +
           req.classNo + QStringLiteral("\n考试代码：") + req.examTypeNo + QStringLiteral("\n考试名称：") +
           req.examName + QStringLiteral("\n\n科目代码：") + req.courseNo + QStringLiteral("\n科目名称：") +
           req.courseName;
}

QString showCourseError(const QString& ksno, const QString& column, const QString& reason) {
    return QStringLiteral("在执行 ShowOneKCToGrid 过程时出错！\n一般是因为数据库中找不到某个字段引起，"
                          "可能是传入的参数 ColName 为空或为 [Out]！\nKSNO=") +
           ksno + QStringLiteral(" -->ColName=") + column + QStringLiteral("\n后台数据库返回信息:\n") +
           reason;
}

QString gridTitleError(const QString& reason, const int (&fieldIndex)[3], const QString& column) {
    QString text = QStringLiteral("在执行 InitGridTitle过程时出错！原因:") + reason + QLatin1Char('\n') +
                   QStringLiteral("如果是系统代码重写,可能是没有对FieldIndex1~3 (数值型)进行初始化操作！\n");
    // fieldIndex is a fixed three-element array, so the loop prints FieldIndex1 to FieldIndex3
    // without a size check.
    for (int i = 0; i < 3; ++i)
        text += QStringLiteral("FieldIndex%1=%2\n").arg(i + 1).arg(fieldIndex[i]);
    return text + QStringLiteral("也可能是此行引起：adoMain.FieldByName[OneScoreColFieldName]") +
           QStringLiteral("=>OneScoreColFieldName=") + column;
}

ConfirmResult confirmCourse(db::Connection& conn, const ConfirmRequest& req,
                            const std::function<bool(const QString& question)>& askCreate,
                            const std::function<NewCourseSettings()>& askSettings,
                            const std::function<void()>& working) {
    ConfirmResult out;
    // Input checks return before any database access, with the outcome left at its Failed default
    // and an error text set.
    if (req.classNo.trimmed().isEmpty() || req.courseNo.trimmed().isEmpty()) {
        out.error = QStringLiteral("请先选择班级和科目！");
        return out;
    }
    if (req.examTypeNo.trimmed().isEmpty()) {
        out.error = QStringLiteral("请先选择考试名称！");
        return out;
    }
    const SheetKey key{req.classNo, req.year, req.term, req.examTypeNo};
    OpenCourse& course = out.course;
    course.courseNo = req.courseNo;
    course.classNo = req.classNo;
    course.year = req.year;
    course.term = req.term;
    try {
        // The questions come first, outside the transaction: nothing is locked while the user answers.
        const QString existing = FindSheet(conn, key);
        // Only a missing sheet triggers the create question. Declining returns Cancelled with
        // nothing written.
        if (existing.isEmpty() && !askCreate(newSheetQuestion(req))) {
            out.outcome = ConfirmResult::Outcome::Cancelled;
            return out;
        }
        NewCourseSettings settings;
        // Settings are asked for when the course looks new to the sheet: either there is no sheet
        // yet, or the sheet lacks this course. Otherwise settings keeps the defaults "A" and 60,
        // and these reach a note only if the course turns out new once the lock is held.
        if (existing.isEmpty() || !CourseInSheet(conn, existing, req.courseNo)) settings = askSettings();
        if (working) working();

        db::Transaction tx(conn);
        // Under the sheet's lock: a clerk who made the sheet or placed a course meanwhile is seen.
        const OpenedSheet sheet = FindOrCreateSheet(conn, key, req.departNo, req.examName, req.courseNo,
                                                    FillWanted{true, req.credits, req.gradePoints});
        course.ksno = sheet.ksno;
        course.newSheet = sheet.created;
        // newCourse is worked out again under the lock instead of reusing the check made before
        // the questions, because the sheet or the course may have appeared since then.
        const bool newCourse = course.newSheet || !CourseInSheet(conn, course.ksno, req.courseNo);
        NoteArgs note;
        note.ksno = course.ksno;
        note.departNo = req.departNo;
        note.key = key;
        note.examName = req.examName;
        note.courseNo = req.courseNo;
        note.passMark = settings.passMark;
        note.gradingSystem = settings.gradingSystem;
        // The credit stays empty in the note: the class plan's credit counts until one is set.
        note.examFlag = QStringLiteral("T");

        if (course.newSheet) {
            // For a sheet made just now, the note is written first and the column is then read
            // back from the sheet. An empty result is caught by the check after the branch.
            AddCourseNote(conn, note);
            course.column = CourseColumnOfSheet(conn, course.ksno, req.courseNo);
        } else {
            // A course already placed in a column keeps it; a new one takes the first free column.
            course.column = CourseColumnOfSheet(conn, course.ksno, req.courseNo);
            if (course.column.isEmpty() && newCourse) {
                const QVariantMap row = SheetRow(conn, course.ksno);
                // The column is looked up with the department stored on the sheet row, not the one
                // in the request.
                course.column = FindCourseColumn(conn, fieldOf(row, QStringLiteral("DepartNO")).toString(),
                                                 key, req.courseNo, true);
            }
            // The sheet is there: a course that finds no column is out of columns.
            if (course.column.isEmpty() || course.column.compare(kOut, Qt::CaseInsensitive) == 0) {
                tx.rollback();
                out.error =
                    showCourseError(course.ksno, kOut,
                                    QStringLiteral("成绩表的成绩列已全部被其它课程占用，无法再增加课程！"));
                return out;
            }
            if (newCourse) {
                const QVariantMap row = SheetRow(conn, course.ksno);
                // The note for a course added to an existing sheet carries the sheet's department,
                // replacing the req.departNo set above.
                note.departNo = fieldOf(row, QStringLiteral("DepartNO")).toString();
                AddCourseNote(conn, note);
            }
        }
        // Only the new-sheet branch can get here with an empty column, because the other branch
        // has already returned on one.
        if (course.column.isEmpty()) {
            tx.rollback();
            out.error = QStringLiteral("当前班级指定考试没有输入过任何课程成绩！\nKSNO=") + course.ksno +
                        QStringLiteral("\nLocalOneScoreField= 0 as ERROR ");
            return out;
        }
        tx.commit();
    } catch (const std::exception& e) {
        // Any std::exception thrown in the block becomes a Failed result carrying the text from
        // core::errorTextOf.
        out.outcome = ConfirmResult::Outcome::Failed;
        out.error = core::errorTextOf(e);
        return out;
    }
    // This runs after the commit and outside the try, so an exception here reaches the caller
    // instead of becoming a Failed result.
    readCourseSettings(conn, course);
    out.outcome = ConfirmResult::Outcome::Opened;
    return out;
}

void readCourseSettings(db::Connection& conn, OpenCourse& course) {
    // The defaults are set first, so a missing note or plan row, or an empty column, leaves "A",
    // credit 0, flag "T" and not audited.
    course.gradingSystem = QStringLiteral("A");
    course.credit = 0;
    course.examFlag = QStringLiteral("T");
    course.audited = false;

    bool creditFromNote = false;
    {
        db::Command q(conn, QStringLiteral("select JiFenZhi_ID, XueFen, CHK_ID from ks_CJNote "
                                           "where KSNO = :KSNO and CourseNO = :CourseNO"));
        q.bind(QStringLiteral("KSNO"), course.ksno).bind(QStringLiteral("CourseNO"), course.courseNo);
        q.exec();
        if (q.next()) {
            const QString system = q.value(0).toString().trimmed().toUpper();
            if (!system.isEmpty()) course.gradingSystem = system;
            // A null XueFen in the note lets the plan's credit apply, but a 0 stored in the note
            // still wins over the plan.
            if (!q.value(1).isNull()) {
                course.credit = q.value(1).toDouble();
                creditFromNote = true;
            }
            // The course counts as audited only when CHK_ID trims to "T" in either case; anything
            // else, null included, leaves it unlocked.
            course.audited =
                q.value(2).toString().trimmed().compare(QLatin1String("T"), Qt::CaseInsensitive) == 0;
        }
    }
    db::Command plan(
        conn, QStringLiteral("select KHFS_ID, XueFen from bs_ClassCourse where ClassNO = :ClassNO "
                             "and TheYear = :TheYear and TheTerm = :TheTerm and CourseNO = :CourseNO"));
    plan.bind(QStringLiteral("ClassNO"), course.classNo)
        .bind(QStringLiteral("TheYear"), course.year)
        .bind(QStringLiteral("TheTerm"), course.term)
        .bind(QStringLiteral("CourseNO"), course.courseNo);
    plan.exec();
    if (plan.next()) {
        // KHFS_ID is trimmed and upper-cased, and an empty one keeps the default "T".
        const QString flag = plan.value(0).toString().trimmed().toUpper();
        if (!flag.isEmpty()) course.examFlag = flag;
        if (!creditFromNote && !plan.value(1).isNull()) course.credit = plan.value(1).toDouble();
    }
}

QVariant storedScore(const QVariant& typed) {
    if (typed.isNull()) return typed;
    const int type = typed.typeId();
    // Null stays null, and non-text values such as numbers pass through unchanged; only strings
    // and byte arrays are parsed.
    if (type != QMetaType::QString && type != QMetaType::QByteArray) return typed;
    const std::optional<QVariant> parsed = sc::parseScore(typed.toString());
    // Text that parseScore cannot read is returned as typed, so the row check can refuse it.
    if (!parsed) return typed;
    return *parsed;
}

namespace {

enum class ScoreProblem { None, Unreadable, OutOfRange };

ScoreProblem problemOf(const QVariant& value, const QString& gradingSystem) {
    // A blank score is accepted; only a filled cell is tested.
    if (isBlank(value)) return ScoreProblem::None;
    const QVariant stored = storedScore(value);
    bool ok = false;
    const double v = stored.toDouble(&ok);
    const bool number =
        ok && (stored.typeId() != QMetaType::QString || !stored.toString().trimmed().isEmpty());
    if (!number) return ScoreProblem::Unreadable;
    if (!sc::fitsGradingSystem(v, gradingSystem)) return ScoreProblem::OutOfRange;
    return ScoreProblem::None;
}

// The student of a grid row as the grid shows him: number and name.
QString studentOf(const db::DataSet& ds, int row) {
    QStringList parts;
    // Missing fields are skipped and empty parts dropped. A row with only a number gives just the
    // number, and a row with neither gives an empty string.
    for (const char* f : {"StudentNO", "StudentName"}) {
        const int col = ds.fieldIndex(QString::fromLatin1(f));
        const QString text = col < 0 ? QString() : ds.value(row, col).toString().trimmed();
        if (!text.isEmpty()) parts << text;
    }
    return parts.join(QLatin1Char(' '));
}

} // namespace

core::Refusal checkScore(const QVariant& value, const QString& gradingSystem, int row, const QString& column,
                         const QString& student) {
    const ScoreProblem problem = problemOf(value, gradingSystem);
    // A default-constructed Refusal is returned for an acceptable score.
    if (problem == ScoreProblem::None) return {};
    const QString what =
        problem == ScoreProblem::Unreadable ? QStringLiteral("无法识别") : QStringLiteral("超出范围");
    // The grading system's rule text is appended to the message, and the refusal carries the row
    // and column of the cell.
    return core::refuse(
        QStringLiteral("学生[%1]的成绩“%2”%3！").arg(student, value.toString().trimmed(), what) +
            sc::scoreRuleText(gradingSystem),
        row, column);
}

void writeStamps(db::Connection& conn, const OpenCourse& course, const QString& userId,
                 const QDateTime& when) {
    // With no note row found, noInputYet stays true and the input stamp's update runs; it matches
    // no row in that case.
    bool noInputYet = true;
    {
        db::Command q(conn, QStringLiteral("select Input_UserID, Input_UserRealName from ks_CJNote "
                                           "where KSNO = :KSNO and CourseNO = :CourseNO"));
        q.bind(QStringLiteral("KSNO"), course.ksno).bind(QStringLiteral("CourseNO"), course.courseNo);
        q.exec();
        // Input counts as absent only when both the user id and the real name are blank.
        if (q.next()) noInputYet = isBlank(q.value(0)) && isBlank(q.value(1));
    }
    // A sheet made by the last confirm that already has an input stamp gets no edit stamp. On
    // other sheets, every save after the first input writes the edit stamp.
    if (!noInputYet && course.newSheet) return;
    // A user id with no sy_Users row gives a null name, which is sent as an empty string.
    const QVariant realName =
        conn.scalar(QStringLiteral("select RealName from sy_Users where UserID = :UserID"),
                    {{QStringLiteral("UserID"), userId}});
    const QString sql =
        noInputYet
            ? QStringLiteral("update ks_CJNote set Input_UserID = :UserID, Input_UserRealName = :RealName, "
                             "Input_DateTime = :At where KSNO = :KSNO and CourseNO = :CourseNO")
            : QStringLiteral("update ks_CJNote set Edit_UserID = :UserID, Edit_UserRealName = :RealName, "
                             "Edit_DateTime = :At where KSNO = :KSNO and CourseNO = :CourseNO");
    conn.exec(sql, {{QStringLiteral("UserID"), userId},
                    {QStringLiteral("RealName"), realName.isNull() ? QString() : realName.toString()},
                    {QStringLiteral("At"), when},
                    {QStringLiteral("KSNO"), course.ksno},
                    {QStringLiteral("CourseNO"), course.courseNo}});
}

core::Refusal deleteStudentScores(db::Connection& conn, const QString& ksno, const QString& studentNo) {
    db::Transaction tx(conn);
    // The audit check runs inside the same transaction as the deletes, so it sees the audit state
    // at the time of deletion.
    const QStringList audited = sc::auditedCoursesOf(conn, ksno);
    if (!audited.isEmpty()) {
        // Only the first audited course is named: its CourseName when that is found and not blank,
        // otherwise its number.
        const QString name =
            conn.scalar(QStringLiteral("select CourseName from bs_Course where CourseNO = :c"),
                        {{QStringLiteral("c"), audited.first()}})
                .toString()
                .trimmed();
        return core::refuse(QStringLiteral("本次考试有已审核的课程[%1]，不能删除学生！")
                                .arg(name.isEmpty() ? audited.first() : name));
    }
    const QVariantMap key{{QStringLiteral("KSNO"), ksno}, {QStringLiteral("StudentNO"), studentNo}};
    // The same KSNO and StudentNO key deletes from the detail, credit and grade point tables in
    // turn.
    for (const QString& table : {kDetailTable, kCreditTable, kGradePointTable})
        conn.exec(QStringLiteral("delete from %1 where KSNO = :KSNO and StudentNO = :StudentNO").arg(table),
                  key);
    tx.commit();
    return {};
}

void applyOneScoreRules(core::Maintenance& m, const OpenCourse& course, const QString& userId) {
    // Capturing addresses rather than values lets the checks see later changes to course, such as
    // the column set by a new confirm.
    const OpenCourse* c = &course;
    const QString* user = &userId;
    m.duplicateKeyField.clear(); // the rows are the sheet's students; none is added here
    // Before the described field rules, so a bad score is refused in the words of this window.
    m.requiredCheck = [c](const db::DataSet& ds, int row, bool) -> core::Refusal {
        // When there is no open column, or the data set lacks that field, every row is accepted.
        if (c->column.isEmpty() || !ds.hasField(c->column)) return {};
        const QVariant value = ds.value(row, ds.fieldIndex(c->column));
        // checkScore makes the same test; returning early here skips building the student text for
        // good rows.
        if (problemOf(value, c->gradingSystem) == ScoreProblem::None) return {};
        return checkScore(value, c->gradingSystem, row, c->column, studentOf(ds, row));
    };
    // The audit mark as the database holds it now: a course audited after the grid was opened.
    db::DataSet* grid = &m.dataSet();
    m.writeCheck = [c, grid](db::Connection& conn) -> core::Refusal {
        // With nothing to save or no sheet open, the database is not queried.
        if (!grid->hasPendingChanges() || c->ksno.isEmpty()) return {};
        // The course number is trimmed and compared case-insensitively against the audited list.
        if (!sc::auditedCoursesOf(conn, c->ksno).contains(c->courseNo.trimmed(), Qt::CaseInsensitive))
            return {};
        return core::refuse(sc::auditedText(c->courseName.isEmpty() ? c->courseNo : c->courseName));
    };
    m.extraWrites = [c, user](db::Connection& conn) {
        writeStamps(conn, *c, *user, QDateTime::currentDateTime());
    };
    // A typed word or number becomes the stored value as soon as it is in the row.
    db::DataSet* ds = grid;
    // The data set is the context object, so the handler goes away together with the data set.
    QObject::connect(ds, &db::DataSet::rowChanged, ds, [c, ds](int) {
        if (!ds->isEditing() || c->column.isEmpty() || !ds->hasField(c->column)) return;
        const QVariant typed = ds->value(c->column);
        const QVariant stored = storedScore(typed);
        // The value is replaced only when parsing changed its type, for example text "85" becoming
        // a number. A rowChanged raised by setValue stops on its second pass, because the number's
        // type no longer changes.
        if (stored.typeId() != typed.typeId()) ds->setValue(c->column, stored);
    });
}

core::RowRights courseRights(core::RowRights granted, const OpenCourse& course) {
    // Typing the scores of a sheet is the work of both the new and the edit right.
    granted.canEdit = (granted.canNew || granted.canEdit) && !course.audited;
    granted.canNew = false;
    granted.canDelete = false;
    return granted;
}

} // namespace tavu::ovelti
