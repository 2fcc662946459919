// The record card opened by a double-click on the drop-out and suspension lists: the base data
// module's library from the program folder, called on a connection of its own.

#include "tests/modules/status_docs/vardosifixture.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <dlfcn.h>

namespace tavu::test {
namespace {

using StatusRecordCardTest = VardosiTest;

// A program folder of the test's own, holding the stand-in as "libPrandel.so" once install() is called.
class ProgramFolder {
public:
    ProgramFolder() : m_old(qgetenv("TAVU_PROGRAM_DIR")) {
        qputenv("TAVU_PROGRAM_DIR", m_dir.path().toLocal8Bit());
    }
    ~ProgramFolder() { qputenv("TAVU_PROGRAM_DIR", m_old); }
    QString library() const { return m_dir.path() + QStringLiteral("/libPrandel.so"); }
    bool install() const { return QFile::copy(QStringLiteral(TAVU_CARD_STANDIN_FILE), library()); }
    // What the stand-in loaded from this folder recorded last; empty when it is not loaded.
    QString record() const {
        void* h = dlopen(QFile::encodeName(library()).constData(), RTLD_NOW | RTLD_NOLOAD);
        if (!h) return QString();
        auto fn = reinterpret_cast<const char* (*)()>(dlsym(h, "StandIn_Record"));
        const QString r = fn ? QString::fromUtf8(fn()) : QString();
        dlclose(h); // only the reference taken here
        return r;
    }

private:
    QTemporaryDir m_dir;
    QByteArray m_old;
};

void doubleClick(QWidget* w) {
    auto* g = w->findChild<QTableView*>(QStringLiteral("DBGridEhMain"));
    ASSERT_NE(g, nullptr);
    QTest::mouseDClick(g->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
}

QString field(const QString& record, const QString& name) {
    for (const QString& part : record.split(QLatin1Char(';')))
        if (part.startsWith(name + QLatin1Char('='))) return part.mid(name.size() + 1);
    return QStringLiteral("<none>");
}

TEST_P(StatusRecordCardTest, ADoubleClickShowsTheStudentsCardOnASecondConnection) {
    ProgramFolder folder;
    addDocument("xj_DropOut", {{"StudentNO", "S2"}, {"LoginUserID", "admin"}, {"OutTypeName", "退学"}});
    QWidget* w = open(208);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(grid(w)->toolTip(), QStringLiteral("在表格上双击，可以查看学籍卡信息。"));

    // Without the library the user is told so.
    doubleClick(w);
    EXPECT_EQ(prompts->texts(), QStringList{QStringLiteral("DLL加载失败！因为加载DLL时返回值为Nil！")});

    ASSERT_TRUE(folder.install());
    prompts->clear();
    doubleClick(w);
    const QString r = folder.record();
    ASSERT_FALSE(r.isEmpty());
    EXPECT_EQ(field(r, "code"), "1051");
    EXPECT_EQ(field(r, "user"), "admin");
    EXPECT_EQ(field(r, "key"), "baseinfo");
    EXPECT_EQ(field(r, "student"), "[S2]");
    EXPECT_EQ(field(r, "app"), "1");
    EXPECT_EQ(field(r, "open"), "1");
    // Another connection than the program's, to the same database.
    EXPECT_NE(field(r, "conn"), QString::number(reinterpret_cast<quintptr>(&conn()), 16));
    EXPECT_EQ(field(r, "database"), conn().spec().database);
    EXPECT_EQ(field(r, "students"), "4");
    EXPECT_TRUE(prompts->texts().isEmpty()) << prompts->texts().join('|').toStdString();

    // Loaded once and kept: the file may go away meanwhile.
    ASSERT_TRUE(QFile::remove(folder.library()));
    addStudent("C01", "S5");
    doubleClick(w);
    EXPECT_EQ(field(folder.record(), "students"), "5");
    EXPECT_TRUE(prompts->texts().isEmpty()) << prompts->texts().join('|').toStdString();
}

TEST_P(StatusRecordCardTest, AnEmptySuspensionListAsksForTheCardWithAnEmptyNumber) {
    ProgramFolder folder;
    ASSERT_TRUE(folder.install());
    QWidget* w = open(209);
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(rows(w), 0);
    doubleClick(w);
    EXPECT_EQ(field(folder.record(), "student"), "[]");
    // The other kinds open no card.
    addDocument("xj_TurnSchOut", {{"StudentNO", "S1"}});
    QWidget* out = open(202);
    ASSERT_EQ(rows(out), 1);
    doubleClick(out);
    EXPECT_EQ(field(folder.record(), "student"), "[]");
    EXPECT_TRUE(prompts->texts().isEmpty()) << prompts->texts().join('|').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Db, StatusRecordCardTest, TAVU_DB_KINDS, TAVU_DB_KIND_NAME);

} // namespace
} // namespace tavu::test
