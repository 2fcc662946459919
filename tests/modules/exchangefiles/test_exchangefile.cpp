#include "modules/edubase/exchangefile.h"
#include "platform/db/connection.h"
#include "platform/db/dberror.h"
#include "platform/db/transaction.h"
#include "tests/support/scriptedprompter.h"

#include <QFile>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <stdexcept>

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

namespace {

// Every value of a file's table in stored order, with its storage class: what another program
// reading the file sees.
QStringList fileRows(db::Connection& file, const QString& table, int columns) {
    QSqlQuery q(file.db());
    QStringList parts;
    for (int i = 0; i < columns; ++i)
        parts << QStringLiteral("typeof(c%1) || ':' || quote(c%1)").arg(i);
    // The columns by position: the table's own names are read from its declaration.
    const QSqlRecord rec = file.db().record(table);
    QString sql = QStringLiteral("select ") + parts.join(QStringLiteral(" || ' ' || ")) +
                  QStringLiteral(" from (select ");
    QStringList named;
    for (int i = 0; i < rec.count(); ++i)
        named << QStringLiteral("\"%1\" as c%2").arg(rec.fieldName(i)).arg(i);
    sql += named.join(QStringLiteral(", ")) + QStringLiteral(" from \"%1\" order by rowid)").arg(table);
    EXPECT_TRUE(q.exec(sql)) << sql.toStdString();
    QStringList out;
    while (q.next())
        out << q.value(0).toString();
    return out;
}

QString declaration(db::Connection& file, const QString& table) {
    return file.scalar(QStringLiteral("select sql from sqlite_master where name = :t"), {{"t", table}})
        .toString();
}

struct CopyFixture {
    QTemporaryDir dir;
    std::unique_ptr<db::Connection> live;
    QVector<edubase::FileColumn> columns;
    QStringList names{"Code", "Num", "Amount", "Photo", "Born", "Remark", "ExportUserID"};
    QStringList picked{"Code", "Num", "Amount", "Photo", "Born", "Remark", "?"};
    const QString rest = QStringLiteral("from t where Dep = ? order by rowid");
    QVector<QVariant> binds{QStringLiteral("管理员"), QStringLiteral("001")};

    CopyFixture() {
        live = db::Connection::open(fileSpec(dir.filePath(QStringLiteral("live.db"))));
        live->exec(
            QStringLiteral("create table t (Code varchar(15) collate nocase, Dep varchar(3), Num integer, "
                           "Amount float, Photo blob, Born datetime, Remark text)"));
        live->exec(QStringLiteral("create index t_dep on t (Dep, Code)"));
        // Stored in another order than the index's (the copy keeps the stored order); of every kind a value
        // that a careless copy changes: a code with leading zeros, a text in a number column, a number in a
        // text column, binary data with a zero byte, no value at all.
        live->exec(QStringLiteral(
            "insert into t values "
            "('Z9', '001', 9007199254740993, 1e300, x'7f', '2024-02-29 23:59:59', 'x' || char(10) || 'y'), "
            "('0012', '001', 7, 1.5, x'00ff01', '2024-09-01 08:00:00', '备注'), "
            "('B2', '002', 1, 2.0, null, null, 'other department'), "
            "('a1', '001', null, -0.25, x'', null, ''), "
            "('A1', '001', 'seven', 3, null, '2025-01-31', 42)"));
        QSqlQuery probe(live->db());
        probe.exec(QStringLiteral("select Code, Num, Amount, Photo, Born, Remark from t where 1=0"));
        columns = edubase::fileColumnsOf(QStringLiteral("t"), probe.record());
        columns << edubase::FileColumn{QStringLiteral("ExportUserID"), QStringLiteral("导出人"),
                                       ColumnKind::Text, 15, false};
    }
    QString filePath(const char* name) const { return dir.filePath(QString::fromUtf8(name)); }
};

} // namespace

