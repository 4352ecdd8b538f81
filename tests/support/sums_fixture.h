// A project with bills, items and payment applications written straight into
// the tables, for the sums and milestones suites: bills take any name, kind
// and pay basis, and instructions and milestones can be stored as rows.
#pragma once

#include <optional>
#include <string>

#include "support/valuation_fixture.h"

namespace corvane::testing {

class SumsFixture : public ValuationFixture {
 protected:
  // A bill with the given name, kind and pay basis.
  int32_t add_named_bill(const std::string& name, const std::string& kind = "measured",
                         std::optional<std::string> pay = std::nullopt, int32_t sort = 0) {
    const int32_t id = add_bill(Bill{.no = name, .sort = sort, .pay = std::move(pay)});
    insert("UPDATE bills SET name = ?2, kind = ?3 WHERE id = ?1", id, name, kind);
    return id;
  }

  // A stored instruction; amount as money text.
  int32_t add_instruction(int32_t item, const std::string& ref, const std::string& date, const std::string& amount,
                          bool deleted = false, std::optional<int32_t> project_id = std::nullopt) {
    const std::string now = now_timestamp();
    return insert(
        "INSERT INTO ps_instructions (uuid, project_id, item_id, ref, date, amount_c, created_at, updated_at, "
        "deleted_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?7, ?8)",
        new_ulid(), project_id.value_or(project), item, ref, date, cents(amount), now,
        deleted ? std::optional<std::string>(now) : std::nullopt);
  }

  struct StoredMilestone {
    std::string no{};
    std::optional<int32_t> item{};
    std::optional<std::string> planned{}, achieved{};
    std::string evidence{}, evidence_ref{};
  };
  int32_t add_milestone(const StoredMilestone& m) {
    const std::string now = now_timestamp();
    return insert(
        "INSERT INTO milestones (uuid, project_id, no, description, item_id, planned_date, achieved_date, evidence, "
        "evidence_ref, created_at, updated_at) VALUES (?1, ?2, ?3, '', ?4, ?5, ?6, ?7, ?8, ?9, ?9)",
        new_ulid(), project, m.no, m.item, m.planned, m.achieved, m.evidence, m.evidence_ref, now);
  }

  // A member of the project with these roles and edition, signed in.
  void sign_in_member(const std::string& username, std::vector<std::string> roles, const std::string& edition = "full",
                      bool member = true) {
    const int32_t id = create_user(username, std::move(roles), edition);
    if (member) add_member(project, id);
    sign_in(username);
  }
};

}  // namespace corvane::testing
