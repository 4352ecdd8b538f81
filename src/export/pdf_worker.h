// The typesetting engine's worker processes: Node.js running the embedded
// worker script, one short-lived process per document, fed one JSON request
// on its standard input. Each process is held to a time and a memory limit,
// and several run at once.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "util/result.h"

namespace corvane {

struct PdfWorkerLimits {
  int at_once = 4;
  std::chrono::milliseconds time{120'000};
  uint64_t memory_bytes = 600ull << 20;  // resident memory of one process
};

struct TypesetPdf {
  int32_t pages = 0;
  std::string pdf;
};

// The folder holding the engine (node_modules): CORVANE_PDF_ENGINE_DIR when
// set, else "pdf" beside the program, else the install's (lib/corvane/pdf
// under the install prefix).
std::string pdf_engine_dir();

// Asked of a running layout every poll; true kills its processes.
using LayoutCancelled = std::function<bool()>;
// The error of a layout that was cancelled.
inline constexpr char kLayoutCancelled[] = "The layout was cancelled.";

// Requests 0 to count - 1 typeset, in order; each request is made only when
// a process is free to take it, so a large report never holds them all. The
// first failure stops the others and is the answer (its text is the engine's
// messages, or what ended the process). Once `cancelled` answers true every
// process is killed within a poll, and the answer is kLayoutCancelled, never
// the limit a dying process might seem to pass.
Result<std::vector<TypesetPdf>> run_pdf_workers(std::size_t count,
                                                const std::function<std::string(std::size_t)>& request,
                                                const PdfWorkerLimits& limits, const LayoutCancelled& cancelled = {});

std::string base64_encode(std::string_view bytes);
std::optional<std::string> base64_decode_text(std::string_view text);

}  // namespace corvane
