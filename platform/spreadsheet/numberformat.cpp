/*
 * Turns a number cell's value into the text its number format shows. kindOf sorts a format into
 * date, time or number, from its code when it has one and from its built-in id otherwise; dates go
 * to serialDateText, times to timeText, and numbers to formatNumber. formatNumber splits the code
 * into sections, picks the section for the value's sign, tokenizes it with parseSection and lays
 * the number out with formatSection. formatSection rounds from the 15 significant digits that
 * significant and rounded provide. Sections it cannot read, such as fractions and conditions, fall
 * back to numberText.
 */
#include "platform/spreadsheet/numberformat.h"

#include "platform/spreadsheet/firstsheet.h"

#include <QStringList>
#include <QTime>
#include <QVector>
#include <algorithm>
#include <cmath>

namespace tavu::sheet {

namespace {

// How a value is shown; only Number formats reach the section formatter.
enum class Kind { Number, Date, Time };

// The codes of a format outside quoted texts, escaped characters and bracketed parts ([Red],
// [$-804]), in small letters; an elapsed-time bracket ([h], [mm], [ss]) keeps its letters.
QString plainCode(const QString& code) {
    // Example: "[h]:mm:ss" gives "h:mm:ss", while "[Red]0.0 \d" gives "0.0 " with the colour and
    // the escaped letter gone.
    QString plain;
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar ch = code[i];
        if (ch == QLatin1Char('"')) {
            const qsizetype end = code.indexOf(QLatin1Char('"'), i + 1);
            // An unclosed quote or bracket ends the scan, so the text after it is not looked at.
            if (end < 0) break;
            i = end;
        } else if (ch == QLatin1Char('[')) {
            const qsizetype end = code.indexOf(QLatin1Char(']'), i + 1);
            if (end < 0) break;
            const QString inside = code.mid(i + 1, end - i - 1).toLower();
            if (!inside.isEmpty() && std::all_of(inside.begin(), inside.end(), [](QChar c) {
                    return c == QLatin1Char('h') || c == QLatin1Char('m') || c == QLatin1Char('s');
                }))
                plain += inside;
            i = end;
        } else if (ch == QLatin1Char('\\') || ch == QLatin1Char('_') || ch == QLatin1Char('*')) {
            // The character after a backslash, '_' or '*' is skipped with it, so "\d" or "*y" does
            // not make a format a date.
            ++i;
        } else {
            plain += ch.toLower();
        }
    }
    return plain;
}

Kind kindOfCode(const QString& code) {
    // Only the first section decides, and dates are checked first. "m" alone decides nothing:
    // "mmm-yy" is a date by its y, "mm:ss" a time by its s, and "mm" alone stays a number.
    const QString plain = plainCode(code).section(QLatin1Char(';'), 0, 0);
    if (plain.contains(QLatin1Char('y')) || plain.contains(QLatin1Char('d'))) return Kind::Date;
    if (plain.contains(QLatin1Char('h')) || plain.contains(QLatin1Char('s'))) return Kind::Time;
    return Kind::Number;
}

// The built-in formats: the common ones, and the dates and times of the Chinese built-ins.
Kind builtinKind(int id) {
    if ((id >= 14 && id <= 17) || id == 22 || (id >= 27 && id <= 31) || (id >= 34 && id <= 36) ||
        (id >= 50 && id <= 58))
        return Kind::Date;
    if ((id >= 18 && id <= 21) || (id >= 32 && id <= 33) || (id >= 45 && id <= 47)) return Kind::Time;
    return Kind::Number;
}

Kind kindOf(const NumberFormat& format) {
    // A format with a code is judged by that code; the id is used only when the code is empty.
    return format.code.isEmpty() ? builtinKind(format.id) : kindOfCode(format.code);
}

QString timeText(double serial) {
    // floor keeps the fraction in [0, 1) for negative serials too: -0.25 gives 0.75, shown as
    // 18:00:00. The day part is dropped.
    const double frac = serial - std::floor(serial);
    // The modulo turns a fraction that rounds up to a full day (86400 seconds) into 00:00:00. For
    // example, 0.5 gives 43200, shown as 12:00:00.
    const int secs = static_cast<int>(std::lround(frac * 86400.0)) % 86400;
    return QTime(0, 0).addSecs(secs).toString(QStringLiteral("HH:mm:ss"));
}

// ---- decimal digits ---------------------------------------------------------------------------------
//
// A number is shown from its 15 significant digits, rounded half away from zero, as spreadsheets
// show it (2.675 with two decimals is 2.68, though the double is a little below it).

struct Digits {
    QString digits;   // 15 significant digits; empty for zero
    int exponent = 0; // the power of ten of the first digit
};

Digits significant(double a) {
    Digits d;
    if (a == 0) return d;
    // The magnitude is passed in here, so the first character is a digit. 2.675 gives
    // "2.67500000000000e+00", which means digits "267500000000000" and exponent 0.
    const QString s = QString::number(a, 'e', 14); // "d.dddddddddddddde+XX"
    const qsizetype e = s.indexOf(QLatin1Char('e'));
    d.digits = s.left(1) + s.mid(2, e - 2);
    d.exponent = s.mid(e + 1).toInt();
    return d;
}

// The number times 10^shift, rounded to `decimals` places: its whole digits (empty when none) and
// exactly `decimals` digits after the point.
void rounded(const Digits& d, int shift, int decimals, QString& whole, QString& frac) {
    QString n;
    if (!d.digits.isEmpty()) {
        // Example: with digits 2675…, exponent 0, shift 0 and 2 decimals, keep is 3, so n is
        // "267". The next digit '5' makes it "268", which gives whole "2" and frac "68".
        const int keep = d.exponent + shift + 1 + decimals; // digits down to 10^-decimals
        if (keep > 0) {
            n = d.digits.left(keep);
            while (n.size() < keep)
                n += QLatin1Char('0');
            // Past the 15th digit there is nothing left to round; padded digits are zeros.
            if (keep < d.digits.size() && d.digits[keep] >= QLatin1Char('5')) {
                qsizetype i = n.size() - 1;
                // Carrying through nines: 9.995 with 2 decimals keeps "999", which becomes "000"
                // and then "1000", giving whole "10" and frac "00".
                for (; i >= 0 && n[i] == QLatin1Char('9'); --i)
                    n[i] = QLatin1Char('0');
                if (i >= 0)
                    n[i] = QChar(n[i].unicode() + 1);
                else
                    n.prepend(QLatin1Char('1'));
            }
        } else if (keep == 0 && d.digits[0] >= QLatin1Char('5')) {
            n = QStringLiteral("1");
        }
    }
    qsizetype lead = 0;
    while (lead < n.size() && n[lead] == QLatin1Char('0'))
        ++lead;
    n = n.mid(lead);
    // Values under one leave whole empty and pad frac on the left. For example, 0.05 with 2
    // decimals gives keep 1, n "5", whole "" and frac "05".
    if (n.size() <= decimals) {
        whole.clear();
        frac = QString(decimals - n.size(), QLatin1Char('0')) + n;
    } else {
        whole = n.left(n.size() - decimals);
        frac = n.right(decimals);
    }
}

// ---- the codes of one section -------------------------------------------------------------------

struct Token {
    // A section becomes a sequence of these tokens. Digit and Exponent tokens take parts of the
    // number, Literal text is shown as it is, and General shows the whole magnitude through
    // numberText.
    enum Type { Literal, Digit, Point, Comma, Percent, Exponent, General } type;
    QChar ch;     // Digit: '0', '#' or '?'; Exponent: its sign
    QString text; // Literal: its text; Exponent: "E" or "e"
};

// The tokens of a section; false for what is not read here (a fraction, a condition).
bool parseSection(const QString& s, QVector<Token>& out) {
    // Only the first '.' before any exponent is the decimal point; any later '.' becomes a
    // literal.
    bool point = false, exponent = false;
    const auto literal = [&](const QString& t) { out.append({Token::Literal, {}, t}); };
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        const char16_t u = c.unicode();
        if (u == '"') {
            qsizetype end = s.indexOf(QLatin1Char('"'), i + 1);
            // An unclosed quote runs to the end of the section.
            if (end < 0) end = s.size();
            literal(s.mid(i + 1, end - i - 1));
            i = end;
        } else if (u == '\\') {
            if (i + 1 < s.size()) literal(s.mid(++i, 1));
        } else if (u == '_') {
            // '_' leaves a blank in place of the next character; '*' drops its fill character
            // entirely.
            ++i;
            literal(QStringLiteral(" "));
        } else if (u == '*') {
            ++i;
        } else if (u == '[') {
            qsizetype end = s.indexOf(QLatin1Char(']'), i + 1);
            if (end < 0) end = s.size();
            const QString inside = s.mid(i + 1, end - i - 1);
            if (inside.startsWith(QLatin1Char('$')))
                literal(inside.mid(1).section(QLatin1Char('-'), 0, 0)); // a currency: [$¥-804]
            else if (inside.startsWith(QLatin1Char('<')) || inside.startsWith(QLatin1Char('>')) ||
                     inside.startsWith(QLatin1Char('=')))
                return false;
            i = end; // a colour, a locale
        } else if (u == '0' || u == '#' || u == '?') {
            out.append({Token::Digit, c, {}});
        } else if (u == '.' && !point && !exponent) {
            point = true;
            out.append({Token::Point, c, {}});
        } else if (u == ',') {
            out.append({Token::Comma, c, {}});
        } else if (u == '%') {
            out.append({Token::Percent, c, {}});
        } else if ((u == 'E' || u == 'e') && !exponent && i + 1 < s.size() &&
                   (s[i + 1] == QLatin1Char('+') || s[i + 1] == QLatin1Char('-'))) {
            exponent = true;
            out.append({Token::Exponent, s[i + 1], QString(c)});
            ++i;
        } else if (s.mid(i, 7).compare(QLatin1String("General"), Qt::CaseInsensitive) == 0) {
            out.append({Token::General, c, {}});
            i += 6;
        } else if (u == '@') {
            out.append({Token::General, c, {}});
        } else if (u == '/') {
            return false; // a fraction
        } else {
            literal(QString(c));
        }
    }
    return true;
}

