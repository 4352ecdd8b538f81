// Contract particulars: the assistant's list read strictly, and accepted
// particulars written into the project's terms with one contract_data row per
// key and source document, all in one transaction under the version lock.
#include "repo/assistant/particulars.h"

#include <map>

#include "repo/project_write.h"
#include "repo/valuation/reads.h"
#include "util/clock.h"
#include "util/numbers.h"
#include "util/text.h"
#include "util/ulid.h"

namespace corvane {

namespace {

// Applies one cleaned particular to the terms; false when its key is not one
// the terms take or its day count is not a whole number.
bool apply_to_terms(Terms& terms, const std::string& key, const std::string& value) {
  static const std::map<std::string, std::string Terms::*, std::less<>> percentages = {
      {"retention_pct", &Terms::retention_pct},
      {"retention_limit_pct", &Terms::retention_limit_pct},
      {"advance_pct", &Terms::advance_pct},
      {"recovery_pct", &Terms::recovery_pct},
      {"vat_pct", &Terms::vat_pct},
  };
  if (auto it = percentages.find(key); it != percentages.end()) {
    terms.*(it->second) = value;
    return true;
  }
  if (key == "commencement") {
    terms.start = value;
    return true;
  }
  if (key == "completion") {
    terms.completion = value;
    return true;
  }
  if (key == "dlp" || key == "payment_days") {
    const auto days = parse_int32_text(value);
    if (!days) return false;
    (key == "dlp" ? terms.dlp_days : terms.pay_days) = *days;
    return true;
  }
  return false;
}

}  // namespace

std::optional<std::vector<AiParticular>> read_ai_particular_list(const JsonIn& value) {
  std::vector<AiParticular> list;
  if (read_json_value(value, list)) return std::nullopt;
  return list;
}

std::string clean_particular_value(const std::string& value) {
  std::string_view v = trim_ws(value);
  while (!v.empty() && v.back() == '%') v.remove_suffix(1);
  return std::string(trim_ws(v));
}

Result<std::vector<std::string>> apply_contract_particulars(Connection& conn, const Session& s, int32_t project_id,
                                                            int32_t version,
                                                            const std::vector<AiParticular>& particulars,
                                                            const std::string& source) {
  CVZ_TRY_STATUS(require_module_access(conn, s, WindowKey::Projects, Access::Write, true, project_id));
  CVZ_TRY_ASSIGN(Terms terms, load_terms(conn, s, project_id));
  std::vector<std::pair<std::string, std::string>> applied;
  for (const auto& p : particulars) {
    std::string value = clean_particular_value(p.value);
    if (apply_to_terms(terms, p.key, value)) applied.emplace_back(p.key, std::move(value));
  }
  // The terms, their rows and both audit events stand or fall together: a
  // failure while recording the rows leaves the terms and version unchanged.
  CVZ_TRY_ASSIGN(Transaction tx, begin_project_write(conn, project_id));
  CVZ_TRY_STATUS(save_terms_in_transaction(conn, s, project_id, version, std::move(terms)));
  const std::string now = now_timestamp();
  std::vector<std::string> keys;
  keys.reserve(applied.size());
  for (const auto& [key, value] : applied) {
    CVZ_TRY_STATUS(conn.execute("DELETE FROM contract_data WHERE project_id = ?1 AND key = ?2 AND source_file = ?3",
                                project_id, key, source));
    CVZ_TRY_STATUS(conn.execute(
        "INSERT INTO contract_data (uuid, project_id, key, value, source_page, source_file, created_at, updated_at) "
        "VALUES (?1, ?2, ?3, ?4, NULL, ?5, ?6, ?6)",
        new_ulid(), project_id, key, value, source, now));
    keys.push_back(key);
  }
  nlohmann::json after = nlohmann::json::object();
  after["keys"] = keys;
  after["source"] = source;
  CVZ_TRY_STATUS(audit_event(conn, s.user_id, project_id, "contract_data", std::nullopt, "apply", std::nullopt, after));
  CVZ_TRY_STATUS(commit_project_write(conn, tx));
  return keys;
}

}  // namespace corvane
