// Soft deletion, as every area does it: a row is never removed; its
// deleted_at is stamped and every read passes it over. The table names come
// from the list below, never from a caller's text.
#pragma once

#include <cstdint>
#include <string_view>

#include "app/module_keys.h"
#include "auth/session.h"
#include "repo/project_write.h"
#include "util/result.h"
#include "util/sqlite.h"

namespace corvane {

// The tables whose rows are deleted by a stamp of deleted_at.
enum class DeletedTable {
  Bills,
  BoqItems,
  CodeTypes,
  CodeValues,
  EngDeliverables,
  EngStages,
  EpsNodes,
  Expenses,
  InspectionRequests,
  MeasurementSheets,
  NoticeTemplates,
  Notices,
  PeriodPayments,
  Periods,
  ProductivityLibrary,
  QuoteLines,
  QuotePackages,
  QuoteSuppliers,
  RateAnalyses,
  RateLibrary,
  RegisterRows,
  Resources,
  ScCertificates,
  ScPayments,
  Staff,
  SubcontractLines,
  Subcontractors,
  Subcontracts,
  Udfs,
  Variations,
};

// How a deletion is written beyond deleted_at = `at` on the row of the id.
struct DeleteStamp {
  bool updated_at = false;   // updated_at takes the same time
  bool live_only = false;    // only a row not deleted yet
  bool not_builtin = false;  // only a row that is not built in
};

// The one UPDATE of a deletion; the caller reads conn.changes() where a row
// the conditions pass over means something. Joins the caller's transaction.
Status mark_deleted(Connection& conn, DeletedTable table, int32_t id, std::string_view at, DeleteStamp stamp = {});

// The whole deletion of a live record of a project, for the records whose
// deletion writes no audit event: write access to `module`, then "Record not
// found." for a missing or already deleted record and for a record of a
// project one is not a member of, then the stamp under the project's version
// lock.
Status soft_delete_record(Connection& conn, const Session& s, RecordTable table, WindowKey module, int32_t id,
                          int32_t version);

}  // namespace corvane
