#pragma once

// The page model every report is built as: pages of one paper size, each holding texts, lines,
// frames and pictures placed in millimetres from the paper's top-left corner. Reports fill it
// (usually through BandReport), tests read it, and the painter draws it on any device.

#include <QFont>
#include <QImage>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <variant>
#include <vector>

namespace tavu::report {

// The CJK families installed with the system (fonts-noto-cjk); every font falls back to the sans one.
inline const QString kSansFamily = QStringLiteral("Noto Sans CJK SC");
inline const QString kSerifFamily = QStringLiteral("Noto Serif CJK SC");

constexpr double kMmPerInch = 25.4;
constexpr double kDefaultPenMm = 0.2;

struct FontSpec {
    QString family = kSansFamily;
    double pointSize = 10;
    bool bold = false;
    bool italic = false;

    // The font at the given size (pointSize when 0): the family with the sans CJK family behind it,
    // no hinting and no shaping, so measured and painted widths agree on every device and PDF text
    // keeps its characters.
    QFont toQFont(double size = 0) const;
    bool operator==(const FontSpec&) const = default;
};

// How a text is fitted into its box.
enum class TextFit {
    None,   // one line per paragraph ("\n" breaks), as wide as it is
    Wrap,   // wrapped at the box width; lines below the box are left out (at least one line stays)
    Shrink, // the font is made smaller (to 4 pt at least) until every paragraph fits the box on one
            // line; a text too long even then is wrapped at 4 pt as far as the box holds it
    Grow,   // wrapped at the box width; the box grows downwards to hold every line
};

struct TextItem {
    QRectF box; // mm
    QString text;
    FontSpec font;
    Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter;
    TextFit fit = TextFit::None;
    // Filled by layoutText(): the size used, the lines in order and the height of one line.
    double usedPointSize = 0;
    QStringList lines;
    double lineHeightMm = 0;
};

struct LineItem {
    QPointF from; // mm
    QPointF to;
    double penWidthMm = kDefaultPenMm; // 0: the thinnest line the device draws
};

struct RectItem {
    QRectF box; // mm; a frame, never filled
    double penWidthMm = kDefaultPenMm;
};

struct PictureItem {
    QRectF box; // mm
    QImage image;
    bool keepAspect = true; // true: scaled to fit and centred; false: stretched over the box
};

using Item = std::variant<TextItem, LineItem, RectItem, PictureItem>;

// Moves an item by an offset in mm.
void translate(Item& item, QPointF offsetMm);

struct Page {
    std::vector<Item> items;

    std::vector<const TextItem*> texts() const;
    std::vector<const RectItem*> rects() const;
    std::vector<const LineItem*> lines() const;
    std::vector<const PictureItem*> pictures() const;
    // The first text item whose text equals the given one, or nullptr.
    const TextItem* findText(const QString& text) const;
};

struct PageSetup {
    QSizeF paperSizeMm{210, 297}; // portrait width × height; A4 unless set
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    QMarginsF marginsMm{10, 10, 10, 10}; // left, top, right, bottom

    static PageSetup a4(QPageLayout::Orientation o = QPageLayout::Portrait);
    static PageSetup letter(QPageLayout::Orientation o = QPageLayout::Portrait);

    QSizeF pageSizeMm() const;       // as oriented
    QRectF printableRectMm() const;  // inside the margins
    QPageSize qPageSize() const;     // a standard size when it is one, else a custom size in mm
    QPageLayout qPageLayout() const; // zero margins: the model places everything itself
};

struct Document {
    QString title;
    PageSetup setup;
    std::vector<Page> pages;

    int pageCount() const { return int(pages.size()); }
    // The texts of a page in the order they were placed.
    QStringList pageTexts(int page) const;
    // Every text of the document, page after page.
    QStringList allTexts() const;
};

// --- measuring (millimetres; the same on every device)

// Width and height of one line of text.
// While one stands on a thread, the fonts made for measuring, their line heights and the widths of
// the texts measured are kept and used again (a report measures thousands of texts in a handful of
// fonts); they go with the outermost one. Measures are the same with or without it.
class MeasureScope {
public:
    MeasureScope();
    ~MeasureScope();
    MeasureScope(const MeasureScope&) = delete;
    MeasureScope& operator=(const MeasureScope&) = delete;
};

QSizeF measureLine(const QString& text, const FontSpec& font, double pointSize = 0);
double lineHeightMm(const FontSpec& font, double pointSize = 0);
// Lines of a text wrapped at a width (paragraphs split at "\n"; Chinese breaks between any characters).
QStringList wrapText(const QString& text, const FontSpec& font, double widthMm, double pointSize = 0);
// The height a text needs when wrapped at a width.
double wrappedHeightMm(const QString& text, const FontSpec& font, double widthMm);

// Fits the text of an item into its box as its fit asks; fills usedPointSize, lines and lineHeightMm
// (and the box height for Grow).
void layoutText(TextItem& item);
// The rectangle the laid-out lines of an item cover, in mm.
QRectF textBounds(const TextItem& item);

} // namespace tavu::report
