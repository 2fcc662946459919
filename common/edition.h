#pragma once

#include "platform/settings/edition.h"

namespace tavu {

// The installation's edition: program folder "SoftVerType.ini" [Style] VerType, default "901".
// "901" (also when the file or key is missing) is the school edition (901); any other text, the
// empty text included, the education-bureau edition (903). The file is read at every call.
int GetEditionType();

} // namespace tavu
