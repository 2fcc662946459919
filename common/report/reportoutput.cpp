/*
 * Paints the page model on any QPainter device and drives three outputs from it: a printer, a PDF
 * file and a modal print preview. paintPage turns millimetres into device units through DeviceMap
 * and draws each item by its type. printDocument and writePdf call paintPage once per page. After
 * a PDF is written, fixPdfTextMapFile rewrites its ToUnicode maps using the table that
 * sharedGlyphMap builds once. ReportPreview owns the document, the printer and the dialog, and
 * repaints the document whenever the dialog asks.
 */
#include "common/report/reportoutput.h"

#include <QFile>
#include <QGuiApplication>
#include <QHash>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QRawFont>
#include <QRegularExpression>
#include <QScreen>
#include <algorithm>

namespace tavu::report {

namespace {

// sx and sy are device units per millimetre. At 600 dpi sx = 600 / 25.4 ≈ 23.6, so an item 10 mm
// from the left lands about 236 units in. rect maps both corners, so width and height scale as
// well.
struct DeviceMap {
    double sx;
    double sy;
    double x(double mm) const { return mm * sx; }
    double y(double mm) const { return mm * sy; }
    QPointF pt(QPointF mm) const { return QPointF(x(mm.x()), y(mm.y())); }
    QRectF rect(const QRectF& mm) const { return QRectF(pt(mm.topLeft()), pt(mm.bottomRight())); }
    QPen pen(double widthMm) const {
        QPen p(Qt::black);
        // Pen width follows the horizontal scale only. A width of 0 gives Qt's cosmetic pen, the
        // thinnest line the device draws.
        p.setWidthF(widthMm > 0 ? widthMm * sx : 0);
        p.setJoinStyle(Qt::MiterJoin);
        return p;
    }
};

// Draws only the lines that layoutText already filled, so an item that was never laid out draws
// nothing. Vertical alignment places the whole block: 3 lines of 5 mm in a box from 20 to 40 mm
// with AlignVCenter start at 30 − 7.5 = 22.5 mm.
void paintText(QPainter& painter, const DeviceMap& map, const TextItem& t) {
    if (t.lines.isEmpty()) return;
    painter.setFont(t.font.toQFont(t.usedPointSize));
    painter.setPen(Qt::black);
    const double height = t.lines.size() * t.lineHeightMm;
    double top = t.box.top();
    if (t.align & Qt::AlignBottom)
        top = t.box.bottom() - height;
    else if (t.align & Qt::AlignVCenter)
        top = t.box.center().y() - height / 2;
    // Right wins over HCenter when both are set. Any other horizontal flag, such as AlignJustify,
    // paints as left.
    Qt::Alignment h = Qt::AlignLeft;
    if (t.align & Qt::AlignRight)
        h = Qt::AlignRight;
    else if (t.align & Qt::AlignHCenter)
        h = Qt::AlignHCenter;
    for (int i = 0; i < t.lines.size(); ++i) {
        const QRectF line(t.box.left(), top + i * t.lineHeightMm, t.box.width(), t.lineHeightMm);
        // Each line is drawn as one line, centred in its own strip. TextDontClip lets a line wider
        // than the box (TextFit::None) run past it instead of being cut.
        painter.drawText(map.rect(line), int(h | Qt::AlignVCenter) | Qt::TextSingleLine | Qt::TextDontClip,
                         t.lines[i]);
    }
}

void paintPicture(QPainter& painter, const DeviceMap& map, const PictureItem& p) {
    if (p.image.isNull()) return;
    QRectF target = p.box;
    if (p.keepAspect) {
        // With keepAspect, a 400×300 image in a 30×30 mm box becomes 30×22.5 mm and is centred,
        // leaving 3.75 mm above and below.
        const QSizeF s = QSizeF(p.image.size()).scaled(p.box.size(), Qt::KeepAspectRatio);
        target = QRectF(QPointF(0, 0), s);
        target.moveCenter(p.box.center());
    }
    painter.drawImage(map.rect(target), p.image);
}

// Radical and control code points and the code points that share their glyphs in the CJK fonts.
const QHash<quint32, quint32>& sharedGlyphMap() {
    // Built once per process from the sans and serif families, regular and bold, at 12 pt. A
    // family whose raw font is invalid adds nothing, so the table can end up empty.
    static const QHash<quint32, quint32> map = [] {
        QHash<quint32, quint32> out;
        for (const QString& family : {kSansFamily, kSerifFamily})
            for (bool bold : {false, true}) {
                FontSpec spec;
                spec.family = family;
                spec.bold = bold;
                const QRawFont raw = QRawFont::fromFont(spec.toQFont(12));
                if (!raw.isValid()) continue;
                auto glyphsOf = [&](char16_t from, char16_t to) {
                    QString chars;
                    for (char32_t c = from; c <= to; ++c)
                        chars.append(QChar(char16_t(c)));
                    return raw.glyphIndexesForString(chars);
                };
                // Maps a glyph index to the first ideograph drawn with it, taking the three
                // ideograph ranges in the listed order. Glyph 0, the missing glyph, is never
                // recorded.
                QHash<quint32, quint32> ideographOfGlyph;
                for (auto [from, to] :
                     {std::pair<char16_t, char16_t>{0x4E00, 0x9FFF}, {0x3400, 0x4DBF}, {0xF900, 0xFAFF}}) {
                    const QList<quint32> g = glyphsOf(from, to);
                    for (int i = 0; i < g.size(); ++i)
                        if (g[i] != 0 && !ideographOfGlyph.contains(g[i]))
                            ideographOfGlyph.insert(g[i], quint32(from) + quint32(i));
                }
                // A radical whose glyph is also an ideograph's maps to that ideograph. The first
                // font that maps a radical keeps it.
                const QList<quint32> radicals = glyphsOf(0x2E80, 0x2FDF);
                for (int i = 0; i < radicals.size(); ++i) {
                    const auto it = ideographOfGlyph.constFind(radicals[i]);
                    if (radicals[i] != 0 && it != ideographOfGlyph.constEnd() && !out.contains(0x2E80 + i))
                        out.insert(quint32(0x2E80 + i), it.value());
                }
                // The string holds the 33 code points 0x00 through 0x20, so low[0x20] is the
                // blank's glyph. A control character drawn with that same glyph maps to 0x20.
                const QList<quint32> low = glyphsOf(0x00, 0x20);
                for (int i = 0; i < 0x20; ++i)
                    if (low[i] != 0 && low[i] == low[0x20]) out.insert(quint32(i), 0x20);
            }
        return out;
    }();
    return map;
}

} // namespace

void paintPage(QPainter& painter, const Page& page, double dpiX, double dpiY) {
    // A dpi of 0 or less falls back to the device's logical dpi, or 96 when the painter has no
    // device.
    if (dpiX <= 0) dpiX = painter.device() ? painter.device()->logicalDpiX() : 96;
    if (dpiY <= 0) dpiY = painter.device() ? painter.device()->logicalDpiY() : 96;
    const DeviceMap map{dpiX / kMmPerInch, dpiY / kMmPerInch};
    // save and restore hand the caller back its own pen, brush and render hints.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter.setBrush(Qt::NoBrush);
    for (const Item& item : page.items)
        std::visit(
            [&](const auto& it) {
                using T = std::decay_t<decltype(it)>;
                if constexpr (std::is_same_v<T, TextItem>) {
                    paintText(painter, map, it);
                } else if constexpr (std::is_same_v<T, LineItem>) {
                    painter.setPen(map.pen(it.penWidthMm));
                    painter.drawLine(map.pt(it.from), map.pt(it.to));
                } else if constexpr (std::is_same_v<T, RectItem>) {
                    painter.setPen(map.pen(it.penWidthMm));
                    painter.setBrush(Qt::NoBrush);
                    painter.drawRect(map.rect(it.box));
                } else {
                    paintPicture(painter, map, it);
                }
            },
            item);
    painter.restore();
}

void setUpPrinter(QPrinter& printer, const Document& doc) {
    // A full page puts the painter's origin at the paper's corner, which is where paintPage
    // measures its millimetres from. The zero margins keep the printer from shifting the page.
    printer.setFullPage(true);
    printer.setPageLayout(doc.setup.qPageLayout());
    printer.setPageSize(doc.setup.qPageSize());
    printer.setPageOrientation(doc.setup.orientation);
    printer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
    printer.setDocName(doc.title);
}

bool printDocument(const Document& doc, QPrinter& printer) {
    const int n = doc.pageCount();
    if (n == 0) return false;
    int from = 0;
    int to = n - 1;
    // A range starting at 0 means no range was chosen. The 1-based range is clamped to the
    // document: with 10 pages, 8..20 prints indices 7..9, and 12..15 prints only index 9. A toPage
    // of 0 means to the last page.
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        from = std::min(n - 1, printer.fromPage() - 1);
        to = std::clamp(printer.toPage() > 0 ? printer.toPage() - 1 : n - 1, from, n - 1);
    }
    // A printer that makes copies itself gets one pass. Otherwise the whole page run is painted
    // copyCount times, one copy after another.
    const int copies = printer.supportsMultipleCopies() ? 1 : std::max(1, printer.copyCount());
    QPainter painter;
    if (!painter.begin(&printer)) return false;
    bool first = true;
    for (int c = 0; c < copies; ++c)
        for (int p = from; p <= to; ++p) {
            // Each page after the first needs a new sheet. A failing newPage ends the painter and
            // reports failure.
            if (!first && !printer.newPage()) {
                painter.end();
                return false;
            }
            first = false;
            paintPage(painter, doc.pages[size_t(p)]);
        }
    painter.end();
    // Only PDF output to a named file gets its text map repaired; the repair's result does not
    // change the return value.
    if (printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty())
        fixPdfTextMapFile(printer.outputFileName());
    return true;
}

