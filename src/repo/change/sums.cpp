// The sum finder, the statement of sums and the instructions. Nothing here is
// stored but the instructions: the statement is worked out on every read.
#include "repo/change/sums.h"

// Has to stand before the include: pcre2.h maps plain names such as pcre2_compile to the functions
// for this unit width, here the 8-bit ones that UTF-8 text needs.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "domain/change/sum_figures.h"
#include "domain/valuation/valuation.h"
#include "repo/common/checks.h"
#include "repo/common/rows.h"
#include "repo/common/soft_delete.h"
#include "repo/project_write.h"
#include "util/clock.h"
#include "util/json_text.h"
#include "util/numbers.h"
#include "util/text.h"
#include "util/ulid.h"

namespace corvane {
namespace {

// A Unicode-aware pattern, compiled once per process and shared by every
// thread; each thread keeps its own match data.
class SharedPattern {
 public:
  // With PCRE2_UTF and PCRE2_UCP, word boundaries, spaces and case follow Unicode, so an accented
  // letter next to "PS" counts as part of the word. If the pattern does not compile, code_ stays
  // null; the error code and offset are not kept.
  explicit SharedPattern(std::string_view pattern) {
    int error = 0;
    PCRE2_SIZE offset = 0;
    code_ = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(), PCRE2_UTF | PCRE2_UCP, &error,
                          &offset, nullptr);
    // The JIT only speeds matching up; without it the interpreter answers the same.
    if (code_) pcre2_jit_compile(code_, PCRE2_JIT_COMPLETE);
  }
  ~SharedPattern() { pcre2_code_free(code_); }
  // The object owns the compiled code, and a copy would free it a second time.
  SharedPattern(const SharedPattern&) = delete;
  SharedPattern& operator=(const SharedPattern&) = delete;

  // Found anywhere in the text. Text that is not valid UTF-8 never matches.
  bool found_in(std::string_view text) const {
    // A pattern that did not compile finds nothing; a null code must not reach pcre2_match.
    if (!code_) return false;
    // One block per thread serves all patterns, since it is overwritten by each match and nothing
    // is read back from it. Room for one pair of offsets is enough because only found or not found
    // is asked.
    thread_local std::unique_ptr<pcre2_match_data, decltype(&pcre2_match_data_free)> data(
        pcre2_match_data_create(1, nullptr), &pcre2_match_data_free);
    const int rc =
        pcre2_match(code_, reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), 0, 0, data.get(), nullptr);
    // Zero is a match too: it means the offsets did not all fit. The group at the end of the
    // provisional sum pattern needs a second pair, so a text found through "PS" gives 0, and
    // testing for more than 0 would lose it.
    return rc >= 0;
  }

 private:
  pcre2_code* code_ = nullptr;
};

const SharedPattern& provisional_sum_pattern() {
  // Matches "Provisional Sum", "PS", "P.S" and "P.S." in either case. The boundaries keep out
  // "UPS" and "PSI". In "P.S. for lifts" the last dot is given up again, as the boundary lies
  // between the S and that dot.
  static const SharedPattern p(R"((?i)provisional sum|\bP\.?S\.?(\b|$))");
  return p;
}

const SharedPattern& prime_cost_pattern() {
  // "Prime cost" is enough by itself, with or without a space, but the short form needs the word
  // after it: "PC sum" and "P.C. Sum" match, a bare "PC" does not.
  static const SharedPattern p(R"((?i)prime\s*cost|\bP\.?C\.?\s*sum)");
  return p;
}

// Answers the date in the form Date writes, because the queries compare it with stored dates as
// text. Absent or blank means today; unreadable text is an error.
Result<std::string> statement_cutoff(const std::optional<std::string>& cutoff) {
  const std::string_view trimmed = cutoff ? trim_ws(*cutoff) : std::string_view();
  if (trimmed.empty()) return local_today().to_string();
  CVZ_TRY_ASSIGN(const Date d, parse_required_date(trimmed, "Cut-off"));
  return d.to_string();
}

