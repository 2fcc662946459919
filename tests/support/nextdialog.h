#pragma once

// Scripts the next modal dialog a test's step opens: the dialog is looked for every 10 ms until it
// shows, the script runs on it, and it is rejected afterwards when the script left it open, so a test
// never hangs on it.

#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <utility>

namespace tavu::test {

namespace detail {

struct DialogPoll {
    std::function<void(QDialog*)> script;
    int triesLeft = 0;
};

inline void pollForDialog(const std::shared_ptr<DialogPoll>& poll) {
    auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (!d) {
        if (--poll->triesLeft > 0)
            QTimer::singleShot(10, [poll] { pollForDialog(poll); });
        else
            ADD_FAILURE() << "no dialog appeared";
        return;
    }
    poll->script(d);
    if (d->isVisible()) d->reject();
}

} // namespace detail

// Runs script on the next modal dialog, looked for tries times.
inline void onNextDialog(std::function<void(QDialog*)> script, int tries = 200) {
    auto poll = std::make_shared<detail::DialogPoll>(detail::DialogPoll{std::move(script), tries});
    QTimer::singleShot(0, [poll] { detail::pollForDialog(poll); });
}

} // namespace tavu::test
