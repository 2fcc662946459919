/*
 * Implements the test Prompter: show, ask and choose each append what they were given to m_shown,
 * ask takes answers from m_answers in order, and choose takes them from m_choices. PrompterScope
 * installs its prompter with setPrompter when made and puts back the previous one when destroyed.
 */
#include "tests/support/scriptedprompter.h"

#include <gtest/gtest.h>

namespace tavu::test {

void ScriptedPrompter::show(const QString& text, const QString& caption, MsgIcon icon) {
    m_shown.push_back({text, caption, icon, false});
}

bool ScriptedPrompter::ask(const QString& text, const QString& caption, MsgIcon icon) {
    m_shown.push_back({text, caption, icon, true});
    // An unscripted question fails the test and is answered no.
    if (m_answers.empty()) {
        ADD_FAILURE() << "unexpected question: " << text.toStdString();
        return false;
    }
    const bool a = m_answers.front();
    m_answers.pop_front();
    return a;
}

int ScriptedPrompter::choose(const QString& text, const QString& caption, const QStringList&) {
    m_shown.push_back({text, caption, MsgIcon::Question, true});
    // Unlike ask, an empty queue is no failure.
    if (m_choices.empty()) return m_unscriptedChoice;
    const int c = m_choices.front();
    m_choices.pop_front();
    return c;
}

QStringList ScriptedPrompter::texts() const {
    QStringList out;
    for (const auto& s : m_shown)
        out << s.text;
    return out;
}

bool ScriptedPrompter::anyContains(const QString& part) const {
    for (const auto& s : m_shown)
        if (s.text.contains(part)) return true;
    return false;
}

PrompterScope::PrompterScope() : m_p(std::make_shared<ScriptedPrompter>()) {
    m_old = setPrompter(m_p);
}
// Restores what setPrompter returned, so scopes nest when destroyed in reverse order.
PrompterScope::~PrompterScope() {
    setPrompter(m_old);
}

} // namespace tavu::test