// The highest-numbered certified or paid application up to the cut-off.
Result<std::optional<int32_t>> reference_application(Connection& conn, int32_t project_id, const std::string& cutoff) {
  // The number decides, not the date. If No. 3 is certified and No. 4 only submitted, No. 3 is
  // taken; an application whose cut-off falls on the very day still counts.
  auto st = conn.query(
      "SELECT id FROM periods WHERE project_id = ?1 AND deleted_at IS NULL AND status IN ('certified', 'paid') "
      "AND cutoff <= ?2 ORDER BY no DESC LIMIT 1",
      project_id, cutoff);
  if (!st.ok()) return std::move(st).error();
  CVZ_TRY_ASSIGN(const bool row, st->step());
  // Having no such application is normal early in a project; state_one then works with a certified
  // quantity of zero and no issued value.
  if (!row) return std::optional<int32_t>();
  CVZ_TRY_ASSIGN(const int32_t id, st->checked_int32(0));
  return std::optional<int32_t>(id);
}

// The values the reference application was issued with for the sums: its
// rate of that day, an instructed amount to the cent. Read in one pass over
// its rows, which hold the whole BoQ.
Result<std::unordered_map<int32_t, Decimal>> issued_sum_values(Connection& conn, std::optional<int32_t> reference,
                                                               const std::vector<SumItem>& sums) {
  std::unordered_map<int32_t, Decimal> out;
  if (!reference || sums.empty()) return out;
  std::vector<int32_t> ids;
  for (const auto& sum : sums) ids.push_back(sum.item_id);
  // The ids travel as one JSON array in a single parameter, so the statement text stays the same
  // however many sums there are.
  CVZ_TRY_ASSIGN(Statement st, conn.query("SELECT boq_item_id, appr_value_c FROM issued_items WHERE period_id = ?1 "
                                          "AND boq_item_id IN (SELECT value FROM json_each(?2))",
                                          *reference, dump_json(nlohmann::json(ids))));
  CVZ_TRY_STATUS(for_each_row(st, [&] { out[st.int32(0)] = money_from_cents(st.int64(1)); }));
  return out;
}

// Works out one line of the statement: the instructions up to the cut-off are added up in cents,
// the certified quantity and issued value come from the reference application, and state_sum makes
// the figures from them.
Result<SumRow> state_one(Connection& conn, const SumItem& sum, const std::string& cutoff,
                         std::optional<int32_t> reference, const std::unordered_map<int32_t, Decimal>& issued_values) {
  // An aggregate without grouping answers one row even when nothing matches, so a sum without
  // instructions gives 0 cents and a count of 0, and expect_row holds.
  CVZ_TRY_ASSIGN(Statement spent, conn.cached("SELECT COALESCE(SUM(amount_c), 0), COUNT(*) FROM ps_instructions "
                                              "WHERE item_id = ?1 AND deleted_at IS NULL AND date <= ?2"));
  spent.bind_all(sum.item_id, cutoff);
  CVZ_TRY_STATUS(spent.expect_row());
  const int64_t instructed_cents = spent.int64(0);
  CVZ_TRY_ASSIGN(const int32_t count, spent.checked_int32(1));
  Decimal certified_qty;
  std::optional<Decimal> issued;
  if (reference) {
    CVZ_TRY_ASSIGN(Statement q, conn.cached("SELECT appr_qty_s FROM period_quantities "
                                            "WHERE period_id = ?1 AND boq_item_id = ?2"));
    q.bind_all(*reference, sum.item_id);
    CVZ_TRY_ASSIGN(const bool row, q.step());
    // An item the application has no row for keeps a certified quantity of zero.
    if (row) certified_qty = quantity_from_scaled(q.int64(0));
    // Left empty when the application issued no value for the item, so that state_sum can tell
    // this from an issued value of zero.
    if (auto kept = issued_values.find(sum.item_id); kept != issued_values.end()) issued = kept->second;
  }
  CVZ_TRY_ASSIGN(const SumFigures f, state_sum(sum.qty, sum.rate, instructed_cents, certified_qty, issued));
  // Filled by position, so the order must follow the fields of SumRow. The closing false is the
  // deleted mark, which load_ps_statement sets afterwards.
  return SumRow{sum.item_id,
                sum.reference,
                sum.description,
                sum.bill,
                sum.prime_cost ? SumKind::PrimeCost : SumKind::ProvisionalSum,
                format_money(f.allowance),
                format_money(f.instructed),
                format_money(f.balance),
                format_money(f.certified),
                format_money(f.adjustment),
                f.check,
                count,
                false};
}

