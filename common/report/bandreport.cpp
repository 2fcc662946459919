/*
 * Lays out a banded report on pages measured in millimetres. Records come through a RecordSource
 * (a list of maps or an open data set); bands draw into a BandCanvas, and the Builder walks the
 * records once, opening group headers and closing footers when group keys change, printing detail
 * bands in rows of several records side by side, and starting a new page when a band would cross
 * the page footer. Page-number and page-count fields in texts are filled in only after every page
 * exists. build() runs one Builder per call.
 */
#include "common/report/bandreport.h"

#include "platform/db/dataset.h"

#include <algorithm>

namespace tavu::report {

namespace {
// Rounding tolerance, so a band ending exactly on the page footer's top edge still fits on the
// page.
constexpr double kEpsMm = 0.001;
}

// --- records

QVariant MapRecordSource::value(int row, const QString& field) const {
    if (row < 0 || row >= count()) return {};
    const QVariantMap& m = m_rows[size_t(row)];
    const auto it = m.constFind(field);
    // An exact field name wins; otherwise the first case-insensitive match in map order is used,
    // so "name" finds "NAME".
    if (it != m.constEnd()) return it.value();
    for (auto i = m.constBegin(); i != m.constEnd(); ++i)
        if (i.key().compare(field, Qt::CaseInsensitive) == 0) return i.value();
    return {};
}

int DataSetRecordSource::count() const {
    // A closed data set counts as empty, so value() returns an invalid QVariant for every row.
    return m_ds.isOpen() ? m_ds.rowCount() : 0;
}

QVariant DataSetRecordSource::value(int row, const QString& field) const {
    const int col = m_ds.fieldIndex(field);
    if (col < 0 || row < 0 || row >= count()) return {};
    return m_ds.value(row, col);
}

QVariant BandContext::value(const QString& field) const {
    // Row -1 (the summary of an empty report) yields null values without asking the source.
    if (!source || row < 0) return {};
    return source->value(row, field);
}

// --- canvas

QRectF BandCanvas::addText(const QRectF& boxMm, const QString& text, const FontSpec& font,
                           Qt::Alignment align, TextFit fit) {
    TextItem t;
    t.box = boxMm;
    t.text = text;
    t.font = font;
    t.align = align;
    t.fit = fit;
    // layoutText may change the box to fit the text, so the box returned is the laid-out one, read
    // before the item is moved into the list.
    layoutText(t);
    const QRectF box = t.box;
    m_items.emplace_back(std::move(t));
    return box;
}

void BandCanvas::addLine(QPointF fromMm, QPointF toMm, double penWidthMm) {
    m_items.emplace_back(LineItem{fromMm, toMm, penWidthMm});
}

void BandCanvas::addRect(const QRectF& boxMm, double penWidthMm) {
    m_items.emplace_back(RectItem{boxMm, penWidthMm});
}

void BandCanvas::addPicture(const QRectF& boxMm, const QImage& image, bool keepAspect) {
    if (!image.isNull()) m_items.emplace_back(PictureItem{boxMm, image, keepAspect});
}

void BandCanvas::add(Item item) {
    m_items.push_back(std::move(item));
}

double BandCanvas::contentBottom() const {
    // Starting at 0 gives an empty canvas a content height of 0; lines count both end points and
    // every other item its box bottom, e.g. a text from 2 to 8 mm and a line ending at 10 mm give
    // 10.
    double bottom = 0;
    for (const Item& it : m_items)
        std::visit(
            [&](const auto& i) {
                using T = std::decay_t<decltype(i)>;
                if constexpr (std::is_same_v<T, LineItem>)
                    bottom = std::max({bottom, i.from.y(), i.to.y()});
                else
                    bottom = std::max(bottom, i.box.bottom());
            },
            it);
    return bottom;
}

Group Group::byField(const QString& field) {
    Group g;
    // The field name is captured by value, so the key function outlives the caller's string.
    g.key = [field](const BandContext& ctx) { return ctx.value(field); };
    return g;
}

// --- layout

double BandReport::columnWidthMm() const {
    const int n = std::max(1, columns);
    // The printable width less the gaps between columns is shared equally, e.g. 190 mm, 3 columns,
    // 5 mm spacing gives (190 − 10) / 3 = 60 mm; fewer than one column counts as one and a
    // negative width becomes 0.
    const double w = page.printableRectMm().width() - (n - 1) * columnSpacingMm;
    return std::max(0.0, w / n);
}

namespace {

struct Rendered {
    std::vector<Item> items;
    double height = 0;
};

class Builder {
public:
    Builder(const BandReport& r, const RecordSource& src)
        : m_r(r), m_src(src), m_area(r.page.printableRectMm()) {
        m_doc.title = r.title;
        m_doc.setup = r.page;
        m_count = src.count();
        // Flowing bands must end above the page footer; without a footer the limit is the
        // printable bottom.
        m_footerTop = m_area.bottom() - (r.pageFooter.isSet() ? r.pageFooter.heightMm : 0);
    }

