#include "schema/schema.h"

#include "platform/db/connection.h"

namespace tavu::schema {

int currentVersion(DbRole) { return 0; }
int storedVersion(db::Connection&, DbRole) { return 0; }
void ensureSchema(db::Connection&, DbRole) {}

} // namespace tavu::schema
