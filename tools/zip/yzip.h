#pragma once

#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>

// The ".YZip" format: the length of the original content as a little-endian signed 32-bit integer,
// then one zlib stream (deflate with the zlib header and checksum, default level) of the whole
// content. Every function here leaves its target untouched on failure.
namespace tavu::yzip {

// The largest content a ".YZip" file can describe (the length is a signed 32-bit integer).
constexpr qint64 kMaxContent = 0x7fffffff;

// The ".YZip" bytes of a content; empty optional for a content over kMaxContent.
std::optional<QByteArray> pack(const QByteArray& content);
// The content of ".YZip" bytes. Refuses (empty optional, with the reason in *why when asked) a file
// shorter than its length field, a length below zero, a length the stream could not hold at
// deflate's greatest ratio, a stream that is damaged or truncated, that ends before or runs past
// the stated length, or that is followed by further bytes. Never allocates more than the stated
// length.
std::optional<QByteArray> unpack(const QByteArray& file, QString* why = nullptr);

// Compresses a file into a ".YZip" file; expands a ".YZip" file. Both stream through zlib in pieces
// of 1 MB, so the memory they use does not grow with the file. The target is written to a temporary
// file in its folder and renamed over the target only when everything succeeded (unpack's checks
// all hold, the stream and its length checked as they go by). Refused: a source
// that cannot be read or is larger than the format allows, and a target that is the source itself
// (compared on canonical paths, so links and "." or ".." parts do not hide it). False with the
// reason in *why.
// Stands between the writes and the target for tests: called before each write with the bytes
// written so far and the size of the write; false makes that write fail as a full disk would.
using WriteFault = std::function<bool(qint64 written, qint64 size)>;
bool compressFile(const QString& source, const QString& target, QString* why = nullptr,
                  const WriteFault& fault = {});
bool decompressFile(const QString& source, const QString& target, QString* why = nullptr,
                    const WriteFault& fault = {});

// The target of a source: compressing appends ".YZip"; expanding drops a final ".YZip" in any
// letter case and otherwise keeps the name. With an output folder the target is that folder (given
// a trailing "/" when it lacks one) plus the target's own file name.
QString targetName(const QString& source, bool compress, const QString& outputFolder = {});
// The output folder as used: trimmed, with one trailing "/".
QString normalizedFolder(const QString& folder);

} // namespace tavu::yzip
