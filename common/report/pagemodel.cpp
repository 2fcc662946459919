/*
 * Measures and lays out text for the page model, and holds the small PageSetup, Page and Document
 * helpers. Every measurement uses fonts bound to a 1200 dpi image and converts pixels to
 * millimetres. While a MeasureScope is alive, the thread keeps a cache of measuring fonts and line
 * widths; nested scopes share one cache, and the outermost scope deletes it. layoutText turns a
 * TextItem's text into lines according to its fit mode, using wrapText, lineHeightMm and linesFit.
 * textBounds then places those lines inside the box by alignment.
 */
#include "common/report/pagemodel.h"

#include <QFontMetricsF>
#include <QHash>
#include <QTextLayout>
#include <QTextOption>
#include <algorithm>
#include <cmath>
#include <memory>

namespace tavu::report {

namespace {

// Shrinking steps down 0.25 pt at a time and stops at 4 pt; kEpsMm is the tolerance on every fit
// comparison, and kMaxLineHeightEm caps line spacing.
constexpr double kMinShrinkPointSize = 4;
constexpr double kShrinkStep = 0.25;
constexpr double kEpsMm = 0.01;
constexpr double kMaxLineHeightEm = 1.25;

// Texts are measured on a 1200 dpi image, the resolution of the PDF output; without hinting the
// widths scale linearly to every other device.
const QImage& measureDevice() {
    static const QImage image = [] {
        QImage img(1, 1, QImage::Format_ARGB32);
        // 1200 dots per inch divided by 0.0254 metres per inch is about 47244 dots per metre.
        const int dotsPerMeter = int(std::lround(1200 / 0.0254));
        img.setDotsPerMeterX(dotsPerMeter);
        img.setDotsPerMeterY(dotsPerMeter);
        return img;
    }();
    return image;
}

double pxToMm(double px) {
    // Pixels at the measuring image's resolution become millimetres through millimetres per inch
    // over dots per inch; mmToPx is the inverse.
    return px * kMmPerInch / measureDevice().logicalDpiX();
}
double mmToPx(double mm) {
    return mm * measureDevice().logicalDpiX() / kMmPerInch;
}

double sizeOf(const FontSpec& font, double pointSize) {
    // An explicit size wins, then the description's own size, then 10 pt.
    return pointSize > 0 ? pointSize : (font.pointSize > 0 ? font.pointSize : 10);
}

// A font made for measuring at one size, with what has been measured in it.
struct MeasureFont {
    QFont font;
    QFontMetricsF metrics;
    double lineHeightMm = 0;
    QHash<QString, double> widthsMm;

