#pragma once

// A quick pull reader for the XML parts of an .xlsx workbook. Spreadsheet programs write these
// parts as plain UTF-8 XML, and a large sheet is read several times faster by walking its bytes
// than through a general XML reader. The reader takes only what it fully understands: another
// encoding, a document type declaration, a malformed tag, an unknown entity, a character XML does
// not allow, bytes that are no UTF-8, an end tag that does not match, or a document cut short all
// give Fail, and the caller then reads the part with the general reader (which also words the
// refusal of a damaged file). What it does return is what the general reader returns.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QVarLengthArray>

namespace tavu::sheet {

class QuickXml {
public:
    enum Token { StartElement, EndElement, Text, End, Fail };

    explicit QuickXml(const QByteArray& xml);

    Token next();

    // Of the element just started or ended: its name without a namespace prefix.
    QByteArrayView localName() const { return m_local; }
    // Of the element just started: the value of an attribute (by its name without a prefix), as
    // written; `found` tells whether the element has it. False when the value holds anything but
    // plain characters (an entity, a character reference), which this reader leaves to the general one.
    bool attribute(QByteArrayView localName, QByteArrayView& value, bool& found) const;
    // Of the text just read: its characters, line ends and references resolved as XML does. False
    // when the text is not proper XML text.
    bool text(QString& out) const;
    // Of the text just read: true when it is only blanks (outside a CDATA section).
    bool isBlank() const;

private:
    struct Attr {
        QByteArrayView local;
        QByteArrayView value;
    };
    bool startTag();
    bool endTag();
    bool skipTo(QByteArrayView marker);
    bool declaration(QByteArrayView body);

    const char* m_p;
    const char* m_end;
    QVarLengthArray<QByteArrayView, 16> m_open; // qualified names of the open elements
    QVarLengthArray<Attr, 8> m_attrs;
    QByteArrayView m_local;
    QByteArrayView m_text;
    bool m_cdata = false;
    bool m_closePending = false; // an empty element "<a/>": its end comes next
    bool m_rootSeen = false;
    bool m_atStart = true;
};

} // namespace tavu::sheet
