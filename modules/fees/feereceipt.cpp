/*
 * Reads one stored receipt and its lines, sorts the lines into the form's two fee columns and lays
 * the fixed receipt form out as a page model measured in millimetres. buildReceiptDocument calls
 * groupReceiptLines and places every text and grid line. printReceiptDocument sends the result to
 * the sink installed with setReceiptSink, or to the printer when none is set. receiptTemplates
 * reads the template list from an ini file on its own.
 */
#include "modules/fees/feereceipt.h"

#include "common/report/reportoutput.h"
#include "modules/fees/feecommon.h"
#include "platform/db/command.h"
#include "platform/money/money.h"
#include "platform/settings/ini.h"

namespace tavu::fees {

ReceiptPrintData readReceiptForPrint(db::Connection& conn, const QString& osNo) {
    ReceiptPrintData d;
    db::Command head(
        conn,
        QStringLiteral("Select a.OS_NO, a.InvoiceNO, a.UserSelfNO, a.CreateMan, a.CreateDate, b.StudentName "
                       "from fee_Income a left outer join bs_Student b on a.StudentNO = b.StudentNO "
                       "where a.OS_NO = :OS_NO"));
    head.bind(QStringLiteral("OS_NO"), osNo);
    head.exec();
    // An unknown OS_NO returns default data with no lines, which buildReceiptDocument turns into a
    // document without pages.
    if (!head.next()) return d;
    d.osNo = head.value(0).toString().trimmed();
    d.invoiceNo = head.value(1).toString().trimmed();
    d.userSelfNo = head.value(2).toString().trimmed();
    d.createMan = head.value(3).toString().trimmed();
    d.createDate = head.value(4).toDateTime();
    d.studentName = head.value(5).toString().trimmed();
    // The left joins keep a line whose item or category is missing; its category text is then
    // empty, so it counts in the total but prints in neither column. RowID order is the printed
    // order.
    db::Command lines(conn,
                      QStringLiteral("select b.ItemName, c.StyleNO, a.ThisFactFee from (fee_IncomeDetail a "
                                     "left outer join fee_FeeItem b on a.FeeItemNO = b.ItemNO) "
                                     "left outer join fee_FeeRevertByStyle c on b.StyleNO = c.StyleNO "
                                     "Where a.OS_NO = :OS_NO order by a.RowID"));
    lines.bind(QStringLiteral("OS_NO"), osNo);
    lines.exec();
    while (lines.next())
        d.lines.append({lines.value(0).toString().trimmed(), lines.value(1).toString().trimmed(),
                        lines.value(2).toLongLong()});
    return d;
}

// Category codes match exactly, so "001 " or "1" fall outside both columns. Lines of 1000 fen in
// "001", 250 in "002" and 50 in "003" give subtotals 1000 and 250 and a total of 1300.
ReceiptGroups groupReceiptLines(const QVector<ReceiptPrintLine>& lines) {
    ReceiptGroups g;
    for (const ReceiptPrintLine& l : lines) {
        if (l.styleNo == QLatin1String("001")) {
            g.names1 << l.itemName;
            g.amounts1 << shortYuan(l.fact);
            g.subtotal1 += l.fact;
        } else if (l.styleNo == QLatin1String("002")) {
            g.names2 << l.itemName;
            g.amounts2 << shortYuan(l.fact);
            g.subtotal2 += l.fact;
        }
        g.total += l.fact;
    }
    return g;
}

QString receiptDateText(const QDate& date) {
    // An invalid date, such as the date part of a null CreateDate, gives empty text.
    if (!date.isValid()) return {};
    return QStringLiteral("%1 年 %2 月 %3 日").arg(date.year()).arg(date.month()).arg(date.day());
}

namespace {

report::TextItem text(const QRectF& box, const QString& s, double size = 12,
                      Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter) {
    report::TextItem t;
    t.box = box;
    t.text = s;
    t.font.pointSize = size;
    t.align = align;
    t.fit = report::TextFit::Shrink;
    return t;
}

} // namespace

report::Document buildReceiptDocument(const ReceiptPrintData& data, const QMarginsF& marginsMm) {
    report::Document doc;
    doc.title = QStringLiteral("收据打印");
    doc.setup = report::PageSetup::letter();
    doc.setup.marginsMm = marginsMm;
    if (data.lines.isEmpty()) return doc;
    const ReceiptGroups g = groupReceiptLines(data.lines);
    const QRectF area = doc.setup.printableRectMm();
    // Coordinates are millimetres within the printable area; the width is capped at 190 mm, so a
    // wider area keeps the form at that size.
    const double x = area.left(), w = std::min(area.width(), 190.0);
    double y = area.top();
    report::Page page;
    const auto add = [&page](report::TextItem t) {
        report::layoutText(t);
        page.items.emplace_back(std::in_place_type<report::TextItem>, std::move(t));
    };
    add(text({x, y, 70, 8}, QStringLiteral("流水号：") + data.osNo));
    add(text({x + 70, y, 50, 10}, QStringLiteral("收       据"), 18, Qt::AlignCenter));
    add(text({x + 120, y, w - 120, 8}, data.invoiceNo, 12, Qt::AlignRight | Qt::AlignVCenter));
    y += 11;
    add(text({x, y, 100, 7}, QStringLiteral("填制日期：") + receiptDateText(data.createDate.date())));
    add(text({x + 110, y, w - 110, 7}, QStringLiteral("自编号：") + data.userSelfNo));
    y += 8;
    add(text({x, y, w, 7}, QStringLiteral("收到：") + data.studentName));
    y += 9;
    // The table: a head row, five item rows and the subtotal row, in four columns.
    const double rowH = 8;
    // Column edges at 30, 50 and 80 percent: with w = 190 they lie 57, 95 and 152 mm from x, so
    // each name column is 57 mm wide and each amount column 38 mm.
    const double cols[] = {x, x + w * 0.30, x + w * 0.50, x + w * 0.80, x + w};
    const int rows = 7;
    // The frame spans seven 8 mm rows, 56 mm; six inner horizontals and three verticals divide it
    // into the grid.
    page.items.emplace_back(std::in_place_type<report::RectItem>,
                            report::RectItem{QRectF(x, y, w, rowH * rows)});
    for (int r = 1; r < rows; ++r)
        page.items.emplace_back(std::in_place_type<report::LineItem>,
                                report::LineItem{QPointF(x, y + r * rowH), QPointF(x + w, y + r * rowH)});
    for (int c = 1; c < 4; ++c)
        page.items.emplace_back(std::in_place_type<report::LineItem>,
                                report::LineItem{QPointF(cols[c], y), QPointF(cols[c], y + rows * rowH)});
    const auto cell = [&](int row, int col, const QString& s, Qt::Alignment a = Qt::AlignCenter) {
        add(text({cols[col] + 1, y + row * rowH, cols[col + 1] - cols[col] - 2, rowH}, s, 12, a));
    };
    cell(0, 0, QStringLiteral("行政事业性收费"));
    cell(0, 1, QStringLiteral("金    额"));
    cell(0, 2, QStringLiteral("非行政事业性收费"));
    cell(0, 3, QStringLiteral("金    额"));
    // Only the first five lines of each category get a row, and value(i) gives empty text past a
    // list's end; lines after the fifth are left off the form but still count in the subtotals and
    // the total.
    for (int i = 0; i < 5; ++i) {
        cell(i + 1, 0, g.names1.value(i), Qt::AlignLeft | Qt::AlignVCenter);
        cell(i + 1, 1, g.amounts1.value(i), Qt::AlignRight | Qt::AlignVCenter);
        cell(i + 1, 2, g.names2.value(i), Qt::AlignLeft | Qt::AlignVCenter);
        cell(i + 1, 3, g.amounts2.value(i), Qt::AlignRight | Qt::AlignVCenter);
    }
    cell(6, 0, QStringLiteral("小　　　　计"));
    cell(6, 1, shortYuan(g.subtotal1), Qt::AlignRight | Qt::AlignVCenter);
    cell(6, 2, QStringLiteral("小　　　　计"));
    cell(6, 3, shortYuan(g.subtotal2), Qt::AlignRight | Qt::AlignVCenter);
    y += rows * rowH + 2;
    // g.total also holds lines of neither category, so this total can exceed the sum of the two
    // printed subtotals.
    add(text({x, y, w * 0.68, 8}, QStringLiteral("合计金额 (大写)：") + MoneyNumToChar(g.total)));
    add(text({x + w * 0.68, y, w * 0.32, 8},
             QStringLiteral("(小写)：") + QStringLiteral("￥") + shortYuan(g.total) + QStringLiteral("元")));
    y += 11;
    add(text({x, y, w / 3, 7}, QStringLiteral("收款单位：(印章)")));
    add(text({x + w / 3, y, w / 3, 7}, QStringLiteral("收款人：") + data.createMan));
    add(text({x + 2 * w / 3, y, w / 3, 7}, QStringLiteral("经手人：") + data.createMan));
    doc.pages.push_back(std::move(page));
    return doc;
}

namespace {
ReceiptSink& sinkSlot() {
    static ReceiptSink sink;
    return sink;
}
} // namespace

// The old sink is moved out before the new one is stored, so a caller can restore it later by
// passing it back.
ReceiptSink setReceiptSink(ReceiptSink sink) {
    ReceiptSink old = std::move(sinkSlot());
    sinkSlot() = std::move(sink);
    return old;
}

bool printReceiptDocument(const report::Document& doc, QString* error) {
    if (doc.pages.empty()) return true; // nothing is printed for a receipt without lines
    // A non-empty sink takes over the whole print; the report printer is used only when the slot
    // holds an empty function.
    if (sinkSlot()) return sinkSlot()(doc, error);
    return report::printReport(doc, 1, error);
}

QStringList receiptTemplates(const QString& iniFile, int* defaultIndex) {
    QStringList out{QStringLiteral("系统自带模板")};
    const IniFile ini(iniFile);
    const QString section = QStringLiteral("PageMould");
    bool ok = false;
    // Count includes the built-in template: a missing or non-numeric Count gives 1 and no entries,
    // while Count 3 reads Remark1/File1 and Remark2/File2.
    int count = ini.read(section, QStringLiteral("Count"), QStringLiteral("1")).trimmed().toInt(&ok);
    if (!ok) count = 1;
    for (int n = 1; n < count; ++n) {
        const QString remark = ini.read(section, QStringLiteral("Remark%1").arg(n));
        const QString file = ini.read(section, QStringLiteral("File%1").arg(n));
        // An entry with both keys empty is skipped, so a list position need not equal its number
        // n.
        if (!remark.isEmpty() || !file.isEmpty()) out << remark + QStringLiteral("==") + file;
    }
    if (defaultIndex) {
        const int d =
            ini.read(section, QStringLiteral("DefaultIndex"), QStringLiteral("0")).trimmed().toInt(&ok);
        *defaultIndex = ok ? d : 0;
    }
    return out;
}

} // namespace tavu::fees
