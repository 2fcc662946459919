/*
 * Walks the raw bytes of one XML part as a pull reader. The constructor fixes a byte range over
 * the caller's QByteArray, and each call to next() moves m_p past one token, returning text, a
 * start tag, an end tag, the end, or Fail. Start tags fill m_attrs and push their qualified name
 * on m_open; end tags must match the top of it, and an empty element sets m_closePending so that
 * the following next() reports its end. localName, attribute, text and isBlank read views left by
 * the last token, so their results hold only until the next call, and every view points into the
 * caller's array, which must outlive the reader.
 */
#include "platform/spreadsheet/xlsxscan.h"

#include <cstring>

namespace tavu::sheet {

namespace {

// Deepest nesting startTag accepts; a start tag that would go deeper gives Fail.
constexpr int kMaxDepth = 256;

bool blankByte(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool allBlank(QByteArrayView v) {
    for (char c : v)
        if (!blankByte(c)) return false;
    return true;
}

// A character XML allows in a document (as a byte of UTF-8: only the control characters are checked
// here; the rest is checked when the bytes are decoded).
bool allowedByte(char c) {
    const auto b = static_cast<unsigned char>(c);
    // Bytes of 0x80 and above pass here, so multibyte UTF-8 goes through untouched; below 0x20
    // only tab, line feed and carriage return pass.
    return b >= 0x20 || b == '\t' || b == '\n' || b == '\r';
}

// The code points XML allows: surrogates, U+FFFE and U+FFFF fall outside, so a character reference
// to them makes reference() return false.
bool allowedCodePoint(uint c) {
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0x10FFFF);
}

// Encodes one code point as one to four UTF-8 bytes; callers pass only values allowedCodePoint
// accepts. For example, 0xE9 takes the second branch: 0xC0|(0xE9>>6) = 0xC3 and 0x80|(0xE9&0x3F) =
// 0xA9.
void appendUtf8(QByteArray& out, uint c) {
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

// The name of a tag without its namespace prefix.
QByteArrayView localOf(QByteArrayView name) {
    // lastIndexOf is used, so "a:b:c" yields "c"; a name with no colon comes back whole.
    const qsizetype colon = name.lastIndexOf(':');
    return colon < 0 ? name : name.sliced(colon + 1);
}

bool isNameByte(char c) {
    // Anything but blanks, markup delimiters, quotes, '&' and disallowed control bytes may stand
    // in a name, so non-ASCII names are read too.
    return !blankByte(c) && c != '/' && c != '>' && c != '<' && c != '=' && c != '"' && c != '\'' &&
           c != '&' && allowedByte(c);
}

// One "&...;" reference at the start of `in`; its length goes to `used`. False for anything else.
bool reference(QByteArrayView in, QByteArray& out, qsizetype& used) {
    const qsizetype semi = in.indexOf(';');
    // The ';' must lie 2 to 12 bytes in, so the name between '&' and ';' has 1 to 11 bytes. For
    // example, "&amp;" has semi 4, name "amp" and used 5.
    if (semi < 2 || semi > 12) return false;
    const QByteArrayView name = in.sliced(1, semi - 1);
    used = semi + 1;
    if (name == "lt") {
        out += '<';
    } else if (name == "gt") {
        out += '>';
    } else if (name == "amp") {
        out += '&';
    } else if (name == "quot") {
        out += '"';
    } else if (name == "apos") {
        out += '\'';
    } else if (name.startsWith('#')) {
        // Only a lowercase 'x' marks a hexadecimal reference, so "&#X41;" fails on its 'X' as a
        // decimal digit.
        const bool hex = name.size() > 1 && name[1] == 'x';
        const QByteArrayView digits = name.sliced(hex ? 2 : 1);
        if (digits.isEmpty()) return false;
        uint c = 0;
        for (char d : digits) {
            int v = -1;
            if (d >= '0' && d <= '9')
                v = d - '0';
            else if (hex && d >= 'a' && d <= 'f')
                v = d - 'a' + 10;
            else if (hex && d >= 'A' && d <= 'F')
                v = d - 'A' + 10;
            if (v < 0) return false;
            c = c * (hex ? 16 : 10) + uint(v);
            // Checked after each digit, so the value never grows past 0x10FFFF*16+15 and the uint
            // cannot overflow. For example, "&#x41;" gives 4*16+1 = 65.
            if (c > 0x10FFFF) return false;
        }
        if (!allowedCodePoint(c)) return false;
        appendUtf8(out, c);
    } else {
        return false; // an entity only a document type could declare
    }
    return true;
}

} // namespace

QuickXml::QuickXml(const QByteArray& xml) : m_p(xml.constData()), m_end(xml.constData() + xml.size()) {
    // These three leading bytes are stepped over, so a declaration right after them still counts
    // as the first token in next().
    if (xml.startsWith("\xEF\xBB\xBF")) m_p += 3;
}

// On success m_p lands just past the marker; when the marker is absent m_p stays where it was and
// the caller returns Fail.
bool QuickXml::skipTo(QByteArrayView marker) {
    const QByteArrayView rest(m_p, m_end - m_p);
    const qsizetype at = rest.indexOf(marker);
    if (at < 0) return false;
    m_p += at + marker.size();
    return true;
}

// Gets the text between "<?" and "?>"; a declaration without "encoding" passes. The value is
// lowered before the compare, so "UTF-8" passes and, for example, "ISO-8859-1" gives Fail.
bool QuickXml::declaration(QByteArrayView body) {
    // "xml version=... encoding=...": only UTF-8 is read here.
    const qsizetype at = body.indexOf("encoding");
    if (at < 0) return true;
    QByteArrayView rest = body.sliced(at + 8);
    while (!rest.isEmpty() && blankByte(rest.front()))
        rest = rest.sliced(1);
    if (rest.isEmpty() || rest.front() != '=') return false;
    rest = rest.sliced(1);
    while (!rest.isEmpty() && blankByte(rest.front()))
        rest = rest.sliced(1);
    if (rest.isEmpty() || (rest.front() != '"' && rest.front() != '\'')) return false;
    const char quote = rest.front();
    rest = rest.sliced(1);
    const qsizetype close = rest.indexOf(quote);
    if (close < 0) return false;
    const QByteArray enc = rest.first(close).toByteArray().toLower();
    return enc == "utf-8" || enc == "utf8";
}

bool QuickXml::startTag() {
    // Called with m_p on '<'. m_p is written only once the whole tag is accepted, so on Fail the
    // reader has not moved.
    const char* p = m_p + 1;
    const char* nameStart = p;
    while (p < m_end && isNameByte(*p))
        ++p;
    if (p == nameStart || p >= m_end) return false;
    const QByteArrayView name(nameStart, p - nameStart);
    m_attrs.clear();
    bool empty = false;
    for (;;) {
        const char* blanks = p;
        while (p < m_end && blankByte(*p))
            ++p;
        if (p >= m_end) return false;
        if (*p == '>') {
            ++p;
            break;
        }
        if (*p == '/') {
            if (p + 1 >= m_end || p[1] != '>') return false;
            p += 2;
            empty = true;
            break;
        }
        // Blanks are required before each attribute, so "<a b='1'c='2'>" is refused.
        if (p == blanks) return false; // attributes are set apart by blanks
        const char* attrStart = p;
        while (p < m_end && isNameByte(*p))
            ++p;
        if (p == attrStart) return false;
        const QByteArrayView attrName(attrStart, p - attrStart);
        while (p < m_end && blankByte(*p))
            ++p;
        if (p >= m_end || *p != '=') return false;
        ++p;
        while (p < m_end && blankByte(*p))
            ++p;
        if (p >= m_end || (*p != '"' && *p != '\'')) return false;
        const char quote = *p++;
        const char* valueStart = p;
        while (p < m_end && *p != quote) {
            // A '<' or a disallowed control byte inside a value gives Fail; references stay as
            // written and are left to attribute() to refuse.
            if (*p == '<' || !allowedByte(*p)) return false;
            ++p;
        }
        if (p >= m_end) return false;
        const QByteArrayView value(valueStart, p - valueStart);
        ++p;
        for (const Attr& a : m_attrs)
            if (a.local == localOf(attrName)) return false; // given twice (or under two prefixes)
        m_attrs.append({localOf(attrName), value});
    }
    // Text, comments and processing instructions may follow the root, but a second start tag at
    // depth zero may not.
    if (m_open.isEmpty() && m_rootSeen) return false; // a second root
    if (m_open.size() >= kMaxDepth) return false;
    m_rootSeen = true;
    m_open.append(name);
    m_local = localOf(name);
    // For "<a/>" the name is pushed now, and the next call to next() pops it and reports
    // EndElement while m_local still names this element.
    m_closePending = empty;
    m_p = p;
    return true;
}

bool QuickXml::endTag() {
    // Called with m_p on "</". Blanks may follow the name, which must equal the innermost open
    // name, prefix included, so "</x:a>" does not close "<a>".
    const char* p = m_p + 2;
    const char* nameStart = p;
    while (p < m_end && isNameByte(*p))
        ++p;
    const QByteArrayView name(nameStart, p - nameStart);
    while (p < m_end && blankByte(*p))
        ++p;
    if (p >= m_end || *p != '>' || m_open.isEmpty() || m_open.back() != name) return false;
    m_open.pop_back();
    m_local = localOf(name);
    m_p = p + 1;
    return true;
}

QuickXml::Token QuickXml::next() {
    // Handled before reading any bytes, because the empty element's start was the token just
    // returned.
    if (m_closePending) {
        m_closePending = false;
        m_open.pop_back();
        return EndElement;
    }
    for (;;) {
        // True only on the first pass of the first call, so an XML declaration is accepted only at
        // the very start, after any skipped leading bytes.
        const bool first = m_atStart;
        m_atStart = false;
        // A clean End needs a root that was read and closed; an empty document, or one cut off
        // inside an element, gives Fail.
        if (m_p >= m_end) return m_rootSeen && m_open.isEmpty() ? End : Fail;
        if (*m_p != '<') {
            const char* start = m_p;
            // Text runs to the next '<' or to the end and is kept raw; references and line ends
            // are resolved only when text() is called.
            const void* lt = std::memchr(m_p, '<', size_t(m_end - m_p));
            m_p = lt ? static_cast<const char*>(lt) : m_end;
            m_text = QByteArrayView(start, m_p - start);
            m_cdata = false;
            if (m_open.isEmpty()) {
                if (!allBlank(m_text)) return Fail; // text outside the document element
                continue;
            }
            return Text;
        }
        const QByteArrayView rest(m_p, m_end - m_p);
        if (rest.startsWith("<?")) {
            const char* body = m_p + 2;
            if (!skipTo("?>")) return Fail;
            const QByteArrayView pi(body, m_p - 2 - body);
            // pi holds the part between "<?" and "?>". Target "xml" followed by a blank or nothing
            // is the declaration; any other target whose first three letters spell xml in any
            // case, such as "xml-stylesheet", gives Fail; other instructions are skipped.
            if (pi.startsWith("xml") && (pi.size() == 3 || blankByte(pi[3]))) {
                if (!first || !declaration(pi)) return Fail;
            } else if (pi.size() >= 3 && pi.first(3).toByteArray().toLower() == "xml") {
                return Fail; // a reserved target
            }
            continue;
        }
        if (rest.startsWith("<!--")) {
            const char* body = m_p + 4;
            if (!skipTo("-->")) return Fail;
            // A comment whose body holds "--" is refused, for example "<!-- a -- b -->".
            if (QByteArrayView(body, m_p - 3 - body).contains("--")) return Fail;
            continue;
        }
        if (rest.startsWith("<![CDATA[")) {
            if (m_open.isEmpty()) return Fail;
            const char* body = m_p + 9;
            if (!skipTo("]]>")) return Fail;
            // The body is taken without its markers and flagged, so text() neither resolves
            // references in it nor refuses "]]>".
            m_text = QByteArrayView(body, m_p - 3 - body);
            m_cdata = true;
            return Text;
        }
        if (rest.startsWith("<!")) return Fail; // a document type, or anything else of that kind
        if (rest.startsWith("</")) return endTag() ? EndElement : Fail;
        return startTag() ? StartElement : Fail;
    }
}

bool QuickXml::attribute(QByteArrayView localName, QByteArrayView& value, bool& found) const {
    // Reset first, so a missing attribute gives found false, an empty value and a true result.
    found = false;
    value = {};
    for (const Attr& a : m_attrs) {
        if (a.local != localName) continue;
        found = true;
        value = a.value;
        for (char c : a.value)
            if (c == '&' || c == '\t' || c == '\n' || c == '\r') return false;
        return true;
    }
    return true;
}

bool QuickXml::isBlank() const {
    // CDATA text never counts as blank, even when it holds only spaces, so callers keep it as
    // content.
    return !m_cdata && allBlank(m_text);
}

bool QuickXml::text(QString& out) const {
    const QByteArrayView raw = m_text;
    // The first pass checks every byte and decides whether the raw bytes can be decoded directly.
    // For example, "a&amp;b" clears plain, and the second pass writes "a&b".
    bool plain = true;
    for (char c : raw) {
        if (!allowedByte(c)) return false;
        if (c == '\r' || (c == '&' && !m_cdata)) plain = false;
    }
    // Outside CDATA the run "]]>" may not appear in text.
    if (!m_cdata && raw.contains("]]>")) return false;
    if (plain) {
        out = QString::fromUtf8(raw);
    } else {
        QByteArray buf;
        buf.reserve(raw.size());
        for (qsizetype i = 0; i < raw.size();) {
            const char c = raw[i];
            if (c == '\r') {
                // Line ends become "\n", as XML has them.
                buf += '\n';
                // A "\r\n" pair and a lone "\r" each become one "\n", so "a\r\nb\rc" turns into
                // "a\nb\nc".
                i += (i + 1 < raw.size() && raw[i + 1] == '\n') ? 2 : 1;
            } else if (c == '&' && !m_cdata) {
                qsizetype used = 0;
                if (!reference(raw.sliced(i), buf, used)) return false;
                i += used;
            } else {
                buf += c;
                ++i;
            }
        }
        out = QString::fromUtf8(buf);
    }
    // Bytes that are no UTF-8 come out as U+FFFD: unless the text wrote that character itself, the
    // part is not what it says it is.
    if (out.contains(QChar(0xFFFD)) && !raw.contains("\xEF\xBF\xBD")) return false;
    return true;
}

} // namespace tavu::sheet