    Document run() {
        if (m_count == 0) {
            // An empty source produces no pages unless printIfEmpty, which gives one page with the
            // top bands and the summary at row -1.
            if (!m_r.printIfEmpty) return std::move(m_doc);
            ensurePage();
            placeFlow(m_r.summary, context(-1));
            finishPage();
            substitutePageFields();
            return std::move(m_doc);
        }
        computeGroupKeys();
        const int levels = int(m_r.groups.size());
        std::vector<int> groupStart(size_t(levels), 0);
        std::vector<int> buffer; // records of the current detail row
        for (int i = 0; i < m_count; ++i) {
            // The first record counts as a change at level 0, so every group header opens; -1 (no
            // change) or a report without groups skips the block.
            const int changed = i == 0 ? 0 : firstChangedLevel(i);
            if (changed >= 0 && changed < levels) {
                // The partly filled detail row belongs to the previous group, so it is printed
                // before that group's footers.
                flushRow(buffer);
                if (i > 0)
                    for (int l = levels - 1; l >= changed; --l)
                        placeGroupBand(m_r.groups[size_t(l)].footer, l, groupStart[size_t(l)], i - 1, true);
                m_current = i;
                // Headers open outermost first and every level below the changed one restarts:
                // with two levels and a level-0 change at record 5, footers of levels 1 and 0
                // close records before 5, then headers 0 and 1 open at 5.
                for (int l = changed; l < levels; ++l) {
                    groupStart[size_t(l)] = i;
                    placeGroupBand(m_r.groups[size_t(l)].header, l, i, groupEnd(l, i), false);
                }
            }
            m_current = i;
            buffer.push_back(i);
            // A detail row is printed as soon as it holds as many records as there are columns.
            if (int(buffer.size()) >= std::max(1, m_r.columns)) flushRow(buffer);
        }
        flushRow(buffer);
        // After the last record: the leftover row, every footer innermost first, then the summary
        // in the last record's context.
        for (int l = levels - 1; l >= 0; --l)
            placeGroupBand(m_r.groups[size_t(l)].footer, l, groupStart[size_t(l)], m_count - 1, true);
        m_current = m_count - 1;
        placeFlow(m_r.summary, context(m_count - 1));
        finishPage();
        substitutePageFields();
        return std::move(m_doc);
    }

private:
    BandContext context(int row, int column = 0) const {
        BandContext c;
        c.source = &m_src;
        c.row = row;
        // Contexts built before the first page (group keys) still get page number 1.
        c.pageNumber = std::max(1, m_pageNo);
        c.column = column;
        c.recordCount = m_count;
        return c;
    }

    Rendered render(const Band& band, const BandContext& ctx, double width) const {
        Rendered out;
        BandCanvas canvas(width);
        if (band.draw) band.draw(canvas, ctx);
        // A stretching band grows to its lowest drawn item but never shrinks below heightMm.
        out.height = band.stretch ? std::max(band.heightMm, canvas.contentBottom()) : band.heightMm;
        out.items = std::move(canvas.items());
        return out;
    }

