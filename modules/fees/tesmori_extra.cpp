#include "modules/fees/tesmori_windows.h"

namespace tavu::fees {

OpenWindowFn extraWindowOpener(int) {
    return nullptr;
}

} // namespace tavu::fees