    // For a 10 pt font, the cap is 12.5 pt, or 12.5/72 inch (about 4.41 mm), used whenever the
    // font's own line spacing is larger.
    MeasureFont(const FontSpec& spec, double size)
        : font(spec.toQFont(size)), metrics(font, &measureDevice()),
          // The CJK fonts reserve almost half an em of room above and below their glyphs; lines are
          // set at most 1.25 em apart, as printed forms expect, and the glyphs still stay inside
          // their line.
          lineHeightMm(std::min(pxToMm(metrics.lineSpacing()), kMaxLineHeightEm * size * kMmPerInch / 72)) {}
    double widthMm(const QString& text) { return pxToMm(metrics.horizontalAdvance(text)); }
};

struct MeasureKey {
    QString family;
    double size;
    bool bold, italic;
    bool operator==(const MeasureKey&) const = default;
};
// Hashes all four fields that operator== compares, so equal keys hash alike.
size_t qHash(const MeasureKey& k, size_t seed = 0) {
    return qHashMulti(seed, k.family, k.size, k.bold, k.italic);
}

struct MeasureCache {
    QHash<MeasureKey, std::shared_ptr<MeasureFont>> fonts;
};
// Per-thread state: the cache exists only while the scope counter is above zero, so threads never
// share measuring fonts.
thread_local MeasureCache* t_measureCache = nullptr;
thread_local int t_measureScopes = 0;

// The measuring font of a font description at a size (its own size when 0): the kept one inside a
// MeasureScope, else one made for the call.
std::shared_ptr<MeasureFont> measureFont(const FontSpec& spec, double pointSize) {
    const double size = sizeOf(spec, pointSize);
    // Outside a scope, a fresh font is made for each call and nothing is kept.
    if (!t_measureCache) return std::make_shared<MeasureFont>(spec, size);
    // operator[] inserts a null entry for a new key, which the next line fills.
    std::shared_ptr<MeasureFont>& kept =
        t_measureCache->fonts[MeasureKey{spec.family, size, spec.bold, spec.italic}];
    if (!kept) kept = std::make_shared<MeasureFont>(spec, size);
    return kept;
}

// The width of one line of text in a measuring font (remembered inside a MeasureScope).
double lineWidthMm(MeasureFont& f, const QString& text) {
    // Widths are remembered only inside a scope; outside it the font object is discarded after the
    // call anyway.
    if (!t_measureCache) return f.widthMm(text);
    const auto it = f.widthsMm.constFind(text);
    if (it != f.widthsMm.constEnd()) return *it;
    const double w = f.widthMm(text);
    f.widthsMm.insert(text, w);
    return w;
}

QStringList paragraphs(const QString& text) {
    // most texts are one line
    if (!text.contains(QLatin1Char('\n')) && !text.contains(QLatin1Char('\r'))) return QStringList{text};
    QString t = text;
    // CRLF is turned into one break before lone CRs, so "a\r\nb" gives two paragraphs rather than
    // three; a trailing newline yields an empty last paragraph.
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return t.split(QLatin1Char('\n'));
}

// Fits only when every line is within the box width and the lines together are within its height,
// both with the tolerance.
bool linesFit(const QStringList& lines, const FontSpec& font, double size, const QRectF& box) {
    const std::shared_ptr<MeasureFont> f = measureFont(font, size);
    for (const QString& line : lines)
        if (lineWidthMm(*f, line) > box.width() + kEpsMm) return false;
    return lines.size() * f->lineHeightMm <= box.height() + kEpsMm;
}

template <class T> std::vector<const T*> itemsOf(const std::vector<Item>& items) {
    std::vector<const T*> out;
    for (const Item& it : items)
        if (const T* p = std::get_if<T>(&it)) out.push_back(p);
    return out;
}

} // namespace

QFont FontSpec::toQFont(double size) const {
    QFont f;
    QStringList families;
    if (!family.isEmpty()) families << family;
    // The sans family is added as a fallback unless it is already the requested family.
    if (family != kSansFamily) families << kSansFamily;
    f.setFamilies(families);
    f.setPointSizeF(size > 0 ? size : (pointSize > 0 ? pointSize : 10));
    f.setBold(bold);
    f.setItalic(italic);
    // No hinting, shaping or kerning, so measured widths depend only on the glyph advances and
    // scale linearly.
    f.setHintingPreference(QFont::PreferNoHinting);
    f.setStyleStrategy(QFont::StyleStrategy(QFont::PreferNoShaping | QFont::PreferOutline));
    f.setKerning(false);
    return f;
}

void translate(Item& item, QPointF d) {
    std::visit(
        [&](auto& it) {
            using T = std::decay_t<decltype(it)>;
            // Lines are moved by both endpoints; every other item kind is moved through its box.
            if constexpr (std::is_same_v<T, LineItem>) {
                it.from += d;
                it.to += d;
            } else {
                it.box.translate(d);
            }
        },
        item);
}

std::vector<const TextItem*> Page::texts() const {
    return itemsOf<TextItem>(items);
}
std::vector<const RectItem*> Page::rects() const {
    return itemsOf<RectItem>(items);
}
std::vector<const LineItem*> Page::lines() const {
    return itemsOf<LineItem>(items);
}
std::vector<const PictureItem*> Page::pictures() const {
    return itemsOf<PictureItem>(items);
}

// Returns the first text item with exactly this text in item order, or nullptr.
const TextItem* Page::findText(const QString& text) const {
    for (const TextItem* t : texts())
        if (t->text == text) return t;
    return nullptr;
}

PageSetup PageSetup::a4(QPageLayout::Orientation o) {
    PageSetup s;
    s.orientation = o;
    return s;
}

PageSetup PageSetup::letter(QPageLayout::Orientation o) {
    PageSetup s;
    s.paperSizeMm = QPageSize(QPageSize::Letter).size(QPageSize::Millimeter);
    s.orientation = o;
    return s;
}

QSizeF PageSetup::pageSizeMm() const {
    // The shorter side is always the width before orientation is applied; for A4 (210 × 297 mm),
    // landscape gives 297 × 210.
    const double w = std::min(paperSizeMm.width(), paperSizeMm.height());
    const double h = std::max(paperSizeMm.width(), paperSizeMm.height());
    return orientation == QPageLayout::Landscape ? QSizeF(h, w) : QSizeF(w, h);
}

QRectF PageSetup::printableRectMm() const {
    const QSizeF s = pageSizeMm();
    return QRectF(marginsMm.left(), marginsMm.top(), s.width() - marginsMm.left() - marginsMm.right(),
                  s.height() - marginsMm.top() - marginsMm.bottom());
}

QPageSize PageSetup::qPageSize() const {
    const double w = std::min(paperSizeMm.width(), paperSizeMm.height());
    const double h = std::max(paperSizeMm.width(), paperSizeMm.height());
    const QSizeF portrait(w, h);
    // A size close to a standard paper gets that standard id; anything else becomes a custom size
    // in millimetres.
    const QPageSize::PageSizeId id = QPageSize::id(portrait, QPageSize::Millimeter, QPageSize::FuzzyMatch);
    if (id != QPageSize::Custom) return QPageSize(id);
    return QPageSize(portrait, QPageSize::Millimeter);
}

QPageLayout PageSetup::qPageLayout() const {
    // Margins are zero here; page items are placed in whole-page millimetre coordinates, with
    // printableRectMm supplying the margins.
    return QPageLayout(qPageSize(), orientation, QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

QStringList Document::pageTexts(int page) const {
    QStringList out;
    // An out-of-range page number gives an empty list.
    if (page < 0 || page >= pageCount()) return out;
    for (const TextItem* t : pages[size_t(page)].texts())
        out << t->text;
    return out;
}

QStringList Document::allTexts() const {
    QStringList out;
    for (int p = 0; p < pageCount(); ++p)
        out << pageTexts(p);
    return out;
}

MeasureScope::MeasureScope() {
    // Only the outermost scope creates the cache; nested scopes just count.
    if (t_measureScopes++ == 0) t_measureCache = new MeasureCache;
}

MeasureScope::~MeasureScope() {
    // Fonts that callers still hold through shared_ptr outlive the cache's deletion.
    if (--t_measureScopes == 0) {
        delete t_measureCache;
        t_measureCache = nullptr;
    }
}

QSizeF measureLine(const QString& text, const FontSpec& font, double pointSize) {
    const std::shared_ptr<MeasureFont> f = measureFont(font, pointSize);
    return QSizeF(lineWidthMm(*f, text), f->lineHeightMm);
}

double lineHeightMm(const FontSpec& font, double pointSize) {
    return measureFont(font, pointSize)->lineHeightMm;
}

QStringList wrapText(const QString& text, const FontSpec& font, double widthMm, double pointSize) {
    QStringList out;
    const QFont f = measureFont(font, pointSize)->font;
    // The width is at least one pixel, so a zero or negative width still lays text out.
    const double widthPx = std::max(1.0, mmToPx(widthMm));
    for (const QString& para : paragraphs(text)) {
        // Empty paragraphs stay as empty lines, so blank lines keep their height.
        if (para.isEmpty()) {
            out << QString();
            continue;
        }
        QTextLayout layout(para, f, &measureDevice());
        QTextOption opt;
        // Breaks at word boundaries, and anywhere inside a word that alone is wider than the line.
        opt.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(opt);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(widthPx);
            QString piece = para.mid(line.textStart(), line.textLength());
            // Trailing spaces are dropped so they do not count in widths or alignment.
            while (!piece.isEmpty() && piece.back().isSpace())
                piece.chop(1);
            out << piece;
        }
        layout.endLayout();
    }
    return out;
}

double wrappedHeightMm(const QString& text, const FontSpec& font, double widthMm) {
    // Uses the font's own size, not a shrunk one.
    return wrapText(text, font, widthMm).size() * lineHeightMm(font);
}

void layoutText(TextItem& item) {
    const double size = item.font.pointSize > 0 ? item.font.pointSize : 10;
    item.usedPointSize = size;
    switch (item.fit) {
    case TextFit::None:
        item.lines = paragraphs(item.text);
        break;
    case TextFit::Wrap: {
        item.lines = wrapText(item.text, item.font, item.box.width(), size);
        const double lh = lineHeightMm(item.font, size);
        // Wrap keeps only the lines that fit, and at least one: a 10 mm box with 4.41 mm lines
        // keeps floor(10.01 / 4.41) = 2.
        const int room = std::max(1, int(std::floor((item.box.height() + kEpsMm) / lh)));
        while (item.lines.size() > room)
            item.lines.removeLast();
        break;
    }
    case TextFit::Shrink: {
        item.lines = paragraphs(item.text);
        double s = size;
        // From 10 pt the size goes 9.75, 9.5, … until the unwrapped lines fit or 4 pt is reached.
        while (s > kMinShrinkPointSize && !linesFit(item.lines, item.font, s, item.box))
            s = std::max(kMinShrinkPointSize, s - kShrinkStep);
        item.usedPointSize = s;
        if (!linesFit(item.lines, item.font, s, item.box)) {
            // Too long even at the smallest size: wrapped at that size, as much as the box holds.
            item.lines = wrapText(item.text, item.font, item.box.width(), s);
            const int room =
                std::max(1, int(std::floor((item.box.height() + kEpsMm) / lineHeightMm(item.font, s))));
            while (item.lines.size() > room)
                item.lines.removeLast();
        }
        break;
    }
    case TextFit::Grow:
        item.lines = wrapText(item.text, item.font, item.box.width(), size);
        // Grow only raises the box height, never lowers it, so every wrapped line stays inside.
        item.box.setHeight(std::max(item.box.height(), item.lines.size() * lineHeightMm(item.font, size)));
        break;
    }
    // Line height follows the size actually used, which Shrink may have lowered.
    item.lineHeightMm = lineHeightMm(item.font, item.usedPointSize);
}

QRectF textBounds(const TextItem& item) {
    double width = 0;
    // The bounds are as wide as the widest line and as tall as all lines.
    for (const QString& line : item.lines)
        width = std::max(width, measureLine(line, item.font, item.usedPointSize).width());
    const double height = item.lines.size() * item.lineHeightMm;
    double x = item.box.left();
    // Horizontal alignment checks right, then centre, else left; vertical checks bottom, then
    // centre, else top.
    if (item.align & Qt::AlignRight)
        x = item.box.right() - width;
    else if (item.align & Qt::AlignHCenter)
        x = item.box.center().x() - width / 2;
    double y = item.box.top();
    if (item.align & Qt::AlignBottom)
        y = item.box.bottom() - height;
    else if (item.align & Qt::AlignVCenter)
        y = item.box.center().y() - height / 2;
    return QRectF(x, y, width, height);
}

} // namespace tavu::report
