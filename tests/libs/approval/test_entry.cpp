// The C entries: DllFendrix shows the library's message in an error box and answers false, never
// throws; the shared library exports the entries by name and its boxes reach the program's prompter.

#include "common/moduleentry.h"
#include "tests/libs/approval/approvalfixture.h"

#include <QLibrary>

namespace tavu::test {

namespace {
using EntryTest = ApprovalTest;

// Reinterprets the QString's own UTF-16 buffer as char16_t, so the pointer stays valid only while
// that QString lives, here until the call's full expression ends.
const char16_t* wide(const QString& s) {
    return reinterpret_cast<const char16_t*>(s.utf16());
}
} // namespace

TEST_P(EntryTest, DllFendrixShowsTheMessageAndAnswers) {
    PrompterScope msgs;
    addDoc(QStringLiteral("xj_DropOut"), {{"StudentNO", "S1"}, {"DepartNO", "01"}, {"ClassNO", "C1"}});
    const QString user = QStringLiteral("admin");

    const QString unknown = QStringLiteral("fmxj_Nothing");
    // A window name that matches no document kind answers false without showing any box.
    EXPECT_FALSE(DllFendrix(wide(user), wide(unknown), "S1", "2026-03-02", 1, "管理员", &conn()));
    EXPECT_TRUE(msgs->shown().empty()) << "an unknown window name shows nothing";

    // Null window, student, date and name pointers answer false instead of throwing, as does a
    // null connection on the next call.
    EXPECT_FALSE(DllFendrix(wide(user), nullptr, nullptr, nullptr, 1, nullptr, &conn()));
    EXPECT_FALSE(
        DllFendrix(wide(user), wide(QStringLiteral("fmXj_DropOut")), "S1", "2026-03-02", 1, "", nullptr));
    msgs->clear();

    // The upper-case name still reaches the drop-out approval, so matching the window name ignores
    // case.
    const QString window = QStringLiteral("FMXJ_DROPOUT");
    // S9 has no student row, so the approval fails with one error box whose reason ends with the
    // student number.
    EXPECT_FALSE(DllFendrix(wide(user), wide(window), "S9", "2026-03-02", 1, "管理员", &conn()));
    ASSERT_EQ(msgs->shown().size(), 1u);
    EXPECT_EQ(msgs->shown()[0].caption, QStringLiteral("错误"));
    EXPECT_EQ(msgs->lastText(),
              QStringLiteral("审核/反审核 失败！原因：\n学生基本资料表中无当前学生信息！\n学号：S9"));
    msgs->clear();

    // The pending document for S1 added above now approves silently and leaves the student's
    // drop-out flag set.
    EXPECT_TRUE(DllFendrix(wide(user), wide(window), "S1", "2026-03-02", 1, "管理员", &conn()));
    EXPECT_TRUE(msgs->shown().empty());
    EXPECT_EQ(student(QStringLiteral("S1")).value("isdropout").toString(), QStringLiteral("1"));
    ExitDLL(1);
    ExitDLL(0);
    ExitDLL(7);
}

// The shared library as another caller sees it: entries found by name, its boxes routed to the
// caller's prompter, the same rules.
TEST_P(EntryTest, TheSharedLibraryExportsItsEntries) {
    PrompterScope msgs;
    QLibrary lib(QStringLiteral(TAVU_FENDRIX_FILE));
    ASSERT_TRUE(lib.load()) << lib.errorString().toStdString();
    // resolve answers null for a missing export, which the assertion below catches before any
    // call.
    const auto dll = reinterpret_cast<approval::DllFendrixFn>(lib.resolve(approval::kDllFendrix));
    const auto exitDll = reinterpret_cast<approval::ExitDLLFn>(lib.resolve(approval::kExitDLL));
    const auto useHost = reinterpret_cast<approval::FendrixUseHostFn>(lib.resolve("FendrixUseHost"));
    ASSERT_TRUE(dll && exitDll && useHost);
    HostScreen host;
    host.prompter = &tavu::prompter;
    // Routes the library's boxes to this program's prompter, so msgs records them; it must come
    // before the approvals.
    useHost(&host);
    exitDll(1);

    const QString user = QStringLiteral("admin");
    const QString window = QStringLiteral("fmxj_TurnSchIn");
    // S1 already exists in the student table, so an incoming transfer under the same number is
    // refused.
    EXPECT_FALSE(dll(wide(user), wide(window), "S1", "2026-03-02", 1, "管理员", &conn()));
    EXPECT_EQ(msgs->lastText(),
              QStringLiteral("审核失败！原因：\n学生基本资料表中已经存在相同的学号！\n"
                             "全校学号都必须唯一。请为该学生编制其它学号！\n参与审核的学号：S1"));
    addDoc(QStringLiteral("xj_TurnSchIn"), {{"StudentNO", "N1"}, {"DepartNO", "02"}, {"ClassNO", "C2"}});
    // After approval, N1 counts on class C2's register, giving a head count of 1.
    EXPECT_TRUE(dll(wide(user), wide(window), "N1", "2026-03-02", 1, "管理员", &conn()));
    EXPECT_EQ(manNum(QStringLiteral("C2")), QStringLiteral("1"));
}

INSTANTIATE_TEST_SUITE_P(Db, EntryTest, TAVU_DB_KINDS, TAVU_DB_KIND_NAME);

} // namespace tavu::test
