#include "modules/edubase/exchangefile.h"

#include "common/msg.h"
#include "platform/db/connection.h"
#include "platform/db/dberror.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QUuid>

namespace tavu::edubase {

using core::ColumnKind;

namespace {

const QString kUnknownMarker = QStringLiteral("类型未知-in-FieldTypeToSQL");

void failCreate(const QString& reason) {
    ErrMsg(QStringLiteral("建立MDB文件失败！原因：\r") + reason);
}

std::optional<ColumnKind> kindOfValueType(QMetaType type) {
    switch (type.id()) {
    case QMetaType::QString:
        return ColumnKind::Text;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return ColumnKind::Integer;
    case QMetaType::Double:
    case QMetaType::Float:
        return ColumnKind::Real;
    case QMetaType::QDate:
        return ColumnKind::Date;
    case QMetaType::QDateTime:
        return ColumnKind::DateTime;
    case QMetaType::QByteArray:
        return ColumnKind::Blob;
    default:
        return std::nullopt;
    }
}

} // namespace

bool isPlainName(const QString& name) {
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]{0,62}$"));
    return re.match(name).hasMatch();
}

int CreateMDB(const QString& fileName, const QString& password) {
    if (!password.isEmpty()) {
        failCreate(QStringLiteral("交换文件不能设置密码。"));
        return -1;
    }
    if (fileName.trimmed().isEmpty()) {
        failCreate(QStringLiteral("没有指定文件名。"));
        return -1;
    }
    const QFileInfo info(fileName);
    if (info.exists()) {
        failCreate(QStringLiteral("文件已存在：%1").arg(fileName));
        return -1;
    }
    if (!info.absoluteDir().exists()) {
        failCreate(QStringLiteral("文件夹不存在：%1").arg(info.absolutePath()));
        return -1;
    }
    const QString name = QStringLiteral("tavu-mdb-%1").arg(QUuid::createUuid().toString(QUuid::Id128));
    QString reason;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(fileName);
        if (!db.open()) {
            reason = db::errorText(db.lastError());
        } else {
            // The file is written at the first change; a version stamp makes it a database at once.
            QSqlQuery q(db);
            if (!q.exec(QStringLiteral("pragma user_version = 1"))) reason = db::errorText(q.lastError());
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(name);
    if (reason.isEmpty() && !QFileInfo::exists(fileName))
        reason = QStringLiteral("文件未能写入：%1").arg(fileName);
    if (!reason.isEmpty()) {
        failCreate(reason);
        return -1;
    }
    return 1;
}

QString FieldTypeToSQL(std::optional<ColumnKind> kind) {
    if (!kind) return QStringLiteral("ftUnknown");
    switch (*kind) {
    case ColumnKind::Code:
    case ColumnKind::Text:
        return QStringLiteral("varchar");
    case ColumnKind::Memo:
        return QStringLiteral("text");
    case ColumnKind::Integer:
    case ColumnKind::Identity:
        return QStringLiteral("integer");
    case ColumnKind::Real:
        return QStringLiteral("Float");
    case ColumnKind::Decimal:
        return QStringLiteral("Real");
    case ColumnKind::Money:
        return QStringLiteral("Money");
    case ColumnKind::Date:
    case ColumnKind::DateTime:
        return QStringLiteral("DateTime");
    case ColumnKind::Blob:
        return QStringLiteral("Blob");
    }
    return kUnknownMarker;
}

QVector<FileColumn> fileColumnsOf(const QString& table, const QSqlRecord& record) {
    const core::TableDesc* desc = core::findTable(table);
    QVector<FileColumn> out;
    out.reserve(record.count());
    for (int i = 0; i < record.count(); ++i) {
        const QSqlField f = record.field(i);
        FileColumn c;
        c.name = f.name();
        c.label = f.name();
        const core::ColumnDesc* cd = desc ? desc->column(f.name()) : nullptr;
        if (cd) {
            c.name = cd->name;
            c.label = cd->caption.isEmpty() ? cd->name : cd->caption;
            c.kind = cd->kind;
            c.length = (cd->kind == ColumnKind::Code || cd->kind == ColumnKind::Text) ? cd->length : 0;
            c.required = cd->has(core::Required) || desc->isKey(cd->name);
        } else {
            c.kind = kindOfValueType(f.metaType());
            c.length = (c.kind == ColumnKind::Text && f.length() > 0) ? f.length() : 0;
        }
        out.push_back(c);
    }
    return out;
}

QStringList carriedColumns(db::Connection& conn, const QString& table) {
    const QSqlRecord rec = conn.db().record(table);
    const core::TableDesc* desc = core::findTable(table);
    QStringList out;
    for (int i = 0; i < rec.count(); ++i) {
        const QString name = rec.fieldName(i);
        if (!isPlainName(name)) continue;
        if (name.compare(QLatin1String("WebPassWord"), Qt::CaseInsensitive) == 0) continue;
        const core::ColumnDesc* cd = desc ? desc->column(name) : nullptr;
        if (cd && cd->has(core::Masked)) continue;
        out << name;
    }
    return out;
}

BuiltTable buildExchangeTable(db::Connection& file, const QString& table,
                              const QVector<FileColumn>& columns) {
    if (!isPlainName(table)) throw db::DbError(QStringLiteral("表名不合规：%1").arg(table));
    const db::Dialect& d = file.dialect();
    BuiltTable built;
    QStringList parts;
    for (const FileColumn& c : columns) {
        const QString type = FieldTypeToSQL(c.kind);
        QString reason;
        if (!isPlainName(c.name))
            reason = QStringLiteral("字段名不合规。");
        else if (type == QLatin1String("ftUnknown") || type == kUnknownMarker)
            reason = QStringLiteral("无法识别的字段类型：%1").arg(type);
        else if (built.columns.contains(c.name, Qt::CaseInsensitive))
            reason = QStringLiteral("字段名重复。");
        if (!reason.isEmpty()) {
            const QString text =
                QStringLiteral("字段建立失败！\r 字段名：%1\r 原因：\r%2").arg(c.label, reason);
            built.refusals << text;
            ErrMsg(text);
            continue;
        }
        QString part = d.quoteIdentifier(c.name) + QLatin1Char(' ') + type;
        const bool sized = type.compare(QLatin1String("DateTime"), Qt::CaseInsensitive) != 0 &&
                           type.compare(QLatin1String("real"), Qt::CaseInsensitive) != 0 &&
                           type.compare(QLatin1String("Float"), Qt::CaseInsensitive) != 0;
        if (sized && c.length > 0) part += QStringLiteral("(%1)").arg(c.length);
        if (!c.required) part += QStringLiteral(" NULL");
        parts << part;
        built.columns << c.name;
    }
    if (parts.isEmpty()) throw db::DbError(QStringLiteral("表 %1 没有可以建立的字段。").arg(table));
    const QString quoted = d.quoteIdentifier(table);
    file.exec(QStringLiteral("drop table if exists ") + quoted);
    built.createSql = QStringLiteral("create table ") + quoted + QStringLiteral(" (") +
                      parts.join(QStringLiteral(", ")) + QStringLiteral(")");
    file.exec(built.createSql);
    return built;
}

} // namespace tavu::edubase
