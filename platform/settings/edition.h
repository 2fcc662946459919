#pragma once

#include <QString>

namespace tavu {

constexpr int kSchoolEdition = 901;
constexpr int kBureauEdition = 903;

// The edition of the installation in a program folder: "SoftVerType.ini" [Style] VerType, default
// "901". "901" (also when the file or key is missing) is the school edition (901); any other text,
// the empty text included, the education-bureau edition (903).
int editionTypeOf(const QString& programDir);

} // namespace tavu
