#pragma once

// Student photos: <program folder>/stdimages/<department>/<class>/<student> with the first of the
// extensions ".jpg", ".jpeg", ".bmp" that exists, the extension in any letter case.

#include <QImage>
#include <QString>

namespace tavu::report {

// The photo file of a student, or an empty text when there is none or a code is not fit to be part
// of a file name (separators, "..", control characters, empty).
QString studentPhotoPath(const QString& departNo, const QString& classNo, const QString& studentNo);
// The photo of a student; a null image when there is no photo file or it cannot be read.
QImage loadStudentPhoto(const QString& departNo, const QString& classNo, const QString& studentNo);

} // namespace tavu::report
