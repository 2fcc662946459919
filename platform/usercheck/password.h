#pragma once

#include <QString>

namespace tavu {

// User passwords are kept as salted PBKDF2-SHA256 hashes in the text form
//   "pbkdf2-sha256$<iterations>$<salt, base64>$<hash, base64>"
// with a random salt of 16 bytes from the system's random source and a hash of 32 bytes.
QString hashPassword(const QString& plain);

// True when the plain password matches a stored hash of the form above. A stored text of any other
// form (an empty text, a password kept in the clear, a damaged hash) never matches.
bool verifyPassword(const QString& plain, const QString& stored);

// True when a stored text has the form of our password hashes.
bool isPasswordHash(const QString& stored);

} // namespace tavu
