#pragma once

class QApplication;
class QModelIndex;
class QString;

namespace tavu {

// The file dialogs of the process show a file's time as the rest of the program shows dates
// ("2026-12-14 08:28"), not in the words of the machine's language setting. Installed once on the
// application (the program's application object does it); calling it again does nothing.
void installFileDialogDates(QApplication* app);

// The text a file dialog shows for a file's time, given the index of its file model.
QString fileDialogTimeText(const QModelIndex& index);

} // namespace tavu
