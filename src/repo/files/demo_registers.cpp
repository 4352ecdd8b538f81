// The demo builder's registers and notices: rows in each of the nine
// registers, valued column by column from the column's kind, and notices
// drafted from the workspace's own templates.
#include "domain/files/demo_lists.h"
#include "domain/registers/defs.h"
#include "repo/files/demo_build.h"
#include "repo/registers/reads.h"

namespace corvane {

namespace dl = demo_lists;

namespace {

// The value of one input column of row r; the draws follow the column's kind.
std::string register_value(DemoBuild& b, const ColDef& col, uint32_t r) {
  switch (col.kind) {
    case ColKind::Text: return col.label + " " + std::to_string(r + 1);
    case ColKind::Long: {
      const std::string subject(dl::kRiskSubjects[b.draw(dl::kRiskSubjects.size())]);
      return subject + " \u2014 " + std::string(dl::kFirms[b.draw(dl::kFirms.size())]);
    }
    case ColKind::Number: return std::to_string(b.draw(500) + 1);
    case ColKind::Money: return std::to_string(b.draw(200) * 1000 + 1000);
    case ColKind::Date: return b.month_end_text(static_cast<int>(r) % b.periods_1);
    case ColKind::Int: return std::to_string(b.draw(60) + 1);
    case ColKind::Pct: return std::to_string(b.draw(86) + 5);
    case ColKind::Select: {
      const uint32_t pick = b.rng.next();
      return col.options.empty() ? std::string() : col.options[pick % col.options.size()];
    }
    case ColKind::Bool: return r % 2 == 0 ? "true" : "false";
  }
  return {};
}

}  // namespace

Status demo_registers_and_notices(DemoBuild& b) {
  for (const RegisterDef& def : register_defs()) {
    for (uint32_t r = 0; r < b.spec.register_rows; ++r) {
      RegisterRowInput row;
      row.reference = def.ref_prefix + demo_padded(r + 1, 3);
      if (!def.statuses.empty()) row.status = def.statuses[r % def.statuses.size()];
      for (const ColDef& col : def.cols)
        if (!col.computed) row.values[col.key] = register_value(b, col, r);
      CVZ_TRY_ASSIGN(const int32_t version, b.version());
      CVZ_TRY_STATUS(upsert_register_row(b.conn, b.session, b.project_id, version, enum_text(def.key), row));
    }
  }
  CVZ_TRY_ASSIGN(const std::vector<NoticeTemplate> templates, load_notice_templates(b.conn, b.session));
  if (templates.empty()) return {};  // nothing to draft from is not an error
  for (uint32_t n = 0; n < b.spec.notices; ++n) {
    const NoticeTemplate& t = templates[n % templates.size()];
    CVZ_TRY_ASSIGN(Notice notice, draft_notice_from_template(b.conn, b.session, b.project_id, t.id.value_or(0)));
    notice.no = "N-" + demo_padded(n + 1, 3);
    const Date event = b.month_end(static_cast<int>(n) % b.periods_1).add_days(-static_cast<int64_t>(b.draw(25) + 1));
    notice.event_date = event.to_string();
    notice.date = event.add_days(b.draw(39) + 2).to_string();
    notice.recipient = "The Engineer";
    notice.status = n % 4 == 0 ? NoticeStatus::Draft : NoticeStatus::Sent;
    CVZ_TRY_ASSIGN(const int32_t version, b.version());
    CVZ_TRY_STATUS(upsert_notice(b.conn, b.session, b.project_id, version, notice));
  }
  return {};
}

}  // namespace corvane
