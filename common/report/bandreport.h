#pragma once

// Band layout: builds a page model from records. A report is a set of bands (page header and
// footer, title, column header, group headers and footers, detail, summary); each band has a
// height in mm and a function that adds items for the current record to a canvas whose origin is
// the band's top-left corner. The detail band may print in several columns side by side, across
// then down.
//
//     tavu::report::BandReport r;
//     r.page.marginsMm = {5, 5, 0, 0};
//     r.columns = 2;
//     r.columnSpacingMm = 5;
//     r.detail.heightMm = 58;
//     r.detail.draw = [](BandCanvas& c, const BandContext& ctx) {
//         c.addRect({2, 2, 82, 52});
//         c.addText({10, 20, 60, 6}, QStringLiteral("姓名：") + ctx.text(QStringLiteral("StudentName")));
//     };
//     r.pageFooter.heightMm = 8;
//     r.pageFooter.draw = [](BandCanvas& c, const BandContext& ctx) {
//         c.addText({0, 0, c.width(), 8}, QStringLiteral("第%1页(共%2页)").arg(ctx.pageNumber)
//                   .arg(tavu::report::kPageCountField), {}, Qt::AlignCenter);
//     };
//     tavu::report::MapRecordSource rows(listOfVariantMaps);
//     tavu::report::Document doc = r.build(rows);

#include "common/report/pagemodel.h"

#include <QVariant>
#include <QVariantMap>
#include <functional>
#include <vector>

namespace tavu::db {
class DataSet;
}

namespace tavu::report {

// Placeholders replaced in every text once the whole report is laid out.
inline const QString kPageNumberField = QStringLiteral("\uE000page\uE001");
inline const QString kPageCountField = QStringLiteral("\uE000pages\uE001");

// --- records

class RecordSource {
public:
    virtual ~RecordSource() = default;
    virtual int count() const = 0;
    // The value of a field of a record (0-based); an invalid QVariant for an unknown field.
    virtual QVariant value(int row, const QString& field) const = 0;
};

// Records held as maps; field names are matched without regard to letter case.
class MapRecordSource : public RecordSource {
public:
    MapRecordSource() = default;
    explicit MapRecordSource(std::vector<QVariantMap> rows) : m_rows(std::move(rows)) {}
    void append(const QVariantMap& row) { m_rows.push_back(row); }
    int count() const override { return int(m_rows.size()); }
    QVariant value(int row, const QString& field) const override;

private:
    std::vector<QVariantMap> m_rows;
};

// Records read through functions.
class CallbackRecordSource : public RecordSource {
public:
    CallbackRecordSource(std::function<int()> count, std::function<QVariant(int, const QString&)> value)
        : m_count(std::move(count)), m_value(std::move(value)) {}
    int count() const override { return m_count ? m_count() : 0; }
    QVariant value(int row, const QString& field) const override {
        return m_value ? m_value(row, field) : QVariant();
    }

private:
    std::function<int()> m_count;
    std::function<QVariant(int, const QString&)> m_value;
};

// The visible rows of an open data set, in view order; the data set must outlive the build.
class DataSetRecordSource : public RecordSource {
public:
    explicit DataSetRecordSource(const db::DataSet& ds) : m_ds(ds) {}
    int count() const override;
    QVariant value(int row, const QString& field) const override;

private:
    const db::DataSet& m_ds;
};

// --- bands

struct BandContext {
    const RecordSource* source = nullptr;
    // Detail: its record. Group header: the group's first record; group footer: its last. Page
    // header, title and column header: the next record to print; page footer and summary: the
    // last printed one. -1 when the report has no records.
    int row = -1;
    int pageNumber = 1;  // 1-based; the page count is known only at the end: use kPageCountField
    int column = 0;      // detail: the column it prints in (0-based)
    int recordCount = 0; // records in the report
    int groupLevel = -1; // group header and footer: 0 for the outermost group
    int groupFirstRow = -1;
    int groupRowCount = 0;

    QVariant value(const QString& field) const;
    QString text(const QString& field) const { return value(field).toString(); }
};

class BandCanvas {
public:
    explicit BandCanvas(double widthMm) : m_width(widthMm) {}
    double width() const { return m_width; }

    // Adds a text fitted into its box (mm, band coordinates); returns the box as laid out (a Grow
    // text may be taller).
    QRectF addText(const QRectF& boxMm, const QString& text, const FontSpec& font = {},
                   Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter, TextFit fit = TextFit::None);
    void addLine(QPointF fromMm, QPointF toMm, double penWidthMm = kDefaultPenMm);
    void addRect(const QRectF& boxMm, double penWidthMm = kDefaultPenMm);
    // A null image adds nothing.
    void addPicture(const QRectF& boxMm, const QImage& image, bool keepAspect = true);
    void add(Item item);

    // The lowest edge of the items added so far (0 when empty).
    double contentBottom() const;
    const std::vector<Item>& items() const { return m_items; }
    std::vector<Item>& items() { return m_items; }

private:
    double m_width;
    std::vector<Item> m_items;
};

struct Band {
    double heightMm = 0;
    // The band grows to hold its items (never shorter than heightMm).
    bool stretch = false;
    // Start a new page before this band / after it (never an empty page).
    bool newPageBefore = false;
    bool newPageAfter = false;
    std::function<void(BandCanvas&, const BandContext&)> draw;

    bool isSet() const { return heightMm > 0 || bool(draw); }
};

struct Group {
    // The key of a record; a group ends where the key changes.
    std::function<QVariant(const BandContext&)> key;
    Band header;
    Band footer;

    static Group byField(const QString& field);
};

class BandReport {
public:
    PageSetup page;
    QString title;            // the window title of the preview
    bool printIfEmpty = true; // without records: one page with the headers and summary, or no page

    Band pageHeader;           // top of every page
    Band titleBand;            // first page, below the page header
    Band columnHeader;         // every page, below the page header (and title)
    std::vector<Group> groups; // outermost first
    Band detail;               // one per record
    int columns = 1;           // detail columns side by side (across then down)
    double columnSpacingMm = 0;
    Band summary;    // after the last record
    Band pageFooter; // bottom of every page (fixed height)

    // Width of one detail column: the printable width less the spacing, shared evenly.
    double columnWidthMm() const;
    // Lays the records out into pages.
    Document build(const RecordSource& records) const;
};

} // namespace tavu::report
