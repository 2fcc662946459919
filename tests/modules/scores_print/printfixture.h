/*
 * Routes score windows through the module's own entry point and records every report they print
 * instead of showing it. SetUp swaps in a preview hook that appends each document and its copy
 * count to printed, and TearDown puts the earlier hook back before the base fixture shuts down.
 * openHere loads a window with this fixture's host and database connection. allText and pdfText
 * give tests the document's texts: joined with '|', or as the text layer of a PDF read back by
 * pdftotext.
 */
#pragma once

#include "common/report/reportoutput.h"
#include "modules/scores/scorereport_preview.h"
#include "tests/modules/scores/oveltifixture.h"
#include "tests/support/nextdialog.h"

#include <QApplication>
#include <QDialog>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>
#include <memory>
#include <vector>

TAVU_MODULE_ENTRY QWidget* Load_Ovelti(QApplication* app, tavu::HostScreen* host, int code,
                                       const char* userCode, const char* windowKey,
                                       tavu::db::Connection* conn);

namespace tavu::test {

// Windows opened through this program's own module entry; every printed document is kept.
class PrintTest : public OveltiTest {
protected:
    struct Printed {
        report::Document doc;
        // The copy count exactly as the window handed it to the preview hook.
        int copies = 0;
    };

    void SetUp() override {
        OveltiTest::SetUp();
        m_host.prompter = &tavu::prompter;
        // The hook returned here is kept in m_old. The lambda captures this, so the hook must be
        // restored in TearDown before the fixture goes away.
        m_old = ovelti::setScoreReportPreview([this](const report::Document& doc, QWidget*, int copies) {
            printed.push_back({doc, copies});
        });
    }
    void TearDown() override {
        ovelti::setScoreReportPreview(m_old);
        OveltiTest::TearDown();
    }

    QWidget* openHere(int code, const QString& user = QStringLiteral("admin")) {
        // u must outlive the call, because only its raw pointer is passed to Load_Ovelti.
        const QByteArray u = user.toUtf8();
        return ::Load_Ovelti(qApp, &m_host, code, u.constData(), "", &conn());
    }

    // Texts of every page of a document, joined.
    static QString allText(const report::Document& doc) { return doc.allTexts().join(QLatin1Char('|')); }

    // The text layer of the document written as PDF (empty when pdftotext is missing).
    static QString pdfText(const report::Document& doc) {
        // Returning empty lets callers skip their PDF checks on machines without pdftotext.
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty()) return {};
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("r.pdf"));
        QString error;
        // EXPECT rather than ASSERT, since gtest's ASSERT macros only work in functions returning
        // void.
        EXPECT_TRUE(report::writePdf(doc, file, &error)) << error.toStdString();
        QProcess p;
        p.start(QStringLiteral("pdftotext"), {file, QStringLiteral("-")});
        // Waits up to 30 seconds; whatever output exists is read even after a timeout.
        p.waitForFinished(30000);
        return QString::fromUtf8(p.readAllStandardOutput());
    }

    std::vector<Printed> printed;

private:
    HostScreen m_host;
    ovelti::ScoreReportFn m_old;
};

} // namespace tavu::test
