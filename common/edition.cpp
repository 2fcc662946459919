/*
 * Returns the installation's edition by handing the program folder to editionTypeOf.
 */
#include "common/edition.h"

#include "platform/settings/paths.h"

namespace tavu {

int GetEditionType() {
    return editionTypeOf(programDir());
}

} // namespace tavu
