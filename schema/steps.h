#pragma once

#include "platform/db/columnnames.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace tavu::db {
class Connection;
}

namespace tavu::schema {

// One upgrade step: the scripts it runs (resource paths such as ":/schema/sql/account/001_foundation.sql"),
// then an optional step of code (seed rows that need the program, such as a hashed password).
struct Step {
    int version = 0;
    QStringList scripts;
    std::function<void(db::Connection&)> after;
    // Run after the scripts in a database that names its columns as the education-bureau edition
    // does (db::ColumnNames::Bureau): the renames of the tables this step made.
    QStringList bureauScripts = {};
};

// An ordered list of steps whose progress is kept under one name in the version table.
// A base track (account, system) owns its database: it refuses a database with tables that carry
// no version of it. An overlay track (the demonstration data) is laid on top of a base track.
struct Track {
    QString name;
    bool base = true;
    std::vector<Step> steps;
};

const Track& accountTrack();
const Track& systemTrack();
const Track& demoTrack();

int latestVersion(const Track& track);
// 0 for an empty database (or an overlay not yet applied); -1 for a database that is not ours.
int storedTrackVersion(db::Connection& conn, const Track& track);
// Runs the steps above the stored version in one transaction; refuses (db::DbError) a newer or
// foreign database without touching it. The column names are chosen when the database is created
// (stored version 0) and kept in the version table; an older database keeps the names it has.
void applyTrack(db::Connection& conn, const Track& track, db::ColumnNames names = db::ColumnNames::School);

// Name of the table that keeps the versions.
inline constexpr const char* kVersionTable = "tavu_SchemaVersion";

} // namespace tavu::schema
