// The certificate lines of every application of a project, each application
// valued once on each side: the cost grows with the quantity rows and the
// applications, never with their product with the whole BoQ. The items are
// found by id through a book built once per valuation.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <vector>

#include "domain/valuation/breakdown.h"
#include "domain/valuation/valuation.h"

namespace corvane {

// The live items of a valuation, found by id.
class ValuationBook {
 public:
  // `gone`: items no longer live that a certificate counted at its stored rate.
  explicit ValuationBook(const ItemList& items, const std::vector<ValuationItem>& gone = {});
  const LineItem* find(int32_t id) const;
  // Where the item stands among those the book was made of: the live items
  // in their order, then the gone ones; none for an item it does not hold.
  std::optional<size_t> position(int32_t id) const;

 private:
  std::vector<LineItem> items_;
  std::unordered_map<int32_t, size_t> at_;
};

// All twelve lines of every application, parallel to `periods`.
std::vector<PeriodLines> all_certificate_lines(const ValuationBook& book, const std::vector<ValuationPeriod>& periods,
                                               const Rates& rates, const Decimal& original_sum);

// Both sides of application `position` valued from its quantity rows, even
// when it keeps issued figures, after the certified net `previous_net` of the
// certificate before it; at today's rates rather than those it was certified
// at when `todays_rates` (as reopening it would value it).
PeriodLines lines_as_valued(const ValuationBook& book, const std::vector<ValuationPeriod>& periods, size_t position,
                            const Rates& rates, const Decimal& original_sum, const Decimal& previous_net,
                            bool todays_rates = false);

// What reopening each certified or paid application of one valuation would
// value it at, its certified side at today's rates, kept once worked out:
// the guard of figures sent out asks it of every such application on each
// side of a write, and the side before is the valuation it keeps.
class ReopenedLines {
 public:
  std::optional<LineAmounts> find(size_t position) const {
    std::lock_guard lock(mu_);
    auto it = kept_.find(position);
    return it == kept_.end() ? std::nullopt : std::optional<LineAmounts>(it->second);
  }
  void keep(size_t position, const LineAmounts& lines) const {
    std::lock_guard lock(mu_);
    kept_.emplace(position, lines);
  }
  void clear() {
    std::lock_guard lock(mu_);
    kept_.clear();
  }

 private:
  mutable std::mutex mu_;
  mutable std::unordered_map<size_t, LineAmounts> kept_;
};

// Which of a valuation's items hang under which, made the first time asked.
class KeptChildren {
 public:
  const ItemChildren& of(const ItemList& items) const {
    std::call_once(once_, [&] { children_.emplace(items); });
    return *children_;
  }

 private:
  mutable std::once_flag once_;
  mutable std::optional<ItemChildren> children_;
};

// A project's valuation inputs with what every view of them starts from: the
// items found by id and every application's lines. Made once per load, so
// that it can be kept while the inputs stay as they are.
struct PreparedValuation {
  explicit PreparedValuation(ValuationInputs inputs);
  // After a change of the quantities of application `from`: its lines and
  // those of the applications after it, which carry its certified net (and
  // what reopening any of them would give is worked out again).
  void revalue_from(size_t from);

  ValuationInputs in;
  ValuationBook book;
  Rates rates;
  std::vector<PeriodLines> lines;  // parallel to in.rows
  // The rows issued certificates keep, once a view has read them: they change
  // only with the state these inputs were read from, and a write to an open
  // application that brings the inputs up to date leaves them as they are.
  IssuedBreakdowns issued_rows;
  ReopenedLines reopened;
  // The items' tree, for a question that values headings (`in.items` as read).
  KeptChildren children;
};

}  // namespace corvane
