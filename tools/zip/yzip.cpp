#include "tools/zip/yzip.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QtEndian>
#include <algorithm>
#include <cstring>
#include <functional>
#include <zlib.h>

namespace tavu::yzip {

namespace {

constexpr int kHeader = 4;
// Deflate never packs more than 1032 output bytes into one input byte; a length beyond what the
// stream could hold at that ratio is a damaged file, refused before anything is allocated.
constexpr qint64 kMaxRatio = 1032;
constexpr qint64 kRatioSlack = 1024;

bool fail(QString* why, const QString& text) {
    if (why) *why = text;
    return false;
}

// The canonical form of a path that may not exist yet: its folder resolved, its name as given.
QString canonicalTarget(const QString& path) {
    const QFileInfo fi(path);
    if (fi.exists()) return fi.canonicalFilePath();
    const QString folder = QFileInfo(fi.absolutePath()).canonicalFilePath();
    return folder.isEmpty() ? QDir::cleanPath(fi.absoluteFilePath())
                            : folder + QLatin1Char('/') + fi.fileName();
}

bool differentFiles(const QString& source, const QString& target, QString* why) {
    if (canonicalTarget(source) == canonicalTarget(target))
        return fail(why, QStringLiteral("目标文件就是来源文件本身。"));
    return true;
}

} // namespace

std::optional<QByteArray> pack(const QByteArray& content) {
    if (content.size() > kMaxContent) return std::nullopt;
    const uLong srcLen = static_cast<uLong>(content.size());
    uLongf destLen = compressBound(srcLen);
    QByteArray file(static_cast<qsizetype>(kHeader + destLen), Qt::Uninitialized);
    qToLittleEndian<qint32>(static_cast<qint32>(content.size()), file.data());
    const int rc =
        compress2(reinterpret_cast<Bytef*>(file.data() + kHeader), &destLen,
                  reinterpret_cast<const Bytef*>(content.constData()), srcLen, Z_DEFAULT_COMPRESSION);
    if (rc != Z_OK) return std::nullopt;
    file.resize(static_cast<qsizetype>(kHeader + destLen));
    return file;
}

namespace {

// Pieces of input and output: the memory used stays the same whatever the size of the file.
constexpr qint64 kPiece = 1 << 20;

// Reads up to n bytes into data; the number read, 0 at the end, -1 on an error.
using Source = std::function<qint64(char* data, qint64 n)>;
// Takes the next bytes of the output; false when they could not be written.
using Sink = std::function<bool(const char* data, qint64 n)>;

// The zlib stream that follows a length field, inflated piece by piece into out. Refused: a length
// below zero or beyond what the stream could hold, a damaged or truncated stream, one that ends
// before or runs past the stated length, and further bytes after it.
bool inflateStream(qint32 length, qint64 streamSize, const Source& in, const Sink& out, QString* why) {
    if (length < 0) return fail(why, QStringLiteral("文件中记录的长度无效。"));
    if (length > streamSize * kMaxRatio + kRatioSlack)
        return fail(why, QStringLiteral("文件中记录的长度与压缩数据不符。"));
    z_stream zs{};
    if (inflateInit(&zs) != Z_OK) return fail(why, QStringLiteral("无法初始化解压。"));
    struct End {
        z_stream* zs;
        ~End() { inflateEnd(zs); }
    } end{&zs};
    QByteArray input(kPiece, Qt::Uninitialized);
    QByteArray output(kPiece, Qt::Uninitialized);
    qint64 produced = 0;
    bool inputEnded = false;
    for (;;) {
        if (zs.avail_in == 0 && !inputEnded) {
            const qint64 n = in(input.data(), input.size());
            if (n < 0) return fail(why, QStringLiteral("读取文件出错。"));
            if (n == 0) inputEnded = true;
            zs.next_in = reinterpret_cast<Bytef*>(input.data());
            zs.avail_in = static_cast<uInt>(n);
        }
        zs.next_out = reinterpret_cast<Bytef*>(output.data());
        zs.avail_out = static_cast<uInt>(output.size());
        const int rc = inflate(&zs, Z_NO_FLUSH);
        const qint64 got = output.size() - zs.avail_out;
        produced += got;
        if (produced > length) return fail(why, QStringLiteral("解压后的长度与文件中记录的长度不符。"));
        if (got > 0 && !out(output.constData(), got)) return fail(why, QStringLiteral("写入目标文件出错。"));
        if (rc == Z_STREAM_END) break;
        if (rc == Z_BUF_ERROR && got == 0 && zs.avail_in == 0 && inputEnded)
            return fail(why, QStringLiteral("压缩数据已损坏或不完整。"));
        if (rc != Z_OK && rc != Z_BUF_ERROR) return fail(why, QStringLiteral("压缩数据已损坏或不完整。"));
    }
    if (produced != length) return fail(why, QStringLiteral("解压后的长度与文件中记录的长度不符。"));
    char extra = 0;
    if (zs.avail_in != 0 || (!inputEnded && in(&extra, 1) != 0))
        return fail(why, QStringLiteral("压缩数据之后还有多余的内容。"));
    return true;
}

// The whole of in (exactly size bytes) deflated at the default level into out, piece by piece.
bool deflateStream(qint64 size, const Source& in, const Sink& out, QString* why) {
    z_stream zs{};
    if (deflateInit(&zs, Z_DEFAULT_COMPRESSION) != Z_OK) return fail(why, QStringLiteral("无法初始化压缩。"));
    struct End {
        z_stream* zs;
        ~End() { deflateEnd(zs); }
    } end{&zs};
    QByteArray input(kPiece, Qt::Uninitialized);
    QByteArray output(kPiece, Qt::Uninitialized);
    qint64 read = 0;
    int flush = Z_NO_FLUSH;
    for (;;) {
        if (zs.avail_in == 0 && flush == Z_NO_FLUSH) {
            const qint64 n = in(input.data(), input.size());
            if (n < 0) return fail(why, QStringLiteral("读取文件出错。"));
            read += n;
            if (read > size) return fail(why, QStringLiteral("文件在读取时被改动。"));
            if (n == 0) {
                if (read != size) return fail(why, QStringLiteral("文件在读取时被改动。"));
                flush = Z_FINISH;
            }
            zs.next_in = reinterpret_cast<Bytef*>(input.data());
            zs.avail_in = static_cast<uInt>(n);
        }
        zs.next_out = reinterpret_cast<Bytef*>(output.data());
        zs.avail_out = static_cast<uInt>(output.size());
        const int rc = deflate(&zs, flush);
        if (rc == Z_STREAM_ERROR) return fail(why, QStringLiteral("压缩失败。"));
        const qint64 got = output.size() - zs.avail_out;
        if (got > 0 && !out(output.constData(), got)) return fail(why, QStringLiteral("写入目标文件出错。"));
        if (rc == Z_STREAM_END) return true;
    }
}

Source readerOf(QIODevice& f) {
    return [&f](char* data, qint64 n) { return f.read(data, n); };
}

// Writes into f, which already holds `written` bytes.
Sink writerOf(QIODevice& f, const WriteFault& fault, qint64 written) {
    return [&f, &fault, written](const char* data, qint64 n) mutable {
        if (fault && !fault(written, n)) return false;
        if (f.write(data, n) != n) return false;
        written += n;
        return true;
    };
}

// The source opened for reading; false with the reason.
bool openSource(QFile& in, QString* why) {
    if (!in.open(QIODevice::ReadOnly)) return fail(why, QStringLiteral("无法读取文件：") + in.errorString());
    return true;
}

bool openTarget(QSaveFile& out, QString* why) {
    if (!out.open(QIODevice::WriteOnly))
        return fail(why, QStringLiteral("无法建立目标文件：") + out.errorString());
    return true;
}

bool commitTarget(QSaveFile& out, QString* why) {
    if (!out.commit()) return fail(why, QStringLiteral("写入目标文件出错：") + out.errorString());
    return true;
}

} // namespace

std::optional<QByteArray> unpack(const QByteArray& file, QString* why) {
    if (file.size() < kHeader) {
        fail(why, QStringLiteral("文件太短，不是压缩文件。"));
        return std::nullopt;
    }
    const qint32 length = qFromLittleEndian<qint32>(file.constData());
    qint64 at = kHeader;
    const Source in = [&](char* data, qint64 n) {
        n = std::min<qint64>(n, file.size() - at);
        std::memcpy(data, file.constData() + at, static_cast<size_t>(n));
        at += n;
        return n;
    };
    QByteArray content;
    const Sink out = [&](const char* data, qint64 n) {
        content.append(data, static_cast<qsizetype>(n));
        return true;
    };
    if (!inflateStream(length, file.size() - kHeader, in, out, why)) return std::nullopt;
    return content;
}

bool compressFile(const QString& source, const QString& target, QString* why, const WriteFault& fault) {
    if (!differentFiles(source, target, why)) return false;
    QFile in(source);
    if (!openSource(in, why)) return false;
    const qint64 size = in.size();
    if (size > kMaxContent) return fail(why, QStringLiteral("文件超过 2 GB，无法处理。"));
    QSaveFile out(target);
    if (!openTarget(out, why)) return false;
    QByteArray head(kHeader, Qt::Uninitialized);
    qToLittleEndian<qint32>(static_cast<qint32>(size), head.data());
    if ((fault && !fault(0, kHeader)) || out.write(head) != kHeader)
        return fail(why, QStringLiteral("写入目标文件出错：") + out.errorString());
    if (!deflateStream(size, readerOf(in), writerOf(out, fault, kHeader), why)) return false;
    return commitTarget(out, why);
}

bool decompressFile(const QString& source, const QString& target, QString* why, const WriteFault& fault) {
    if (!differentFiles(source, target, why)) return false;
    QFile in(source);
    if (!openSource(in, why)) return false;
    const QByteArray head = in.read(kHeader);
    if (head.size() < kHeader) return fail(why, QStringLiteral("文件太短，不是压缩文件。"));
    QSaveFile out(target);
    if (!openTarget(out, why)) return false;
    if (!inflateStream(qFromLittleEndian<qint32>(head.constData()), in.size() - kHeader, readerOf(in),
                       writerOf(out, fault, 0), why))
        return false;
    return commitTarget(out, why);
}

QString normalizedFolder(const QString& folder) {
    QString f = folder.trimmed();
    if (!f.endsWith(QLatin1Char('/'))) f += QLatin1Char('/');
    return f;
}

QString targetName(const QString& source, bool compress, const QString& outputFolder) {
    QString target = source;
    if (compress)
        target += QStringLiteral(".YZip");
    else if (target.endsWith(QStringLiteral(".YZip"), Qt::CaseInsensitive))
        target.chop(5);
    if (!outputFolder.isNull()) target = normalizedFolder(outputFolder) + QFileInfo(target).fileName();
    return target;
}

} // namespace tavu::yzip
