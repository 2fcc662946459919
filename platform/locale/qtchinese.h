#pragma once

class QCoreApplication;

namespace tavu {

// Loads Qt's own Chinese texts (the buttons of message boxes, the file and print dialogs) into the
// application, from Qt's translations folder. Every program of the system calls it right after
// making its application object. False when no translation could be loaded (the texts then stay
// English).
bool installQtChinese(QCoreApplication& app);

} // namespace tavu
