#pragma once

#include <QByteArray>
#include <QByteArrayView>

namespace tavu::db {

// The checksum of a data set's undo copy (32 bytes) over the copy's head and body: a copy damaged or
// cut short does not match it. It seals nothing (secrets in the copy are sealed on their own); the
// copy is only read back by the program that wrote it.
QByteArray undoChecksum(QByteArrayView head, QByteArrayView body);

} // namespace tavu::db
