/*
 * Builds the table of register definitions on first use and finds entries in it by key text. Two
 * small helpers make the column entries, build_defs lays them out, and register_defs hands the
 * same table to its callers, find_register_def among them. The column keys are a contract with the
 * row evaluation, which reads entered values and writes computed ones under these names. The Money
 * kind decides which columns get a total.
 */
#include "domain/registers/defs.h"

#include <initializer_list>
#include <string>
#include <vector>

namespace corvane {
namespace {

// The column gets an empty option list. Passing true for computed marks a column whose text
// compute_register_columns works out, such as "score", which is p times i.
ColDef col(const char* key, const char* label, ColKind kind, bool computed = false) {
  return ColDef{key, label, kind, computed, {}};
}
// The options are copied into strings that the ColDef owns, so the braced list may end with the
// call. A choice column made here is not marked as computed.
ColDef select(const char* key, const char* label, std::initializer_list<const char*> options) {
  return ColDef{key, label, ColKind::Select, false, std::vector<std::string>(options.begin(), options.end())};
}
// Stands in for a bare true at the end of a col call, so that the table shows which columns are
// worked out.
constexpr bool kComputed = true;

// A computed column added here also needs its value written in compute_register_columns under the
// same key, as the flag alone produces no text. Status and option texts are compared literally in
// row_warning: renaming "Closed", "Pricing" or the type "Risk" would change which rows are
// flagged, without any compile error.
std::array<RegisterDef, kRegisterCount> build_defs() {
  using K = ColKind;
  // The evaluation reads these texts back as numbers and multiplies them, so a score picked from
  // the options lies between 1 and 25. P 3 with I 5 gives 15, the lowest score that raises the
  // high-risk warning.
  const std::initializer_list<const char*> one_to_five = {"1", "2", "3", "4", "5"};
  // The order of the entries is also the order in which register_list_with_counts returns them. An
  // entry beyond kRegisterCount does not compile, so the constant has to grow along with the
  // table.
  return {{
      {RegisterKey::Risk,
       "Risk & opportunity",
       "R-",
       {"Open", "Mitigating", "Closed", "Occurred"},
       {select("type", "Type", {"Risk", "Opportunity"}), col("description", "Description", K::Long),
        col("category", "Category", K::Text), col("owner", "Owner", K::Text), select("p", "P (1-5)", one_to_five),
        select("i", "I (1-5)", one_to_five), col("score", "Score", K::Int, kComputed),
        col("impact", "Impact value", K::Money), col("prob", "Prob. %", K::Pct), col("emv", "EMV", K::Money, kComputed),
        col("response", "Response / mitigation", K::Long)}},
      {RegisterKey::Claims,
       "Claims & EOT",
       "CL-",
       {"Draft", "Notified", "Submitted", "Under assessment", "Agreed", "Rejected", "Closed"},
       {col("event", "Event / claim", K::Long), col("clause", "Clause", K::Text),
        col("event_date", "Event date", K::Date), col("notice_date", "Notice date", K::Date),
        col("time_bar", "Time-bar", K::Date, kComputed), col("eot_claimed", "EOT claimed (d)", K::Int),
        col("eot_granted", "EOT granted (d)", K::Int), col("claimed", "Claimed", K::Money),
        col("assessed", "Assessed", K::Money), col("agreed", "Agreed", K::Money)}},
      {RegisterKey::Bonds,
       "Bonds, guarantees & insurances",
       "BG-",
       {"Active", "Extended", "Released", "Expired"},
       {select("type", "Type",
               {"Performance bond", "Advance payment guarantee", "Retention bond", "Bid bond", "Contractor's all risks",
                "Third-party liability", "Workmen's compensation", "Other"}),
        col("issuer", "Bank / insurer", K::Text), col("amount", "Amount", K::Money), col("issued", "Issued", K::Date),
        col("expiry", "Expiry", K::Date), col("days_to_expiry", "Days to expiry", K::Int, kComputed),
        col("notes", "Notes", K::Long)}},
      {RegisterKey::Tenders,
       "Tender register (bid / no-bid)",
       "T-",
       {"Received", "Pricing", "Submitted", "Won", "Lost", "Declined"},
       {col("tender", "Tender / project", K::Text), col("client", "Client", K::Text),
        col("consultant", "Consultant", K::Text), col("location", "Location", K::Text),
        col("estimated", "Estimated value", K::Money), col("received", "Received", K::Date),
        col("closing", "Closing", K::Date), col("days_to_close", "Days to close", K::Int, kComputed),
        select("decision", "Bid / no-bid", {"Bid", "No-bid", "Pending"}), col("reason", "Reason", K::Long),
        col("price", "Price submitted", K::Money), col("margin", "Margin %", K::Pct)}},
      {RegisterKey::Clarifications,
       "Tender clarifications, addenda & qualifications",
       "Q-",
       {"Open", "Answered", "Closed"},
       {select("type", "Type", {"Clarification", "Addendum", "Qualification"}),
        col("subject", "Subject / question", K::Long), col("raised", "Raised", K::Date),
        col("response", "Response", K::Long), col("answered", "Answered", K::Date),
        col("days_open", "Days open", K::Int, kComputed), col("price_impact", "Price impact", K::Money)}},
      {RegisterKey::Dayworks,
       "Dayworks",
       "DW-",
       {"Draft", "Submitted", "Signed", "Certified", "Rejected"},
       {col("date", "Date", K::Date), col("work", "Work done", K::Long), col("labour", "Labour", K::Money),
        col("plant", "Plant", K::Money), col("materials", "Materials", K::Money), col("addon", "Add-on %", K::Pct),
        col("total", "Total", K::Money, kComputed), select("signed", "Signed by engineer", {"Yes", "No"}),
        col("in_ipc", "In IPC", K::Text)}},
      {RegisterKey::Contra,
       "Contra-charges & back-charges",
       "CC-",
       {"Proposed", "Agreed", "Deducted", "Disputed", "Withdrawn"},
       {col("date", "Date", K::Date), col("party", "Subcontractor / supplier", K::Text),
        col("reason", "Reason", K::Long), col("amount", "Amount", K::Money),
        col("deducted_in", "Deducted in", K::Text)}},
      {RegisterKey::Commitments,
       "Commitments (POs & subcontract orders)",
       "PO-",
       {"Open", "Partly invoiced", "Invoiced", "Closed", "Cancelled"},
       {col("party", "Supplier / subcontractor", K::Text), col("description", "Description", K::Long),
        col("cost_code", "Cost code", K::Text), col("order_date", "Order date", K::Date),
        col("committed", "Committed", K::Money), col("invoiced", "Invoiced", K::Money), col("paid", "Paid", K::Money),
        col("uninvoiced", "Uninvoiced", K::Money, kComputed)}},
      {RegisterKey::PriceAdjustment,
       "Price adjustment (cl. 13.8)",
       "PA-",
       {"Draft", "Submitted", "Certified"},
       {col("period", "Period", K::Text), col("value", "Value of work", K::Money), col("lo", "Labour base", K::Number),
        col("ln", "Labour current", K::Number), col("eo", "Plant & fuel base", K::Number),
        col("en", "Plant & fuel current", K::Number), col("mo", "Materials base", K::Number),
        col("mn", "Materials current", K::Number), col("pn", "Factor Pn", K::Number, kComputed),
        col("adjustment", "Adjustment", K::Money, kComputed)}},
  }};
}

}  // namespace

const std::array<RegisterDef, kRegisterCount>& register_defs() {
  // Built by the first call, exactly once even if several threads arrive together, and kept until
  // the program ends. Callers may therefore hold on to the reference, or to a pointer from
  // find_register_def.
  static const std::array<RegisterDef, kRegisterCount> defs = build_defs();
  return defs;
}

// Compares the text of each entry's enum key in turn. The result points into the shared table, so
// the caller does not own it and must test it for null before use.
const RegisterDef* find_register_def(std::string_view key) {
  for (const RegisterDef& def : register_defs()) {
    if (enum_text(def.key) == key) return &def;
  }
  return nullptr;
}

CommandError unknown_register_error() { return CommandError::invalid("Unknown register."); }

}  // namespace corvane