// The same rows written row by row through the file's own connection and in one statement through
// the database's: the file holds the same declaration, values, storage classes and order.
TEST(ExchangeFile, ACopyInOneStatementWritesWhatTheRowByRowCopyWrites) {
    test::PrompterScope prompts;
    CopyFixture f;
    const QString byRow = f.filePath("byrow.db"), inOne = f.filePath("inone.db");
    ASSERT_EQ(edubase::CreateMDB(byRow, QString()), 1);
    ASSERT_EQ(edubase::CreateMDB(inOne, QString()), 1);
    QList<int> toldByRow, toldInOne;
    {
        auto file = db::Connection::open(fileSpec(byRow));
        const auto built = edubase::buildExchangeTable(*file, QStringLiteral("T"), f.columns);
        edubase::FileTableWriter writer(*file, QStringLiteral("T"), built.columns);
        EXPECT_EQ(writer.copyRows(*f.live, QStringLiteral("select ") + f.picked.join(", ") + " " + f.rest,
                                  f.binds, [&](int n) { return toldByRow << n, true; }),
                  4);
    }
    {
        edubase::AttachedFile attached(*f.live, inOne);
        ASSERT_TRUE(attached.active());
        db::Transaction tx(*f.live);
        const auto built = edubase::buildExchangeTable(*f.live, QStringLiteral("T"), f.columns,
                                                       edubase::AttachedFile::schema());
        EXPECT_EQ(edubase::copyInOneStatement(*f.live, edubase::AttachedFile::schema() + QStringLiteral(".T"),
                                              built.columns, f.picked, f.rest, f.binds,
                                              [&](int n) { return toldInOne << n, true; }),
                  4);
        tx.commit();
    }
    EXPECT_EQ(toldInOne, (QList<int>{1, 2, 3, 4}));
    EXPECT_EQ(toldInOne, toldByRow);
    auto a = db::Connection::open(fileSpec(byRow));
    auto b = db::Connection::open(fileSpec(inOne));
    EXPECT_EQ(declaration(*b, QStringLiteral("T")), declaration(*a, QStringLiteral("T")));
    const QStringList rows = fileRows(*a, QStringLiteral("T"), 7);
    ASSERT_EQ(rows.size(), 4);
    // In stored order; a code that looks like a number stays text, a text in a number column stays
    // text, a large integer stays exact.
    EXPECT_TRUE(rows[0].startsWith(QStringLiteral("text:'Z9' integer:9007199254740993 real:1.0e+300")))
        << rows[0].toStdString();
    EXPECT_TRUE(rows[1].startsWith(QStringLiteral("text:'0012' integer:7 real:1.5 blob:X'00FF01'")))
        << rows[1].toStdString();
    EXPECT_TRUE(rows[3].startsWith(QStringLiteral("text:'A1' text:'seven' real:3.0 null:NULL")))
        << rows[3].toStdString();
    EXPECT_TRUE(rows[3].endsWith(QStringLiteral("text:'管理员'"))) << rows[3].toStdString();
    EXPECT_EQ(fileRows(*b, QStringLiteral("T"), 7), rows);
    // The file is let go: the database's connection holds no other file.
    EXPECT_EQ(f.live->scalar(QStringLiteral("select count(*) from pragma_database_list")).toInt(), 1);
}

TEST(ExchangeFile, ACopyInOneStatementStopsWhenToldAndPassesOnAFailure) {
    test::PrompterScope prompts;
    CopyFixture f;
    const QString path = f.filePath("x.db");
    ASSERT_EQ(edubase::CreateMDB(path, QString()), 1);
    const QString into = edubase::AttachedFile::schema() + QStringLiteral(".T");
    const auto build = [&] {
        return edubase::buildExchangeTable(*f.live, QStringLiteral("T"), f.columns,
                                           edubase::AttachedFile::schema())
            .columns;
    };
    edubase::AttachedFile attached(*f.live, path);
    ASSERT_TRUE(attached.active());
    {
        // Told to stop after two rows: the count told last comes back, the caller rolls back.
        db::Transaction tx(*f.live);
        QList<int> told;
        EXPECT_EQ(edubase::copyInOneStatement(*f.live, into, build(), f.picked, f.rest, f.binds,
                                              [&](int n) { return told << n, n < 2; }),
                  2);
        EXPECT_EQ(told, (QList<int>{1, 2}));
        EXPECT_EQ(f.live->scalar(QStringLiteral("select count(*) from ") + into).toInt(), 0);
    }
    {
        // A failure of the step ends the statement and reaches the caller as it was thrown.
        db::Transaction tx(*f.live);
        const auto cols = build();
        EXPECT_THROW(edubase::copyInOneStatement(*f.live, into, cols, f.picked, f.rest, f.binds,
                                                 [](int n) -> bool {
                                                     if (n == 3) throw std::runtime_error("gauge");
                                                     return true;
                                                 }),
                     std::runtime_error);
        // A refused statement is told as the database's error.
        EXPECT_THROW(edubase::copyInOneStatement(*f.live, into, cols, f.picked,
                                                 QStringLiteral("from nowhere"), {}, {}),
                     db::DbError);
        // Without anyone told, every row goes.
        EXPECT_EQ(edubase::copyInOneStatement(*f.live, into, cols, f.picked, f.rest, f.binds, {}), 4);
    }
    // Nothing of the rolled back work reached the file.
    auto file = db::Connection::open(fileSpec(path));
    EXPECT_FALSE(file->hasTable(QStringLiteral("T")));

    // A file is not attached inside an open transaction, nor the database to itself.
    db::Transaction open(*f.live);
    EXPECT_FALSE(edubase::AttachedFile(*f.live, f.filePath("y.db")).active());
    open.rollback();
    EXPECT_FALSE(edubase::AttachedFile(*f.live, f.filePath("live.db")).active());
}
