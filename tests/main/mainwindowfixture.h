#pragma once

// A fresh program folder (ProgramFixture) with the module libraries of the build linked into it, the
// window keys installed and the administrator's main window at 1024×768; closed again at the end.
// DemoProgramTest: the same on the demonstration school.

#include "common/windowkeys.h"
#include "schema/schema.h"
#include "tests/main/mainwindowstart.h"
#include "tests/main/menukeys.h"
#include "tests/main/programfixture.h"

#include <memory>

namespace tavu::test {

class MainWindowFixture : public ProgramFixture {
protected:
    void SetUp() override {
        ProgramFixture::SetUp();
        prepareAccount();
        linkModules(programPath());
        installWindowKeys(qApp);
        m_main = loggedInMainWindow();
    }
    void TearDown() override {
        closeMainWindow(m_main);
        ProgramFixture::TearDown();
    }
    // The rows a test needs in the account database before the login.
    virtual void prepareAccount() {}

    std::unique_ptr<TfmMain> m_main;
};

class DemoProgramTest : public MainWindowFixture {
protected:
    void prepareAccount() override { schema::ensureDemoData(account()); }
};

} // namespace tavu::test
