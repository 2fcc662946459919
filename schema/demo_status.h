#pragma once

namespace tavu::db {
class Connection;
}

namespace tavu::schema {

// The status records of the demonstration school. Every student the generated register already
// shows as suspended, dropped out or transferred out gets the approved document and the history line
// that put him there (one suspended student has come back since); besides, each of the eight kinds of
// status change has one approved document with its effects on the student and one pending document
// waiting for approval. A few awards and punishments are recorded, every graduated class has its
// graduation row, and the head count of each class is the number of its students still on the
// register.
void addDemoStatus(db::Connection& conn);

} // namespace tavu::schema
