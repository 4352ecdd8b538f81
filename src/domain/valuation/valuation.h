// The valuation of interim payment applications as pure arithmetic over what
// the loader has read: the certificate summary lines of an application on
// the applied or the certified side, the original contract sum, the
// effective valuation basis of an item, the next cut-off date and the texts
// in which amounts, quantities and percentages travel. Nothing here touches
// storage.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "domain/valuation/records.h"
#include "domain/valuation/terms.h"
#include "util/date.h"
#include "util/decimal.h"

namespace corvane {

// One live BoQ item as the valuation reads it.
struct ValuationItem {
  int32_t id = 0;
  int32_t bill_id = 0;
  std::optional<int32_t> parent_id{};
  std::string reference{}, description{}, unit{};
  Decimal qty{}, rate{};  // 4 places
  bool is_summary = false;
  bool is_vo = false;   // added by a variation
  std::string basis{};  // effective valuation basis, as stored
  bool operator==(const ValuationItem&) const = default;
};

// The live items of a load in BoQ order, held bill by bill as they are read.
// A load made from another where a write wrote only some bills (the state a
// write leaves, from the one it found) shares the other bills' parts with it,
// so that it costs what the write wrote, and whatever is worked out of a part
// once (its share of the BoQ's sum) serves every load holding it.
class ItemList {
 public:
  // One bill's items, in order; never changed once made.
  class Part {
   public:
    explicit Part(std::vector<ValuationItem> items) : items_(std::move(items)) {}
    const std::vector<ValuationItem>& items() const { return items_; }
    // What the part's items bring to the BoQ's sum: their amounts rounded
    // to cents and added, and the same of their sizes, which bounds every
    // sum of some of them; not `bounded` when that passes the bound within
    // which such sums are exact (see original_contract_sum).
    struct SumShare {
      Decimal sum, size;
      bool bounded = true;
    };
    const SumShare& sum_share() const;

   private:
    std::vector<ValuationItem> items_;
    mutable std::once_flag summed_;
    mutable SumShare share_;
  };

  class const_iterator {
   public:
    using iterator_category = std::random_access_iterator_tag;
    using value_type = ValuationItem;
    using difference_type = std::ptrdiff_t;
    using pointer = const ValuationItem*;
    using reference = const ValuationItem&;
    const_iterator() = default;
    explicit const_iterator(const ValuationItem* const* at) : at_(at) {}
    reference operator*() const { return **at_; }
    pointer operator->() const { return *at_; }
    reference operator[](difference_type n) const { return *at_[n]; }
    const_iterator& operator++() { return ++at_, *this; }
    const_iterator operator++(int) { return const_iterator(at_++); }
    const_iterator& operator--() { return --at_, *this; }
    const_iterator operator--(int) { return const_iterator(at_--); }
    const_iterator& operator+=(difference_type n) { return at_ += n, *this; }
    const_iterator& operator-=(difference_type n) { return at_ -= n, *this; }
    friend const_iterator operator+(const_iterator i, difference_type n) { return i += n; }
    friend const_iterator operator+(difference_type n, const_iterator i) { return i += n; }
    friend const_iterator operator-(const_iterator i, difference_type n) { return i -= n; }
    friend difference_type operator-(const_iterator a, const_iterator b) { return a.at_ - b.at_; }
    friend bool operator==(const_iterator a, const_iterator b) { return a.at_ == b.at_; }
    friend auto operator<=>(const_iterator a, const_iterator b) { return a.at_ <=> b.at_; }

   private:
    const ValuationItem* const* at_ = nullptr;
  };

  ItemList() = default;
  // A caller's own list, as one part.
  ItemList(std::vector<ValuationItem> items);  // NOLINT: a plain list converts
  ItemList(const ItemList& o) = default;
  ItemList(ItemList&& o) noexcept = default;
  ItemList& operator=(const ItemList& o) = default;
  ItemList& operator=(ItemList&& o) noexcept = default;

  // The next bill's items, after those added so far; no part is empty.
  void add(std::vector<ValuationItem> items);
  void add(std::shared_ptr<const Part> part);

  size_t size() const { return at_.size(); }
  bool empty() const { return at_.empty(); }
  const ValuationItem& operator[](size_t n) const { return *at_[n]; }
  const ValuationItem& front() const { return *at_.front(); }
  const ValuationItem& back() const { return *at_.back(); }
  const_iterator begin() const { return const_iterator(at_.data()); }
  const_iterator end() const { return const_iterator(at_.data() + at_.size()); }
  const std::vector<std::shared_ptr<const Part>>& parts() const { return parts_; }
  // Item by item, as a list of them.
  bool operator==(const ItemList& o) const;

