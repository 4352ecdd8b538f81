// Text writers of the BoQ records: one pass over the records straight into
// the answer text. The bytes equal those of the records' JSON writers dumped
// compactly, which the tests hold them to.
#include "domain/boq_records.h"

#include <charconv>

#include "util/text.h"

namespace corvane {
namespace {

void append_int(std::string& out, int64_t v) {
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, r.ptr);
}

// Writes the comma before a key rather than after a value, so an object never ends in a stray
// comma. The caller starts `first` at true for each object; the first call clears it through the
// reference. The key is not escaped, so text that comes from data must go through
// append_json_string instead.
void append_key(std::string& out, std::string_view key, bool& first) {
  if (!first) out.push_back(',');
  first = false;
  out.push_back('"');
  out.append(key);  // keys are fixed ASCII names
  out.append("\":");
}

// An absent value is written as null, so the member stays in the object and 0 remains distinct
// from "not set".
void append_opt_int(std::string& out, const std::optional<int32_t>& v) {
  if (v) append_int(out, *v);
  else out.append("null");
}

void append_opt_string(std::string& out, const std::optional<std::string>& v) {
  if (v) append_json_string(out, *v);
  else out.append("null");
}

void append_bool(std::string& out, bool v) { out.append(v ? "true" : "false"); }

// A bill without a rule still gets its "rule" member, as null. The flag in here is its own: the
// nested object starts its commas afresh, whatever the state of the bill around it.
void append_rule(std::string& out, const std::optional<IdRuleDto>& rule) {
  if (!rule) {
    out.append("null");
    return;
  }
  bool first = true;
  out.push_back('{');
  append_key(out, "prefix", first);
  append_json_string(out, rule->prefix);
  append_key(out, "separator", first);
  append_json_string(out, rule->separator);
  append_key(out, "digits", first);
  append_int(out, rule->digits);
  append_key(out, "start", first);
  append_int(out, rule->start);
  append_key(out, "step", first);
  append_int(out, rule->step);
  out.push_back('}');
}

// The keys and their order mirror the put calls of bills_json. A field added, dropped or moved
// here has to change there too, or the two outputs stop being equal byte for byte.
void append_bill(std::string& out, const BillRow& b) {
  bool first = true;
  out.push_back('{');
  append_key(out, "id", first);
  append_int(out, b.id);
  append_key(out, "no", first);
  append_json_string(out, b.no);
  append_key(out, "name", first);
  append_json_string(out, b.name);
  append_key(out, "kind", first);
  append_json_string(out, b.kind);
  append_key(out, "pay", first);
  append_opt_string(out, b.pay);
  append_key(out, "methodOfMeasurement", first);
  append_json_string(out, b.method_of_measurement);
  append_key(out, "notes", first);
  append_json_string(out, b.notes);
  append_key(out, "sort", first);
  append_int(out, b.sort);
  append_key(out, "amount", first);
  append_json_string(out, b.amount);
  append_key(out, "items", first);
  append_int(out, b.items);
  append_key(out, "rule", first);
  append_rule(out, b.rule);
  out.push_back('}');
}

// Counterpart of items_json, with the same 21 members in the same order. Quantities, rates and
// amounts are already text in the row and go out as JSON strings, so no digit passes through
// floating point.
void append_item(std::string& out, const ItemRow& i) {
  bool first = true;
  out.push_back('{');
  append_key(out, "id", first);
  append_int(out, i.id);
  append_key(out, "billId", first);
  append_int(out, i.bill_id);
  append_key(out, "parentId", first);
  append_opt_int(out, i.parent_id);
  append_key(out, "section", first);
  append_json_string(out, i.section);
  append_key(out, "ref", first);
  append_json_string(out, i.reference);
  append_key(out, "description", first);
  append_json_string(out, i.description);
  append_key(out, "unit", first);
  append_json_string(out, i.unit);
  append_key(out, "qty", first);
  append_json_string(out, i.qty);
  append_key(out, "rate", first);
  append_json_string(out, i.rate);
  append_key(out, "amount", first);
  append_json_string(out, i.amount);
  append_key(out, "budget", first);
  append_opt_string(out, i.budget);
  append_key(out, "basis", first);
  append_opt_string(out, i.basis);
  append_key(out, "feePct", first);
  append_opt_string(out, i.fee_pct);
  append_key(out, "variationId", first);
  append_opt_int(out, i.variation_id);
  append_key(out, "resourceId", first);
  append_opt_int(out, i.resource_id);
  append_key(out, "activityCode", first);
  append_json_string(out, i.activity_code);
  append_key(out, "remarks", first);
  append_json_string(out, i.remarks);
  append_key(out, "sort", first);
  append_int(out, i.sort);
  append_key(out, "isSummary", first);
  append_bool(out, i.is_summary);
  append_key(out, "codes", first);
  // The keys of this object are data, not fixed names, so they are escaped by append_json_string
  // and the commas are kept by hand. The map yields them in text order: type ids 2 and 10 come out
  // as "10", then "2".
  out.push_back('{');
  bool first_code = true;
  for (const auto& [type, value] : i.codes) {
    if (!first_code) out.push_back(',');
    first_code = false;
    append_json_string(out, type);
    out.push_back(':');
    append_int(out, value);
  }
  // Closes the codes and writes the comma that append_key would have put before "udf"; the item's
  // own flag is not consulted again after this point.
  out.append("},");
  out.append("\"udf\":{");
  bool first_udf = true;
  for (const auto& [field, value] : i.udf) {
    if (!first_udf) out.push_back(',');
    first_udf = false;
    append_json_string(out, field);
    out.push_back(':');
    append_json_string(out, value);
  }
  // The first brace closes the user-defined fields, the second the item itself. Both inner objects
  // come out as {} when their maps are empty.
  out.append("}}");
}

// ---- documents ----

using Members = Json::object_t;

// The count only reserves room: a wrong one costs a reallocation or some spare memory, never a
// member. Members keep the order in which they are put, which is what lets the dumped text match
// the direct writers.
Json object_of(size_t members) {
  Json j(Json::value_t::object);
  j.get_ref<Members&>().reserve(members);
  return j;
}

// Appends without the look-up for an existing key: each key is added once.
void put(Json& object, std::string key, Json value) {
  // Nothing here notices a repeated key: a second put of the same name would leave two members in
  // the object, and both would be dumped.
  object.get_ref<Members&>().emplace_back(std::move(key), std::move(value));
}

// Takes the text out of the optional. The optional still tests as set afterwards, but its string
// is in a moved-from state and must not be read again.
Json opt_json(std::optional<std::string>&& v) { return v ? Json(std::move(*v)) : Json(nullptr); }
Json opt_json(const std::optional<int32_t>& v) { return v ? Json(*v) : Json(nullptr); }

// Returning nullptr makes a JSON null, the same answer append_rule gives for a bill without a
// rule.
Json rule_json(std::optional<IdRuleDto>&& rule) {
  if (!rule) return nullptr;
  Json j = object_of(5);
  put(j, "prefix", std::move(rule->prefix));
  put(j, "separator", std::move(rule->separator));
  put(j, "digits", rule->digits);
  put(j, "start", rule->start);
  put(j, "step", rule->step);
  return j;
}

// Consumes the rows: their texts are moved into the document, while the numbers are copied. The 11
// is the number of put calls below and should follow them when a field is added.
Json bills_json(std::vector<BillRow>&& bills) {
  Json list(Json::value_t::array);
  list.get_ref<Json::array_t&>().reserve(bills.size());
  for (auto& b : bills) {
    Json j = object_of(11);
    put(j, "id", b.id);
    put(j, "no", std::move(b.no));
    put(j, "name", std::move(b.name));
    put(j, "kind", std::move(b.kind));
    put(j, "pay", opt_json(std::move(b.pay)));
    put(j, "methodOfMeasurement", std::move(b.method_of_measurement));
    put(j, "notes", std::move(b.notes));
    put(j, "sort", b.sort);
    put(j, "amount", std::move(b.amount));
    put(j, "items", b.items);
    put(j, "rule", rule_json(std::move(b.rule)));
    list.get_ref<Json::array_t&>().push_back(std::move(j));
  }
  return list;
}

// Consumes the rows as bills_json does, so a large view is turned into a document without a second
// copy of its descriptions and remarks. The reference `out` points into `list`, which stays in
// place until the loop is done.
Json items_json(std::vector<ItemRow>&& items) {
  Json list(Json::value_t::array);
  auto& out = list.get_ref<Json::array_t&>();
  out.reserve(items.size());
  for (auto& i : items) {
    Json j = object_of(21);
    put(j, "id", i.id);
    put(j, "billId", i.bill_id);
    put(j, "parentId", opt_json(i.parent_id));
    put(j, "section", std::move(i.section));
    put(j, "ref", std::move(i.reference));
    put(j, "description", std::move(i.description));
    put(j, "unit", std::move(i.unit));
    put(j, "qty", std::move(i.qty));
    put(j, "rate", std::move(i.rate));
    put(j, "amount", std::move(i.amount));
    put(j, "budget", opt_json(std::move(i.budget)));
    put(j, "basis", opt_json(std::move(i.basis)));
    put(j, "feePct", opt_json(std::move(i.fee_pct)));
    put(j, "variationId", opt_json(i.variation_id));
    put(j, "resourceId", opt_json(i.resource_id));
    put(j, "activityCode", std::move(i.activity_code));
    put(j, "remarks", std::move(i.remarks));
    put(j, "sort", i.sort);
    put(j, "isSummary", i.is_summary);
    Json codes = object_of(i.codes.size());
    // Map keys are const and so are copied, here and for the user-defined fields below; only the
    // mapped texts can be moved. Keys of a map are unique, which satisfies the one rule of put.
    for (const auto& [type, value] : i.codes) put(codes, type, value);
    put(j, "codes", std::move(codes));
    Json udf = object_of(i.udf.size());
    for (auto& [field, value] : i.udf) put(udf, field, std::move(value));
    put(j, "udf", std::move(udf));
    out.push_back(std::move(j));
  }
  return list;
}

Json totals_json(BoqTotals&& t) {
  Json j = object_of(4);
  put(j, "original", std::move(t.original));
  put(j, "variations", std::move(t.variations));
  put(j, "revised", std::move(t.revised));
  put(j, "fromBaseline", t.from_baseline);
  return j;
}

// The id lists become arrays in the order they hold, and the compared BOQ IDs follow the map's
// sorted order, as in serialize_duplicates.
Json duplicates_json(DuplicateRefs&& duplicates) {
  Json j = object_of(duplicates.size());
  for (auto& [ref, ids] : duplicates) put(j, ref, Json(std::move(ids)));
  return j;
}

}  // namespace

