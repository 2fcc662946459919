#pragma once

// Painting a page model and sending it to the preview, a printer or a PDF file.
//
//     tavu::report::Document doc = report.build(records);
//     tavu::report::previewReport(doc, this);                 // modal print preview, prints from there
//     QString err;
//     if (!tavu::report::writePdf(doc, fileName, &err)) ErrMsg(err);

#include "common/report/pagemodel.h"

#include <QPointer>
#include <QString>
#include <memory>

class QPainter;
class QPrinter;
class QPrintPreviewDialog;
class QWidget;

namespace tavu::report {

// Paints one page with its paper's top-left corner at the painter's origin; millimetres are turned
// into device units at the device's resolution (the painter's device when dpi is 0).
void paintPage(QPainter& painter, const Page& page, double dpiX = 0, double dpiY = 0);

// Gives a printer the paper size and orientation of the document, full page, no margins of its own.
void setUpPrinter(QPrinter& printer, const Document& doc);
// Paints the pages (the printer's page range when one is chosen) on a printer set up beforehand;
// copies are painted here when the printer cannot make them itself. False when painting cannot
// start or the document has no page.
bool printDocument(const Document& doc, QPrinter& printer);
// Prints to the default printer; false with a message when there is none or printing fails.
bool printReport(const Document& doc, int copies = 1, QString* error = nullptr);
// Writes the document as a PDF file (texts stay texts); false with a message on failure.
bool writePdf(const Document& doc, const QString& fileName, QString* error = nullptr);

// The print preview of a document; the user prints from it.
class ReportPreview {
public:
    explicit ReportPreview(Document doc, QWidget* parent = nullptr);
    ~ReportPreview();
    ReportPreview(const ReportPreview&) = delete;
    ReportPreview& operator=(const ReportPreview&) = delete;

    const Document& document() const { return m_doc; }
    QPrinter& printer() { return *m_printer; }
    QPrintPreviewDialog* dialog() const { return m_dialog.get(); }
    void setCopies(int copies);
    // Shows the preview modally.
    int exec();

private:
    Document m_doc;
    std::unique_ptr<QPrinter> m_printer;
    std::unique_ptr<QPrintPreviewDialog> m_dialog;
    QPointer<QPrintPreviewDialog> m_alive; // cleared when the dialog's parent deleted it first
};

// Shows the modal print preview of a document.
int previewReport(const Document& doc, QWidget* parent = nullptr, int copies = 1);

// Repairs the text layer of a PDF written by Qt: where a CJK font shares one glyph between a
// radical (U+2E80..U+2FDF) and an ideograph, or between a control character and the blank, the
// text reads back as the ideograph and the blank. Changes only same-length codes in ToUnicode maps.
void fixPdfTextMap(QByteArray& pdf);
// The same for a file; false when it cannot be read or written.
bool fixPdfTextMapFile(const QString& fileName);

} // namespace tavu::report
