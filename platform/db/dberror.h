#pragma once

#include <QString>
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

// A batch update or delete found its row changed or removed by someone else.
class ConflictError : public DbError {
public:
    using DbError::DbError;
};

// Thrown by a before-post hook to refuse a post silently (the hook has told the user why).
class AbortPost : public std::exception {
public:
    const char* what() const noexcept override { return "post aborted"; }
};

} // namespace tavu::db