// Leaves the view's texts and lists moved from, so anything still needed from it must be read
// before the call. The order of the members is that of serialize_boq_view.
Json boq_view_json(BoqView&& view) {
  Json j = object_of(9);
  put(j, "projectId", view.project_id);
  put(j, "version", view.version);
  put(j, "currency", std::move(view.currency));
  put(j, "bills", bills_json(std::move(view.bills)));
  put(j, "items", items_json(std::move(view.items)));
  put(j, "totals", totals_json(std::move(view.totals)));
  put(j, "duplicates", duplicates_json(std::move(view.duplicates)));
  put(j, "canUndo", view.can_undo);
  put(j, "canRedo", view.can_redo);
  return j;
}

// Not the view's order: here the items come before the bills, with the removed ids between them.
// serialize_boq_patch follows the same sequence, and the two must change together.
Json boq_patch_json(BoqPatch&& patch) {
  Json j = object_of(9);
  put(j, "version", patch.version);
  put(j, "items", items_json(std::move(patch.items)));
  put(j, "removed", Json(std::move(patch.removed)));
  put(j, "bills", bills_json(std::move(patch.bills)));
  put(j, "totals", totals_json(std::move(patch.totals)));
  put(j, "duplicates", duplicates_json(std::move(patch.duplicates)));
  put(j, "canUndo", patch.can_undo);
  put(j, "canRedo", patch.can_redo);
  put(j, "reload", patch.reload);
  return j;
}

