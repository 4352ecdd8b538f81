/*
 * Holds the catalogue of manual inputs as constant tables and carries it to and from JSON and
 * TypeScript. Option lists feed the field lists, and these feed the catalogue entries, which refer
 * to them by span rather than copying. Lookups return pointers into that one static array, so they
 * stay valid for the whole run. Writing an entry leaves out its table, columns and matching rules;
 * reading one back takes the key alone and restores the rest from the catalogue.
 */
#include "domain/dashboard/input_types.h"

namespace corvane {
namespace {

// Order matters in each option list: select_field_value stores the first entry when a text is
// blank or matches none. The spelling matters as well, because the section filters and counts
// compare with literals such as "High".
constexpr std::string_view kHighMediumLow[] = {"High", "Medium", "Low"};
// "Closed" is the text open_early_warnings tests when a row has no readable closing date.
constexpr std::string_view kWarningStatuses[] = {"Open", "Mitigated", "Closed"};
// "Submitted as VO" takes a variation out of open_anticipated_variations; the other three keep it
// in.
constexpr std::string_view kVariationStatuses[] = {"Anticipated", "Notified", "To be submitted", "Submitted as VO"};
constexpr std::string_view kConcernStatuses[] = {"Open", "In progress", "Resolved"};
constexpr std::string_view kRemarkCategories[] = {"Executive", "Commercial",       "Programme",
                                                  "Payment",   "Quality & safety", "Other"};

// Each entry gives key, label, kind, options and column, in that order. normalise_input_values
// returns its values in the order of this list, so whoever pairs values with columns must walk the
// same list. Key and column may differ: potential_cost is stored in potential_cost_c, as whole
// cents.
constexpr InputField kEarlyWarningFields[] = {
    {"ref", "Ref.", Kind::Text, {}, "ref"},
    {"raised_date", "Raised", Kind::Date, {}, "raised_date"},
    {"title", "Title", Kind::Text, {}, "title"},
    {"description", "Description", Kind::Long, {}, "description"},
    {"raised_by", "Raised by", Kind::Text, {}, "raised_by"},
    {"likelihood", "Likelihood", Kind::Select, kHighMediumLow, "likelihood"},
    {"potential_cost", "Potential cost", Kind::Money, {}, "potential_cost_c"},
    {"potential_delay", "Potential delay (days)", Kind::Int, {}, "potential_delay"},
    {"action", "Action", Kind::Long, {}, "action"},
    {"owner", "Owner", Kind::Text, {}, "owner"},
    {"action_due", "Action due", Kind::Date, {}, "action_due"},
    {"status", "Status", Kind::Select, kWarningStatuses, "status"},
    {"closed_on", "Closed on", Kind::Date, {}, "closed_on"},
};

// The likelihood is a percentage in this type and a choice in early warnings, so the same key goes
// through different conversions. Its column receives the scaled whole number made by
// pct_field_value.
constexpr InputField kVariationFields[] = {
    {"ref", "Ref.", Kind::Text, {}, "ref"},
    {"identified_date", "Identified", Kind::Date, {}, "identified_date"},
    {"title", "Title", Kind::Text, {}, "title"},
    {"reason", "Reason / basis", Kind::Long, {}, "reason"},
    {"estimated", "Estimated value", Kind::Money, {}, "estimated_c"},
    {"likelihood", "Likelihood %", Kind::Pct, {}, "likelihood_s"},
    {"expected_date", "Expected", Kind::Date, {}, "expected_date"},
    {"status", "Status", Kind::Select, kVariationStatuses, "status"},
    {"vo_ref", "VO ref.", Kind::Text, {}, "vo_ref"},
};

constexpr InputField kConcernFields[] = {
    {"area", "Area", Kind::Text, {}, "area"},
    {"raised_date", "Raised", Kind::Date, {}, "raised_date"},
    {"description", "Description", Kind::Long, {}, "description"},
    {"severity", "Severity", Kind::Select, kHighMediumLow, "severity"},
    {"owner", "Owner", Kind::Text, {}, "owner"},
    {"action", "Action", Kind::Long, {}, "action"},
    {"target_date", "Target date", Kind::Date, {}, "target_date"},
    {"status", "Status", Kind::Select, kConcernStatuses, "status"},
};

constexpr InputField kRemarkFields[] = {
    {"date", "Date", Kind::Date, {}, "date"},
    {"category", "Category", Kind::Select, kRemarkCategories, "category"},
    {"text", "Remark", Kind::Long, {}, "text"},
    {"by", "By", Kind::Text, {}, "by_name"},
};

constexpr InputField kOtherInfoFields[] = {
    {"date", "Date", Kind::Date, {}, "date"},
    {"subject", "Subject", Kind::Text, {}, "subject"},
    {"information", "Information", Kind::Long, {}, "information"},
    {"link", "Link", Kind::Text, {}, "link"},
};

// Matching parts are field keys of the type that uses them, looked up in a row's values. Where two
// are listed, both must be filled in for a row to have a match key.
constexpr std::string_view kByRef[] = {"ref"};
constexpr std::string_view kByTitle[] = {"title"};
constexpr std::string_view kByArea[] = {"area"};
constexpr std::string_view kByDateText[] = {"date", "text"};
constexpr std::string_view kByDateSubject[] = {"date", "subject"};

// Entries point at the static arrays above, so copying an InputType is cheap and leaves no
// dangling span. An empty fallback list means the type has no second match key. The keys must
// equal the texts of DashboardInputKind, which the TypeScript type of the key is taken from.
constexpr std::array<InputType, kInputTypeCount> kInputTypes = {{
    {"early_warnings", "Early warnings", "dash_early_warnings", kEarlyWarningFields, kByRef, kByTitle, "EW-"},
    {"anticipated_variations", "Anticipated variations", "dash_anticipated_variations", kVariationFields, kByRef,
     kByTitle, "AV-"},
    {"concerns", "Areas of concern", "dash_concerns", kConcernFields, kByArea, {}, ""},
    {"remarks", "Remarks", "dash_remarks", kRemarkFields, kByDateText, {}, ""},
    {"other_info", "Other information", "dash_other_info", kOtherInfoFields, kByDateSubject, {}, ""},
}};

}  // namespace

const std::array<InputType, kInputTypeCount>& input_types() { return kInputTypes; }

Result<const InputType*> parse_input_type(std::string_view key) {
  for (const InputType& type : kInputTypes) {
    // The comparison is exact, so "Concerns" is not found while "concerns" is.
    if (type.key == key) return &type;
  }
  return CommandError::invalid("Unknown input type.");
}

void Codec<InputField>::write(Json& out, const InputField& v) {
  // Starting from an array makes a field without options write [] rather than null, as the
  // string[] of the TypeScript type requires.
  Json options = Json::array();
  for (std::string_view o : v.options) options.push_back(std::string(o));
  out = Json::object();
  out["key"] = std::string(v.key);
  out["label"] = std::string(v.label);
  out["kind"] = std::string(enum_text(v.kind));
  out["options"] = std::move(options);
}

// Fields are never read from a caller: only a catalogue field's key names one.
std::optional<std::string> Codec<InputField>::read(const JsonIn&, InputField&) {
  return "input fields are not accepted as arguments";
}

std::string Codec<InputField>::ts(TsEmitter& e) {
  const std::string kind = Codec<Kind>::ts(e);
  // The claim guards the declaration, so that several types mentioning InputField do not each add
  // it; the name is returned either way.
  if (e.claim("InputField")) {
    e.add("export interface InputField {\n  key: string;\n  label: string;\n  kind: " + kind +
          ";\n  /** The choices of a select field, in display order; empty for the other kinds. */\n"
          "  options: string[];\n}\n");
  }
  return "InputField";
}

void Codec<InputType>::write(Json& out, const InputType& v) {
  Json fields = Json::array();
  for (const InputField& f : v.fields) {
    Json field;
    Codec<InputField>::write(field, f);
    fields.push_back(std::move(field));
  }
  // Table, match lists and reference prefix are left out on purpose of the output: they have no
  // place in the TypeScript interface below either.
  out = Json::object();
  out["key"] = std::string(v.key);
  out["label"] = std::string(v.label);
  out["fields"] = std::move(fields);
}

// Any label or fields sent along are ignored, so a caller cannot change a definition or bring in
// its own table name. The target is assigned only after the key is found; on an error it keeps its
// former content.
std::optional<std::string> Codec<InputType>::read(const JsonIn& in, InputType& v) {
  if (!in.is_object() || !in.contains("key") || !in["key"].is_string()) return "expected an input type";
  auto type = parse_input_type(in["key"].get<std::string>());
  if (!type.ok()) return type.error().message;
  v = **type;
  return std::nullopt;
}

std::string Codec<InputType>::ts(TsEmitter& e) {
  const std::string kind = Codec<DashboardInputKind>::ts(e);
  const std::string field = Codec<InputField>::ts(e);
  if (e.claim("InputType")) {
    e.add("export interface InputType {\n  key: " + kind + ";\n  label: string;\n  fields: " + field + "[];\n}\n");
  }
  return "InputType";
}

}  // namespace corvane