// The sums deleted from the BoQ (the item, or its bill) that live
// instructions are still issued against, in BoQ order. What was instructed
// stays on the statement; the allowance went with the item.
Result<std::vector<SumItem>> deleted_sum_items(Connection& conn, int32_t project_id) {
  // The instructions are tested with IN and not joined, so an item with three live instructions
  // still comes back once.
  CVZ_TRY_ASSIGN(
      Statement st,
      conn.query("SELECT i.id, i.ref, i.description, b.name, i.rate_s FROM boq_items i "
                 "JOIN bills b ON b.id = i.bill_id WHERE i.project_id = ?1 AND "
                 "(i.deleted_at IS NOT NULL OR b.deleted_at IS NOT NULL) AND i.id IN (SELECT item_id "
                 "FROM ps_instructions WHERE project_id = ?1 AND deleted_at IS NULL) ORDER BY b.sort, i.sort",
                 project_id));
  std::vector<SumItem> out;
  CVZ_TRY_STATUS(for_each_row(st, [&]() -> Status {
    CVZ_TRY_ASSIGN(const int32_t id, st.checked_int32(0));
    const std::string_view description = st.text_view(2);
    const std::string_view bill_name = st.text_view(3);
    // The views point into the current row and are copied before the next step makes them invalid.
    // The quantity is given as zero, while the rate is the item's own.
    out.push_back(SumItem{id, st.text(1), std::string(description), std::string(bill_name), Decimal(),
                          quantity_from_scaled(st.int64(4)), is_prime_cost(description, bill_name)});
    return {};
  }));
  return out;
}

// Whether the item is one of the project's deleted from the BoQ, itself or
// with its bill.
Result<bool> is_deleted_item(Connection& conn, int32_t project_id, int32_t item_id) {
  CVZ_TRY_ASSIGN(Statement st, conn.query("SELECT EXISTS(SELECT 1 FROM boq_items i JOIN bills b ON b.id = i.bill_id "
                                          "WHERE i.id = ?1 AND i.project_id = ?2 AND "
                                          "(i.deleted_at IS NOT NULL OR b.deleted_at IS NOT NULL))",
                                          item_id, project_id));
  CVZ_TRY_STATUS(st.expect_row());
  return st.boolean(0);
}

// Reads columns by position: the order must stay that of the select list in load_ps_instructions.
Instruction instruction_of(const Statement& st) {
  Instruction in;
  in.id = st.int32(0);
  in.item_id = st.int32(1);
  in.reference = st.text(2);
  in.date = st.text(3);
  in.description = st.text(4);
  in.amount = format_cents(st.int64(5));
  if (auto q = st.opt_int64(6)) in.qty = format_scaled(*q);
  return in;
}

nlohmann::json optional_json(const auto& v) { return v ? nlohmann::json(*v) : nlohmann::json(nullptr); }

// The instruction as received, for the audit trail (keys in alphabetical order).
nlohmann::json instruction_audit(const Instruction& in) {
  // Amount and quantity are the texts as received, not the cents and scaled quantity that go into
  // the row.
  return nlohmann::json{
      {"id", optional_json(in.id)},    {"itemId", in.item_id}, {"ref", in.reference},         {"date", in.date},
      {"description", in.description}, {"amount", in.amount},  {"qty", optional_json(in.qty)}};
}

