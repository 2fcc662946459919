// Copying rights between users and the module-list update, both opened from the users window.
#include "platform/rights/rights.h"
#include "tests/modules/system/sidranefixture.h"

#include <QComboBox>
#include <QPlainTextEdit>

namespace tavu::test {
namespace {

// Drives the users window (module 801) and its two sub-dialogs, and checks the results directly in
// the database.
class CopyAndUpdate : public SidraneFixture {
protected:
    // The users window with a user being edited (the copy is offered only then).
    QWidget* editing(const QString& code) {
        QWidget* w = load(801);
        EXPECT_NE(w, nullptr);
        auto* g = child<QTableView>(w, "DBGridEhUserList");
        // Column 0 holds the user code. If the code is absent, gridRow gives -1, the index is
        // invalid and no row becomes current before Edit is clicked.
        g->setCurrentIndex(g->model()->index(gridRow(g, 0, code), 0));
        click(w, "btnEdit");
        return w;
    }
    void copy(QWidget* w, const QString& from, const QString& to) {
        // The handler is registered before the click that opens the dialog, since the dialog runs
        // inside that click. Close is clicked after OK to dismiss it. The codes are set as edit
        // text, so their case and unknown codes reach the module exactly as typed.
        onNextDialog([&](QDialog* d) {
            child<QComboBox>(d, "edtFromUserID")->setEditText(from);
            child<QComboBox>(d, "edtToUserID")->setEditText(to);
            click(d, "btnOK");
            click(d, "btnClose");
        });
        click(w, "btnCopyFlag");
    }
    QStringList rightsOf(const QString& user) {
        // rowsOf joins each row's columns with '|', so a row reads like
        // "FMBS_CLASS|1|0|0|1|0|0|0": the module, then CanNew through CanCheck.
        return rows(
            QStringLiteral("select PrgModName_EN, CanNew, CanEdit, CanDelete, CanSeek, CanPrint, CanExport, "
                           "CanCheck from sy_UsersFlagList where UserID=:u order by PrgModName_EN"),
            {{QStringLiteral("u"), user}});
    }
    QStringList departsOf(const QString& user) {
        return rows(QStringLiteral("select DepartNO, CanAccess from sy_UsersFlagInDepart where UserID=:u "
                                   "order by DepartNO"),
                    {{QStringLiteral("u"), user}});
    }
    // An update file in the program folder, written as the SQLite file the update reads.
    void writeUpdateFile(const QString& name, const QList<QStringList>& rowsIn) {
        db::ConnectionSpec spec;
        spec.database = programDir() + QLatin1Char('/') + name;
        auto file = db::Connection::open(spec);
        file->exec(QStringLiteral(
            "create table NewPrgMod (NewPrgModName_EN varchar(50), OldPrgModName_EN varchar(50), "
            "PrgModName_CN varchar(50), FlagCode varchar(10), ColItemNO integer, "
            "RowItemNO integer, IsHide integer, SoftType varchar(10))"));
        // Each input row holds the new code, old code, name and row number. FlagCode 'A001',
        // ColItemNO 9 and IsHide 0 are fixed, so {"FMSY_EXTRA", "", "新功能", "7"} becomes a module
        // row reading "新功能|9|7".
        for (const QStringList& r : rowsIn)
            file->exec(QStringLiteral("insert into NewPrgMod values (:n, :o, :c, 'A001', 9, :r, 0, null)"),
                       {{QStringLiteral("n"), r[0]},
                        {QStringLiteral("o"), r[1]},
                        {QStringLiteral("c"), r[2]},
                        {QStringLiteral("r"), r[3].toInt()}});
    }
    QStringList runUpdate(QWidget* w) {
        // If the handler never runs, this stays empty and the split returns a single empty string,
        // which is what the missing-file test expects.
        QString report;
        onNextDialog([&](QDialog* d) {
            click(d, "btnStart");
            // The report is read before Close, while the dialog still exists.
            report = child<QPlainTextEdit>(d, "edtReport")->toPlainText();
            click(d, "btnClose");
        });
        click(w, "btnUpdateMould");
        return report.split(QLatin1Char('\n'));
    }
};

// The source "Admin" differs in case from the login "admin". The copy gives u2 one row per module
// with all seven flags set and all three departments, and leaves u2's own sy_Users row unchanged.
TEST_P(CopyAndUpdate, CopyFromAdminGivesEveryModuleAndDepartmentAndKeepsTheUser) {
    addUser(QStringLiteral("u2"));
    grant(QStringLiteral("u2"), QStringLiteral("FMBS_CLASS"), 0, 1);
    QWidget* w = editing(QStringLiteral("u2"));
    copy(w, QStringLiteral("Admin"), QStringLiteral("u2"));
    EXPECT_TRUE(prompts->anyContains(QStringLiteral("权限复制成功!")));
    EXPECT_EQ(count(QStringLiteral(
                  "select count(*) from sy_UsersFlagList where UserID='u2' and CanNew=1 and "
                  "CanEdit=1 and CanDelete=1 and CanSeek=1 and CanPrint=1 and CanExport=1 and CanCheck=1")),
              modules());
    EXPECT_EQ(count(QStringLiteral("select count(*) from sy_UsersFlagList where UserID='u2'")), modules());
    EXPECT_EQ(departsOf(QStringLiteral("u2")),
              (QStringList{QStringLiteral("001|1"), QStringLiteral("002|1"), QStringLiteral("003|1")}));
    EXPECT_EQ(rows(QStringLiteral("select IsEnabled, NoLimitForDepart from sy_Users where UserID='u2'")),
              QStringList{QStringLiteral("1|F")});
    // The lookup uses a module name in a different case from the stored one and still finds the
    // copied CanCheck.
    EXPECT_EQ(myGetThisUserFlag(QStringLiteral("u2"), QStringLiteral("fmFee_FeeDesk"), QString(), 1, &conn())
                  .CanCheck,
              1);
    // The window shows what was copied, and saving the user afterwards keeps it.
    auto* depts = child<QTableView>(w, "DBGridEhDepart");
    for (const char* d : {"001", "002", "003"})
        EXPECT_EQ(cell(depts, gridRow(depts, 1, QString::fromLatin1(d)), 0), QStringLiteral("√")) << d;
    auto* flags = child<QTableView>(w, "GridFlag");
    // Column 1 is the CanNew column; u2 was granted CanNew 0 on this module before the copy.
    EXPECT_EQ(cell(flags, gridRow(flags, 0, QStringLiteral("班级资料")), 1),
              QStringLiteral("√")); // 新增, 0 before
    click(w, "btnSave");
    EXPECT_EQ(departsOf(QStringLiteral("u2")),
              (QStringList{QStringLiteral("001|1"), QStringLiteral("002|1"), QStringLiteral("003|1")}));
    EXPECT_EQ(count(QStringLiteral("select count(*) from sy_UsersFlagList where UserID='u2'")), modules());
}

TEST_P(CopyAndUpdate, CopyBetweenUsersReplacesTheTargetsRightsAndNeverWipesTheSource) {
    addUser(QStringLiteral("u1"));
    addUser(QStringLiteral("u2"));
    addUser(QStringLiteral("u3"));
    grant(QStringLiteral("u1"), QStringLiteral("FMBS_CLASS"), 1, 0);
    grantDepart(QStringLiteral("u1"), QStringLiteral("003"));
    grant(QStringLiteral("u2"), QStringLiteral("FMBS_MAJOR"));
    grantDepart(QStringLiteral("u2"), QStringLiteral("001"));
    QWidget* w = editing(QStringLiteral("u2"));

    // Codes are compared ignoring case, so copying "U2" onto "u2" is refused and u2's rights stay
    // as granted.
    copy(w, QStringLiteral("U2"), QStringLiteral("u2"));
    EXPECT_TRUE(prompts->anyContains(QStringLiteral("目标用户不能与来源用户相同!")));
    EXPECT_EQ(rightsOf(QStringLiteral("u2")), QStringList{QStringLiteral("FMBS_MAJOR|1|1|0|1|0|0|0")});

    // Copying replaces the target's rights and departments rather than merging them: u2 loses
    // FMBS_MAJOR and department 001, while the source keeps its own rows.
    copy(w, QStringLiteral("u1"), QStringLiteral("U2"));
    EXPECT_EQ(rightsOf(QStringLiteral("u2")), QStringList{QStringLiteral("FMBS_CLASS|1|0|0|1|0|0|0")});
    EXPECT_EQ(departsOf(QStringLiteral("u2")), QStringList{QStringLiteral("003|1")});
    EXPECT_EQ(rightsOf(QStringLiteral("u1")), QStringList{QStringLiteral("FMBS_CLASS|1|0|0|1|0|0|0")});

    // A source without rows leaves the target without rights and grants.
    copy(w, QStringLiteral("u3"), QStringLiteral("u2"));
    EXPECT_TRUE(rightsOf(QStringLiteral("u2")).isEmpty());
    EXPECT_TRUE(departsOf(QStringLiteral("u2")).isEmpty());

    // An unknown code is refused.
    prompts->clear();
    // The prompts were cleared just before, so anyContains sees only this copy's prompts.
    copy(w, QStringLiteral("nobody"), QStringLiteral("u2"));
    EXPECT_TRUE(prompts->anyContains(QStringLiteral("无此用户!")));
}

TEST_P(CopyAndUpdate, ModuleUpdateRenamesAddsAndReports) {
    addUser(QStringLiteral("u1"));
    grant(QStringLiteral("u1"), QStringLiteral("FMBS_DEPART"));
    const int before = modules();
    // Three rows: a rename of FMBS_DEPART to a new mixed-case code, a new code with no old one,
    // and an existing code with a new name.
    writeUpdateFile(
        QStringLiteral("NewPrgMod.dat"),
        {{QStringLiteral("fmbs_DepartNew"), QStringLiteral("FMBS_DEPART"), QStringLiteral("科系资料"),
          QStringLiteral("2")},
         {QStringLiteral("FMSY_EXTRA"), QString(), QStringLiteral("新功能"), QStringLiteral("7")},
         {QStringLiteral("FMBS_CLASS"), QString(), QStringLiteral("班级(新名)"), QStringLiteral("4")}});
    QWidget* w = load(801);
    ASSERT_NE(w, nullptr);
    const QStringList report = runUpdate(w);
    // Each file row gives an update line, even when its old code is empty, and the code not yet
    // listed also gives an added line. The rename replaces FMBS_DEPART, so only one module is
    // gained.
    EXPECT_EQ(report, (QStringList{
                          QStringLiteral("成功：更新原来的旧模块代码成功。旧模块代码:FMBS_DEPART"),
                          QStringLiteral("成功：更新原来的旧模块代码成功。旧模块代码:"),
                          QStringLiteral("成功：新增新模块代码成功。新模块代码:FMSY_EXTRA"),
                          QStringLiteral("成功：更新原来的旧模块代码成功。旧模块代码:"),
                          QString(),
                          QStringLiteral("-----------------------"),
                          QStringLiteral("更新完毕！"),
                      }));
    EXPECT_EQ(modules(), before + 1);
    EXPECT_EQ(count(QStringLiteral("select count(*) from sy_PrgMod where PrgModName_EN='FMBS_DEPART'")), 0);
    EXPECT_EQ(rows(QStringLiteral("select PrgModName_CN, ColItemNO, RowItemNO from sy_PrgMod where "
                                  "PrgModName_EN='FMSY_EXTRA'")),
              QStringList{QStringLiteral("新功能|9|7")});
    EXPECT_EQ(scalar(QStringLiteral("select PrgModName_CN from sy_PrgMod where PrgModName_EN='FMBS_CLASS'"))
                  .toString(),
              QStringLiteral("班级资料")); // an existing module keeps its values
    // The user's right moved with the module, stored in capitals, and still reaches the window.
    EXPECT_EQ(rows(QStringLiteral("select PrgModName_EN from sy_UsersFlagList where UserID='u1'")),
              QStringList{QStringLiteral("FMBS_DEPARTNEW")});
    // The lookup uses the mixed-case code from the file, while the right is stored in capitals.
    EXPECT_EQ(myGetThisUserFlag(QStringLiteral("u1"), QStringLiteral("fmbs_DepartNew"), QString(), 1, &conn())
                  .NoRight,
              0);

    // A second run adds nothing.
    const QStringList again = runUpdate(w);
    // On the second run FMSY_EXTRA already exists, so nothing is added and all three rows report
    // an update.
    EXPECT_EQ(again.filter(QStringLiteral("新增新模块")).size(), 0);
    EXPECT_EQ(again.filter(QStringLiteral("成功：更新原来的旧模块代码成功")).size(), 3);
    EXPECT_EQ(modules(), before + 1);
}

TEST_P(CopyAndUpdate, ModuleUpdateWithoutFileSaysWhichFileIsMissing) {
    QWidget* w = load(801);
    ASSERT_NE(w, nullptr);
    const QStringList report = runUpdate(w);
    EXPECT_TRUE(prompts->anyContains(QStringLiteral("找不到模块更新文件！")));
    // The prompt names NewPrgMod.mdb, the first of the two file names tried.
    EXPECT_TRUE(prompts->lastText().contains(QStringLiteral("NewPrgMod.mdb")));
    EXPECT_EQ(report, QStringList{QString()});

    // "NewPrgMod.mdb" comes before "NewPrgMod.dat"; a file that is not a module list is reported.
    QFile bad(programDir() + QStringLiteral("/NewPrgMod.mdb"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("not a database at all, just some text that is long enough to not be a header");
    bad.close();
    writeUpdateFile(QStringLiteral("NewPrgMod.dat"),
                    {{QStringLiteral("FMSY_EXTRA"), QString(), QStringLiteral("x"), QStringLiteral("1")}});
    prompts->clear();
    runUpdate(w);
    // The unreadable .mdb is reported, and the valid .dat is not used in its place, so FMSY_EXTRA
    // is not added.
    EXPECT_TRUE(prompts->lastText().startsWith(QStringLiteral("无法读取模块更新文件")));
    EXPECT_EQ(count(QStringLiteral("select count(*) from sy_PrgMod where PrgModName_EN='FMSY_EXTRA'")), 0);
}

// Each test runs once for every database kind that TAVU_DB_KINDS yields.
INSTANTIATE_TEST_SUITE_P(Db, CopyAndUpdate, TAVU_DB_KINDS, TAVU_DB_KIND_NAME);

} // namespace
} // namespace tavu::test
