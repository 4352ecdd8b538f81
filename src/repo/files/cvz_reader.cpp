// The reader of project files: the archive, its two members and their JSON
// shape, in the order that decides which refusal a damaged file gets.
#include "repo/files/cvz_reader.h"

#include <istream>
#include <limits>
#include <new>
#include <stdexcept>
#include <streambuf>

#include "app/migrations.h"
#include "import/zip_members.h"
#include "repo/files/cvz_project_json.h"
#include "util/json_input.h"

namespace corvane {

namespace {

constexpr uint64_t kManifestBytes = 1ull << 20;
// project.json is read as a stream and never held whole; this bounds the
// time spent reading it and the longest single text in it (the project of
// 20,000 items and 480,000 quantity rows writes about 22 MB).
constexpr uint64_t kProjectBytes = 256ull << 20;
constexpr uint64_t kMaxInflation = 100;
constexpr size_t kMaxDepth = 64;

CommandError not_project_file() { return CommandError::invalid(kNotProjectFile); }
CommandError too_large() { return CommandError::invalid(kProjectFileTooLarge); }

// A member's bytes as a stream; a read that fails ends the stream early and
// says why.
class MemberStream : public std::streambuf {
 public:
  explicit MemberStream(ZipArchive::Member& member) : member_(member) {}
  bool failed = false;
  std::string error;

 protected:
  int_type underflow() override {
    if (failed) return traits_type::eof();
    const auto n = member_.read(buf_, sizeof buf_, error);
    if (!n) failed = true;
    if (!n || *n == 0) return traits_type::eof();
    setg(buf_, buf_, buf_ + *n);
    return traits_type::to_int_type(buf_[0]);
  }

 private:
  ZipArchive::Member& member_;
  char buf_[1 << 16];
};

// project.json into the snapshot's project and tables.
Status read_project_member(ZipArchive& zip, CvzSnapshot& snap) {
  std::string error;
  auto member = zip.open_member("project.json", &error);
  if (!member) return error == kZipMemberTooLarge ? too_large() : not_project_file();
  MemberStream bytes(*member);
  std::istream in(&bytes);
  CvzJsonFault fault = CvzJsonFault::None;
  try {
    fault = read_cvz_project_json(in, snap, CvzJsonLimits{kMaxDepth});
  } catch (const std::bad_alloc&) {
    fault = CvzJsonFault::TooLarge;
  } catch (const std::length_error&) {
    fault = CvzJsonFault::TooLarge;
  }
  if (bytes.failed) return bytes.error == kZipMemberTooLarge ? too_large() : not_project_file();
  if (fault == CvzJsonFault::TooLarge) return too_large();
  if (fault != CvzJsonFault::None) return not_project_file();
  return {};
}

// The member parsed as JSON, or nothing when missing, damaged, too large or not JSON.
std::optional<JsonIn> read_json_member(ZipArchive& zip, std::string_view name) {
  auto text = zip.read(name);
  if (!text) return std::nullopt;
  auto parsed = parse_json_input(*text, kMaxDepth);
  if (!parsed.ok()) return std::nullopt;
  return std::move(parsed.value);
}

// A layout or schema number as the writer stores it: a JSON integer from 1
// to 2^31-1. Absent is nothing; anything else is no number of ours.
enum class ManifestNumber { Absent, Valid, Invalid };
ManifestNumber manifest_number(const JsonIn* v, int64_t& out) {
  if (v == nullptr) return ManifestNumber::Absent;
  const std::optional<int64_t> n = json_int64(*v);
  if (!n || *n < 1 || *n > std::numeric_limits<int32_t>::max()) return ManifestNumber::Invalid;
  out = *n;
  return ManifestNumber::Valid;
}

const JsonIn* manifest_member(const JsonIn& obj, const char* key) {
  const auto it = obj.find(key);
  return it == obj.end() ? nullptr : &*it;
}

// No text of a file holds a NUL: it would cut the text short wherever it is
// passed on, and no command stores one. Other control characters are kept,
// as a workspace may have stored them before, and every writer of a file
// cleans them.
Status check_table_texts(std::string_view table, const TableData& t) {
  for (const auto& row : t.rows)
    for (const JsonIn& cell : row)
      if (cell.is_string() && cell.get_ref<const std::string&>().find('\0') != std::string::npos)
        return CommandError::invalid("The project file is damaged: a text of " + std::string(table) +
                                     " holds a NUL character.");
  return {};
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
  int64_t version = 1, schema = 1;
  const ManifestNumber has_version = manifest_number(manifest_member(*manifest, "version"), version);
  const ManifestNumber has_schema = manifest_number(manifest_member(*manifest, "schema"), schema);
  if (has_version == ManifestNumber::Invalid || has_schema == ManifestNumber::Invalid) return not_project_file();
  if (version > 1 || schema > kSchemaVersion) return CommandError::invalid(kNewerProjectFile);

  zip->set_limits(ZipLimits{kProjectBytes, kProjectBytes, kMaxInflation, kManifestBytes});
  CvzSnapshot snap;
  snap.manifest = std::move(*manifest);
  CVZ_TRY_STATUS(read_project_member(*zip, snap));
  CVZ_TRY_STATUS(check_table_texts("projects", snap.project));
  for (const auto& [name, table] : snap.tables) CVZ_TRY_STATUS(check_table_texts(name, table));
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
