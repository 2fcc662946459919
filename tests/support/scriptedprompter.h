#pragma once

#include "common/msg.h"

#include <QString>
#include <QStringList>
#include <deque>
#include <memory>
#include <vector>

namespace tavu::test {

// Records every message box and answers questions from a queue. A question with no answer left
// fails the running test.
class ScriptedPrompter : public Prompter {
public:
    struct Shown {
        QString text;
        QString caption;
        MsgIcon icon;
        bool question;
    };

    void show(const QString& text, const QString& caption, MsgIcon icon) override;
    bool ask(const QString& text, const QString& caption, MsgIcon icon) override;
    // Answered from the queue of choices; with none queued the question is recorded and answered
    // with the choice set by setUnscriptedChoice (1: "不保存" of the close question, so windows
    // closed at the end of a test leave as they did before the question existed).
    int choose(const QString& text, const QString& caption, const QStringList& buttons) override;

    void answer(bool yes) { m_answers.push_back(yes); }
    void answerChoice(int index) { m_choices.push_back(index); }
    void setUnscriptedChoice(int index) { m_unscriptedChoice = index; }
    const std::vector<Shown>& shown() const { return m_shown; }
    QStringList texts() const;
    QString lastText() const { return m_shown.empty() ? QString() : m_shown.back().text; }
    bool anyContains(const QString& part) const;
    void clear() { m_shown.clear(); }
    size_t unansweredLeft() const { return m_answers.size(); }

private:
    std::vector<Shown> m_shown;
    std::deque<bool> m_answers;
    std::deque<int> m_choices;
    int m_unscriptedChoice = 1;
};

// Installs a scripted prompter for the life of the object and restores the previous one.
class PrompterScope {
public:
    PrompterScope();
    ~PrompterScope();
    ScriptedPrompter& operator*() { return *m_p; }
    ScriptedPrompter* operator->() { return m_p.get(); }

private:
    std::shared_ptr<ScriptedPrompter> m_p;
    std::shared_ptr<Prompter> m_old;
};

} // namespace tavu::test
