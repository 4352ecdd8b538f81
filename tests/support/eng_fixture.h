// A project whose engineering settings, stages and deliverables a test writes
// straight into the tables, with payment applications and bills from the
// sums fixture; the view and the writes go through the dispatcher.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "support/sums_fixture.h"

namespace corvane::testing {

// Puts engineering rows in place by direct SQL and reads or changes them through the commands, so
// a test can start from a state it chooses. Two sets of shapes serve this: Stage and Deliverable
// become table rows with figures scaled to stored integers, while stage_json and deliverable_json
// build command arguments with figures left as text. A stage comes before its deliverables, whose
// `stage` takes the id add_stage returns. The save helpers use the version given, or what
// version() gives at the call.
class EngFixture : public SumsFixture {
 protected:
  // Figures as written ("120000", "50").
  void set_settings(const std::string& fee, const std::string& sub = "50", const std::string& appr = "100") {
    // Makes sure the row exists, as the UPDATE below would otherwise match nothing and set
    // nothing. On a second call it is ignored, so columns outside the three figures keep their
    // values.
    insert("INSERT OR IGNORE INTO eng_settings (project_id) VALUES (?1)", project);
    // A fee of "120000" is stored as 12000000 and a share of "50" as 500000.
    insert(
        "UPDATE eng_settings SET fee_c = ?2, earn_on_submission_pct_s = ?3, earn_on_approval_pct_s = ?4 "
        "WHERE project_id = ?1",
        project, cents(fee), scaled(sub), scaled(appr));
  }

  struct Stage {
    std::string name = "Stage";
    std::string share = "0";
    int32_t sort = 0;
    std::optional<int32_t> item{};
    bool deleted = false;
    std::optional<int32_t> project{};
    std::optional<std::string> amount{};  // kept as a fee schedule keeps it ("10000.00")
  };
  int32_t add_stage(const Stage& s) {
    const std::string now = now_timestamp();
    // Stays null when no amount is given, which keeps a stage without an amount apart from one of
    // "0.00".
    std::optional<int64_t> amount_c;
    if (s.amount) amount_c = cents(*s.amount);
    // ?7 serves both created_at and updated_at, and a deleted stage gets the same moment in
    // deleted_at.
    return insert(
        "INSERT INTO eng_stages (uuid, project_id, name, share_pct_s, boq_item_id, sort, created_at, updated_at, "
        "deleted_at, amount_c) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?7, ?8, ?9)",
        new_ulid(), s.project.value_or(project), s.name, scaled(s.share), s.item, s.sort, now,
        s.deleted ? std::optional<std::string>(now) : std::nullopt, amount_c);
  }

  // Dates stored as given, exactly.
  struct Deliverable {
    int32_t stage = 0;
    std::string name = "Drawings";
    std::string weight = "1";
    std::optional<std::string> planned{}, submitted{}, approved{}, override_pct{};
    int32_t sort = 0;
  };
  int32_t add_deliverable(const Deliverable& d) {
    const std::string now = now_timestamp();
    std::optional<int64_t> override_s;
    if (d.override_pct) override_s = scaled(*d.override_pct);
    return insert(
        "INSERT INTO eng_deliverables (uuid, stage_id, name, weight_s, planned, submitted, approved, "
        "earned_override_pct_s, sort, created_at, updated_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?10)",
        new_ulid(), d.stage, d.name, scaled(d.weight), d.planned, d.submitted, d.approved, override_s, d.sort, now);
  }

  Envelope get_eng(const JsonIn& cutoff = nullptr) {
    JsonIn args = {{"projectId", project}};
    // Without a cutoff the key is left out altogether, not sent as null.
    if (!cutoff.is_null()) args["cutoff"] = cutoff;
    return call("get_eng", args);
  }
  Json view(const JsonIn& cutoff = nullptr) {
    auto e = get_eng(cutoff);
    EXPECT_TRUE(is_ok(e)) << message_of(e);
    return e.value;
  }

  // A stage as the window sends it back: every required key present.
  static JsonIn stage_json(std::optional<int32_t> id, const std::string& name, const std::string& share,
                           JsonIn deliverables = JsonIn::array()) {
    // Both branches are wrapped in JsonIn because ?: needs one type. The figures other than the
    // share are fixed, so a test that needs another amount changes the returned object.
    return {{"id", id ? JsonIn(*id) : JsonIn(nullptr)},
            {"name", name},
            {"sharePct", share},
            {"boqItemId", nullptr},
            {"amount", "0.00"},
            {"progressPct", "0"},
            {"earned", "0.00"},
            {"claimedInIpc", false},
            {"deliverables", std::move(deliverables)}};
  }
  Envelope save_stage(const JsonIn& stage, std::optional<int32_t> v = std::nullopt) {
    return call("save_stage", {{"projectId", project}, {"version", v.value_or(version())}, {"stage", stage}});
  }

  struct DeliverableInput {
    std::optional<int32_t> id{};
    int32_t stage = 0;
    std::string name = "Drawings";
    std::string weight = "1";
    std::optional<std::string> planned{}, submitted{}, approved{}, override_pct{};
    std::string transmittal = "";
  };
  static JsonIn deliverable_json(const DeliverableInput& d) {
    // A date or override that is not set goes out as null, with its key still present.
    auto opt = [](const std::optional<std::string>& t) { return t ? JsonIn(*t) : JsonIn(nullptr); };
    return {{"id", d.id ? JsonIn(*d.id) : JsonIn(nullptr)},
            {"stageId", d.stage},
            {"name", d.name},
            {"weight", d.weight},
            {"planned", opt(d.planned)},
            {"submitted", opt(d.submitted)},
            {"approved", opt(d.approved)},
            {"earnedOverridePct", opt(d.override_pct)},
            {"transmittalRef", d.transmittal},
            {"status", "open"},
            {"earnedPct", "0"}};
  }
  // No projectId is sent here; the arguments carry the version and the deliverable with its
  // stageId.
  Envelope save_deliverable(const JsonIn& d, std::optional<int32_t> v = std::nullopt) {
    return call("save_deliverable", {{"version", v.value_or(version())}, {"deliverable", d}});
  }

  int64_t audits(const std::string& entity) {
    return count("SELECT COUNT(*) FROM audit_events WHERE entity = ?1", entity);
  }
};

}  // namespace corvane::testing