// An instruction's values as they are stored.
struct StoredInstruction {
  std::string reference;
  std::string date;
  // Whole cents: an amount of 1250.50 is kept as 125050.
  int64_t amount_c = 0;
  // Empty is stored as null, for an instruction without a quantity.
  std::optional<int64_t> qty_s;
};

// Checks the item first, then reference, date, amount and quantity, and answers the first failure.
// It only reads, so it can run before the project write begins.
Result<StoredInstruction> validate_instruction(Connection& conn, int32_t project_id, const Instruction& in) {
  CVZ_TRY_ASSIGN(const std::vector<SumItem> sums, load_sum_items(conn, project_id));
  bool is_sum = false;
  for (const auto& sum : sums) is_sum = is_sum || sum.item_id == in.item_id;
  if (!is_sum) {
    // An instruction whose sum was deleted since saves with its link as it
    // is; no instruction takes a deleted sum anew, and a live item that is no
    // sum any more takes none.
    CVZ_TRY_ASSIGN(const bool kept,
                   keeps_item_link(conn, project_id, in.item_id, ItemLinkKind::SumInstructions, in.id));
    bool deleted = false;
    // A kept link alone is not enough: the item must also be deleted. A live item that stopped
    // being a sum is refused even for an instruction that already points to it.
    if (kept) {
      CVZ_TRY_ASSIGN(deleted, is_deleted_item(conn, project_id, in.item_id));
    }
    if (!deleted) return CommandError::invalid("Instructions are issued against provisional or prime cost sum items.");
  }
  StoredInstruction out;
  out.reference = trim_ws_copy(in.reference);
  if (out.reference.empty()) return CommandError::invalid("Instruction reference is required.");
  CVZ_TRY_ASSIGN(const Date date, parse_required_date(in.date, "Instruction date"));
  out.date = date.to_string();
  CVZ_TRY_ASSIGN(const Decimal amount, parse_number_input(in.amount, "Amount"));
  CVZ_TRY_ASSIGN(out.amount_c, scale_money_or_error(amount, "Amount"));
  // A quantity of blanks counts as none and is not an error, unlike a blank reference.
  const std::string_view qty = in.qty ? trim_ws(*in.qty) : std::string_view();
  if (!qty.empty()) {
    CVZ_TRY_ASSIGN(const Decimal q, parse_number_input(qty, "Quantity"));
    CVZ_TRY_ASSIGN(const int64_t scaled, scale_quantity_or_error(q, "Quantity"));
    out.qty_s = scaled;
  }
  return out;
}

}  // namespace

namespace {

// "Provisional" on its own, as in a bill of "Provisional and Prime Cost Sums".
const SharedPattern& provisional_word_pattern() {
  // Separate from provisional_sum_pattern because that one also decides in is_sum_item what is a
  // sum. The bare word only sways the kind: "Provisional quantity of rock" does not become a sum
  // by it.
  static const SharedPattern p(R"((?i)\bprovisional\b)");
  return p;
}

// What one text says of a sum's kind; a text naming both kinds says nothing
// for prime cost.
enum class KindSign { None, ProvisionalSum, PrimeCost };
KindSign kind_sign(std::string_view text) {
  // For "Provisional and Prime Cost Sums" both flags are true, the second through the bare word,
  // and the answer is ProvisionalSum. "Prime cost sum for tiles" sets only the first and gives
  // PrimeCost.
  const bool pc = prime_cost_pattern().found_in(text);
  const bool ps = provisional_sum_pattern().found_in(text) || provisional_word_pattern().found_in(text);
  if (pc && !ps) return KindSign::PrimeCost;
  if (ps || pc) return KindSign::ProvisionalSum;
  return KindSign::None;
}

}  // namespace

