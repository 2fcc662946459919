#pragma once

// The score sheets of the demonstration school, made by code like its students: the first-year
// classes of 2024 in the computer and the machinery departments have a mid-term (audited) and an
// end-of-term sheet for the first term of 2025, with the common courses and two courses of their
// department, totals and ranks. The scores come from a fixed seed, so every demonstration database
// holds the same sheets.

namespace tavu::db {
class Connection;
}

namespace tavu::schema {

// Fills ks_CJMain, ks_CJNote and ks_CJDetail (upgrade step of the demonstration data).
void addDemoScores(db::Connection& conn);

} // namespace tavu::schema
