#pragma once

// libFendrix.so: turns an approved status-change document into its effects on the student (the
// student row, the status text XJUnusual, a line of the status history xj_Unusal and the head counts
// of the classes involved) and, for drop-outs and suspensions, takes them back when the approval is
// revoked. It has no windows.
//
// Two ways in:
//
// 1. In-process, for the status windows (libVardosi.so links this library, run path $ORIGIN): the
//    plain function applyStatusChange() below. It works on the caller's connection inside the
//    caller's transaction and shows nothing; the window shows the message and marks the document,
//    so that the effects and the mark are one unit of work:
//
//        db::Transaction tx(conn);                       // the window begins it
//        const approval::Outcome r = approval::applyStatusChange(
//            conn, {windowName, studentNo, opDate, mode}); // the library works inside it
//        if (!r.ok) {
//            if (!r.message.isEmpty()) ErrMsg(r.message);
//            ErrMsg(QStringLiteral("数据[审核/反审核]失败！"));
//            return;                                     // tx rolls back: nothing written
//        }
//        ... put CheckID/CheckMan/CheckDate on the document and save it on conn ...
//        tx.commit();                                    // effects and mark together
//
//    A test or a tool may call it without an open transaction: it then begins and commits its own.
//
// 2. The C entry DllFendrix (looked up by name), for callers outside this code base. It runs the same
//    rules in a transaction of its own (a savepoint when the caller has one open, so a failure never
//    undoes the caller's work), shows the message in an error box and returns false on any failure;
//    no exception leaves it. Its error boxes go through this library's prompter, which
//    FendrixUseHost() routes to the program's.
//
// The document is picked by the student number and the operation date the caller passes (the date
// part of the document's OPDate): none, or more than one, in the expected state (not approved for an
// approval, approved for a revocation, never one whose student has returned) refuses the call and
// writes nothing.

#include <QString>
#include <cstdint>

namespace tavu {
struct HostScreen;
namespace db {
class Connection;
}
} // namespace tavu

#define TAVU_FENDRIX_API __attribute__((visibility("default")))

namespace tavu::approval {

inline constexpr const char* kLibraryFile = "libFendrix.so";
inline constexpr const char* kDllFendrix = "DllFendrix";
inline constexpr const char* kExitDLL = "ExitDLL";

// One call: the kind window's name (letter case ignored: "fmxj_TurnSchIn", "fmxj_TurnSchOut",
// "fmxj_TurnClass", "fmxj_BorrIn", "fmxj_BorrOut", "fmXj_FailGrade", "fmXj_DropOut", "fmXj_Suspend"),
// the document's StudentNO, its OPDate as text ("yyyy-MM-dd", a time part is ignored; empty picks a
// document without a date) and the mode: 1 approves, any other value revokes (read only for
// drop-outs and suspensions; the other kinds always approve).
struct Request {
    QString windowName;
    QString studentNo;
    QString opDate;
    int mode = 1;
};

// ok: every step was done. Otherwise nothing of the call is left in the database and message holds
// the error box's text (empty for a window name that names no kind: such a call shows nothing).
struct Outcome {
    bool ok = false;
    QString message;
};

// Applies (or revokes) the document on conn. Never throws.
TAVU_FENDRIX_API Outcome applyStatusChange(db::Connection& conn, const Request& request) noexcept;

// The head count ManNum of a class as a student joins it (join) or leaves it, never below 0: the
// step the approvals take, for the returns that move a student too. Throws db::DbError.
TAVU_FENDRIX_API void changeHeadCount(db::Connection& conn, const QString& classNo, bool join);

// The C entry's signatures, for callers that look them up by name.
using DllFendrixFn = bool (*)(const char16_t* userCode, const char16_t* windowName, const char* studentNo,
                              const char* opDate, std::int32_t mode, const char* checkMan,
                              db::Connection* conn);
using ExitDLLFn = void (*)(std::int32_t flag);
using FendrixUseHostFn = void (*)(HostScreen* host);

} // namespace tavu::approval

// Wide texts are null-terminated UTF-16, the others null-terminated UTF-8; a null pointer is the empty
// text; the texts stay the caller's. userCode and checkMan are not read (the caller marks the
// document); opDate picks the document as in Request.
extern "C" {
// 1 approves, any other mode revokes (drop-outs and suspensions only). True when every step was done.
TAVU_FENDRIX_API bool DllFendrix(const char16_t* userCode, const char16_t* windowName, const char* studentNo,
                                 const char* opDate, std::int32_t mode, const char* checkMan,
                                 tavu::db::Connection* conn) noexcept;
// Kept for callers that expect it: there is nothing to set up or release, so it does nothing.
TAVU_FENDRIX_API void ExitDLL(std::int32_t flag) noexcept;
// Sends this library's message boxes to the program's prompter (host->prompter); null does nothing.
TAVU_FENDRIX_API void FendrixUseHost(tavu::HostScreen* host) noexcept;
}