    void put(std::vector<Item>& items, QPointF at) {
        Page& page = m_doc.pages.back();
        const size_t needed = page.items.size() + items.size();
        // Capacity at least doubles, so adding many small bands does not reallocate each time.
        if (needed > page.items.capacity()) page.items.reserve(std::max(needed, 2 * page.items.capacity()));
        for (Item& it : items) {
            translate(it, at);
            page.items.push_back(std::move(it));
        }
    }

    void ensurePage() {
        if (!m_pageOpen) startPage();
    }

    void startPage() {
        // pages of a report hold about as many items as the page before
        const size_t before = m_doc.pages.empty() ? 0 : m_doc.pages.back().items.size();
        m_doc.pages.emplace_back();
        m_doc.pages.back().items.reserve(before);
        m_pageOpen = true;
        ++m_pageNo;
        m_y = m_area.top();
        m_hasBody = false;
        m_breakPending = false;
        // The page-top bands read the current record clamped into range, or row -1 when there are
        // no records.
        const int row = std::clamp(m_current, m_count > 0 ? 0 : -1, m_count - 1);
        placeFixed(m_r.pageHeader, context(row));
        // The title band appears only on the first page, between the page header and the column
        // header.
        if (m_pageNo == 1) placeFixed(m_r.titleBand, context(row));
        placeFixed(m_r.columnHeader, context(row));
    }

    void finishPage() {
        if (!m_pageOpen) return;
        if (m_r.pageFooter.isSet()) {
            // The page footer shows the last printed record and sits at the footer top, whatever
            // height the body reached.
            Rendered f = render(m_r.pageFooter, context(m_lastPrinted), m_area.width());
            put(f.items, QPointF(m_area.left(), m_footerTop));
        }
        m_pageOpen = false;
    }

    void newPage() {
        finishPage();
        startPage();
    }

    // A band of the page top (header, title, column header): no page-break checks.
    void placeFixed(const Band& band, const BandContext& ctx) {
        if (!band.isSet()) return;
        Rendered b = render(band, ctx, m_area.width());
        put(b.items, QPointF(m_area.left(), m_y));
        m_y += b.height;
    }

    // Whether a band of the given height must go to a new page.
    bool needsBreak(const Band& band, double height) const {
        if (!m_hasBody) return false; // a band taller than an empty page is placed anyway
        // A pending break or newPageBefore always breaks once the page has body; otherwise
        // overflow decides, e.g. y 250 + band 20 = 270 > footer top 267.001.
        return m_breakPending || band.newPageBefore || m_y + height > m_footerTop + kEpsMm;
    }

    void placeFlow(const Band& band, BandContext ctx) {
        if (!band.isSet()) return;
        ensurePage();
        Rendered b = render(band, ctx, m_area.width());
        if (needsBreak(band, b.height)) {
            newPage();
            // The band is drawn again because its context now carries the new page number.
            ctx.pageNumber = m_pageNo;
            b = render(band, ctx, m_area.width());
        }
        put(b.items, QPointF(m_area.left(), m_y));
        m_y += b.height;
        m_hasBody = true;
        if (band.newPageAfter) m_breakPending = true;
    }

    void placeGroupBand(const Band& band, int level, int first, int last, bool footer) {
        if (!band.isSet()) return;
        // A header reads the group's first record, a footer its last; records 3 to 7 give
        // groupRowCount 5.
        BandContext ctx = context(footer ? last : first);
        ctx.groupLevel = level;
        ctx.groupFirstRow = first;
        ctx.groupRowCount = last - first + 1;
        placeFlow(band, ctx);
        // Marking the footer's last record printed lets the page footer show it even without a
        // detail band.
        if (footer) m_lastPrinted = last;
    }