bool printReport(const Document& doc, int copies, QString* error) {
    const QPrinterInfo info = QPrinterInfo::defaultPrinter();
    if (info.isNull()) {
        if (error) *error = QStringLiteral("没有找到默认打印机，无法打印。");
        return false;
    }
    QPrinter printer(info, QPrinter::HighResolution);
    setUpPrinter(printer, doc);
    printer.setCopyCount(std::max(1, copies));
    // The message tells an empty document apart from a printer that failed, and in that case names
    // the printer.
    if (!printDocument(doc, printer)) {
        if (error)
            *error = doc.pageCount() == 0 ? QStringLiteral("报表没有可打印的内容。")
                                          : QStringLiteral("打印失败：无法使用打印机 ") + info.printerName();
        return false;
    }
    return true;
}

bool writePdf(const Document& doc, const QString& fileName, QString* error) {
    // An empty document is refused before any file is created.
    if (doc.pageCount() == 0) {
        if (error) *error = QStringLiteral("报表没有可打印的内容。");
        return false;
    }
    {
        QPdfWriter writer(fileName);
        // paintPage reads this resolution back from the writer, so 1 mm becomes about 47.2 units.
        writer.setResolution(1200);
        writer.setPageLayout(doc.setup.qPageLayout());
        writer.setTitle(doc.title);
        writer.setCreator(QStringLiteral("Tavu"));
        QPainter painter;
        if (!painter.begin(&writer)) {
            if (error) *error = QStringLiteral("无法写入文件：") + fileName;
            return false;
        }
        for (int p = 0; p < doc.pageCount(); ++p) {
            if (p > 0) writer.newPage();
            paintPage(painter, doc.pages[size_t(p)]);
        }
        painter.end();
    }
    // A file that cannot be read back or rewritten is reported with the same message as one that
    // could not be opened.
    if (!fixPdfTextMapFile(fileName)) {
        if (error) *error = QStringLiteral("无法写入文件：") + fileName;
        return false;
    }
    return true;
}

