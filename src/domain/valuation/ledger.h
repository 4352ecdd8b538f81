// The certificate lines of every application of a project, each application
// valued once on each side: the cost grows with the quantity rows and the
// applications, never with their product with the whole BoQ. The items are
// found by id through a book built once per valuation.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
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
  // The same book, made from `was`, the book of `was_items` and `was_gone`:
  // the rows of the parts both lists hold are copied rather than made again,
  // and the ids' places are shared when each id stands where it stood.
  ValuationBook(const ValuationBook& was, const ItemList& was_items, const std::vector<ValuationItem>& was_gone,
                const ItemList& items, const std::vector<ValuationItem>& gone);
  const LineItem* find(int32_t id) const;
  // Where the item stands among those the book was made of: the live items
  // in their order, then the gone ones; none for an item it does not hold.
  std::optional<size_t> position(int32_t id) const;
  // Whether the books share their ids' places, each id standing where it stands in `o`.
  bool same_places(const ValuationBook& o) const { return at_ == o.at_; }
  // The same rows with the same ids in the same places.
  bool operator==(const ValuationBook& o) const { return items_ == o.items_ && *at_ == *o.at_; }

 private:
  using Places = std::unordered_map<int32_t, size_t>;
  static std::shared_ptr<const Places> places_of(const std::vector<LineItem>& items);
  std::vector<LineItem> items_;
  std::shared_ptr<const Places> at_;
};

// What one side of an application comes to before its lines are drawn: its
// work done and its variations to date, each summed over its quantity rows
// and not yet rounded.
struct WorkSums {
  Decimal work, variations;
  bool operator==(const WorkSums&) const = default;
};
struct PeriodSums {
  WorkSums applied, certified;
  bool operator==(const PeriodSums&) const = default;
};

// Both sides' sums of an application, from its quantity rows; at today's
// rates rather than those it was certified at when `todays_rates`.
PeriodSums period_sums(const ValuationBook& book, const ValuationPeriod& period, bool todays_rates = false);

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
// The certified side alone of the same at today's rates: what reopening the
// application would make of it.
LineAmounts certified_as_reopened(const ValuationBook& book, const std::vector<ValuationPeriod>& periods,
                                  size_t position, const Rates& rates, const Decimal& original_sum,
                                  const Decimal& previous_net);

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

// Which of a valuation's items hang under which, made the first time asked,
// or taken from another valuation of the same tree.
class KeptChildren {
 public:
  const ItemChildren& of(const ItemList& items) const {
    std::lock_guard lock(mu_);
    if (!children_) children_ = std::make_shared<const ItemChildren>(items);
    return *children_;
  }
  // What has been made so far, if anything.
  std::shared_ptr<const ItemChildren> made() const {
    std::lock_guard lock(mu_);
    return children_;
  }
  // What `o` has made, if anything, for a valuation whose items have the
  // same ids in the same places under the same parents.
  void take_from(const KeptChildren& o) {
    std::shared_ptr<const ItemChildren> made;
    {
      std::lock_guard lock(o.mu_);
      made = o.children_;
    }
    std::lock_guard lock(mu_);
    children_ = std::move(made);
  }

 private:
  mutable std::mutex mu_;
  mutable std::shared_ptr<const ItemChildren> children_;
};

// A project's valuation inputs with what every view of them starts from: the
// items found by id and every application's lines. Made once per load, so
// that it can be kept while the inputs stay as they are.
struct PreparedValuation {
  explicit PreparedValuation(ValuationInputs inputs);
  // The same valuation of `inputs`, made from `was`, the valuation of the
  // inputs they were read from again only where a write wrote (the state the
  // write leaves, from the one it found, sharing its bills' parts and its
  // applications' rows): what depends only on what both hold alike is taken
  // from `was` rather than worked out again.
  PreparedValuation(ValuationInputs inputs, const PreparedValuation& was);
  // After a change of the quantities of application `from`: its lines and
  // those of the applications after it, which carry its certified net (and
  // what reopening any of them would give is worked out again).
  void revalue_from(size_t from);

  ValuationInputs in;
  ValuationBook book;
  Rates rates;
  // Parallel to in.rows: the sums of each application its lines are drawn
  // from (none for a certificate that reads as issued), and the lines.
  std::vector<std::optional<PeriodSums>> sums;
  std::vector<PeriodLines> lines;
  // The rows issued certificates keep, once a view has read them: they change
  // only with the state these inputs were read from, and a write to an open
  // application that brings the inputs up to date leaves them as they are.
  IssuedBreakdowns issued_rows;
  ReopenedLines reopened;
  // The items' tree, for a question that values headings (`in.items` as read).
  KeptChildren children;
};

}  // namespace corvane
