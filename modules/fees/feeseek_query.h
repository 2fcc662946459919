#pragma once

// The statements of the fee queries (paid, reduced, refunded lines) and the arrears search. Every
// filter value travels as a bound parameter; the department rights of the user limit every result.

#include "common/depttree.h"

#include <QDate>
#include <QString>
#include <QVariantMap>
#include <optional>

namespace tavu::db {
class Connection;
}

namespace tavu::fees {

enum class SeekKind { Paid, Reduced, Refunded };

// The filters of the query panel; an unset filter is not applied.
struct SeekFilter {
    std::optional<QString> departNo;
    std::optional<QString> classNo;
    std::optional<QString> studentNo;
    std::optional<QString> taskNo;
    std::optional<int> year; // with term: both or neither
    std::optional<int> term;
    std::optional<QString> creator;
    std::optional<QDate> dateFrom; // whole days: from the first day's start to the end of the last
    std::optional<QDate> dateTo;
    bool hideVoided = true; // a document counts as voided only when CancelID is "T"
};

struct SeekStatement {
    QString sql;
    QVariantMap params;
};

// The line query of one window.
SeekStatement seekStatement(SeekKind kind, const SeekFilter& filter, const DeptRightsFilter& rights);

// Options of the arrears search.
struct ArrearOptions {
    bool approvedReceiptsOnly = false;
    bool approvedReductionsOnly = true;
    bool approvedRefundsOnly = true;
    bool onlyArrears = false; // list only rows whose arrears are above 0
};

// The connection's own work table of the arrears search.
inline const QString kArrearWorkTable = QStringLiteral("tmpArrearDetail");

// Rebuilds the connection's work table (a temporary table of this connection only, so searches of
// several users never meet) and fills it with one row per due line of the filter, with its history
// figures. Creator, dates and the voided filter are not used. Throws db::DbError.
void buildArrearTable(db::Connection& conn, const SeekFilter& filter, const ArrearOptions& options,
                      const DeptRightsFilter& rights);

// The select of the work table's rows in listing order.
QString arrearListSql(bool onlyArrears);

} // namespace tavu::fees