// Scans each begincmap..endcmap block line by line. Inside bfchar and bfrange sections it collects
// every four-digit hex code on a line and rewrites the destination codes that the table maps.
// Lines carrying the section markers themselves are not searched for codes.
void fixPdfTextMap(QByteArray& pdf) {
    const QHash<quint32, quint32>& map = sharedGlyphMap();
    if (map.isEmpty()) return;
    static const QRegularExpression hex4(QStringLiteral("<([0-9A-Fa-f]{4})>"));
    // The new value is always written as four upper-case digits, for example 0x20 as "0020". The
    // length never changes, so the offsets already gathered for the line and the block's end stay
    // valid.
    auto rewrite = [&](qsizetype at) { // at: offset of the 4 hex digits
        bool ok = false;
        const quint32 code = pdf.mid(at, 4).toUInt(&ok, 16);
        const auto it = map.constFind(code);
        if (ok && it != map.constEnd())
            pdf.replace(at, 4, QByteArray::number(it.value(), 16).rightJustified(4, '0').toUpper());
    };
    qsizetype pos = 0;
    while ((pos = pdf.indexOf("begincmap", pos)) >= 0) {
        const qsizetype end = pdf.indexOf("endcmap", pos);
        if (end < 0) break;
        bool inRange = false;
        bool inChar = false;
        qsizetype lineStart = pos;
        while (lineStart < end) {
            qsizetype lineEnd = pdf.indexOf('\n', lineStart);
            if (lineEnd < 0 || lineEnd > end) lineEnd = end;
            const QString line = QString::fromLatin1(pdf.mid(lineStart, lineEnd - lineStart));
            if (line.contains(QLatin1String("beginbfrange")))
                inRange = true;
            else if (line.contains(QLatin1String("endbfrange")))
                inRange = false;
            else if (line.contains(QLatin1String("beginbfchar")))
                inChar = true;
            else if (line.contains(QLatin1String("endbfchar")))
                inChar = false;
            else if (inRange || inChar) {
                QList<qsizetype> offsets;
                QStringList codes;
                for (auto m = hex4.globalMatch(line); m.hasNext();) {
                    const auto match = m.next();
                    offsets << lineStart + match.capturedStart(1);
                    codes << match.captured(1);
                }
                // A bfchar line with exactly two codes has its second code, the Unicode value,
                // rewritten. In a bfrange line with '[', every code after the two bounds is a
                // destination. A range of three codes with equal bounds covers one code, so its
                // destination is rewritten. A wider range is left alone, since its destination
                // counts up from the start.
                if (inChar && offsets.size() == 2) {
                    rewrite(offsets[1]);
                } else if (inRange && line.contains(QLatin1Char('['))) {
                    for (int i = 2; i < offsets.size(); ++i)
                        rewrite(offsets[i]);
                } else if (inRange && offsets.size() == 3 &&
                           codes[0].compare(codes[1], Qt::CaseInsensitive) == 0) {
                    rewrite(offsets[2]);
                }
            }
            lineStart = lineEnd + 1;
        }
        pos = end;
    }
}