// The item's own description decides; its bill's name only when the
// description names neither kind, since one bill often holds both kinds.
bool is_prime_cost(std::string_view description, std::string_view bill_name) {
  // "Prime cost sum for tiles" is prime cost even in a bill named "Provisional Sums". "Sanitary
  // fittings" names no kind, so in a bill named "Prime Cost Sums" it is prime cost through the
  // bill.
  const KindSign own = kind_sign(description);
  if (own != KindSign::None) return own == KindSign::PrimeCost;
  return kind_sign(bill_name) == KindSign::PrimeCost;
}

// One sign is enough: the basis, the kind of the bill, or either name. Because the bill's name
// counts, every item in a bill called "Provisional Sums" is taken as a sum, whatever its
// description says.
bool is_sum_item(std::string_view basis, std::string_view bill_kind, std::string_view description,
                 std::string_view bill_name) {
  if (basis == "ps" || bill_kind == "ps") return true;
  const SharedPattern& ps = provisional_sum_pattern();
  const SharedPattern& pc = prime_cost_pattern();
  return ps.found_in(description) || ps.found_in(bill_name) || pc.found_in(description) || pc.found_in(bill_name);
}

// Both the statement and the check of an instruction go through this list, so an item that
// is_sum_item turns down has no live line on the statement and takes no new instruction. Without a
// contract row both of them fail as well.
Result<std::vector<SumItem>> load_sum_items(Connection& conn, int32_t project_id) {
  std::string contract_type;
  {
    auto st = conn.query("SELECT type FROM contracts WHERE project_id = ?1", project_id);
    if (!st.ok()) return std::move(st).error();
    CVZ_TRY_STATUS(st->expect_row());
    contract_type = st->text(0);
  }
  auto st = conn.query(
      "SELECT i.id, i.ref, i.description, b.name, b.kind, i.basis, b.pay, i.qty_s, i.rate_s FROM boq_items i "
      "JOIN bills b ON b.id = i.bill_id WHERE i.project_id = ?1 AND i.deleted_at IS NULL AND b.deleted_at IS NULL "
      "AND i.is_summary = 0 ORDER BY b.sort, i.sort",
      project_id);
  if (!st.ok()) return std::move(st).error();
  std::vector<SumItem> sums;
  while (true) {
    CVZ_TRY_ASSIGN(const bool row, st->step());
    if (!row) break;
    const std::string_view description = st->text_view(2);
    const std::string_view bill_name = st->text_view(3);
    const std::string basis = effective_basis(st->opt_text(5), st->opt_text(6), contract_type);
    // Sorted out here and not in the query, since the basis is worked out from three sources and
    // the names are matched by pattern.
    if (!is_sum_item(basis, st->text_view(4), description, bill_name)) continue;
    CVZ_TRY_ASSIGN(const int32_t id, st->checked_int32(0));
    sums.push_back(SumItem{id, st->text(1), std::string(description), std::string(bill_name),
                           quantity_from_scaled(st->int64(7)), quantity_from_scaled(st->int64(8)),
                           is_prime_cost(description, bill_name)});
  }
  return sums;
}

// Joins the live sums and the deleted ones into one list, so that both are stated by the same code
// against the same date and reference application.
Result<std::vector<SumRow>> load_ps_statement(Connection& conn, const Session& s, int32_t project_id,
                                              const std::optional<std::string>& cutoff) {
  CVZ_TRY_STATUS(require_module_access(conn, s, WindowKey::PsSums, Access::Read, true, project_id));
  CVZ_TRY_ASSIGN(const std::string date, statement_cutoff(cutoff));
  CVZ_TRY_ASSIGN(const std::optional<int32_t> reference, reference_application(conn, project_id, date));
  CVZ_TRY_ASSIGN(const std::vector<SumItem> sums, load_sum_items(conn, project_id));
  CVZ_TRY_ASSIGN(const std::vector<SumItem> deleted, deleted_sum_items(conn, project_id));
  std::vector<SumItem> all = sums;
  all.insert(all.end(), deleted.begin(), deleted.end());
  // Fetched for all sums at once, ahead of the loop, which then needs only a lookup for each.
  CVZ_TRY_ASSIGN(const auto issued, issued_sum_values(conn, reference, all));
  std::vector<SumRow> rows;
  rows.reserve(all.size());
  for (std::size_t i = 0; i < all.size(); ++i) {
    CVZ_TRY_ASSIGN(SumRow row, state_one(conn, all[i], date, reference, issued));
    // Position tells the two groups apart, as the live sums were put in first: with 5 live and 2
    // deleted, rows 5 and 6, counting from 0, are marked.
    row.deleted = i >= sums.size();
    rows.push_back(std::move(row));
  }
  return rows;
}

