// Another program writing into a database file, as a second office's program does: runs statements
// in a transaction of its own, waiting for the file as long as it is told. Exits with 0 when they
// were written; otherwise says SQLite's words on the standard error.
//
//     otherwriter FILE WAIT_MS SQL
#include <cstdio>
#include <cstdlib>
#include <sqlite3.h>
#include <string>

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: otherwriter FILE WAIT_MS SQL\n");
        return 2;
    }
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(argv[1], &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "%s\n", db ? sqlite3_errmsg(db) : "out of memory");
        sqlite3_close(db);
        return 1;
    }
    sqlite3_busy_timeout(db, std::atoi(argv[2]));
    const std::string sql = std::string("begin immediate; ") + argv[3] + "; commit;";
    char* error = nullptr;
    const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
    if (rc != SQLITE_OK) std::fprintf(stderr, "%s\n", error ? error : sqlite3_errstr(rc));
    sqlite3_free(error);
    sqlite3_close(db);
    return rc == SQLITE_OK ? 0 : 1;
}
