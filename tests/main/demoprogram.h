#pragma once

// The demonstration school in the real program: the module libraries linked into the program folder,
// the window keys installed, the main window after the administrator's login; its windows and the
// main window closed at the end.

#include "common/windowkeys.h"
#include "schema/schema.h"
#include "tests/main/mainwindowstart.h"
#include "tests/main/menukeys.h"
#include "tests/main/programfixture.h"

#include <QApplication>
#include <memory>

namespace tavu::test {

class DemoProgramTest : public ProgramFixture {
protected:
    void SetUp() override {
        ProgramFixture::SetUp();
        schema::ensureDemoData(account());
        linkModules(programPath());
        installWindowKeys(qApp);
        m_main = loggedInMainWindow();
    }
    void TearDown() override {
        closeMainWindow(m_main);
        ProgramFixture::TearDown();
    }

    std::unique_ptr<TfmMain> m_main;
};

} // namespace tavu::test