Result<std::vector<Instruction>> load_ps_instructions(Connection& conn, const Session& s, int32_t project_id) {
  CVZ_TRY_STATUS(require_module_access(conn, s, WindowKey::PsSums, Access::Read, true, project_id));
  // Reads no items, so instructions whose sum has been deleted are listed like the others.
  auto st = conn.query(
      "SELECT id, item_id, ref, date, description, amount_c, qty_s FROM ps_instructions "
      "WHERE project_id = ?1 AND deleted_at IS NULL ORDER BY date, ref",
      project_id);
  if (!st.ok()) return std::move(st).error();
  std::vector<Instruction> out;
  while (true) {
    CVZ_TRY_ASSIGN(const bool row, st->step());
    if (!row) break;
    out.push_back(instruction_of(*st));
  }
  return out;
}

Result<int32_t> upsert_ps_instruction(Connection& conn, const Session& s, int32_t project_id, int32_t version,
                                      const Instruction& in) {
  CVZ_TRY_STATUS(require_module_access(conn, s, WindowKey::PsSums, Access::Write, true, project_id));
  // Input that fails here never reaches the project write.
  CVZ_TRY_ASSIGN(const StoredInstruction v, validate_instruction(conn, project_id, in));
  return with_project_write(conn, project_id, version, [&](ProjectWrite& w) -> Result<int32_t> {
    const std::string now = now_timestamp();
    int32_t id = 0;
    if (in.id) {
      // The id comes from the caller, while access was checked for project_id alone; the
      // instruction has to belong to that project before it is changed.
      CVZ_TRY_ASSIGN(const int32_t owner, project_of_record(conn, RecordTable::PsInstructions, *in.id));
      if (owner != project_id) return CommandError::not_found("Instruction not found.");
      id = *in.id;
      CVZ_TRY_STATUS(
          conn.execute("UPDATE ps_instructions SET item_id = ?2, ref = ?3, date = ?4, description = ?5, amount_c = ?6, "
                       "qty_s = ?7, updated_at = ?8 WHERE id = ?1",
                       id, in.item_id, v.reference, v.date, in.description, v.amount_c, v.qty_s, now));
    } else {
      CVZ_TRY_STATUS(conn.execute(
          "INSERT INTO ps_instructions (uuid, project_id, item_id, ref, date, description, amount_c, qty_s, "
          "created_at, updated_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?9)",
          new_ulid(), project_id, in.item_id, v.reference, v.date, in.description, v.amount_c, v.qty_s, now));
      // Must be read straight after the insert and before the audit call, which may insert a row
      // of its own.
      id = static_cast<int32_t>(conn.last_insert_rowid());
    }
    // A failing audit is returned as the failure of the save.
    CVZ_TRY_STATUS(w.audit(s, "ps_instruction", id, "save", std::nullopt, instruction_audit(in)));
    return id;
  });
}

// The amount leaves the instructed total at once, as the queries here read only live instructions.
// A sum already deleted from the BoQ drops off the statement with its last live instruction.
Status delete_ps_instruction(Connection& conn, const Session& s, int32_t id, int32_t version) {
  return soft_delete_record(conn, s, RecordTable::PsInstructions, WindowKey::PsSums, id, version);
}

}  // namespace corvane
