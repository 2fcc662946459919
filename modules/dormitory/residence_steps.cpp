#include "modules/dormitory/residence_steps.h"

#include "platform/db/command.h"
#include "platform/db/connection.h"
#include "platform/db/dberror.h"
#include "platform/db/transaction.h"

#include <exception>

namespace tavu::hulvane {

QString checkedBedColumn(int bed) {
    if (bed < 1 || bed > kBedColumnCount) return {};
    return QStringLiteral("NO") + QString::number(bed);
}

int bedNumberOf(const QVariant& value, bool* ok) {
    bool good = false;
    const int n = value.isNull() ? 0 : value.toString().trimmed().toInt(&good);
    if (ok) *ok = good;
    return good ? n : 0;
}

QString clearAllBedsText() {
    QString s = QStringLiteral(" Set NO1=NULL ");
    for (int k = 2; k <= kBedColumnCount; ++k)
        s += QStringLiteral(",NO%1=NULL ").arg(k);
    return s;
}

QString execStep(db::Connection& conn, const QString& sql, const QVariantMap& params) {
    try {
        db::Transaction step(conn);
        db::Command cmd(conn, sql);
        for (auto it = params.constBegin(); it != params.constEnd(); ++it)
            cmd.bind(it.key(), it.value());
        cmd.exec();
        step.commit();
        return {};
    } catch (const db::DbError& e) {
        return e.text();
    } catch (const std::exception& e) {
        return QString::fromLocal8Bit(e.what());
    }
}

QString execStep(db::Command& cmd) {
    try {
        db::Transaction step(cmd.connection());
        cmd.exec();
        step.commit();
        return {};
    } catch (const db::DbError& e) {
        return e.text();
    } catch (const std::exception& e) {
        return QString::fromLocal8Bit(e.what());
    }
}

QString execFailureText(const QString& reason, const QString& sql) {
    return QStringLiteral("SQL 语句执行失败!出错原因：\r") + reason + QStringLiteral("\r语句体为:\r") + sql;
}

QString openFailureText(const QString& reason, const QString& sql) {
    return QStringLiteral("SQL 语句查询失败!出错原因：\r") + reason + QStringLiteral("\r语句体为:\r") + sql;
}

} // namespace tavu::hulvane
