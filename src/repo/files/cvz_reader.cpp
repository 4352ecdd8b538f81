// The reader of project files: the archive, its two members and their JSON
// shape, in the order that decides which refusal a damaged file gets.
#include "repo/files/cvz_reader.h"

#include <limits>

#include "app/migrations.h"
#include "import/zip_members.h"
#include "util/json_input.h"

namespace corvane {

namespace {

constexpr uint64_t kManifestBytes = 1ull << 20;
constexpr uint64_t kProjectBytes = 1ull << 30;
constexpr uint64_t kMaxInflation = 100;
constexpr size_t kMaxDepth = 64;

CommandError not_project_file() { return CommandError::invalid(kNotProjectFile); }

// The member parsed as JSON, or nothing when missing, damaged, too large or not JSON.
std::optional<JsonIn> read_json_member(ZipArchive& zip, std::string_view name) {
  auto text = zip.read(name);
  if (!text) return std::nullopt;
  auto parsed = parse_json_input(*text, kMaxDepth);
  if (!parsed.ok()) return std::nullopt;
  return std::move(parsed.value);
}

// What the version checks test: a whole number; anything else passes.
std::optional<int64_t> whole_number(const JsonIn* v) { return v == nullptr ? std::nullopt : json_int64(*v); }

const JsonIn* manifest_member(const JsonIn& obj, const char* key) {
  const auto it = obj.find(key);
  return it == obj.end() ? nullptr : &*it;
}

// A table as an object {"columns", "rows"} or as the array [columns, rows].
// The cells are moved out of `in`, which is left consumed.
bool take_table(JsonIn& in, TableData& out) {
  JsonIn* columns = nullptr;
  JsonIn* rows = nullptr;
  if (in.is_object()) {
    auto c = in.find("columns");
    auto r = in.find("rows");
    if (c == in.end() || r == in.end()) return false;
    columns = &*c;
    rows = &*r;
  } else if (in.is_array() && in.size() == 2) {
    columns = &in[0];
    rows = &in[1];
  } else {
    return false;
  }
  if (!columns->is_array() || !rows->is_array()) return false;
  out.columns.clear();
  out.columns.reserve(columns->size());
  for (const auto& c : *columns) {
    if (!c.is_string()) return false;
    out.columns.push_back(c.get<std::string>());
  }
  auto& row_list = rows->get_ref<JsonIn::array_t&>();
  out.rows.clear();
  out.rows.reserve(row_list.size());
  for (auto& row : row_list) {
    if (!row.is_array()) return false;
    out.rows.push_back(std::move(row.get_ref<JsonIn::array_t&>()));
  }
  return true;
}

}  // namespace

Result<CvzSnapshot> read_cvz_file(const std::filesystem::path& path) {
  ZipArchive::OpenError open_error;
  auto zip = ZipArchive::open(path, open_error, ZipLimits{kManifestBytes, kManifestBytes});
  if (!zip) {
    if (open_error.file_failed) return CommandError::invalid("Cannot open the file: " + open_error.message);
    return not_project_file();
  }

  auto manifest = read_json_member(*zip, "manifest.json");
  if (!manifest || !manifest->is_object() || manifest->empty()) return not_project_file();
  const JsonIn* format = manifest_member(*manifest, "format");
  if (format == nullptr || !format->is_string() || format->get<std::string>() != "cvz") return not_project_file();
  const auto version = whole_number(manifest_member(*manifest, "version"));
  const auto schema = whole_number(manifest_member(*manifest, "schema"));
  if ((version && *version > 1) || (schema && *schema > kSchemaVersion))
    return CommandError::invalid(kNewerProjectFile);

  zip->set_limits(ZipLimits{kProjectBytes, kProjectBytes, kMaxInflation, kManifestBytes});
  auto project = read_json_member(*zip, "project.json");
  if (!project || !project->is_object()) return not_project_file();

  CvzSnapshot snap;
  snap.manifest = std::move(*manifest);
  auto p = project->find("project");
  if (p == project->end() || !take_table(*p, snap.project)) return not_project_file();
  auto tables = project->find("tables");
  if (tables == project->end() || !tables->is_object()) return not_project_file();
  for (auto& [name, value] : tables->items()) {
    TableData t;
    if (!take_table(value, t)) return not_project_file();
    snap.tables.emplace(name, std::move(t));
  }
  return snap;
}

std::optional<int64_t> json_int64(const JsonIn& v) {
  if (v.is_number_unsigned()) {
    const auto u = v.get<uint64_t>();
    if (u > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) return std::nullopt;
    return static_cast<int64_t>(u);
  }
  if (v.is_number_integer()) return v.get<int64_t>();
  return std::nullopt;
}

const JsonIn* project_cell(const TableData& t, std::string_view column) {
  if (t.rows.empty()) return nullptr;
  for (size_t i = 0; i < t.columns.size(); ++i) {
    if (t.columns[i] != column) continue;
    return i < t.rows.front().size() ? &t.rows.front()[i] : nullptr;
  }
  return nullptr;
}

std::string project_cell_text(const TableData& t, std::string_view column) {
  const JsonIn* cell = project_cell(t, column);
  return cell != nullptr && cell->is_string() ? cell->get<std::string>() : std::string();
}

}  // namespace corvane
