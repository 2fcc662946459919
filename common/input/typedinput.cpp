/*
 * Reads typed dates through two patterns, finds the caption a clerk sees for an input, and builds
 * the refusal messages of pick-lists and date editors, with the row prefix grids use.
 */
#include "common/input/typedinput.h"

#include <QLabel>
#include <QRegularExpression>
#include <QWidget>

namespace tavu {

std::optional<QDate> typedDate(const QString& text, const QDate& shown) {
    // NFKC turns full-width digits and separators into ASCII before matching.
    const QString t = text.normalized(QString::NormalizationForm_KC).trimmed();
    int year = 0, month = -1, day = -1; // -1: not typed
    // Bare digits: four, six or eight, read as year, year and month, or year, month and day; e.g.
    // "202609" gives year 2026 and month 9 with the day not typed.
    static const QRegularExpression digits(QStringLiteral("^(\\d{4})(\\d{2})?(\\d{2})?$"));
    // The backreference \2 demands the same separator both times, so "2026-9/1" matches neither
    // pattern and is refused.
    static const QRegularExpression parts(
        QStringLiteral("^(\\d{4})(?:([-/.])(\\d{1,2})(?:\\2(\\d{1,2}))?)?$"));
    if (const QRegularExpressionMatch m = digits.match(t); m.hasMatch()) {
        year = m.captured(1).toInt();
        month = m.capturedLength(2) ? m.captured(2).toInt() : -1;
        day = m.capturedLength(3) ? m.captured(3).toInt() : -1;
    } else if (const QRegularExpressionMatch p = parts.match(t); p.hasMatch()) {
        year = p.captured(1).toInt();
        month = p.capturedLength(3) ? p.captured(3).toInt() : -1;
        day = p.capturedLength(4) ? p.captured(4).toInt() : -1;
    } else {
        return std::nullopt;
    }
    // parts not typed are those of the date shown
    if ((month < 0 || day < 0) && !shown.isValid()) return std::nullopt;
    if (month < 0) month = shown.month();
    if (day < 0) day = shown.day();
    const QDate d(year, month, day);
    // Dates that do not exist, such as a February 30, and years before 1900 are refused.
    if (!d.isValid() || year < 1900) return std::nullopt;
    return d;
}

QString captionOf(const QWidget* input) {
    if (!input) return {};
    if (!input->accessibleName().isEmpty()) return input->accessibleName();
    // The first label in the window whose buddy is the input gives the caption, with & mnemonic
    // marks and trailing full-width or ASCII colons removed.
    if (const QWidget* window = input->window()) {
        for (const QLabel* label : window->findChildren<QLabel*>()) {
            if (label->buddy() != input) continue;
            QString caption = label->text().remove(QLatin1Char('&')).trimmed();
            while (caption.endsWith(QChar(0xFF1A)) || caption.endsWith(QLatin1Char(':')))
                caption.chop(1);
            return caption.trimmed();
        }
    }
    // With neither an accessible name nor a label, the object name stands in.
    return input->objectName();
}

namespace {

QString placed(const QString& caption, const QString& typed, int row) {
    // a grid's title marks a required column with "**": not part of its name
    QString name = caption.trimmed();
    while (name.startsWith(QLatin1Char('*')))
        name.remove(0, 1);
    while (name.endsWith(QLatin1Char('*')))
        name.chop(1);
    const QString field = QStringLiteral("[%1]“%2”").arg(name, typed);
    // row counts from 0, so row 2 prints as 第3行.
    return row < 0 ? field : QStringLiteral("第%1行").arg(row + 1) + field;
}

} // namespace

QString unknownPickText(const QString& caption, const QString& typed, int row) {
    return placed(caption, typed, row) +
           QStringLiteral("在列表中不存在！\n请从列表中选择，或输入列表中的代码。");
}

QString badDateText(const QString& caption, const QString& typed, int row) {
    return placed(caption, typed, row) +
           QStringLiteral("不是有效的日期！\n日期请按 年-月-日 输入，如 2026-09-01、2026/9/1 或 20260901。");
}

} // namespace tavu
