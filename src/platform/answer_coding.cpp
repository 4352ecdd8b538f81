#include "platform/answer_coding.h"

#include <zstd.h>

#include <cctype>
#include <memory>

namespace corvane {

namespace {

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

bool same_token(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

// A weight of "q=0", "q=0.0", "q=0.000" refuses the coding.
bool refused(std::string_view params) {
  while (!params.empty()) {
    size_t end = params.find(';');
    std::string_view p = trimmed(params.substr(0, end));
    params = end == std::string_view::npos ? std::string_view() : params.substr(end + 1);
    if (p.size() < 2 || std::tolower(static_cast<unsigned char>(p[0])) != 'q' || p[1] != '=') continue;
    std::string_view q = trimmed(p.substr(2));
    if (q.empty() || q[0] != '0') return false;
    for (char c : q.substr(1))
      if (c != '.' && c != '0') return false;
    return true;
  }
  return false;
}

// Level 1 shrinks a BoQ's answer about twentyfold at several hundred
// megabytes a second; higher levels gain little and cost far more. The
// window stays within what browsers agree to decode (8 MB).
std::optional<std::string> zstd_coded(std::string_view text) {
  struct Free {
    void operator()(ZSTD_CCtx* c) const { ZSTD_freeCCtx(c); }
  };
  std::unique_ptr<ZSTD_CCtx, Free> ctx(ZSTD_createCCtx());
  if (!ctx || ZSTD_isError(ZSTD_CCtx_setParameter(ctx.get(), ZSTD_c_compressionLevel, 1)) ||
      ZSTD_isError(ZSTD_CCtx_setParameter(ctx.get(), ZSTD_c_windowLog, 20)))
    return std::nullopt;
  // Room for the worst case, left unfilled: only the pages the coder writes
  // (a twentieth of them, typically) are ever touched.
  const size_t room = ZSTD_compressBound(text.size());
  std::unique_ptr<char[]> out(new char[room]);
  const size_t n = ZSTD_compress2(ctx.get(), out.get(), room, text.data(), text.size());
  if (ZSTD_isError(n)) return std::nullopt;
  return std::string(out.get(), n);
}

}  // namespace

bool accepts_coding(std::string_view offered, std::string_view coding) {
  while (!offered.empty()) {
    size_t end = offered.find(',');
    std::string_view item = offered.substr(0, end);
    offered = end == std::string_view::npos ? std::string_view() : offered.substr(end + 1);
    size_t semi = item.find(';');
    std::string_view name = trimmed(item.substr(0, semi));
    if (same_token(name, coding)) return semi == std::string_view::npos || !refused(item.substr(semi + 1));
  }
  return false;
}

std::optional<CodedAnswer> code_answer(std::string_view offered, std::string_view text) {
  if (text.size() < kCodedAnswerMin || !accepts_coding(offered, "zstd")) return std::nullopt;
  auto body = zstd_coded(text);
  if (!body) return std::nullopt;
  return CodedAnswer{"zstd", std::move(*body)};
}

}  // namespace corvane
