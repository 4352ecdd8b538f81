// The contract-term rules: eleven fixed patterns that find a contract's
// particulars (retention, advance, VAT, periods, dates, amounts) in the text
// of its pages. The table is built and compiled once per process and then
// only read, so any thread may search with it.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

namespace corvane {

// A compiled pattern searched for its first match. Each search has match
// data of its own, so one pattern serves several threads at once.
class TermPattern {
 public:
  explicit TermPattern(std::string_view pattern);
  ~TermPattern();
  TermPattern(const TermPattern&) = delete;
  TermPattern& operator=(const TermPattern&) = delete;

  struct Found {
    std::string_view whole;
    std::string_view value;                // group 1
    std::optional<std::string_view> unit;  // group 2, when the pattern has one and it took part
  };
  // The first match in the text. No match, text that is no UTF-8 at all, and a
  // search that outgrows its step limit all give nothing.
  std::optional<Found> first_match(std::string_view text) const;

 private:
  struct Compiled;
  Compiled* c_;
};

struct TermRule {
  std::string_view key;
  std::string_view label;
  std::string_view kind;     // "pct", "days", "date" or "money"
  std::string_view pattern;  // as written, before "(?is)" goes in front
  const TermPattern* compiled;
};

// The eleven rules in their fixed order.
const std::vector<TermRule>& term_rules();

}  // namespace corvane