    // Prints the buffered records side by side as one row of the detail band.
    void flushRow(std::vector<int>& buffer) {
        if (buffer.empty()) return;
        const Band& band = m_r.detail;
        if (!band.isSet()) {
            // Without a detail band the records still count as printed for the page footer.
            m_lastPrinted = buffer.back();
            buffer.clear();
            return;
        }
        // A page started for this row uses its first record in the page-top bands.
        m_current = buffer.front();
        ensurePage();
        const double colWidth = m_r.columnWidthMm();
        auto renderRow = [&] {
            std::vector<Rendered> row;
            for (size_t c = 0; c < buffer.size(); ++c)
                row.push_back(render(band, context(buffer[c], int(c)), colWidth));
            return row;
        };
        auto rowHeight = [](const std::vector<Rendered>& row) {
            double h = 0;
            for (const Rendered& r : row)
                h = std::max(h, r.height);
            return h;
        };
        std::vector<Rendered> row = renderRow();
        if (needsBreak(band, rowHeight(row))) {
            newPage();
            // Re-rendered after the break so every column sees the new page number.
            row = renderRow();
        }
        for (size_t c = 0; c < row.size(); ++c)
            put(row[c].items, QPointF(m_area.left() + double(c) * (colWidth + m_r.columnSpacingMm), m_y));
        m_y += rowHeight(row);
        m_hasBody = true;
        if (band.newPageAfter) m_breakPending = true;
        m_lastPrinted = buffer.back();
        buffer.clear();
    }

    void computeGroupKeys() {
        m_keys.assign(m_r.groups.size(), {});
        for (size_t l = 0; l < m_r.groups.size(); ++l) {
            m_keys[l].reserve(size_t(m_count));
            for (int i = 0; i < m_count; ++i)
                m_keys[l].push_back(m_r.groups[l].key ? m_r.groups[l].key(context(i)) : QVariant());
        }
    }

    // The outermost group level whose key differs between records i - 1 and i; -1 when none.
    int firstChangedLevel(int i) const {
        for (size_t l = 0; l < m_keys.size(); ++l)
            if (m_keys[l][size_t(i)] != m_keys[l][size_t(i - 1)]) return int(l);
        return -1;
    }

    // The last record of the group of the given level that starts at record first.
    int groupEnd(int level, int first) const {
        // Only a change at this level or an outer one ends the group; changes of inner levels stay
        // inside it.
        for (int j = first + 1; j < m_count; ++j) {
            const int changed = firstChangedLevel(j);
            if (changed >= 0 && changed <= level) return j - 1;
        }
        return m_count - 1;
    }

    void substitutePageFields() {
        // The total is known only now that all pages exist.
        const QString total = QString::number(m_doc.pageCount());
        for (int p = 0; p < m_doc.pageCount(); ++p)
            for (Item& it : m_doc.pages[size_t(p)].items) {
                TextItem* t = std::get_if<TextItem>(&it);
                // both fields begin with the same private character
                if (!t || !t->text.contains(kPageNumberField.front())) continue;
                if (!(t->text.contains(kPageNumberField) || t->text.contains(kPageCountField))) continue;
                t->text.replace(kPageNumberField, QString::number(p + 1));
                t->text.replace(kPageCountField, total);
                // The replaced text has a different length, so it is laid out again.
                layoutText(*t);
            }
    }

    const BandReport& m_r;
    const RecordSource& m_src;
    const QRectF m_area;
    Document m_doc;
    int m_count = 0;
    double m_footerTop = 0;
    int m_pageNo = 0;
    bool m_pageOpen = false;
    double m_y = 0;
    bool m_hasBody = false;
    bool m_breakPending = false;
    int m_current = 0;
    int m_lastPrinted = -1;
    std::vector<std::vector<QVariant>> m_keys;
};

} // namespace

Document BandReport::build(const RecordSource& records) const {
    const MeasureScope measuring; // the report's few fonts are made once for all its texts
    return Builder(*this, records).run();
}

} // namespace tavu::report
