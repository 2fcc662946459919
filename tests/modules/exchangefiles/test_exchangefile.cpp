#include "modules/edubase/exchangefile.h"
#include "platform/db/connection.h"
#include "platform/db/dberror.h"
#include "tests/support/scriptedprompter.h"

#include <QFile>
#include <QSqlField>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tavu;
using core::ColumnKind;

namespace {
db::ConnectionSpec fileSpec(const QString& path) {
    db::ConnectionSpec s;
    s.database = path;
    return s;
}
} // namespace

TEST(ExchangeFile, FieldTypeToSqlMapsEveryKind) {
    const struct {
        std::optional<ColumnKind> kind;
        const char* type;
    } cases[] = {
        {std::nullopt, "ftUnknown"},    {ColumnKind::Code, "varchar"},      {ColumnKind::Text, "varchar"},
        {ColumnKind::Memo, "text"},     {ColumnKind::Integer, "integer"},   {ColumnKind::Identity, "integer"},
        {ColumnKind::Real, "Float"},    {ColumnKind::Decimal, "Real"},      {ColumnKind::Money, "Money"},
        {ColumnKind::Date, "DateTime"}, {ColumnKind::DateTime, "DateTime"}, {ColumnKind::Blob, "Blob"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(edubase::FieldTypeToSQL(c.kind), QString::fromUtf8(c.type));
}

TEST(ExchangeFile, CreateMakesAnEmptyFileAndRefusesAnExistingOne) {
    test::PrompterScope prompts;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("导出数据_admin.db"));
    EXPECT_EQ(edubase::CreateMDB(path, QString()), 1);
    EXPECT_TRUE(prompts->shown().empty());
    ASSERT_TRUE(QFile::exists(path));
    auto conn = db::Connection::open(fileSpec(path));
    EXPECT_TRUE(conn->tables().isEmpty());
    conn->exec(QStringLiteral("create table OutTables (TableName_EN varchar(50))"));
    conn.reset();

    // The existing file is refused and left as it was.
    EXPECT_EQ(edubase::CreateMDB(path, QString()), -1);
    ASSERT_EQ(prompts->shown().size(), 1u);
    EXPECT_TRUE(prompts->lastText().startsWith(QStringLiteral("建立MDB文件失败！原因：\r")));
    EXPECT_EQ(prompts->shown().front().caption, kCaptionError);
    conn = db::Connection::open(fileSpec(path));
    EXPECT_TRUE(conn->hasTable(QStringLiteral("OutTables")));
    conn.reset();

    // A folder that does not exist, and a password, fail the same way.
    prompts->clear();
    EXPECT_EQ(edubase::CreateMDB(dir.filePath(QStringLiteral("nofolder/x.db")), QString()), -1);
    EXPECT_EQ(edubase::CreateMDB(dir.filePath(QStringLiteral("y.db")), QStringLiteral("pw")), -1);
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("y.db"))));
    EXPECT_EQ(prompts->shown().size(), 2u);
}

TEST(ExchangeFile, BuilderMakesTheColumnsItCanMapAndReportsEachRefusal) {
    test::PrompterScope prompts;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("x.db"));
    ASSERT_EQ(edubase::CreateMDB(path, QString()), 1);
    auto file = db::Connection::open(fileSpec(path));

    QVector<edubase::FileColumn> cols = {
        {QStringLiteral("StudentNO"), QStringLiteral("学号"), ColumnKind::Code, 15, true},
        {QStringLiteral("Remark"), QStringLiteral("备注"), ColumnKind::Memo, 0, false},
        {QStringLiteral("Photo"), QStringLiteral("照片"), ColumnKind::Blob, 0, false},
        {QStringLiteral("Odd"), QStringLiteral("怪字段"), std::nullopt, 0, false},
        {QStringLiteral("Bad;Name"), QStringLiteral("坏名字"), ColumnKind::Text, 10, false},
        {QStringLiteral("Score"), QStringLiteral("成绩"), ColumnKind::Decimal, 2, false},
        {QStringLiteral("InDate"), QStringLiteral("入学日期"), ColumnKind::DateTime, 0, false},
    };
    const auto built = edubase::buildExchangeTable(*file, QStringLiteral("bs_Student"), cols);
    EXPECT_EQ(built.columns, (QStringList{"StudentNO", "Remark", "Photo", "Score", "InDate"}));
    ASSERT_EQ(built.refusals.size(), 2);
    EXPECT_TRUE(built.refusals[0].startsWith(QStringLiteral("字段建立失败！\r 字段名：怪字段\r 原因：\r")));
    EXPECT_TRUE(built.refusals[1].contains(QStringLiteral("坏名字")));
    EXPECT_EQ(prompts->texts(), built.refusals);

    const QSqlRecord rec = file->db().record(QStringLiteral("bs_Student"));
    ASSERT_EQ(rec.count(), 5);
    // Long text and binary data survive the file whole.
    const QString longText(5000, QChar(0x5b57));
    const QByteArray blob("\x00\x01\xff", 3);
    file->exec(QStringLiteral("insert into bs_Student (StudentNO, Remark, Photo) values (:n, :r, :p)"),
               {{"n", "0012"}, {"r", longText}, {"p", blob}});
    EXPECT_EQ(file->scalar(QStringLiteral("select Remark from bs_Student")).toString(), longText);
    EXPECT_EQ(file->scalar(QStringLiteral("select Photo from bs_Student")).toByteArray(), blob);
    // Codes that look like numbers stay text.
    EXPECT_EQ(file->scalar(QStringLiteral("select StudentNO from bs_Student")).toString(),
              QStringLiteral("0012"));

    // Building again replaces the table.
    edubase::buildExchangeTable(*file, QStringLiteral("bs_Student"), {cols[0]});
    EXPECT_EQ(file->db().record(QStringLiteral("bs_Student")).count(), 1);
    EXPECT_EQ(file->scalar(QStringLiteral("select count(*) from bs_Student")).toInt(), 0);

    // No table without a plain name, or without a single column.
    EXPECT_THROW(edubase::buildExchangeTable(*file, QStringLiteral("x; drop table y"), {cols[0]}),
                 db::DbError);
    EXPECT_THROW(edubase::buildExchangeTable(*file, QStringLiteral("Empty"), {cols[3]}), db::DbError);
}
