#pragma once

#include <QApplication>
#include <functional>

namespace tavu {

// The program's application object. Every event is delivered inside one guard: an error that a
// handler lets escape (a failed transaction start, a lost connection, anything thrown) is shown
// through ErrMsg and the program keeps running instead of ending.
class TGuardedApplication : public QApplication {
public:
    TGuardedApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;

    // Runs one delivery; whatever it throws is shown through ErrMsg and the delivery counts as
    // not handled (false).
    static bool deliver(const std::function<bool()>& delivery);
};

} // namespace tavu
