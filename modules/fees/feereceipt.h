#pragma once

// The printed receipt (收据) of one stored receipt: a fixed form with five item lines for each of the
// two reserved fee categories, their subtotals, the total in figures and in capitals, and the
// receipt's header data; and the template list of the print settings.

#include "common/report/pagemodel.h"

#include <QDateTime>
#include <QMarginsF>
#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>

namespace tavu::db {
class Connection;
}

namespace tavu::fees {

struct ReceiptPrintLine {
    QString itemName;
    QString styleNo;
    qint64 fact = 0; // fen
};

struct ReceiptPrintData {
    QString osNo, invoiceNo, userSelfNo, studentName, createMan;
    QDateTime createDate;
    QVector<ReceiptPrintLine> lines;
};

// The receipt and its lines with item names and categories; no lines for a number that matches
// nothing.
ReceiptPrintData readReceiptForPrint(db::Connection& conn, const QString& osNo);

// The two groups of the form: category "001" on the left, "002" on the right, in the order of the
// lines; amounts as their shortest decimal text; subtotals and the total of every line (also of
// lines of other categories, which print in neither column).
struct ReceiptGroups {
    QStringList names1, amounts1, names2, amounts2;
    qint64 subtotal1 = 0, subtotal2 = 0, total = 0;
};
ReceiptGroups groupReceiptLines(const QVector<ReceiptPrintLine>& lines);

// The page model: Letter paper, portrait, the margins given (10 mm on every side by default). No
// page for a receipt without lines.
report::Document buildReceiptDocument(const ReceiptPrintData& data,
                                      const QMarginsF& marginsMm = {10, 10, 10, 10});

// "2007 年 9 月 5 日".
QString receiptDateText(const QDate& date);

// Where printed receipts go: the default printer unless a test sends them elsewhere. Returns the
// previous sink; an empty function restores the printer.
using ReceiptSink = std::function<bool(const report::Document& doc, QString* error)>;
ReceiptSink setReceiptSink(ReceiptSink sink);
// Prints the document through the sink; false with the reason on failure.
bool printReceiptDocument(const report::Document& doc, QString* error);

// The template list of the print settings ("FeePrint.ini" in the program folder, [PageMould]):
// "系统自带模板" first, then "Remark==File" of each template that names either. defaultIndex
// receives DefaultIndex.
QStringList receiptTemplates(const QString& iniFile, int* defaultIndex);

} // namespace tavu::fees
