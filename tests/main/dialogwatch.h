#pragma once

// While a menu command runs: a dialog it opens (not a message box) runs its own loop, so it is found
// by polling and handed over once; the handler usually checks it and closes it.

#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QTimer>
#include <functional>

namespace tavu::test {

class DialogWatch {
public:
    explicit DialogWatch(std::function<void(QDialog*)> onDialog) : m_onDialog(std::move(onDialog)) {
        m_poll.setInterval(20);
        QObject::connect(&m_poll, &QTimer::timeout, [this] {
            auto* dlg = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!dlg || qobject_cast<QMessageBox*>(dlg) || !dlg->isVisible()) return;
            m_poll.stop();
            m_seen = true;
            m_onDialog(dlg);
            m_poll.start();
        });
        m_poll.start();
    }
    void stop() { m_poll.stop(); }
    bool seen() const { return m_seen; }

private:
    std::function<void(QDialog*)> m_onDialog;
    QTimer m_poll;
    bool m_seen = false;
};

} // namespace tavu::test
