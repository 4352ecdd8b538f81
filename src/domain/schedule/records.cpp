#include "domain/schedule/records.h"

namespace corvane {

const char* health_view_doc(std::string_view key) {
  if (key == "itemsNotLinked") return "QS metrics.";
  return nullptr;
}

const char* mapping_view_doc(std::string_view key) {
  if (key == "mappedCost") return "Per bill: mapped planned cost from the schedule.";
  return nullptr;
}

std::optional<std::string> Codec<MappedCost>::read(const JsonIn& in, MappedCost& v) {
  if (!in.is_array() || in.size() != 2) return "invalid type: " + json_type_name(in) + ", expected a pair";
  if (auto e = Codec<int32_t>::read(in[0], v.bill_id)) return e;
  return Codec<std::string>::read(in[1], v.amount);
}

}  // namespace corvane
