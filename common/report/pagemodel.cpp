#include "common/report/pagemodel.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QHash>
#include <QTextLayout>
#include <QTextOption>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <mutex>
#include <vector>

namespace tavu::report {

namespace {

constexpr double kMinShrinkPointSize = 4;
constexpr double kShrinkStep = 0.25;
constexpr double kEpsMm = 0.01;
constexpr double kMaxLineHeightEm = 1.25;

// Texts are measured on a 1200 dpi image, the resolution of the PDF output; without hinting the
// widths scale linearly to every other device.
const QImage& measureDevice() {
    static const QImage image = [] {
        QImage img(1, 1, QImage::Format_ARGB32);
        const int dotsPerMeter = int(std::lround(1200 / 0.0254));
        img.setDotsPerMeterX(dotsPerMeter);
        img.setDotsPerMeterY(dotsPerMeter);
        return img;
    }();
    return image;
}

double pxToMm(double px) {
    return px * kMmPerInch / measureDevice().logicalDpiX();
}
double mmToPx(double mm) {
    return mm * measureDevice().logicalDpiX() / kMmPerInch;
}

QStringList paragraphs(const QString& text) {
    // most texts are one line
    if (!text.contains(QLatin1Char('\n')) && !text.contains(QLatin1Char('\r'))) return QStringList{text};
    QString t = text;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return t.split(QLatin1Char('\n'));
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
    if (family != kSansFamily) families << kSansFamily;
    f.setFamilies(families);
    f.setPointSizeF(size > 0 ? size : (pointSize > 0 ? pointSize : 10));
    f.setBold(bold);
    f.setItalic(italic);
    f.setHintingPreference(QFont::PreferNoHinting);
    f.setStyleStrategy(QFont::StyleStrategy(QFont::PreferNoShaping | QFont::PreferOutline));
    f.setKerning(false);
    return f;
}

void translate(Item& item, QPointF d) {
    std::visit(
        [&](auto& it) {
            using T = std::decay_t<decltype(it)>;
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
    const QPageSize::PageSizeId id = QPageSize::id(portrait, QPageSize::Millimeter, QPageSize::FuzzyMatch);
    if (id != QPageSize::Custom) return QPageSize(id);
    return QPageSize(portrait, QPageSize::Millimeter);
}

QPageLayout PageSetup::qPageLayout() const {
    return QPageLayout(qPageSize(), orientation, QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

QStringList Document::pageTexts(int page) const {
    QStringList out;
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

namespace {

// The measures of one font at one size. Making the font and finding its glyphs costs far more than
// measuring a line, and a report sets thousands of texts in a handful of fonts: each font is made
// once, and the widths of the texts it measured are kept (the same headings, names and scores come
// back on every page).
struct FontMeasures {
    FontSpec spec;
    double size = 0;
    QFontMetricsF metrics;
    double lineHeightMm = 0;
    QHash<QString, double> widthsMm;

    FontMeasures(const FontSpec& f, double s) : spec(f), size(s), metrics(f.toQFont(s), &measureDevice()) {
        // The CJK fonts reserve almost half an em of room above and below their glyphs; lines are set
        // at most 1.25 em apart, as printed forms expect, and the glyphs still stay inside their line.
        lineHeightMm = std::min(pxToMm(metrics.lineSpacing()), kMaxLineHeightEm * s * kMmPerInch / 72);
    }
    double widthMm(const QString& text) {
        const auto it = widthsMm.constFind(text);
        if (it != widthsMm.constEnd()) return *it;
        constexpr qsizetype kMaxWidths = 4096;
        if (widthsMm.size() >= kMaxWidths) widthsMm.clear();
        const double w = pxToMm(metrics.horizontalAdvance(text));
        widthsMm.insert(text, w);
        return w;
    }
};

// Fonts added to or removed from the font database make every kept measure stale.
std::atomic<int> g_fontGeneration{0};

FontMeasures& measuresOf(const FontSpec& font, double size) {
    static std::once_flag watch;
    std::call_once(watch, [] {
        if (qGuiApp)
            QObject::connect(qGuiApp, &QGuiApplication::fontDatabaseChanged, qGuiApp,
                             [] { g_fontGeneration.fetch_add(1); });
    });
    // per thread: fonts are not shared between threads
    thread_local std::vector<std::unique_ptr<FontMeasures>> kept;
    thread_local int keptGeneration = 0;
    const int generation = g_fontGeneration.load();
    if (generation != keptGeneration) {
        kept.clear();
        keptGeneration = generation;
    }
    for (const auto& m : kept)
        if (m->size == size && m->spec == font) return *m;
    constexpr size_t kMaxFonts = 64;
    if (kept.size() >= kMaxFonts) kept.clear();
    kept.push_back(std::make_unique<FontMeasures>(font, size));
    return *kept.back();
}

double sizeOf(const FontSpec& font, double pointSize) {
    return pointSize > 0 ? pointSize : (font.pointSize > 0 ? font.pointSize : 10);
}

bool linesFit(const QStringList& lines, const FontSpec& font, double size, const QRectF& box) {
    FontMeasures& m = measuresOf(font, sizeOf(font, size));
    for (const QString& line : lines)
        if (m.widthMm(line) > box.width() + kEpsMm) return false;
    return lines.size() * m.lineHeightMm <= box.height() + kEpsMm;
}

} // namespace

QSizeF measureLine(const QString& text, const FontSpec& font, double pointSize) {
    FontMeasures& m = measuresOf(font, sizeOf(font, pointSize));
    return QSizeF(m.widthMm(text), m.lineHeightMm);
}

double lineHeightMm(const FontSpec& font, double pointSize) {
    return measuresOf(font, sizeOf(font, pointSize)).lineHeightMm;
}

QStringList wrapText(const QString& text, const FontSpec& font, double widthMm, double pointSize) {
    QStringList out;
    const QFont f = font.toQFont(pointSize);
    const double widthPx = std::max(1.0, mmToPx(widthMm));
    for (const QString& para : paragraphs(text)) {
        if (para.isEmpty()) {
            out << QString();
            continue;
        }
        QTextLayout layout(para, f, &measureDevice());
        QTextOption opt;
        opt.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(opt);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(widthPx);
            QString piece = para.mid(line.textStart(), line.textLength());
            while (!piece.isEmpty() && piece.back().isSpace())
                piece.chop(1);
            out << piece;
        }
        layout.endLayout();
    }
    return out;
}

double wrappedHeightMm(const QString& text, const FontSpec& font, double widthMm) {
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
        const int room = std::max(1, int(std::floor((item.box.height() + kEpsMm) / lh)));
        while (item.lines.size() > room)
            item.lines.removeLast();
        break;
    }
    case TextFit::Shrink: {
        item.lines = paragraphs(item.text);
        double s = size;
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
        item.box.setHeight(std::max(item.box.height(), item.lines.size() * lineHeightMm(item.font, size)));
        break;
    }
    item.lineHeightMm = lineHeightMm(item.font, item.usedPointSize);
}

QRectF textBounds(const TextItem& item) {
    double width = 0;
    for (const QString& line : item.lines)
        width = std::max(width, measureLine(line, item.font, item.usedPointSize).width());
    const double height = item.lines.size() * item.lineHeightMm;
    double x = item.box.left();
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
