// The contract-term rule table and its patterns on PCRE2 (UTF and UCP, so
// \d, \s and case folding are Unicode-aware). Page texts come from users'
// files and may be megabytes long: the patterns run under JIT with a step
// limit sized for whole pages, and a page that outgrows it counts as not
// matching rather than as an error.
#include "domain/documents/term_rules.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <array>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>

namespace corvane {

namespace {

// Every gap of the patterns is bounded (at most 100 characters, lazily), so a
// start position costs a few hundred steps; this leaves room for pages of
// several megabytes and still ends a pathological page.
constexpr uint32_t kPageMatchLimit = 200'000'000;

struct RuleText {
  const char* key;
  const char* label;
  const char* kind;
  const char* pattern;
};

constexpr std::array<RuleText, 11> kRuleTexts{{
    {"retention_limit_pct", "Limit of retention", "pct",
     R"(limit\s+of\s+retention(?:\s+money)?[^%\d]{0,80}?(\d+(?:\.\d+)?)\s*%)"},
    {"retention_pct", "Retention", "pct",
     R"((?:percentage\s+of\s+retention|retention(?:\s+money)?)(?:\s+(?:shall\s+be|of|at|is))?[^%\d]{0,40}?(\d+(?:\.\d+)?)\s*%)"},
    {"advance_pct", "Advance payment", "pct", R"(advance\s+payment[^%\d]{0,80}?(\d+(?:\.\d+)?)\s*%)"},
    {"recovery_pct", "Advance recovery", "pct",
     R"((?:repayment|recovery|amortisation|amortization)[^%\d]{0,100}?(\d+(?:\.\d+)?)\s*%)"},
    {"vat_pct", "VAT", "pct", R"((?:value\s+added\s+tax|vat)[^%\d]{0,40}?(\d+(?:\.\d+)?)\s*%)"},
    {"dlp", "Defects period", "days",
     R"((?:defects\s+(?:notification|liability)\s+period)[^\d]{0,60}?(\d+)\s*(days?|months?|years?))"},
    {"time_for_completion", "Time for completion", "days",
     R"(time\s+for\s+completion[^\d]{0,60}?(\d+)\s*(days?|months?|weeks?))"},
    {"commencement", "Commencement date", "date",
     R"(commencement\s+date[^\d]{0,40}?(\d{1,2}[/\-.]\d{1,2}[/\-.]\d{4}|\d{4}-\d{2}-\d{2}|\d{1,2}\s+[A-Za-z]+\s+\d{4}))"},
    {"delay_damages", "Delay damages per day", "money",
     R"((?:delay|liquidated)\s+damages[^\d]{0,80}?([\d,]+(?:\.\d+)?)\s*(?:[A-Z]{3}\s*)?(?:per|/)\s*day)"},
    {"contract_sum", "Contract price", "money",
     R"((?:accepted\s+contract\s+amount|contract\s+(?:price|sum|value))[^\d]{0,60}?([\d,]{4,}(?:\.\d+)?))"},
    {"payment_days", "Period for payment (days)", "days",
     R"((?:period\s+for\s+payment|payment\s+within)[^\d]{0,60}?(\d+)\s*(days?))"},
}};

using MatchData = std::unique_ptr<pcre2_match_data, decltype(&pcre2_match_data_free)>;

std::string_view group_text(std::string_view text, const PCRE2_SIZE* ov, int n) {
  if (ov[2 * n] == PCRE2_UNSET) return {};
  return text.substr(ov[2 * n], ov[2 * n + 1] - ov[2 * n]);
}

}  // namespace

struct TermPattern::Compiled {
  pcre2_code* code = nullptr;
  pcre2_match_context* context = nullptr;
  uint32_t groups = 0;
};

TermPattern::TermPattern(std::string_view pattern) : c_(new Compiled) {
  const std::string text = "(?is)" + std::string(pattern);
  int error = 0;
  PCRE2_SIZE offset = 0;
  c_->code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(),
                           PCRE2_UTF | PCRE2_UCP | PCRE2_MATCH_INVALID_UTF, &error, &offset, nullptr);
  if (!c_->code) std::abort();  // the patterns are fixed texts: a defect of the program
  pcre2_jit_compile(c_->code, PCRE2_JIT_COMPLETE);
  pcre2_pattern_info(c_->code, PCRE2_INFO_CAPTURECOUNT, &c_->groups);
  c_->context = pcre2_match_context_create(nullptr);
  pcre2_set_match_limit(c_->context, kPageMatchLimit);
}

TermPattern::~TermPattern() {
  pcre2_match_context_free(c_->context);
  pcre2_code_free(c_->code);
  delete c_;
}

std::optional<TermPattern::Found> TermPattern::first_match(std::string_view text) const {
  MatchData data(pcre2_match_data_create_from_pattern(c_->code, nullptr), &pcre2_match_data_free);
  const int rc =
      pcre2_match(c_->code, reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), 0, 0, data.get(), c_->context);
  if (rc < 0) return std::nullopt;
  const PCRE2_SIZE* ov = pcre2_get_ovector_pointer(data.get());
  Found f{group_text(text, ov, 0), group_text(text, ov, 1), std::nullopt};
  if (c_->groups >= 2 && rc > 2 && ov[4] != PCRE2_UNSET) f.unit = group_text(text, ov, 2);
  return f;
}

const std::vector<TermRule>& term_rules() {
  static std::once_flag once;
  static std::vector<TermRule> rules;
  static std::vector<std::unique_ptr<TermPattern>> patterns;
  std::call_once(once, [] {
    for (const auto& r : kRuleTexts) {
      patterns.push_back(std::make_unique<TermPattern>(r.pattern));
      rules.push_back({r.key, r.label, r.kind, r.pattern, patterns.back().get()});
    }
  });
  return rules;
}

}  // namespace corvane
