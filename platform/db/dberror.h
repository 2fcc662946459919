#pragma once

#include <QString>
#include <QStringList>
#include <stdexcept>

namespace tavu::db {

// Any failure of the data layer: a refused statement, a lost connection, a conflict in a batch.
class DbError : public std::runtime_error {
public:
    explicit DbError(const QString& text) : std::runtime_error(text.toStdString()), m_text(text) {}
    const QString& text() const noexcept { return m_text; }

private:
    QString m_text;
};

// A batch update or delete found its row changed or removed by someone else. It names the table and
// the key of the row as the data set knows them; whoever knows what the user calls them tells it
// again in those words (describe()).
class ConflictError : public DbError {
public:
    // keyColumns and keyValues run in parallel: the key's columns and the row's values as texts.
    ConflictError(const QString& table, const QStringList& keyColumns, const QStringList& keyValues)
        : DbError(describe(table, keyColumns, keyValues)), m_table(table), m_keyColumns(keyColumns),
          m_keyValues(keyValues) {}

    const QString& table() const noexcept { return m_table; }
    const QStringList& keyColumns() const noexcept { return m_keyColumns; }
    const QStringList& keyValues() const noexcept { return m_keyValues; }
    // The message of a conflict: the table and each key column as given, with the row's values.
    static QString describe(const QString& table, const QStringList& keyColumns,
                            const QStringList& keyValues) {
        QStringList parts;
        for (qsizetype i = 0; i < keyColumns.size(); ++i)
            parts << keyColumns[i] + QLatin1Char('=') + keyValues.value(i);
        return QStringLiteral("数据已被其他用户修改或删除（表 %1，关键字 %2），请重新打开后再修改！")
            .arg(table, parts.join(QStringLiteral("，")));
    }

private:
    QString m_table;
    QStringList m_keyColumns;
    QStringList m_keyValues;
};

// Thrown by a before-post hook to refuse a post silently (the hook has told the user why).
class AbortPost : public std::exception {
public:
    const char* what() const noexcept override { return "post aborted"; }
};

} // namespace tavu::db
