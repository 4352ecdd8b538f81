// The services every write path shares: the optimistic lock on a project (a
// change quotes the version it saw and raises it by one) and the look-up of
// the project a record belongs to. They work on the caller's
// connection, inside the caller's transaction.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "auth/audit.h"
#include "util/result.h"
#include "util/sqlite.h"

namespace corvane {

// The version of a live project; "Project not found." for a missing or deleted one.
Result<int32_t> read_project_version(Connection& conn, int32_t project_id);

// Compares the version the caller saw with the stored one (either direction
// differing is a conflict that reports the stored version), then raises it by
// one and stamps updated_at. Returns the new version.
Result<int32_t> bump_project_version(Connection& conn, int32_t project_id, int32_t expected_version);

// Begins the write transaction of a change to a project (BEGIN IMMEDIATE).
// When another writer still holds the database after the busy wait, the
// answer is `conflict` with the version stored at that moment: the other
// writer is in the middle of changing the project.
Result<Transaction> begin_project_write(Connection& conn, int32_t project_id);

// The tables whose rows are looked up by id alone; each has project_id and deleted_at.
enum class RecordTable {
  Bills,
  BoqItems,
  Variations,
  PsInstructions,
  Milestones,
  EngStages,
  InspectionRequests,
  MeasurementSheets,
  Staff,
  Positions,
  Expenses,
};
inline constexpr RecordTable kRecordTables[] = {
    RecordTable::Bills,      RecordTable::BoqItems,  RecordTable::Variations,         RecordTable::PsInstructions,
    RecordTable::Milestones, RecordTable::EngStages, RecordTable::InspectionRequests, RecordTable::MeasurementSheets,
    RecordTable::Staff,      RecordTable::Positions, RecordTable::Expenses,
};
std::string_view record_table_name(RecordTable table);

// The project of a live record; "Record not found." for a missing or deleted one.
Result<int32_t> project_of_record(Connection& conn, RecordTable table, int32_t record_id);

}  // namespace corvane
