// render_report_pdf: the logo read and checked, the document cut into pieces,
// each piece typeset without its page counter, then, once the page count is
// known, the counters typeset on blank pages of the same size and stamped
// over the pieces. User texts reach the template only inside /data.json.
#include "export/report_pdf.h"

#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <mutex>

#include "export/pdf_merge.h"
#include "export/report_assets.h"
#include "export/report_chunks.h"
#include "export/report_data.h"
#include "util/json_text.h"
#include "util/text.h"
#include "util/ulid.h"
#include "util/user_file.h"

namespace corvane {

namespace {

constexpr uint64_t kMaxLogoBytes = 10ull << 20;

struct Logo {
  std::string path;  // "/logo.png"
  std::string bytes;
};

// The extension of the path's last part, lower-cased; none for "x", ".png"
// or "..".
std::optional<std::string> logo_extension(const std::string& path) {
  const std::filesystem::path p(path);
  const std::string last = p.filename().string();
  if (last.empty() || last == "." || last == "..") return std::nullopt;
  const std::size_t dot = last.rfind('.');
  if (dot == std::string::npos || dot == 0) return std::nullopt;
  std::string ext = repair_utf8(last.substr(dot + 1));
  for (auto& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext;
}

Result<std::optional<Logo>> read_logo(const PageSetup& setup) {
  if (!setup.logo || trim_ws(*setup.logo).empty()) return std::optional<Logo>();
  const auto ext = logo_extension(*setup.logo);
  static constexpr std::string_view kKinds[] = {"png", "jpg", "jpeg", "gif", "svg"};
  if (!ext || std::find(std::begin(kKinds), std::end(kKinds), *ext) == std::end(kKinds))
    return CommandError::invalid("The logo must be a PNG, JPG, GIF or SVG image.");
  // Read only as a regular file and only so much: a FIFO would hang the job.
  std::string error;
  const int fd = open_user_file(*setup.logo, error);
  if (fd < 0) return CommandError::invalid("Cannot read the logo: " + error);
  struct stat st {};
  std::string bytes;
  if (::fstat(fd, &st) == 0 && static_cast<uint64_t>(st.st_size) > kMaxLogoBytes) {
    ::close(fd);
    return CommandError::invalid("Cannot read the logo: it is larger than 10 MiB.");
  }
  char buf[1 << 16];
  for (;;) {
    const ssize_t r = ::read(fd, buf, sizeof buf);
    if (r == 0) break;
    if (r < 0) {
      if (errno == EINTR) continue;
      const std::string why = std::strerror(errno);
      ::close(fd);
      return CommandError::invalid("Cannot read the logo: " + why);
    }
    bytes.append(buf, static_cast<std::size_t>(r));
    if (bytes.size() > kMaxLogoBytes) {
      ::close(fd);
      return CommandError::invalid("Cannot read the logo: it is larger than 10 MiB.");
    }
  }
  ::close(fd);
  return std::optional<Logo>(Logo{"/logo." + *ext, std::move(bytes)});
}

// The fonts as the worker takes them, encoded once for the process.
const Json& font_blobs() {
  static const Json fonts = [] {
    Json list = Json::array();
    for (const char* name :
         {"NotoSans-Regular.ttf", "NotoSans-Bold.ttf", "NotoSansArabic-Regular.ttf", "NotoSansArabic-Bold.ttf"})
      list.push_back(base64_encode(report_asset(name)));
    return list;
  }();
  return fonts;
}

// A folder of its own that stays empty: the engine's root, so a path in the
// template can reach nothing but the data and the logo held in memory.
struct EmptyRoot {
  std::filesystem::path path;
  EmptyRoot() {
    std::error_code ec;
    path = std::filesystem::temp_directory_path(ec) / ("corvane-pdf-" + new_ulid());
    std::filesystem::create_directory(path, ec);
  }
  ~EmptyRoot() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
};

std::string worker_request(const std::string& root, const Json& data, const std::optional<Logo>& logo) {
  Json req = Json::object();
  req["root"] = root;
  req["template"] = std::string(report_asset("report.typ"));
  req["data"] = dump_json(data, -1, ' ', false, Json::error_handler_t::replace);
  req["fonts"] = font_blobs();
  req["logo"] = logo ? Json{{"path", logo->path.substr(1)}, {"base64", base64_encode(logo->bytes)}} : Json(nullptr);
  return dump_json(req, -1, ' ', false, Json::error_handler_t::replace);
}

// glibc hands freed memory back eagerly by default; joining hundreds of
// pages then spends most of its time trimming and growing the heap again.
void keep_heap_for_merging() {
  static std::once_flag once;
  std::call_once(once, [] {
    mallopt(M_TOP_PAD, 64 << 20);
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
  });
}

}  // namespace

Result<std::string> render_report_pdf(const ReportDoc& doc, const PageSetup& setup, const PdfRenderOptions& options) {
  CVZ_TRY_ASSIGN(const std::optional<Logo> logo, read_logo(setup));
  const std::optional<std::string> logo_path = logo ? std::optional<std::string>(logo->path) : std::nullopt;
  EmptyRoot root;
  const std::string root_text = root.path.string();

  const std::vector<ReportDoc> pieces = cut_report(doc, options.rows_per_chunk);
  auto piece_request = [&](std::size_t i) {
    Json data = build_report_data(pieces[i], setup, logo_path);
    data["first"] = i == 0;
    return worker_request(root_text, data, logo);
  };
  CVZ_TRY_ASSIGN(std::vector<TypesetPdf> typeset,
                 run_pdf_workers(pieces.size(), piece_request, options.limits, options.cancelled));

  int32_t total = 0;
  for (const auto& t : typeset) total += t.pages;
  const int32_t per_doc = std::max(options.counter_pages_per_document, 1);
  ReportDoc blank = doc;
  blank.blocks.clear();
  auto counter_request = [&](std::size_t i) {
    const int32_t from = 1 + static_cast<int32_t>(i) * per_doc;
    Json data = build_report_data(blank, setup, logo_path);
    data["counter"] = Json{{"from", from}, {"total", total}, {"pages", std::min(per_doc, total - from + 1)}};
    return worker_request(root_text, data, logo);
  };
  const std::size_t counter_docs = static_cast<std::size_t>((total + per_doc - 1) / per_doc);
  CVZ_TRY_ASSIGN(std::vector<TypesetPdf> counters,
                 run_pdf_workers(counter_docs, counter_request, options.limits, options.cancelled));
  if (options.cancelled && options.cancelled()) return CommandError::invalid(kLayoutCancelled);

  std::vector<std::string> piece_bytes, counter_bytes;
  for (auto& t : typeset) piece_bytes.push_back(std::move(t.pdf));
  for (auto& c : counters) counter_bytes.push_back(std::move(c.pdf));
  keep_heap_for_merging();
  const Json data = build_report_data(doc, setup, logo_path);
  return merge_report_pdfs(piece_bytes, counter_bytes, {doc.title, data["author"].get<std::string>()});
}

}  // namespace corvane