 private:
  std::vector<std::shared_ptr<const Part>> parts_;
  // Every item in order, into the parts (which never move nor change).
  std::vector<const ValuationItem*> at_;
};

// One stored application as read.
struct PeriodRow {
  int32_t id = 0;
  int32_t no = 0;
  std::string cutoff;
  ApplicationStatus status = ApplicationStatus::Draft;
  Decimal materials_on_site;
  // Absent until submitted; absent deductions carry the previous figure forward.
  std::optional<Decimal> materials_on_site_certified, other_deductions;
  std::optional<Hist> hist;
  std::optional<std::string> submitted_at, certified_at, paid_at;
  std::string ipc_ref, notes;
  Decimal paid;  // live payments to date, 2 places
  // The currency a certificate was issued in, kept with its figures; none
  // before it is issued, or for one issued before the currency was kept.
  std::optional<std::string> issued_currency;
  bool operator==(const PeriodRow&) const = default;
};

// Applied and certified quantities to date of one item, held as stored
// (quantities scaled to 4 places, the amount in cents): a contract's every
// application holds a row for most items, and the rows stay small.
struct ItemQuantities {
  int64_t applied_s = 0, certified_s = 0;
  // The rate the application was certified at; none: today's rate.
  std::optional<int64_t> certified_rate_s{};
  // An amount known to the cent (an instruction's) that stands for the value
  // of the quantity it was written for, on either side holding that quantity.
  std::optional<int64_t> amount_quantity_s{}, amount_c{};

  Decimal applied() const { return Decimal::from_scaled(applied_s, 4); }
  Decimal certified() const { return Decimal::from_scaled(certified_s, 4); }
  bool operator==(const ItemQuantities&) const = default;
};

// Whether an application holds a quantity of the item by this row: an
// applied or certified quantity, or an amount written for its quantity. A row
// of zeros holds nothing: the application values nothing of the item. The
// one sentence of it; CVZ_HOLDS_QUANTITY_SQL (repo/common/holds_quantity.h) says
// the same of a stored row.
inline bool holds_quantity(const ItemQuantities& q) {
  return q.applied_s != 0 || q.certified_s != 0 || q.amount_c.value_or(0) != 0;
}

// An application's rows by item id, in id order: one block of memory rather
// than a node per row, found by halving. A copy shares the block until one
// of them is changed, so a load made from another (the state a write leaves,
// from the one it found) pays nothing for the applications it left alone; a
// row handed out for writing is this list's own until the list is next
// copied.
class QuantityRows {
 public:
  using value_type = std::pair<int32_t, ItemQuantities>;
  using const_iterator = std::vector<value_type>::const_iterator;

  const_iterator begin() const { return rows().begin(); }
  const_iterator end() const { return rows().end(); }
  size_t size() const { return rows().size(); }
  bool empty() const { return rows().empty(); }
  const_iterator find(int32_t item) const;
  // The item's row, added empty in its place when it has none.
  ItemQuantities& operator[](int32_t item);
  // Rows read in any order: added at the end, put in order once by `settle`.
  ItemQuantities& append(int32_t item) { return own().emplace_back(item, ItemQuantities{}).second; }
  void reserve(size_t rows) { own().reserve(rows); }
  void settle();
  // Whether both are the one block, copied and changed by neither since.
  bool shares_rows_with(const QuantityRows& o) const { return rows_ == o.rows_; }
  bool operator==(const QuantityRows& o) const { return shares_rows_with(o) || rows() == o.rows(); }

