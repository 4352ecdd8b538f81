// The takeover import's run and its sheets. Each sheet loads what already
// exists, reads its rows and writes each new row through the owning area's
// writer, inside the run's transaction; a refused row becomes a finding.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <unordered_map>

#include "auth/session.h"
#include "repo/takeover/reads.h"
#include "repo/takeover/sheets.h"
#include "util/result.h"
#include "util/sqlite.h"
#include "util/text.h"

namespace corvane {

struct TakeoverRun {
  Connection& conn;
  const Session& session;
  int32_t project_id = 0;
  std::filesystem::path path;
  TakeoverSummary summary;
  // IPC number → application. A number the sheet carried only on refused
  // rows maps to nothing, so its payments are refused rather than paid to
  // whatever application happens to hold that number.
  std::unordered_map<std::string, std::optional<int32_t>> ipc_numbers;
  // What the five sheets read and hold together, and the findings of the
  // answer: one quoting a cell's text can take six times its size there.
  ImportBudget budget;

  void finding(size_t sheet, size_t index, std::string text, std::string_view fix = kCorrectTheRow) {
    push_row_finding(summary.findings, TAKEOVER_SHEETS[sheet].name, index, std::move(text), fix);
    charge_last_finding();
  }
  // An imported row whose value was not kept as given.
  void changed(size_t sheet, size_t index, std::string text) {
    push_row_change(summary.findings, TAKEOVER_SHEETS[sheet], index, std::move(text));
    charge_last_finding();
  }
  // The run's refusal once its findings passed the budget.
  Status within_budget() const {
    if (budget.exceeded()) return budget.refusal();
    return {};
  }

 private:
  void charge_last_finding() { budget.add_bytes(preview_bytes(summary.findings.back())); }
};

// The text a finding quotes a value the row gave with.
inline std::string in_quotes(std::string_view text) { return "\"" + std::string(trim_ws(text)) + "\""; }

// The amount as stored amounts read: rounded half away from zero to two
// places; nothing when the text is no number within the decimal range.
std::optional<std::string> comparison_amount(std::string_view text);

Status import_certificates(TakeoverRun& run);
Status import_payments(TakeoverRun& run);
Status import_variations(TakeoverRun& run);
Status import_costs(TakeoverRun& run);
Status import_pool(TakeoverRun& run);

}  // namespace corvane
