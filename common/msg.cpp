/*
 * Keeps one process-wide prompter in a function-local static shared pointer, created on first use
 * as a BoxPrompter that shows real QMessageBox dialogs over the active window. setPrompter swaps
 * it and returns the previous one so a caller can put it back. MsgBox, ErrMsg, Ask and Choose all
 * go through prompter(), so whichever prompter is installed at the moment of the call receives the
 * message.
 */
#include "common/msg.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QWidget>

namespace tavu {

namespace {

class BoxPrompter : public Prompter {
public:
    void show(const QString& text, const QString& caption, MsgIcon icon) override {
        QMessageBox box(toIcon(icon), caption, text, QMessageBox::Ok, QApplication::activeWindow());
        box.exec();
    }
    bool ask(const QString& text, const QString& caption, MsgIcon icon) override {
        QMessageBox box(toIcon(icon), caption, text, QMessageBox::Yes | QMessageBox::No,
                        QApplication::activeWindow());
        // No is the default button, so Enter declines the question.
        box.setDefaultButton(QMessageBox::No);
        return box.exec() == QMessageBox::Yes;
    }
    int choose(const QString& text, const QString& caption, const QStringList& buttons) override {
        QMessageBox box(QMessageBox::Question, caption, text, QMessageBox::NoButton,
                        QApplication::activeWindow());
        QList<QAbstractButton*> made;
        for (int i = 0; i < buttons.size(); ++i) {
            // Roles follow position: the first button accepts, the last rejects and any between
            // are destructive, e.g. "保存", "不保存", "取消" give Accept, Destructive, Reject; a single
            // button takes the Reject role because the last-button test comes first.
            const auto role = i == buttons.size() - 1 ? QMessageBox::RejectRole
                              : i == 0                ? QMessageBox::AcceptRole
                                                      : QMessageBox::DestructiveRole;
            made << box.addButton(buttons[i], role);
        }
        if (!made.isEmpty()) {
            box.setDefaultButton(qobject_cast<QPushButton*>(made.first()));
            // Escape presses the last button, as the Prompter contract requires.
            box.setEscapeButton(made.last());
        }
        box.exec();
        // When the box closes without one of the added buttons, indexOf gives -1 and the last
        // index is returned; with an empty button list that is -1.
        const int chosen = int(made.indexOf(box.clickedButton()));
        return chosen < 0 ? int(buttons.size()) - 1 : chosen;
    }

private:
    static QMessageBox::Icon toIcon(MsgIcon i) {
        switch (i) {
        case MsgIcon::Warning:
            return QMessageBox::Warning;
        case MsgIcon::Error:
            return QMessageBox::Critical;
        case MsgIcon::Question:
            return QMessageBox::Question;
        default:
            return QMessageBox::Information;
        }
    }
};

std::shared_ptr<Prompter>& current() {
    static std::shared_ptr<Prompter> p = std::make_shared<BoxPrompter>();
    return p;
}

} // namespace

std::shared_ptr<Prompter> setPrompter(std::shared_ptr<Prompter> p) {
    // The previous prompter is copied before the assignment so it stays alive for the caller to
    // restore.
    auto old = current();
    // A null argument installs a fresh BoxPrompter, so current() never holds null and prompter()
    // dereferences it without a check.
    current() = p ? std::move(p) : std::make_shared<BoxPrompter>();
    return old;
}

Prompter& prompter() {
    return *current();
}

void MsgBox(const QString& text, const QString& caption, bool warn) {
    prompter().show(text, caption, warn ? MsgIcon::Warning : MsgIcon::Information);
}

void ErrMsg(const QString& text) {
    prompter().show(text, kCaptionError, MsgIcon::Error);
}

bool Ask(const QString& text, const QString& caption, bool warn) {
    return prompter().ask(text, caption, warn ? MsgIcon::Warning : MsgIcon::Question);
}

int Choose(const QString& text, const QStringList& buttons, const QString& caption) {
    return prompter().choose(text, caption, buttons);
}

} // namespace tavu
