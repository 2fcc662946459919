/*
 * Finds a student's photo file under stdimages/<department>/<class> and loads it. studentPhotoPath
 * trims the three codes, gives nothing when isSafeFileNamePart rejects any of them or the folder
 * is missing, and tries .jpg, .jpeg and .bmp in that order. loadStudentPhoto reads the file it
 * names and turns every miss into a null image.
 */
#include "common/report/photo.h"

#include "platform/settings/paths.h"

#include <QDir>
#include <QFileInfo>

namespace tavu::report {

QString studentPhotoPath(const QString& departNo, const QString& classNo, const QString& studentNo) {
    const QString d = departNo.trimmed();
    const QString c = classNo.trimmed();
    const QString s = studentNo.trimmed();
    if (!isSafeFileNamePart(d) || !isSafeFileNamePart(c) || !isSafeFileNamePart(s)) return {};
    const QString folder = programFile(QStringLiteral("stdimages/") + d + QLatin1Char('/') + c);
    const QDir dir(folder);
    if (!dir.exists()) return {};
    // The extension is found without regard to letter case ("001.JPG" is a ".jpg" photo).
    const QStringList files = dir.entryList(QDir::Files);
    // For each extension an exact name wins over one in another case. Student "001" with
    // "001.JPEG" and "001.bmp" gets the .JPEG file, because .jpeg is tried before .bmp.
    for (const char* ext : {".jpg", ".jpeg", ".bmp"}) {
        const QString exact = s + QLatin1String(ext);
        if (files.contains(exact)) return dir.filePath(exact);
        // Equal length plus the prefix leave exactly the extension to compare. startsWith is
        // case-sensitive, so only the extension may differ in case from the student code.
        for (const QString& f : files)
            if (f.size() == exact.size() && f.startsWith(s) &&
                f.mid(s.size()).compare(QLatin1String(ext), Qt::CaseInsensitive) == 0)
                return dir.filePath(f);
    }
    return {};
}

QImage loadStudentPhoto(const QString& departNo, const QString& classNo, const QString& studentNo) {
    const QString path = studentPhotoPath(departNo, classNo, studentNo);
    if (path.isEmpty()) return {};
    QImage image;
    // A file that exists but cannot be decoded gives the same null image as no file.
    if (!image.load(path)) return {};
    return image;
}

} // namespace tavu::report
