/*
 * Splits a grid snapshot into printed pages. gridPrintLayout converts screen widths to
 * millimetres, packs the columns into strips that fit the printable width (optionally repeating
 * leading columns), sizes the column-title row and cuts the printed rows (table rows plus any
 * footer row) into per-page bands. buildGridPrint takes that layout and emits one page for every
 * band and strip pair, with strips varying fastest. Each page gets the header lines, wrapped
 * titles, shrink-fitted cells, the rules and a page-number footer. Both functions derive the same
 * PageSetup from the options, so their printable areas agree.
 */
#include "common/report/gridprint.h"

#include <algorithm>
#include <cmath>

namespace tavu::report {

namespace {

// kMinColumnMm is the narrowest a column may print, kCellPadMm the inset on each side of a cell's
// text, and kFooterMm the strip kept at the page bottom for the page number.
constexpr double kMinColumnMm = 4;
constexpr double kCellPadMm = 0.8;
constexpr double kFooterMm = 8;
constexpr double kHeaderGapMm = 2;
constexpr int kMaxTitleLines = 3;

// The first header line is 14 pt bold and every later one 10 pt regular; family and italics come
// from the options' font.
FontSpec headerFont(const GridPrintOptions& o, int line) {
    FontSpec f = o.font;
    f.pointSize = line == 0 ? 14 : 10;
    f.bold = line == 0;
    return f;
}

// Each header line takes its line height plus 1 mm, plus one gap below the block when there is any
// line; this must match how buildGridPrint stacks the header lines, or the rows computed to fit
// would run into the footer.
double headerHeightMm(const GridPrintOptions& o) {
    double h = 0;
    for (int i = 0; i < o.headerLines.size(); ++i)
        h += lineHeightMm(headerFont(o, i)) + 1;
    return o.headerLines.isEmpty() ? 0 : h + kHeaderGapMm;
}

FontSpec boldOf(FontSpec f) {
    f.bold = true;
    return f;
}

void addText(Page& page, const QRectF& box, const QString& text, const FontSpec& font, Qt::Alignment align,
             TextFit fit) {
    // Empty texts add no item, so blank cells leave nothing on the page.
    if (text.isEmpty()) return;
    TextItem t;
    t.box = box;
    t.text = text;
    t.font = font;
    t.align = align;
    t.fit = fit;
    // The text is laid out before it is stored, so its lines and used point size are ready for
    // drawing.
    layoutText(t);
    page.items.emplace_back(std::move(t));
}

} // namespace

GridPrintLayout gridPrintLayout(const GridTable& table, const GridPrintOptions& o) {
    GridPrintLayout l;
    // An A4 sheet in the requested orientation and margins; buildGridPrint builds the same setup
    // so the widths computed here fit its page.
    const PageSetup setup{PageSetup::a4(o.orientation).paperSizeMm, o.orientation, o.marginsMm};
    const QRectF area = setup.printableRectMm();
    const int n = int(table.titles.size());

    // widths in proportion to the screen; no column wider than the page
    for (int c = 0; c < n; ++c) {
        // A missing or non-positive width falls back to defaultWidthPx; for example 100 px at 0.25
        // mm per pixel gives 25 mm, and the default 64 px gives 16 mm, then clamped to between 4
        // mm and the printable width.
        const int px = c < table.widths.size() && table.widths[c] > 0 ? table.widths[c] : o.defaultWidthPx;
        l.widthsMm << std::clamp(px * o.mmPerPixel, kMinColumnMm, area.width());
    }
    // repeated leading columns only while they leave at least half of the page for the others
    int repeat = std::clamp(o.repeatColumns, 0, n);
    double repeatMm = 0;
    for (int c = 0; c < repeat; ++c)
        repeatMm += l.widthsMm[c];
    // Repeating is dropped when it would cover every column or take more than half the width; on
    // an A4 landscape page with 10 mm margins (277 mm printable), leading columns totalling 150 mm
    // exceed 138.5 mm and are not repeated.
    if (repeat >= n || repeatMm > area.width() / 2) {
        repeat = 0;
        repeatMm = 0;
    }
    // Every other column is capped so it still fits on a strip beside the repeated columns.
    for (int c = repeat; c < n; ++c)
        l.widthsMm[c] = std::min(l.widthsMm[c], area.width() - repeatMm);

    // strips across
    int next = 0;
    // The first strip starts at column 0 without repeats; later strips start with the repeated
    // columns, then take new columns while they fit.
    for (;;) {
        QVector<int> strip;
        double used = 0;
        if (next > 0)
            for (int c = 0; c < repeat; ++c) {
                strip << c;
                used += l.widthsMm[c];
            }
        bool any = false; // every strip takes at least one new column
        // The 0.01 mm allowance keeps a column that fits exactly from being pushed out by
        // rounding; the first new column is always taken, so the loop always advances.
        while (next < n && (!any || used + l.widthsMm[next] <= area.width() + 0.01)) {
            used += l.widthsMm[next];
            strip << next++;
            any = true;
        }
        l.strips << strip;
        // With no columns at all, a single empty strip is produced.
        if (next >= n) break;
    }

    // the title row: the tallest title wrapped in its column, three lines at most
    const FontSpec bold = boldOf(o.font);
    const double line = lineHeightMm(bold);
    int lines = 1;
    for (int c = 0; c < n; ++c)
        lines = std::max(lines, int(wrapText(table.titles[c], bold, l.widthsMm[c] - 2 * kCellPadMm).size()));
    // For example, with a 4 mm bold line and a title wrapping to 2 lines, the row is 2 × 4 + 1.6 =
    // 9.6 mm, or rowHeightMm if that is taller; titles beyond 3 lines are cut.
    l.titleHeightMm = std::max(o.rowHeightMm, std::min(lines, kMaxTitleLines) * line + 2 * kCellPadMm);

    // bands down
    l.printedRows = int(table.rows.size()) + (table.footer.isEmpty() ? 0 : 1);
    const double room = area.height() - headerHeightMm(o) - l.titleHeightMm - kFooterMm;
    // At least one row per page even when the room is too small; with 240 mm of room and 6 mm
    // rows, each page holds 40 rows.
    const int perPage = std::max(1, int(std::floor((room + 0.01) / o.rowHeightMm)));
    for (int first = 0; first < l.printedRows; first += perPage)
        l.rowBands << qMakePair(first, std::min(perPage, l.printedRows - first));
    // An empty table still gets one band of zero rows, so one page with the headers and titles
    // prints.
    if (l.rowBands.isEmpty()) l.rowBands << qMakePair(0, 0);
    return l;
}

Document buildGridPrint(const GridTable& table, const GridPrintOptions& o) {
    const GridPrintLayout l = gridPrintLayout(table, o);
    Document doc;
    doc.title = o.title;
    doc.setup = PageSetup{PageSetup::a4(o.orientation).paperSizeMm, o.orientation, o.marginsMm};
    const QRectF area = doc.setup.printableRectMm();
    // The total is known before any page is made, so every footer can show it.
    const int total = int(l.rowBands.size() * l.strips.size());
    const int rowCount = int(table.rows.size());
    const FontSpec bold = boldOf(o.font);

    // Bands outer and strips inner: all strips of one set of rows follow each other before the
    // next rows.
    for (const auto& band : l.rowBands) {
        for (const QVector<int>& strip : l.strips) {
            Page page;
            double y = area.top();
            for (int i = 0; i < o.headerLines.size(); ++i) {
                const FontSpec f = headerFont(o, i);
                const double h = lineHeightMm(f) + 1;
                addText(page, {area.left(), y, area.width(), h}, o.headerLines[i], f, Qt::AlignCenter,
                        TextFit::Shrink);
                y += h;
            }
            if (!o.headerLines.isEmpty()) y += kHeaderGapMm;

            double stripWidth = 0;
            for (int c : strip)
                stripWidth += l.widthsMm[c];
            const double top = y;
            const double bodyTop = top + l.titleHeightMm;
            const double bottom = bodyTop + band.second * o.rowHeightMm;
            const double left = area.left();

            // titles
            double x = left;
            for (int c : strip) {
                const double w = l.widthsMm[c];
                addText(
                    page,
                    {x + kCellPadMm, top + kCellPadMm, w - 2 * kCellPadMm, l.titleHeightMm - 2 * kCellPadMm},
                    table.titles[c], bold, Qt::AlignCenter, TextFit::Wrap);
                x += w;
            }
            // rows, then the footer row on the last band
            for (int r = 0; r < band.second; ++r) {
                const int row = band.first + r;
                // Indexes past the table rows mean the footer row; since printedRows counts it
                // last, it only appears on the last band.
                const bool footer = row >= rowCount;
                const QStringList& cells = footer ? table.footer : table.rows[row];
                const double ry = bodyTop + r * o.rowHeightMm;
                x = left;
                for (int c : strip) {
                    const double w = l.widthsMm[c];
                    const bool numeric = c < table.numeric.size() && table.numeric[c];
                    // cells.value returns an empty string for a missing cell, which addText then
                    // skips.
                    addText(page, {x + kCellPadMm, ry, w - 2 * kCellPadMm, o.rowHeightMm}, cells.value(c),
                            footer ? bold : o.font,
                            (numeric ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter, TextFit::Shrink);
                    x += w;
                }
            }
            // rules: the frame, a line under the titles and under every row, the column edges
            page.items.emplace_back(RectItem{QRectF(left, top, stripWidth, bottom - top), kDefaultPenMm});
            page.items.emplace_back(LineItem{{left, bodyTop}, {left + stripWidth, bodyTop}, kDefaultPenMm});
            for (int r = 1; r < band.second; ++r) {
                const double ry = bodyTop + r * o.rowHeightMm;
                page.items.emplace_back(LineItem{{left, ry}, {left + stripWidth, ry}, 0});
            }
            x = left;
            // Only inner column edges are drawn; the frame supplies the outer ones.
            for (int i = 0; i + 1 < strip.size(); ++i) {
                x += l.widthsMm[strip[i]];
                page.items.emplace_back(LineItem{{x, top}, {x, bottom}, 0});
            }

            // The page number is the page's position in the document, counting across then down.
            const int number = int(doc.pages.size()) + 1;
            addText(page, {area.left(), area.bottom() - kFooterMm, area.width(), kFooterMm},
                    QStringLiteral("第%1页(共%2页)").arg(number).arg(total), o.font, Qt::AlignCenter,
                    TextFit::None);
            doc.pages.push_back(std::move(page));
        }
    }
    return doc;
}

} // namespace tavu::report
