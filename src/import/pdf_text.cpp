#include "import/pdf_text.h"

#include <spdlog/spdlog.h>
#include <sys/stat.h>
#include <unistd.h>

#include <poppler-document.h>
#include <poppler-global.h>
#include <poppler-page.h>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>
#include <optional>
#include <string_view>

#include "util/sandbox.h"
#include "util/user_file.h"

namespace corvane {
namespace {

// A page of a bill holds a few kilobytes of text. A small file whose stream
// inflates to a gigabyte must not be read to its end: the text is bounded per
// page and in all, and the reading in time.
constexpr size_t kMaxPageTextBytes = 4u << 20;
constexpr size_t kMaxTextBytes = 64u << 20;
constexpr std::chrono::seconds kMaxReadTime{20};
constexpr char kTooMuchText[] = "the file holds more text than can be read";

constexpr std::string_view kScannedHint = ". A scanned PDF needs the AI assistant or an Excel copy.";

CommandError cannot_read_file(std::string_view why) {
  return CommandError::invalid("Cannot read the file: " + std::string(why));
}

CommandError cannot_read_text(std::string_view reason) {
  return CommandError::invalid("Cannot read the text of this PDF (" + std::string(reason) + ")" +
                               std::string(kScannedHint));
}

// The whole file, opened as every user file is (a FIFO or device cannot hang
// the command).
Result<std::string> read_whole_file(const std::filesystem::path& path) {
  std::string error;
  int fd = open_user_file(path, error);
  if (fd < 0) return cannot_read_file(error);
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat st {};
  if (::fstat(fd, &st) != 0) return cannot_read_file(std::strerror(errno));
  if (static_cast<uint64_t>(st.st_size) > kMaxPdfFileBytes) {
    return cannot_read_file("the file is larger than 512 MiB");
  }
  std::string bytes(static_cast<size_t>(st.st_size), '\0');
  size_t got = 0;
  while (got < bytes.size()) {
    ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
    if (n < 0) {
      if (errno == EINTR) continue;
      return cannot_read_file(std::strerror(errno));
    }
    if (n == 0) break;  // the file shrank while it was read
    got += static_cast<size_t>(n);
  }
  bytes.resize(got);
  // A file that grew while it was read is taken as it was when measured.
  return bytes;
}

// What the child sends back: records of a tag byte, a 4-byte length and the
// payload. The child never logs; the library's messages come back as records.
enum Tag : char { kPage = 'p', kRefused = 'e', kLibraryMessage = 'l' };

void put(std::string& out, Tag tag, std::string_view payload) {
  const auto n = static_cast<uint32_t>(payload.size());
  out.push_back(tag);
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((n >> (8 * i)) & 0xff));
  out.append(payload);
}

struct Decoded {
  std::vector<std::string> pages;
  std::optional<std::string> refused;
  std::vector<std::string> messages;
};

std::optional<Decoded> decode(std::string_view in) {
  Decoded out;
  while (!in.empty()) {
    if (in.size() < 5) return std::nullopt;
    uint32_t n = 0;
    for (int i = 0; i < 4; ++i) n |= static_cast<uint32_t>(static_cast<unsigned char>(in[1 + i])) << (8 * i);
    if (in.size() - 5 < n) return std::nullopt;
    std::string payload(in.substr(5, n));
    switch (in[0]) {
      case kPage: out.pages.push_back(std::move(payload)); break;
      case kRefused: out.refused = std::move(payload); break;
      case kLibraryMessage: out.messages.push_back(std::move(payload)); break;
      default: return std::nullopt;
    }
    in.remove_prefix(5 + n);
  }
  return out;
}

// The library's own messages, kept for the log; a damaged file can produce
// thousands, so only the first few are passed back.
struct LibraryMessages {
  static constexpr size_t kKept = 50;
  std::vector<std::string> kept;
  std::string last;
};

void collect_message(const std::string& message, void* closure) {
  auto* messages = static_cast<LibraryMessages*>(closure);
  messages->last = message;
  if (messages->kept.size() < LibraryMessages::kKept) messages->kept.push_back(message);
}

// Runs in the child: opens the document from the bytes and takes page after
// page until one cannot be taken.
std::string extract_in_child(const std::string& bytes) {
  LibraryMessages messages;
  poppler::set_debug_error_function(&collect_message, &messages);
  std::string out;
  std::unique_ptr<poppler::document> doc(
      poppler::document::load_from_raw_data(bytes.data(), static_cast<int>(bytes.size())));
  if (!doc) {
    put(out, kRefused, messages.last.empty() ? "not a PDF document" : messages.last);
  } else if (doc->is_locked()) {
    // A locked document must not be asked anything else: its page calls crash
    // the library.
    put(out, kRefused, "protected by a password");
  } else {
    const int count = doc->pages();
    size_t total = 0;
    for (int i = 0; i < count; ++i) {
      std::unique_ptr<poppler::page> page(doc->create_page(i));
      if (!page) break;
      // Raw order keeps each visual line on a line of its own with its cells
      // one space apart, as the recognisers expect ("Item Description …"),
      // and is several times faster than the physical layout, which pads
      // cells into columns. The default layout would split cells onto lines.
      poppler::byte_array utf8 = page->text(poppler::rectf(), poppler::page::raw_order_layout).to_utf8();
      total += utf8.size();
      if (utf8.size() > kMaxPageTextBytes || total > kMaxTextBytes) {
        out.clear();
        put(out, kRefused, kTooMuchText);
        break;
      }
      put(out, kPage, std::string_view(utf8.data(), utf8.size()));
    }
  }
  for (const auto& m : messages.kept) put(out, kLibraryMessage, m);
  return out;
}

}  // namespace

Result<std::vector<std::string>> read_pdf_page_texts(const std::filesystem::path& path) {
  CVZ_TRY_ASSIGN(std::string bytes, read_whole_file(path));
  SandboxLimits limits;
  limits.memory_bytes = (512ull << 20) + 2 * static_cast<uint64_t>(bytes.size());
  limits.time = kMaxReadTime;
  SandboxOutcome outcome = run_sandboxed([&bytes] { return extract_in_child(bytes); }, limits);
  switch (outcome.end) {
    case SandboxEnd::Finished: break;
    case SandboxEnd::Crashed:
      spdlog::warn("PDF reader crashed on {}", path.string());
      return cannot_read_text("the PDF reader failed on this file");
    case SandboxEnd::OverLimit:
      spdlog::warn("PDF reader went over its memory or time limit on {}", path.string());
      return cannot_read_text("the file needs more memory or time than allowed");
    case SandboxEnd::CouldNotStart:
      spdlog::error("PDF reader could not start: {}", outcome.bytes);
      return cannot_read_text("the PDF reader could not start");
  }
  auto decoded = decode(outcome.bytes);
  if (!decoded) {
    spdlog::warn("PDF reader answered in an unknown form on {}", path.string());
    return cannot_read_text("the PDF reader failed on this file");
  }
  for (const auto& m : decoded->messages) spdlog::warn("PDF {}: {}", path.string(), m);
  if (decoded->refused) return cannot_read_text(*decoded->refused);
  return std::move(decoded->pages);
}

}  // namespace corvane
