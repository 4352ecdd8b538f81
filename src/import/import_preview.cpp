#include "import/import_preview.h"

namespace corvane {

std::string write_import_preview_json(const ImportPreview& preview) {
  // Texts from files may hold broken UTF-8; they are repaired, not refused.
  return to_json_value(preview).dump(-1, ' ', false, Json::error_handler_t::replace);
}

void write_findings_json(Json& object, const std::vector<ImportFinding>& findings) {
  object["findings"] = to_json_value(findings);
}

void serialize_findings_field(JsonIn& object, const std::vector<ImportFinding>& findings) {
  JsonIn list = JsonIn::array();
  for (const ImportFinding& f : findings) {
    list.push_back(JsonIn{{"severity", f.severity}, {"area", f.area}, {"text", f.text}, {"fix", f.fix}});
  }
  object["findings"] = std::move(list);
}

}  // namespace corvane