 private:
  const std::vector<value_type>& rows() const;
  std::vector<value_type>& own();
  std::shared_ptr<std::vector<value_type>> rows_;
};

// A live bill of the project, as the bill totals name it.
struct BillHead {
  int32_t id = 0;
  std::string no, name;
  bool operator==(const BillHead&) const = default;
};

struct LineItem {
  int32_t id = 0;
  Decimal rate;
  bool is_summary = false;
  bool is_vo = false;
  Decimal boq_qty;
  bool lump_sum = false;
  bool live = true;
  bool operator==(const LineItem&) const = default;
};

// Percentages as numbers of percent (10 means 10 %).
struct Rates {
  Decimal retention, retention_limit, advance, recovery, vat;
  bool operator==(const Rates&) const = default;
};

// The twelve certificate lines as decimals, in the order of Lines; the
// letters are the certificate's (A, B, ... Hc ... K).
struct LineAmounts {
  Decimal work_done;              // A
  Decimal variations;             // B
  Decimal materials_on_site;      // C
  Decimal gross_value;            // D = A + B + C
  Decimal retention_held;         // E
  Decimal advance_recovered;      // F
  Decimal previous_certificates;  // G
  Decimal net_to_date;            // Hc = D - E - F - K
  Decimal net_this_certificate;   // H = Hc - G
  Decimal vat;                    // I
  Decimal amount_due;             // J = H + I
  Decimal other_deductions;       // K
  bool operator==(const LineAmounts&) const = default;
};

// Lines of one application on both sides.
struct PeriodLines {
  LineAmounts applied, certified;
  bool operator==(const PeriodLines&) const = default;
};

// A certificate's figures as issued: its lines on both sides, and the
// original contract sum and rates that capped them. Stored when the
// certificate is issued and read back as stored while it stands.
struct IssuedCertificate {
  PeriodLines lines;
  Decimal original_sum;
  Rates rates;
  bool operator==(const IssuedCertificate&) const = default;
};

// What the certificate computation reads of an application.
struct ValuationPeriod {
  ApplicationStatus status = ApplicationStatus::Draft;
  Decimal materials_on_site;
  std::optional<Decimal> materials_on_site_certified, other_deductions;
  std::optional<Hist> hist;
  QuantityRows quantities;
  // Read only while the application is certified or paid.
  std::optional<IssuedCertificate> issued{};
  bool operator==(const ValuationPeriod&) const = default;
};

struct ValuationInputs {
  int32_t project_id = 0;
  int32_t version = 0;  // read with the rest, for the version lock of later writes
  std::string currency;
  Terms terms;
  std::vector<BillHead> bills;  // bill order
  ItemList items;               // BoQ order
  // Items no longer live that a certificate counted at its stored rate.
  std::vector<ValuationItem> gone_items;
  std::vector<PeriodRow> rows;           // ascending no
  std::vector<ValuationPeriod> periods;  // parallel to rows
  Decimal original_sum;                  // 2 places
  bool sum_of_baseline = false;          // the contract baseline's, not the BoQ's
  bool operator==(const ValuationInputs&) const = default;
};

// The figures of a certified or paid application as issued; none for any
// other, or for one certified before its figures were kept.
inline const IssuedCertificate* issued_figures(const ValuationPeriod& p) {
  return p.issued && is_certified_or_paid(p.status) ? &*p.issued : nullptr;
}

// The currency an application's figures are in: a certificate's own, as it
// was issued, so a later change of the project's relabels none of it; any
// other application's (and a certificate that kept none) the project's.
inline const std::string& application_currency(const PeriodRow& row, const std::string& project_currency) {
  return row.issued_currency && is_certified_or_paid(row.status) ? *row.issued_currency : project_currency;
}

// The amount a certificate has made due: J on the certified side once the
// application is certified or paid; none before, while a submitted one's
// certified side is still being worked on.
inline std::optional<std::string> certified_amount_due(const PeriodSummary& p) {
  return is_certified_or_paid(p.status) ? p.certified : std::nullopt;
}

LineItem line_item(const ValuationItem& item);
std::vector<LineItem> line_items(const ItemList& items);

// The value to date of one item's quantity row on one side, unrounded: an
// amount carried with the quantity it was written for when the side still
// holds that quantity; else the quantity, a lump sum never beyond its BoQ
// quantity, times the rate the application was certified at, or today's
// (always today's with `todays_rate`, as reopening the application values it).
Decimal quantity_value(const LineItem& item, const ItemQuantities& row, Which which, bool todays_rate = false);
// An unreadable percentage counts as 0.
Rates terms_rates(const Terms& terms);

// Quantity of an item on one side in one application (0 when not stored).
Decimal quantity_on(const ValuationPeriod& p, int32_t item_id, Which which);

// Lines A..F, Hc and K of the application at `position` from its work and
// variations to date, each an unrounded sum; a past certificate's stored
// lines instead.
LineAmounts lines_from_values(const Decimal& work, const Decimal& variations,
                              const std::vector<ValuationPeriod>& periods, size_t position, Which which,
                              const Rates& rates, const Decimal& original_sum);
// Lines G..J from the net of the latest earlier certificate (0 without one).
void settle_certificate(LineAmounts& l, const Decimal& previous_net, const ValuationPeriod& period, const Rates& rates);
Lines lines_text(const LineAmounts& l);
// A + B: the work and variations of a certificate, which its items' values
// add up to but for the rounding of each item to the cent.
Decimal work_to_date(const Lines& l);

// A stored past-certificate amount: trimmed, thousands separators dropped
// (they were accepted when the certificate was added), unreadable as 0.
Decimal stored_amount(std::string_view text);

// Sum of quantity x rate of the original items (no summaries, no variation
// items), each product rounded to cents first.
struct ContractLine {
  Decimal qty, rate;
  bool is_summary = false;
  bool is_vo = false;
};
Decimal original_contract_sum(const std::vector<ContractLine>& items);
// The same of a load's items, from what each part brings to it.
Decimal original_contract_sum(const ItemList& items);

ValuationBasis default_basis_for_contract_type(std::string_view contract_type);
// The item's own basis, else its bill's, else the contract type's. Stored
// texts are passed on as they are, known or not.
std::string effective_basis(const std::optional<std::string>& item_basis, const std::optional<std::string>& bill_pay,
                            std::string_view contract_type);

// The cut-off the next application would get.
Date next_cutoff_date(const ValuationInputs& inputs, const Date& today);

// Rounded half away from zero to cents, never a negative zero.
Decimal round2(const Decimal& d);
// 12.5000 -> "12.5", 3.0000 -> "3", zero -> "0".
std::string quantity_text(const Decimal& d);
// x / q as a percentage to 4 places, trailing zeros removed; null when q is 0.
std::optional<std::string> percent_of_boq(const Decimal& x, const Decimal& q);
// The warning of an item from its basis, BoQ quantity and the larger of its
// applied and certified quantities.
std::optional<std::string> item_flag(std::string_view basis, const Decimal& boq_qty, const Decimal& largest);

}  // namespace corvane