// Digits put into placeholders from the right: each placeholder its digit, or its padding when
// the digits have run out ("0" a zero, "?" a blank, "#" nothing); the first takes any digits left.
QVector<QString> fillFromRight(const QVector<QChar>& holders, const QString& digits) {
    // Example: holders "0","0","0" with digits "1" give "0","0","1", as the header's "000" showing
    // 001. Holders "0","0" with digits "12345" give "1234","5".
    QVector<QString> out(holders.size());
    qsizetype next = digits.size() - 1;
    for (qsizetype j = holders.size() - 1; j >= 0; --j) {
        if (next >= 0)
            out[j] = digits[next--];
        else if (holders[j] == QLatin1Char('0'))
            out[j] = QStringLiteral("0");
        else if (holders[j] == QLatin1Char('?'))
            out[j] = QStringLiteral(" ");
    }
    if (!holders.isEmpty() && next >= 0) out[0].prepend(digits.left(next + 1));
    return out;
}

QString formatSection(const QVector<Token>& tokens, double a, bool minus) {
    // Where the parts of the number lie: the whole digits, the decimals, the exponent's digits.
    qsizetype pointAt = -1, expAt = -1;
    // parseSection admits at most one point and one exponent, so the last one found is the only
    // one.
    for (qsizetype i = 0; i < tokens.size(); ++i) {
        if (tokens[i].type == Token::Point) pointAt = i;
        if (tokens[i].type == Token::Exponent) expAt = i;
    }
    const qsizetype mantissaEnd = expAt >= 0 ? expAt : tokens.size();
    const qsizetype wholeEnd = pointAt >= 0 ? pointAt : mantissaEnd;
    QVector<qsizetype> whole, decimals, expDigits;
    for (qsizetype i = 0; i < tokens.size(); ++i) {
        if (tokens[i].type != Token::Digit) continue;
        (i < wholeEnd ? whole : i < mantissaEnd ? decimals : expDigits) << i;
    }
    // A comma between whole digits groups them by thousands; after the last digit of the number it
    // divides by a thousand; anywhere else it is shown.
    enum { Shown, Grouping, Scaling };
    QVector<int> commaRole(tokens.size(), Shown);
    bool grouping = false;
    int scale = 0, percent = 0;
    for (qsizetype i = 0; i < tokens.size(); ++i) {
        if (tokens[i].type == Token::Percent) ++percent;
        // A comma past the exponent token is always shown as text.
        if (tokens[i].type != Token::Comma || i > mantissaEnd) continue;
        const auto digitBefore = [&](const QVector<qsizetype>& v) {
            return std::any_of(v.begin(), v.end(), [&](qsizetype d) { return d < i; });
        };
        const auto digitAfter = [&](const QVector<qsizetype>& v) {
            return std::any_of(v.begin(), v.end(), [&](qsizetype d) { return d > i; });
        };
        // In "#,##0" the comma sits between whole digits, so it groups. In "0.0,," both commas
        // follow the last digit, so each divides by 1000: 1234567 shows as 1.2.
        if (i < wholeEnd && digitBefore(whole) && digitAfter(whole)) {
            commaRole[i] = Grouping;
            grouping = true;
        } else if ((digitBefore(whole) || digitBefore(decimals)) && !digitAfter(whole) &&
                   !digitAfter(decimals)) {
            commaRole[i] = Scaling;
            ++scale;
        }
    }
    Digits d = significant(a);
    // Each % multiplies by 100 and each scaling comma divides by 1000, done by moving the
    // exponent. Zero stays zero.
    if (!d.digits.isEmpty()) d.exponent += 2 * percent - 3 * scale;

    QVector<QString> shown(tokens.size());
    QString wholeText, fracText;
    if (expAt >= 0) {
        // The mantissa keeps as many whole digits as the format has (a multiple of the exponent for
        // engineering formats such as "##0.0E+0").
        const int k = static_cast<int>(whole.size());
        const bool hash = std::any_of(whole.begin(), whole.end(),
                                      [&](qsizetype w) { return tokens[w].ch == QLatin1Char('#'); });
        // Example: "0.00E+00" with 12345 has k 1 and step 1, so exp is 4 and the result is
        // 1.23E+04. "##0.0E+0" has step 3, so exp is floor(4/3)*3 = 3 and the result is 12.3E+3.
        const int step = hash && k > 1 ? k : 1;
        int exp = 0;
        if (!d.digits.isEmpty()) {
            exp = step > 1 ? static_cast<int>(std::floor(double(d.exponent) / step)) * step
                           : d.exponent - k + 1;
            // Rounding can carry into one more whole digit: 9.99 in "0.0E+0" rounds to "10.0". The
            // exponent then moves up one step and the value is rounded again, giving 1.0E+1.
            for (int guard = 0; guard < 2; ++guard) {
                rounded(d, -exp, static_cast<int>(decimals.size()), wholeText, fracText);
                if (wholeText.size() <= std::max(step > 1 ? step : k, 0)) break;
                exp += step;
            }
        } else {
            rounded(d, 0, static_cast<int>(decimals.size()), wholeText, fracText);
        }
        QVector<QChar> holders;
        for (qsizetype e : expDigits)
            holders << tokens[e].ch;
        const QVector<QString> e =
            fillFromRight(holders, exp == 0 ? QString() : QString::number(std::abs(exp)));
        for (qsizetype i = 0; i < expDigits.size(); ++i)
            shown[expDigits[i]] = e[i];
        const Token& t = tokens[expAt];
        // The sign '-' is shown for a negative exponent. '+' is shown only when the format wrote
        // "E+"; "E-" shows no sign for a positive exponent.
        shown[expAt] = t.text + (exp < 0                    ? QStringLiteral("-")
                                 : t.ch == QLatin1Char('+') ? QStringLiteral("+")
                                                            : QString());
        // Without digit placeholders after E, the exponent's digits are appended to it.
        if (expDigits.isEmpty()) shown[expAt] += QString::number(std::abs(exp));
    } else {
        rounded(d, 0, static_cast<int>(decimals.size()), wholeText, fracText);
    }

    // The whole digits, with the thousands separators counted from the right.
    QVector<QChar> holders;
    for (qsizetype w : whole)
        holders << tokens[w].ch;
    QVector<QString> w = fillFromRight(holders, wholeText);
    // place counts the digits still to the right, and a comma follows any digit that leaves a
    // multiple of three. For "#,##0" with 1234567, the first holder takes "1234", and the result
    // is "1,234,567".
    if (grouping) {
        qsizetype place = 0;
        for (const QString& s : w)
            place += s.size();
        for (QString& s : w) {
            QString grouped;
            for (QChar c : s) {
                grouped += c;
                --place;
                if (place > 0 && place % 3 == 0) grouped += QLatin1Char(',');
            }
            s = grouped;
        }
    }
    for (qsizetype i = 0; i < whole.size(); ++i)
        shown[whole[i]] = w[i];
    // The decimals, trailing zeros dropped where "#" stands ("?" shows a blank).
    bool trailing = true;
    // rounded gives frac exactly as many digits as there are decimal placeholders. From the right,
    // zeros under '#' or '?' are hidden; once a non-zero digit or a '0' holder is met, every digit
    // to its left is shown. "0.0#" with 1.5 shows 1.5.
    for (qsizetype i = decimals.size() - 1; i >= 0; --i) {
        const QChar holder = tokens[decimals[i]].ch;
        const QChar digit = fracText[i];
        if (trailing && digit == QLatin1Char('0') && holder != QLatin1Char('0')) {
            shown[decimals[i]] = holder == QLatin1Char('?') ? QStringLiteral(" ") : QString();
            continue;
        }
        trailing = false;
        shown[decimals[i]] = digit;
    }

    // The minus is written here only for a one-section code; a negative section shows the sign its
    // own way, such as (1,234.00).
    QString out = minus ? QStringLiteral("-") : QString();
    for (qsizetype i = 0; i < tokens.size(); ++i) {
        const Token& t = tokens[i];
        switch (t.type) {
        case Token::Literal:
            out += t.text;
            break;
        case Token::Point:
            out += QLatin1Char('.');
            break;
        case Token::Percent:
            out += QLatin1Char('%');
            break;
        case Token::Comma:
            if (commaRole[i] == Shown) out += QLatin1Char(',');
            break;
        case Token::General:
            // General shows the magnitude, unaffected by percent or scaling, with its own
            // rounding.
            out += numberText(a);
            break;
        case Token::Digit:
        case Token::Exponent:
            out += shown[i];
            break;
        }
    }
    return out;
}

