// TavuXlsRead: reads the first sheet of an .xls file for the program and hands the cells back on
// standard output. The program starts it for every .xls file it reads, so that a file that makes
// the spreadsheet library crash ends this small process, never the program.
//
//   TavuXlsRead MAX-FILE-BYTES MAX-ROWS MAX-COLUMNS MAX-SHARED-STRINGS FIRST-DATA-ROW FILE [STORED-COLUMNS]
//
// STORED-COLUMNS: the columns, by number and separated by commas ("3,4,5"), whose number cells are
// read as the number they hold rather than as their format shows them (Limits::storedValueColumns).
#include "platform/spreadsheet/xlsreader.h"

#include <QCoreApplication>
#include <cstdio>
#include <sys/resource.h>

int main(int argc, char** argv) {
    // A crash here is expected of damaged files: it leaves no core file behind.
    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    QCoreApplication app(argc, argv);
    QString path;
    tavu::sheet::Limits limits;
    if (!tavu::sheet::parseXlsReaderArguments(app.arguments().mid(1), path, limits)) {
        std::fputs(
            "usage: TavuXlsRead MAX-FILE-BYTES MAX-ROWS MAX-COLUMNS MAX-SHARED-STRINGS FIRST-DATA-ROW FILE "
            "[STORED-COLUMNS]\n",
            stderr);
        return 2;
    }
    const QByteArray answer = tavu::sheet::encodeResult(tavu::sheet::readXlsHere(path, limits));
    if (std::fwrite(answer.constData(), 1, static_cast<size_t>(answer.size()), stdout) !=
            static_cast<size_t>(answer.size()) ||
        std::fflush(stdout) != 0)
        return 1;
    return 0;
}
