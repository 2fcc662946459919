#include "common/grid/gridexport.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryFile>
#include <filesystem>
#include <xlsxwriter.h>

namespace tavu {

QString exportExtension(ExportKind kind) {
    switch (kind) {
    case ExportKind::Excel:
        return QStringLiteral("xlsx");
    case ExportKind::Csv:
        return QStringLiteral("csv");
    case ExportKind::Html:
        return QStringLiteral("htm");
    case ExportKind::Rtf:
        return QStringLiteral("rtf");
    case ExportKind::Text:
        return QStringLiteral("txt");
    }
    return QStringLiteral("xlsx");
}

QString exportDialogFilter() {
    return QStringLiteral("MS-Excel文件 (*.xlsx);;CSV文件 (*.csv);;Htm网页格式 (*.htm);;Rtf文件 (*.rtf);;"
                          "Txt文本文件 (*.txt)");
}

QString exportFileName(const QString& chosen, ExportKind kind) {
    const QString ext = exportExtension(kind);
    if (chosen.right(ext.size()).compare(ext, Qt::CaseInsensitive) == 0) return chosen;
    return chosen + QLatin1Char('.') + ext;
}

namespace {

QString withFooter(const GridTable& t, int row, int col) {
    return row < t.rows.size() ? t.rows[row].value(col) : t.footer.value(col);
}

int lineCount(const GridTable& t) {
    return int(t.rows.size()) + (t.footer.isEmpty() ? 0 : 1);
}

QString csvField(const QString& s) {
    if (!s.contains(QLatin1Char(',')) && !s.contains(QLatin1Char('"')) && !s.contains(QLatin1Char('\n')) &&
        !s.contains(QLatin1Char('\r')))
        return s;
    QString q = s;
    q.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

QString textField(QString s) {
    s.replace(QLatin1Char('\t'), QLatin1Char(' '));
    s.replace(QLatin1Char('\r'), QLatin1Char(' '));
    s.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return s;
}

void rtfEscape(QByteArray& out, const QString& s) {
    for (const QChar ch : s) {
        const ushort u = ch.unicode();
        if (u == '\\' || u == '{' || u == '}') {
            out += '\\';
            out += char(u);
        } else if (u == '\n') {
            out += "\\line ";
        } else if (u == '\r') {
        } else if (u == '\t') {
            out += "\\tab ";
        } else if (u < 0x80) {
            out += char(u);
        } else {
            out += "\\u" + QByteArray::number(int(qint16(u))) + '?';
        }
    }
}

void writeTextFile(const QString& path, const QByteArray& data) {
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        throw ExportError(
            QStringLiteral("无法写入文件“%1”：%2").arg(QDir::toNativeSeparators(path), f.errorString()));
    if (f.write(data) != data.size()) {
        const QString why = f.errorString();
        f.cancelWriting();
        throw ExportError(QStringLiteral("写入文件“%1”时出错：%2").arg(QDir::toNativeSeparators(path), why));
    }
    if (!f.commit())
        throw ExportError(
            QStringLiteral("写入文件“%1”时出错：%2").arg(QDir::toNativeSeparators(path), f.errorString()));
}

void writeXlsx(const QString& path, const GridTable& t) {
    const QFileInfo fi(path);
    QTemporaryFile tmp(fi.absolutePath() + QStringLiteral("/.export-XXXXXX.xlsx"));
    if (!tmp.open())
        throw ExportError(
            QStringLiteral("无法写入文件“%1”：%2").arg(QDir::toNativeSeparators(path), tmp.errorString()));
    const QString tmpPath = tmp.fileName();
    tmp.close();
    const QByteArray nativeTmp = QFile::encodeName(tmpPath);

    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    const QByteArray tmpDir = QFile::encodeName(QDir::tempPath());
    options.tmpdir = const_cast<char*>(tmpDir.constData());
    lxw_workbook* wb = workbook_new_opt(nativeTmp.constData(), &options);
    if (!wb)
        throw ExportError(QStringLiteral("无法建立电子表格文件“%1”").arg(QDir::toNativeSeparators(path)));
    lxw_worksheet* ws = workbook_add_worksheet(wb, nullptr);
    lxw_format* bold = workbook_add_format(wb);
    format_set_bold(bold);
    QHash<int, lxw_format*> decimals;
    const auto decimalFormat = [&](int d) {
        if (!decimals.contains(d)) {
            lxw_format* f = workbook_add_format(wb);
            const QByteArray pattern = "0." + QByteArray(d, '0');
            format_set_num_format(f, pattern.constData());
            decimals.insert(d, f);
        }
        return decimals.value(d);
    };
    const int cols = int(t.titles.size());
    for (int c = 0; c < cols; ++c)
        worksheet_write_string(ws, 0, lxw_col_t(c), t.titles[c].toUtf8().constData(), bold);
    const int lines = lineCount(t);
    for (int r = 0; r < lines; ++r) {
        const bool footer = r >= t.rows.size();
        for (int c = 0; c < cols; ++c) {
            const QString s = withFooter(t, r, c);
            if (s.isEmpty()) continue;
            bool ok = false;
            const double v = t.numeric.value(c) ? s.toDouble(&ok) : 0.0;
            if (ok) {
                const int dot = s.indexOf(QLatin1Char('.'));
                const int d = dot < 0 ? 0 : int(s.size()) - dot - 1;
                lxw_format* f = d > 0 ? decimalFormat(d) : (footer ? bold : nullptr);
                worksheet_write_number(ws, lxw_row_t(r + 1), lxw_col_t(c), v, f);
            } else {
                worksheet_write_string(ws, lxw_row_t(r + 1), lxw_col_t(c), s.toUtf8().constData(),
                                       footer ? bold : nullptr);
            }
        }
    }
    const lxw_error err = workbook_close(wb);
    if (err != LXW_NO_ERROR) {
        QFile::remove(tmpPath);
        throw ExportError(QStringLiteral("写入电子表格文件“%1”时出错：%2")
                              .arg(QDir::toNativeSeparators(path), QString::fromUtf8(lxw_strerror(err))));
    }
    std::error_code ec;
    std::filesystem::rename(std::filesystem::path(nativeTmp.constData()),
                            std::filesystem::path(QFile::encodeName(path).constData()), ec);
    if (ec) {
        QFile::remove(tmpPath);
        throw ExportError(QStringLiteral("写入文件“%1”时出错：%2")
                              .arg(QDir::toNativeSeparators(path), QString::fromLocal8Bit(ec.message())));
    }
}

} // namespace

QString csvText(const GridTable& t) {
    QString out;
    const auto line = [&](const QStringList& cells) {
        QStringList q;
        for (const QString& c : cells)
            q << csvField(c);
        out += q.join(QLatin1Char(',')) + QStringLiteral("\r\n");
    };
    line(t.titles);
    for (const QStringList& r : t.rows)
        line(r);
    if (!t.footer.isEmpty()) line(t.footer);
    return out;
}

QString plainText(const GridTable& t) {
    QString out;
    const auto line = [&](const QStringList& cells) {
        QStringList q;
        for (const QString& c : cells)
            q << textField(c);
        out += q.join(QLatin1Char('\t')) + QStringLiteral("\r\n");
    };
    line(t.titles);
    for (const QStringList& r : t.rows)
        line(r);
    if (!t.footer.isEmpty()) line(t.footer);
    return out;
}

QString htmlText(const GridTable& t, const QString& title) {
    QString out;
    out += QStringLiteral("<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>") +
           title.toHtmlEscaped() + QStringLiteral("</title>\n</head>\n<body>\n");
    out += QStringLiteral("<table border=\"1\" cellspacing=\"0\" cellpadding=\"2\">\n<thead><tr>");
    for (const QString& h : t.titles)
        out += QStringLiteral("<th>") + h.toHtmlEscaped() + QStringLiteral("</th>");
    out += QStringLiteral("</tr></thead>\n<tbody>\n");
    const auto row = [&](const QStringList& cells) {
        out += QStringLiteral("<tr>");
        for (int c = 0; c < t.titles.size(); ++c) {
            const QString s = cells.value(c);
            out += (t.numeric.value(c) ? QStringLiteral("<td align=\"right\">") : QStringLiteral("<td>")) +
                   (s.isEmpty() ? QStringLiteral("&nbsp;") : s.toHtmlEscaped()) + QStringLiteral("</td>");
        }
        out += QStringLiteral("</tr>\n");
    };
    for (const QStringList& r : t.rows)
        row(r);
    out += QStringLiteral("</tbody>\n");
    if (!t.footer.isEmpty()) {
        out += QStringLiteral("<tfoot>\n");
        row(t.footer);
        out += QStringLiteral("</tfoot>\n");
    }
    out += QStringLiteral("</table>\n</body>\n</html>\n");
    return out;
}

QByteArray rtfText(const GridTable& t) {
    QByteArray out = "{\\rtf1\\ansi\\ansicpg936\\deff0{\\fonttbl{\\f0\\fnil\\fcharset134 SimSun;}}\r\n"
                     "\\uc1\\f0\\fs20\r\n";
    const int cols = int(t.titles.size());
    const int width = 1600;
    const auto row = [&](const QStringList& cells, bool bold) {
        out += "\\trowd\\trgaph60";
        for (int c = 0; c < cols; ++c)
            out += "\\clbrdrt\\brdrs\\clbrdrl\\brdrs\\clbrdrb\\brdrs\\clbrdrr\\brdrs\\cellx" +
                   QByteArray::number((c + 1) * width);
        out += "\r\n";
        for (int c = 0; c < cols; ++c) {
            out += "\\pard\\intbl";
            out += t.numeric.value(c) && !bold ? "\\qr " : "\\ql ";
            if (bold) out += "{\\b ";
            rtfEscape(out, cells.value(c));
            if (bold) out += "}";
            out += "\\cell\r\n";
        }
        out += "\\row\r\n";
    };
    row(t.titles, true);
    for (const QStringList& r : t.rows)
        row(r, false);
    if (!t.footer.isEmpty()) row(t.footer, true);
    out += "\\pard\\par\r\n}\r\n";
    return out;
}

void writeGridTable(ExportKind kind, const QString& path, const GridTable& table, const QString& title) {
    if (path.trimmed().isEmpty()) throw ExportError(QStringLiteral("没有指定文件名。"));
    const QFileInfo fi(path);
    if (!fi.absoluteDir().exists())
        throw ExportError(
            QStringLiteral("文件夹“%1”不存在。").arg(QDir::toNativeSeparators(fi.absolutePath())));
    if (fi.isDir())
        throw ExportError(QStringLiteral("“%1”是一个文件夹。").arg(QDir::toNativeSeparators(path)));
    switch (kind) {
    case ExportKind::Excel:
        writeXlsx(path, table);
        return;
    case ExportKind::Csv:
        writeTextFile(path, csvText(table).toUtf8());
        return;
    case ExportKind::Html:
        writeTextFile(path, htmlText(table, title).toUtf8());
        return;
    case ExportKind::Rtf:
        writeTextFile(path, rtfText(table));
        return;
    case ExportKind::Text:
        writeTextFile(path, plainText(table).toUtf8());
        return;
    }
}

} // namespace tavu
