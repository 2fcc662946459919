#include "common/report/photo.h"

#include "platform/settings/paths.h"

#include <QFileInfo>

namespace tavu::report {

QString studentPhotoPath(const QString& departNo, const QString& classNo, const QString& studentNo) {
    const QString d = departNo.trimmed();
    const QString c = classNo.trimmed();
    const QString s = studentNo.trimmed();
    if (!isSafeFileNamePart(d) || !isSafeFileNamePart(c) || !isSafeFileNamePart(s)) return {};
    const QString base = QStringLiteral("stdimages/") + d + QLatin1Char('/') + c + QLatin1Char('/') + s;
    for (const char* ext : {".jpg", ".jpeg", ".bmp"}) {
        const QString path = programFile(base + QLatin1String(ext));
        if (QFileInfo(path).isFile()) return path;
    }
    return {};
}

QImage loadStudentPhoto(const QString& departNo, const QString& classNo, const QString& studentNo) {
    const QString path = studentPhotoPath(departNo, classNo, studentNo);
    if (path.isEmpty()) return {};
    QImage image;
    if (!image.load(path)) return {};
    return image;
}

} // namespace tavu::report
