#include "tools/zip/yzip.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QtEndian>
#include <limits>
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

bool readWhole(const QString& source, qint64 limit, QByteArray& out, QString* why) {
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) return fail(why, QStringLiteral("无法读取文件：") + in.errorString());
    const qint64 size = in.size();
    if (size > limit) return fail(why, QStringLiteral("文件超过 2 GB，无法处理。"));
    out.resize(size);
    qint64 done = 0;
    while (done < size) {
        const qint64 n = in.read(out.data() + done, size - done);
        if (n <= 0) return fail(why, QStringLiteral("读取文件出错：") + in.errorString());
        done += n;
    }
    if (!in.atEnd()) return fail(why, QStringLiteral("文件在读取时被改动。"));
    return true;
}

bool writeWhole(const QString& target, const QByteArray& data, QString* why) {
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly))
        return fail(why, QStringLiteral("无法建立目标文件：") + out.errorString());
    if (out.write(data) != data.size()) {
        out.cancelWriting();
        return fail(why, QStringLiteral("写入目标文件出错：") + out.errorString());
    }
    if (!out.commit()) return fail(why, QStringLiteral("写入目标文件出错：") + out.errorString());
    return true;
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

std::optional<QByteArray> unpack(const QByteArray& file, QString* why) {
    const auto refuse = [why](const QString& text) -> std::optional<QByteArray> {
        if (why) *why = text;
        return std::nullopt;
    };
    if (file.size() < kHeader) return refuse(QStringLiteral("文件太短，不是压缩文件。"));
    const qint32 length = qFromLittleEndian<qint32>(file.constData());
    if (length < 0) return refuse(QStringLiteral("文件中记录的长度无效。"));
    const qint64 streamSize = file.size() - kHeader;
    if (length > streamSize * kMaxRatio + kRatioSlack)
        return refuse(QStringLiteral("文件中记录的长度与压缩数据不符。"));
    if (streamSize > static_cast<qint64>(std::numeric_limits<uInt>::max()))
        return refuse(QStringLiteral("压缩数据过大。"));

    // One byte more than stated, so that a stream running past the stated length shows.
    QByteArray out(static_cast<qsizetype>(length) + 1, Qt::Uninitialized);
    z_stream zs{};
    if (inflateInit(&zs) != Z_OK) return refuse(QStringLiteral("无法初始化解压。"));
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(file.constData() + kHeader));
    zs.avail_in = static_cast<uInt>(streamSize);
    zs.next_out = reinterpret_cast<Bytef*>(out.data());
    zs.avail_out = static_cast<uInt>(out.size());
    const int rc = inflate(&zs, Z_FINISH);
    const uLong produced = zs.total_out;
    const uInt left = zs.avail_in;
    inflateEnd(&zs);
    if (rc != Z_STREAM_END) return refuse(QStringLiteral("压缩数据已损坏或不完整。"));
    if (produced != static_cast<uLong>(length))
        return refuse(QStringLiteral("解压后的长度与文件中记录的长度不符。"));
    if (left != 0) return refuse(QStringLiteral("压缩数据之后还有多余的内容。"));
    out.resize(length);
    return out;
}

bool compressFile(const QString& source, const QString& target, QString* why) {
    if (!differentFiles(source, target, why)) return false;
    QByteArray content;
    if (!readWhole(source, kMaxContent, content, why)) return false;
    const std::optional<QByteArray> file = pack(content);
    if (!file) return fail(why, QStringLiteral("压缩失败。"));
    return writeWhole(target, *file, why);
}

bool decompressFile(const QString& source, const QString& target, QString* why) {
    if (!differentFiles(source, target, why)) return false;
    QByteArray file;
    if (!readWhole(source, kHeader + static_cast<qint64>(compressBound(kMaxContent)), file, why))
        return false;
    const std::optional<QByteArray> content = unpack(file, why);
    if (!content) return false;
    return writeWhole(target, *content, why);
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
