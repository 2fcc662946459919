/*
 * Turns passwords into stored texts and checks them again later. hashPassword draws a fresh salt
 * and derives a PBKDF2-SHA256 key with the fixed iteration count. verifyPassword parses a stored
 * text back into iterations, salt and hash, derives again with those values and compares the
 * results. parse is the one gate for stored texts, so verifyPassword and isPasswordHash accept
 * exactly the same forms, and a hash written with another count within the bounds still verifies.
 */
#include "platform/usercheck/password.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QPasswordDigestor>
#include <QRandomGenerator>
#include <QStringList>

namespace tavu {

namespace {

const QLatin1StringView kScheme("pbkdf2-sha256");
constexpr int kIterations = 120000;
constexpr int kMinIterations = 1000;
// A stored count outside 1000 to 10000000 is refused, which caps the work a single verification
// can take.
constexpr int kMaxIterations = 10000000;
constexpr int kSaltBytes = 16;
constexpr int kHashBytes = 32;

QByteArray derive(const QString& plain, const QByteArray& salt, int iterations, int length) {
    return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, plain.toUtf8(), salt, iterations,
                                              static_cast<quint64>(length));
}

struct ParsedHash {
    int iterations = 0;
    QByteArray salt;
    QByteArray hash;
};

bool parse(const QString& stored, ParsedHash& out) {
    // Surrounding blanks are trimmed away. Base64 never holds '$', so a well-formed text splits
    // into exactly four parts: scheme, count, salt and hash.
    const QStringList parts = stored.trimmed().split(QLatin1Char('$'));
    if (parts.size() != 4 || parts[0] != kScheme) return false;
    bool ok = false;
    const int iterations = parts[1].toInt(&ok);
    if (!ok || iterations < kMinIterations || iterations > kMaxIterations) return false;
    const auto salt =
        QByteArray::fromBase64Encoding(parts[2].toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    const auto hash =
        QByteArray::fromBase64Encoding(parts[3].toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    // A salt under 8 bytes or a hash under 16 bytes is refused; the decoded hash length is the
    // length verifyPassword derives, so a 32-byte hash is compared against 32 derived bytes.
    if (!salt || !hash || salt.decoded.size() < 8 || hash.decoded.size() < 16) return false;
    out.iterations = iterations;
    out.salt = salt.decoded;
    out.hash = hash.decoded;
    return true;
}

// Compares in time that does not depend on where the texts first differ.
bool sameBytes(const QByteArray& a, const QByteArray& b) {
    if (a.size() != b.size()) return false;
    // Differences are ORed over every byte, so the loop always runs the full length; only a
    // difference in length returns early.
    unsigned char diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

} // namespace

QString hashPassword(const QString& plain) {
    QByteArray salt(kSaltBytes, '\0');
    QRandomGenerator::system()->generate(salt.begin(), salt.end());
    const QByteArray hash = derive(plain, salt, kIterations, kHashBytes);
    return QStringLiteral("%1$%2$%3$%4")
        .arg(kScheme)
        .arg(kIterations)
        .arg(QString::fromLatin1(salt.toBase64()), QString::fromLatin1(hash.toBase64()));
}

bool verifyPassword(const QString& plain, const QString& stored) {
    ParsedHash h;
    if (!parse(stored, h)) return false;
    // The derived length follows the stored hash, so the two arrays compare at equal size.
    return sameBytes(derive(plain, h.salt, h.iterations, static_cast<int>(h.hash.size())), h.hash);
}

bool isPasswordHash(const QString& stored) {
    ParsedHash h;
    return parse(stored, h);
}

} // namespace tavu
