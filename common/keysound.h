#pragma once

#include <QChar>
#include <QString>

namespace tavu {

// The existing file that PlayWav plays for the character (the program folder's "Sound" folder when
// no folder is given); empty when there is none.
QString KeySoundFile(QChar ch, const QString& folder = {});

} // namespace tavu
