/*
 * Counts the students of each class in bs_Student and writes five totals per class into bs_Class.
 * recountClasses runs in three phases. First it lists the chosen classes. Then it counts every
 * total of every class through countHeads, whose WHERE clause comes from headCountCondition. Only
 * after that does it write all rows inside one transaction, so a failure while counting never
 * touches the table. Errors from the first two phases are rethrown as HeadCountError with
 * whileCounting set to true; errors while writing are rethrown with it set to false.
 */
#include "modules/base/headcount/headcount_rules.h"

#include "platform/db/command.h"
#include "platform/db/connection.h"
#include "platform/db/dberror.h"
#include "platform/db/transaction.h"

#include <QStringList>
#include <QVector>
#include <array>

namespace tavu::prandel {

namespace {

// Uses the database error's own text when there is one, and what() for any other exception.
QString errorText(const std::exception& e) {
    if (const auto* d = dynamic_cast<const db::DbError*>(&e)) return d->text();
    return QString::fromUtf8(e.what());
}

// This order is the column order of the update below: index 0 fills SumZaiCeMan, 1 SumSuppendMan,
// 2 SumDropOutMan, 3 SumTurnSchOutMan and 4 SumBorrOutMan.
constexpr std::array<HeadCountKind, 5> kKinds{HeadCountKind::Register, HeadCountKind::Suspended,
                                              HeadCountKind::DroppedOut, HeadCountKind::TransferredOut,
                                              HeadCountKind::StudyingElsewhere};

} // namespace

QString headCountCondition(HeadCountKind kind, const HeadCountOptions& o) {
    // The leading " and 1=1 " lets every case append its own " and ..." clauses whether or not any
    // of them apply.
    QString c = QStringLiteral(" and 1=1 ");
    switch (kind) {
    // The register count treats a NULL flag as not set. With all five options on, a student is
    // counted only if none of IsSuspend, IsTurnSchoolOut, IsBorrowSTDOut, IsBorrowSTDIn or
    // IsDropOut equals 1. The other kinds ignore the options and count the rows whose single flag
    // equals 1.
    case HeadCountKind::Register:
        if (o.notSuspend) c += QStringLiteral(" and  (IsSuspend <> 1 or IsSuspend  is NULL)");
        if (o.notTurnSchOut) c += QStringLiteral(" and  (IsTurnSchoolOut <> 1 or IsTurnSchoolOut Is NULL) ");
        if (o.notBorrOut) c += QStringLiteral(" and ( IsBorrowSTDOut <> 1 or IsBorrowSTDOut Is NULL) ");
        if (o.notBorrIn) c += QStringLiteral(" and (IsBorrowSTDIn <> 1 or IsBorrowSTDIn Is NULL) ");
        if (o.notDropOut) c += QStringLiteral(" and ( IsDropOut <> 1 or IsDropOut Is NULL) ");
        break;
    case HeadCountKind::Suspended:
        c += QStringLiteral(" and  (IsSuspend = 1 )");
        break;
    case HeadCountKind::DroppedOut:
        c += QStringLiteral(" and  (IsDropOut = 1 )");
        break;
    case HeadCountKind::TransferredOut:
        c += QStringLiteral(" and  (IsTurnSchoolOut = 1 )");
        break;
    case HeadCountKind::StudyingElsewhere:
        c += QStringLiteral(" and  (IsBorrowSTDOut = 1 )");
        break;
    }
    return c;
}

int countHeads(db::Connection& conn, const QString& classNo, HeadCountKind kind,
               const HeadCountOptions& options) {
    // The class column name is pasted into the SQL text because a column name cannot be bound;
    // only the class code is passed as a parameter.
    db::Command c(conn, QStringLiteral("Select Count(*) as SumRec  from bs_Student Where 1=1") +
                            headCountCondition(kind, options) + QStringLiteral(" and ") +
                            options.classColumn + QStringLiteral("=:ClassNO"));
    c.bind(QStringLiteral("ClassNO"), classNo);
    return c.scalar().toInt();
}

int recountClasses(db::Connection& conn, const HeadCountOptions& options,
                   const std::function<void(int, int)>& progress) {
    // 1. The classes to recount.
    QStringList classes;
    try {
        const QString& cls = options.classColumn;
        QString sql = QStringLiteral("Select ") + cls + QStringLiteral(" From bs_Class Where 1=1 ");
        QVariantMap params;
        // Classes with IsGraduated equal to 1 are skipped; a NULL value counts as not graduated.
        if (options.notGraduated) sql += QStringLiteral(" And  (IsGraduated<>1 or  IsGraduated is NULL) ");
        // A blank department filter adds no clause, so the classes of every department are listed.
        // Otherwise the filter's own parameters are merged in before binding.
        if (!options.departs.sql.trimmed().isEmpty()) {
            sql += QStringLiteral(" And DepartNO in ") + options.departs.sql;
            params = options.departs.merged(params);
        }
        if (options.onlyClass) {
            sql += QStringLiteral(" And  ") + cls + QStringLiteral("=:ClassNO");
            // The code is trimmed here as well, so a code typed with surrounding spaces still
            // matches.
            params.insert(QStringLiteral("ClassNO"), options.classNo.trimmed());
        }
        sql += QStringLiteral(" order by ") + cls;
        db::Command list(conn, sql);
        for (auto it = params.cbegin(); it != params.cend(); ++it)
            list.bind(it.key(), it.value());
        list.exec();
        while (list.next())
            classes << list.value(0).toString();
    } catch (const std::exception& e) {
        throw HeadCountError{true, errorText(e)};
    }

    // 2. Every total of every class, before anything is written.
    QVector<std::array<int, 5>> totals;
    // Each class costs five count queries, one per kind. After each class, progress receives
    // (classes done, classes in all), for example (3, 40). It is never called when the list is
    // empty.
    totals.reserve(classes.size());
    try {
        for (int i = 0; i < classes.size(); ++i) {
            std::array<int, 5> t{};
            for (size_t k = 0; k < kKinds.size(); ++k)
                t[k] = countHeads(conn, classes[i], kKinds[k], options);
            totals.append(t);
            if (progress) progress(i + 1, int(classes.size()));
        }
    } catch (const std::exception& e) {
        throw HeadCountError{true, errorText(e)};
    }

    // 3. One transaction for all class rows.
    try {
        db::Transaction tx(conn);
        // The update is prepared once and rebound for each class. An exception from any row leaves
        // this block before commit() is reached.
        db::Command upd(
            conn,
            QStringLiteral("Update bs_Class Set SumZaiCeMan=:SumZaiCeMan, SumSuppendMan=:SumSuppendMan, "
                           "SumDropOutMan=:SumDropOutMan, SumTurnSchOutMan=:SumTurnSchOutMan, "
                           "SumBorrOutMan=:SumBorrOutMan Where ") +
                options.classColumn + QStringLiteral("=:ClassNO"));
        for (int i = 0; i < classes.size(); ++i) {
            upd.bind(QStringLiteral("SumZaiCeMan"), totals[i][0]);
            upd.bind(QStringLiteral("SumSuppendMan"), totals[i][1]);
            upd.bind(QStringLiteral("SumDropOutMan"), totals[i][2]);
            upd.bind(QStringLiteral("SumTurnSchOutMan"), totals[i][3]);
            upd.bind(QStringLiteral("SumBorrOutMan"), totals[i][4]);
            upd.bind(QStringLiteral("ClassNO"), classes[i]);
            upd.exec();
        }
        tx.commit();
    } catch (const std::exception& e) {
        throw HeadCountError{false, errorText(e)};
    }
    // With no classes chosen this returns 0 after an empty transaction.
    return int(classes.size());
}

} // namespace tavu::prandel
