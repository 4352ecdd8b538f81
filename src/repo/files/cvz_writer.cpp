// The one writer of project files. project.json is serialised value by value
// into one buffer, so a large project is not copied into a second JSON tree.
#include "repo/files/reads.h"

#include "util/clock.h"
#include "util/json_text.h"
#include "util/replace_file.h"
#include "util/zip_writer.h"

namespace corvane {

namespace {

constexpr int kDeflateLevel = 6;
constexpr const char* kWriteFailed = "Could not write the file: ";

using Serializer = nlohmann::detail::serializer<JsonIn>;

// Texts are written as they are; a stored text that is not valid UTF-8 gets
// the replacement character rather than failing the whole export.
Serializer serializer_into(std::string& out) {
  return Serializer(nlohmann::detail::output_adapter<char, std::string>(out), ' ',
                    nlohmann::json::error_handler_t::replace);
}

void append_table(Serializer& s, std::string& out, const TableData& t) {
  out += "{\"columns\":[";
  for (size_t i = 0; i < t.columns.size(); ++i) {
    if (i != 0) out += ',';
    s.dump(JsonIn(t.columns[i]), false, false, 0);
  }
  out += "],\"rows\":[";
  for (size_t r = 0; r < t.rows.size(); ++r) {
    if (r != 0) out += ',';
    out += '[';
    const auto& row = t.rows[r];
    for (size_t c = 0; c < row.size(); ++c) {
      if (c != 0) out += ',';
      s.dump(row[c], false, false, 0);
    }
    out += ']';
  }
  out += "]}";
}

std::string cvz_manifest_text(const CvzSnapshot& snap) {
  return dump_json(snap.manifest, 2, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string cvz_project_text(const CvzSnapshot& snap) {
  std::string out;
  auto s = serializer_into(out);
  out += "{\"project\":";
  append_table(s, out, snap.project);
  out += ",\"tables\":{";
  bool first = true;
  for (const auto& [name, table] : snap.tables) {  // the map iterates in byte order
    if (!first) out += ',';
    first = false;
    s.dump(JsonIn(name), false, false, 0);
    out += ':';
    append_table(s, out, table);
  }
  out += "}}";
  return out;
}

}  // namespace

Status write_cvz(const CvzSnapshot& snap, const std::filesystem::path& path) {
  const std::string manifest = cvz_manifest_text(snap);
  const std::string project = cvz_project_text(snap);
  const DosTime mtime = dos_time(clock_now());
  MemoryZip zip;
  CVZ_TRY_STATUS(zip.begin());
  CVZ_TRY_STATUS(zip.add("manifest.json", manifest, mtime, kDeflateLevel));
  CVZ_TRY_STATUS(zip.add("project.json", project, mtime, kDeflateLevel));
  CVZ_TRY_ASSIGN(const std::string bytes, zip.finish());
  auto written = write_file_replacing(path, bytes, RefusalWords::System);
  if (!written.ok()) return replace_failure(kWriteFailed, std::move(written).error());
  return {};
}

}  // namespace corvane