// The sections of a code, split at the semicolons outside quotes, brackets and escapes.
QStringList sections(const QString& code) {
    // Quotes inside brackets do not toggle quoting, and an escaped ';' stays in its section:
    // "0;\;0" has two sections, "0" and "\;0".
    QStringList out;
    QString current;
    bool quoted = false, bracket = false;
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar c = code[i];
        if (!quoted && !bracket && c == QLatin1Char('\\') && i + 1 < code.size()) {
            current += c;
            current += code[++i];
            continue;
        }
        if (c == QLatin1Char('"') && !bracket) quoted = !quoted;
        if (!quoted && c == QLatin1Char('[')) bracket = true;
        if (!quoted && c == QLatin1Char(']')) bracket = false;
        if (c == QLatin1Char(';') && !quoted && !bracket) {
            out << current;
            current.clear();
            continue;
        }
        current += c;
    }
    out << current;
    return out;
}

// A negative value uses the second section without a minus when there is one; otherwise it uses
// the first with a minus. Zero uses the third section when there are three. Example: -1234.5 with
// "#,##0.00;(#,##0.00)" gives (1,234.50).
QString formatNumber(double v, const QString& code) {
    const QStringList parts = sections(code);
    qsizetype which = 0;
    bool minus = false;
    if (v < 0) {
        if (parts.size() >= 2)
            which = 1;
        else
            minus = true;
    } else if (v == 0 && parts.size() >= 3) {
        which = 2;
    }
    QVector<Token> tokens;
    // A section that parseSection refuses falls back to the general text, sign included.
    if (!parseSection(parts[which], tokens)) return numberText(v);
    return formatSection(tokens, std::fabs(v), minus);
}

} // namespace