// An empty table or an unchanged content skips the write and returns true. A write shorter than
// the data returns false.
bool fixPdfTextMapFile(const QString& fileName) {
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly)) return false;
    QByteArray pdf = f.readAll();
    f.close();
    const QByteArray before = pdf;
    fixPdfTextMap(pdf);
    if (pdf == before) return true;
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    return f.write(pdf) == pdf.size();
}

// The printer is set up before the dialog is built on it. Each paintRequested repaints the stored
// document on the printer the dialog passes, both for the preview and for the print the user
// starts. The connection goes away with the dialog.
ReportPreview::ReportPreview(Document doc, QWidget* parent)
    : m_doc(std::move(doc)), m_printer(std::make_unique<QPrinter>(QPrinter::HighResolution)) {
    setUpPrinter(*m_printer, m_doc);
    m_dialog = std::make_unique<QPrintPreviewDialog>(m_printer.get(), parent);
    m_alive = m_dialog.get();
    m_dialog->setWindowTitle(m_doc.title.isEmpty() ? QStringLiteral("打印预览") : m_doc.title);
    QObject::connect(m_dialog.get(), &QPrintPreviewDialog::paintRequested, m_dialog.get(),
                     [this](QPrinter* printer) { printDocument(m_doc, *printer); });
}

ReportPreview::~ReportPreview() {
    // m_alive is null once a parent deleted the dialog, so the pointer is released instead of
    // deleted twice. Otherwise the unique_ptr deletes the dialog before the printer it uses,
    // because the members are destroyed in reverse order.
    if (!m_alive) (void)m_dialog.release(); // its parent has deleted it already
}

void ReportPreview::setCopies(int copies) {
    // Counts below 1 become 1.
    m_printer->setCopyCount(std::max(1, copies));
}

int ReportPreview::exec() {
    // The preview takes the screen it opens on, so its whole toolbar (打印设置 and 打印 at its end)
    // shows also on a small screen.
    const QScreen* screen = m_dialog->parentWidget() ? m_dialog->parentWidget()->screen() : nullptr;
    if (!screen) screen = QGuiApplication::primaryScreen();
    // The dialog is sized to the available area and also maximised; with no screen found, only the
    // maximising applies.
    if (screen) m_dialog->resize(screen->availableSize());
    m_dialog->setWindowState(m_dialog->windowState() | Qt::WindowMaximized);
    return m_dialog->exec();
}

int previewReport(const Document& doc, QWidget* parent, int copies) {
    // The preview keeps its own copy of the document; the result is the dialog's exec code.
    ReportPreview preview(doc, parent);
    preview.setCopies(copies);
    return preview.exec();
}

} // namespace tavu::report