// Copies unescaped stretches in one go and stops only at a quote, a backslash or a control
// character. For a"b the loop stops at index 1, copies a, writes \" and sets `run` to 2; the final
// append then adds b. Other bytes, multi-byte UTF-8 included, pass through unchanged.
void append_json_string(std::string& out, std::string_view text) {
  if (!is_valid_utf8(text)) {
    // Rare (imported files only): the library's replacement keeps both writers equal.
    out.append(Json(std::string(text)).dump(-1, ' ', false, Json::error_handler_t::replace));
    // The dumped text already has its surrounding quotes, so falling through would write the value
    // twice.
    return;
  }
  static constexpr char kHex[] = "0123456789abcdef";
  out.push_back('"');
  size_t run = 0;  // start of the bytes not yet copied
  for (size_t k = 0; k < text.size(); ++k) {
    // Without the cast, a platform with signed char would see the bytes of a multi-byte character
    // as negative, hence below 0x20, and escape them as control characters.
    const auto c = static_cast<unsigned char>(text[k]);
    if (c >= 0x20 && c != '"' && c != '\\') continue;
    out.append(text.data() + run, k - run);
    run = k + 1;
    switch (c) {
      case '"': out.append("\\\""); break;
      case '\\': out.append("\\\\"); break;
      case '\b': out.append("\\b"); break;
      case '\t': out.append("\\t"); break;
      case '\n': out.append("\\n"); break;
      case '\f': out.append("\\f"); break;
      case '\r': out.append("\\r"); break;
      default:
        out.append("\\u00");
        out.push_back(kHex[c >> 4]);
        out.push_back(kHex[c & 0xF]);
    }
  }
  // Copies what follows the last escape, or the whole text when nothing needed one. Empty text
  // leaves just the two quotes.
  out.append(text.data() + run, text.size() - run);
  out.push_back('"');
}