// Any id not listed here gives an empty code, which shownNumber treats as General. The fraction
// codes (12, 13) are refused by parseSection, so they show as general text.
QString builtinFormatCode(int id) {
    switch (id) {
    case 0:
        return QStringLiteral("General");
    case 1:
        return QStringLiteral("0");
    case 2:
        return QStringLiteral("0.00");
    case 3:
        return QStringLiteral("#,##0");
    case 4:
        return QStringLiteral("#,##0.00");
    case 9:
        return QStringLiteral("0%");
    case 10:
        return QStringLiteral("0.00%");
    case 11:
        return QStringLiteral("0.00E+00");
    case 12:
        return QStringLiteral("# ?/?");
    case 13:
        return QStringLiteral("# ?\?/??");
    case 14:
        return QStringLiteral("mm-dd-yy");
    case 15:
        return QStringLiteral("d-mmm-yy");
    case 16:
        return QStringLiteral("d-mmm");
    case 17:
        return QStringLiteral("mmm-yy");
    case 18:
        return QStringLiteral("h:mm AM/PM");
    case 19:
        return QStringLiteral("h:mm:ss AM/PM");
    case 20:
        return QStringLiteral("h:mm");
    case 21:
        return QStringLiteral("h:mm:ss");
    case 22:
        return QStringLiteral("m/d/yy h:mm");
    case 37:
        return QStringLiteral("#,##0 ;(#,##0)");
    case 38:
        return QStringLiteral("#,##0 ;[Red](#,##0)");
    case 39:
        return QStringLiteral("#,##0.00;(#,##0.00)");
    case 40:
        return QStringLiteral("#,##0.00;[Red](#,##0.00)");
    case 45:
        return QStringLiteral("mm:ss");
    case 46:
        return QStringLiteral("[h]:mm:ss");
    case 47:
        return QStringLiteral("mmss.0");
    case 48:
        return QStringLiteral("##0.0E+0");
    case 49:
        return QStringLiteral("@");
    default:
        return {};
    }
}

QString shownNumber(double value, const NumberFormat& format, bool date1904) {
    // NaN and infinities show as an empty cell.
    if (!std::isfinite(value)) return {};
    const Kind kind = kindOf(format);
    if (kind == Kind::Date) {
        const QString date = serialDateText(value, date1904);
        // A serial out of the date range is shown as a plain number instead of nothing.
        return date.isEmpty() ? numberText(value) : date;
    }
    if (kind == Kind::Time) return timeText(value);
    // A code written in the file wins over the id's built-in code.
    const QString code = format.code.isEmpty() ? builtinFormatCode(format.id) : format.code;
    if (code.isEmpty() || code.compare(QLatin1String("General"), Qt::CaseInsensitive) == 0)
        return numberText(value);
    return formatNumber(value, code);
}

QString numberCellText(double value, const NumberFormat& format, bool date1904, bool storedValue) {
    // Only number formats give way to the stored value; date and time cells in a stored-value
    // column stay dates and times.
    if (storedValue && kindOf(format) == Kind::Number) return numberText(value);
    return shownNumber(value, format, date1904);
}

} // namespace tavu::sheet