// Writes one member, key and array, not a complete document: the caller supplies the braces around
// it. `first` is taken by value, so the caller's own flag is not cleared by this call; a caller
// that opens its object with this member has to clear it itself.
void serialize_bill_rows(const std::vector<BillRow>& bills, std::string& out, bool first) {
  append_key(out, "bills", first);
  out.push_back('[');
  for (size_t k = 0; k < bills.size(); ++k) {
    if (k) out.push_back(',');
    append_bill(out, bills[k]);
  }
  out.push_back(']');
}

void serialize_item_rows(const std::vector<ItemRow>& items, std::string& out, bool first) {
  append_key(out, "items", first);
  out.push_back('[');
  for (size_t k = 0; k < items.size(); ++k) {
    if (k) out.push_back(',');
    append_item(out, items[k]);
  }
  out.push_back(']');
}

// Two flags are at work: `first` decides the comma before "totals" in the enclosing object,
// `inner` those between the four members inside it.
void serialize_boq_totals(const BoqTotals& totals, std::string& out, bool first) {
  append_key(out, "totals", first);
  bool inner = true;
  out.push_back('{');
  append_key(out, "original", inner);
  append_json_string(out, totals.original);
  append_key(out, "variations", inner);
  append_json_string(out, totals.variations);
  append_key(out, "revised", inner);
  append_json_string(out, totals.revised);
  append_key(out, "fromBaseline", inner);
  append_bool(out, totals.from_baseline);
  out.push_back('}');
}

// The BOQ IDs are entered text used as keys, so they are escaped like values and bypass
// append_key. With no duplicates the member is still written, as an empty object.
void serialize_duplicates(const DuplicateRefs& duplicates, std::string& out, bool first) {
  append_key(out, "duplicates", first);
  out.push_back('{');
  bool first_ref = true;
  for (const auto& [ref, ids] : duplicates) {
    if (!first_ref) out.push_back(',');
    first_ref = false;
    append_json_string(out, ref);
    out.append(":[");
    for (size_t k = 0; k < ids.size(); ++k) {
      if (k) out.push_back(',');
      append_int(out, ids[k]);
    }
    out.push_back(']');
  }
  out.push_back('}');
}

// Appends to whatever `out` already holds, which is why the reservation starts from its present
// size. A view of 1,000 items and 10 bills asks for 512 + 400,000 + 2,000 = 402,512 more bytes;
// longer rows merely make the string grow again.
void serialize_boq_view(const BoqView& view, std::string& out) {
  // About 400 bytes an item; one reservation saves the regrowth of a large view.
  out.reserve(out.size() + 512 + view.items.size() * 400 + view.bills.size() * 200);
  bool first = true;
  out.push_back('{');
  append_key(out, "projectId", first);
  append_int(out, view.project_id);
  append_key(out, "version", first);
  append_int(out, view.version);
  append_key(out, "currency", first);
  append_json_string(out, view.currency);
  // "projectId" has already cleared `first`, so this passes false just as the three calls after it
  // do. Those helpers work on copies, and the flag is still right for "canUndo" further down.
  serialize_bill_rows(view.bills, out, first);
  serialize_item_rows(view.items, out, false);
  serialize_boq_totals(view.totals, out, false);
  serialize_duplicates(view.duplicates, out, false);
  append_key(out, "canUndo", first);
  append_bool(out, view.can_undo);
  append_key(out, "canRedo", first);
  append_bool(out, view.can_redo);
  out.push_back('}');
}

// Appends to `out` like the view's writer, but with no reservation. The order of the members is
// that of boq_patch_json.
void serialize_boq_patch(const BoqPatch& patch, std::string& out) {
  bool first = true;
  out.push_back('{');
  append_key(out, "version", first);
  append_int(out, patch.version);
  serialize_item_rows(patch.items, out, false);
  append_key(out, "removed", first);
  // An empty list is written as [] rather than left out, as the document built by boq_patch_json
  // has it.
  out.push_back('[');
  for (size_t k = 0; k < patch.removed.size(); ++k) {
    if (k) out.push_back(',');
    append_int(out, patch.removed[k]);
  }
  out.push_back(']');
  serialize_bill_rows(patch.bills, out, false);
  serialize_boq_totals(patch.totals, out, false);
  serialize_duplicates(patch.duplicates, out, false);
  append_key(out, "canUndo", first);
  append_bool(out, patch.can_undo);
  append_key(out, "canRedo", first);
  append_bool(out, patch.can_redo);
  append_key(out, "reload", first);
  append_bool(out, patch.reload);
  out.push_back('}');
}

}  // namespace corvane
