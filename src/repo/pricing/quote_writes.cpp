// The writers of quotation packages, suppliers, lines and prices. Field checks
// run before the transaction, so a refused input leaves the version alone;
// checks against stored rows run inside it and roll the bump back.
#include <utility>

#include "domain/pricing/percent.h"
#include "repo/common/checks.h"
#include "repo/common/soft_delete.h"
#include "repo/pricing/quotes.h"
#include "repo/project_write.h"
#include "util/clock.h"
#include "util/numbers.h"
#include "util/text.h"
#include "util/ulid.h"

namespace corvane {
namespace {

Status require_quotes_write(Connection& conn, const Session& session, int32_t project_id) {
  return require_module_access(conn, session, WindowKey::Quotations, Access::Write, true, project_id);
}

// The SQL must take the package id as its one parameter and answer a single row with the next
// position.
Result<int32_t> next_sort(Connection& conn, const std::string& sql, int32_t package_id) {
  auto st = conn.query(sql, package_id);
  if (!st.ok()) return std::move(st).error();
  CVZ_TRY_STATUS(st->expect_row());
  return st->checked_int32(0);
}

// Call it straight after the insert, since a later one on this connection would replace the id. It
// answers a Result so that a write's callback can return it directly.
Result<int32_t> inserted_id(Connection& conn) { return static_cast<int32_t>(conn.last_insert_rowid()); }

// The project of a package named by id, for a write; `missing` is the answer
// for a missing package and, alike, for one of a project one is not a member of.
Result<int32_t> package_project_for_write(Connection& conn, const Session& session, Result<int32_t> package,
                                          const char* missing) {
  // A failed package lookup is carried on as the project's error instead of being returned here,
  // so record_project_for decides the answer in both cases.
  Result<int32_t> project = package.ok() ? lookup_package_project(conn, *package) : std::move(package).error();
  return record_project_for(conn, session, WindowKey::Quotations, Access::Write, std::move(project), missing);
}

// The package of a live row of quote_suppliers or quote_lines.
Result<int32_t> package_of(Connection& conn, const std::string& sql, int32_t id, const char* missing) {
  auto st = conn.query(sql, id);
  if (!st.ok()) return std::move(st).error();
  CVZ_TRY_ASSIGN(bool row, st->step());
  if (!row) return CommandError::not_found(missing);
  return st->checked_int32(0);
}

// A missing rate and a blank one both mean no price and are stored as null, while "0" is read as a
// number. Clearing a price is therefore different from quoting zero.
Result<std::optional<int64_t>> parse_price(const std::optional<std::string>& rate) {
  if (!rate) return std::optional<int64_t>();
  const std::string_view text = trim_ws(*rate);
  if (text.empty()) return std::optional<int64_t>();
  CVZ_TRY_ASSIGN(const Decimal value, parse_number_input(text, "Rate"));
  CVZ_TRY_ASSIGN(const int64_t scaled, scale_quantity_or_error(value, "Rate"));
  return std::optional<int64_t>(scaled);
}

// Drops the number that a project write answers and keeps its error, for the functions that report
// only a Status.
Status unwrap(Result<int32_t> written) {
  if (!written.ok()) return std::move(written).error();
  return {};
}

}  // namespace

// With an id the package is edited, without one it is created. The name and status are checked
// before the write; the owner and the recommended supplier are checked inside it, against the rows
// as they stand then.
Result<int32_t> upsert_quote_package(Connection& conn, const Session& session, int32_t project_id,
                                     int32_t expected_version, const PackageInput& input) {
  CVZ_TRY_STATUS(require_quotes_write(conn, session, project_id));
  const std::string name = trim_ws_copy(input.name);
  if (name.empty()) return CommandError::invalid("Name the package.");
  if (!input.status.value()) return CommandError::invalid("Choose a status.");
  return with_project_write(conn, project_id, expected_version, [&](ProjectWrite&) -> Result<int32_t> {
    const std::string now = now_timestamp();
    if (input.id) {
      // The UPDATE matches by id alone, so a package of another project has to be stopped here.
      CVZ_TRY_ASSIGN(const int32_t owner, lookup_package_project(conn, *input.id));
      if (owner != project_id) return CommandError::not_found("Package not found.");
      // A recommended supplier must be a live one of this package. An unset recommendation skips
      // the check but is still written, which clears the stored one.
      if (input.recommended) {
        CVZ_TRY_ASSIGN(const bool belongs, supplier_belongs_to_package(conn, *input.recommended, *input.id));
        if (!belongs) return CommandError::not_found("Supplier not found.");
      }
      CVZ_TRY_STATUS(conn.execute(
          "UPDATE quote_packages SET name = ?2, notes = ?3, status = ?4, recommended = ?5, updated_at = ?6 "
          "WHERE id = ?1",
          *input.id, name, input.notes, input.status, input.recommended, now));
      return *input.id;
    }
    // A new package has no suppliers yet, so no supplier can be recommended.
    if (input.recommended) return CommandError::not_found("Supplier not found.");
    CVZ_TRY_STATUS(
        conn.execute("INSERT INTO quote_packages (uuid, project_id, name, notes, status, created_at, updated_at) "
                     "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?6)",
                     new_ulid(), project_id, name, input.notes, input.status, now));
    return inserted_id(conn);
  });
}

Status delete_quote_package(Connection& conn, const Session& session, int32_t package_id, int32_t expected_version) {
  CVZ_TRY_ASSIGN(const int32_t project_id, package_project_for_write(conn, session, package_id, "Package not found."));
  // Suppliers, lines and prices stay; every read goes through the live package.
  return unwrap(with_project_write(conn, project_id, expected_version, [&](ProjectWrite&) -> Status {
    return mark_deleted(conn, DeletedTable::QuotePackages, package_id, now_timestamp());
  }));
}

// EXISTS answers one row holding 0 or 1, so a missing row would be an error and not a "no". A
// deleted supplier does not belong.
Result<bool> supplier_belongs_to_package(Connection& conn, int32_t supplier_id, int32_t package_id) {
  auto st = conn.query(
      "SELECT EXISTS(SELECT 1 FROM quote_suppliers WHERE id = ?1 AND package_id = ?2 AND deleted_at IS NULL)",
      supplier_id, package_id);
  if (!st.ok()) return std::move(st).error();
  CVZ_TRY_STATUS(st->expect_row());
  return st->boolean(0);
}

// An empty package starts at 1. Deleted suppliers still count, so with positions 1, 2 and 3 and
// the third deleted, the next is 4. Ask for it inside the write that inserts, so that the position
// is still free.
Result<int32_t> next_quote_supplier_sort(Connection& conn, int32_t package_id) {
  return next_sort(conn, "SELECT COALESCE(MAX(sort), 0) + 1 FROM quote_suppliers WHERE package_id = ?1", package_id);
}

// The caller names only the package, so its project is looked up before access can be checked. An
// edit leaves the supplier's position as it is; only a new supplier is given one.
Result<int32_t> upsert_quote_supplier(Connection& conn, const Session& session, int32_t package_id,
                                      int32_t expected_version, const SupplierInput& supplier) {
  CVZ_TRY_ASSIGN(const int32_t project_id, lookup_package_project(conn, package_id));
  CVZ_TRY_STATUS(require_quotes_write(conn, session, project_id));
  const std::string name = trim_ws_copy(supplier.name);
  if (name.empty()) return CommandError::invalid("Name the supplier.");
  // Parsed before the write opens, so a refused discount leaves the version unchanged.
  CVZ_TRY_ASSIGN(const int64_t discount, parse_pricing_percent(supplier.discount_pct, "Discount"));
  return with_project_write(conn, project_id, expected_version, [&](ProjectWrite&) -> Result<int32_t> {
    if (supplier.subcontractor_id)
      CVZ_TRY_STATUS(check_referenced_row(conn, ReferencedRow::Subcontractor, *supplier.subcontractor_id));
    if (supplier.id) {
      // A deleted supplier of this package is still edited; one of another
      // package, or no supplier at all, is refused rather than left unchanged.
      CVZ_TRY_STATUS(
          conn.execute("UPDATE quote_suppliers SET name = ?2, subcontractor_id = ?3, discount_pct_s = ?4, notes = ?5 "
                       "WHERE id = ?1 AND package_id = ?6",
                       *supplier.id, name, supplier.subcontractor_id, discount, supplier.notes, package_id));
      // SQLite counts the rows an UPDATE matches even if their values stay the same, so saving a
      // supplier without changes is not mistaken for a missing one.
      if (conn.changes() == 0) return CommandError::not_found("Supplier not found.");
      return *supplier.id;
    }
    CVZ_TRY_ASSIGN(const int32_t sort, next_quote_supplier_sort(conn, package_id));
    CVZ_TRY_STATUS(
        conn.execute("INSERT INTO quote_suppliers (package_id, name, subcontractor_id, discount_pct_s, notes, sort) "
                     "VALUES (?1, ?2, ?3, ?4, ?5, ?6)",
                     package_id, name, supplier.subcontractor_id, discount, supplier.notes, sort));
    return inserted_id(conn);
  });
}

// The supplier leads to its package and the package to its project, and only then can access be
// checked. The same message is passed for both lookups, so a caller cannot tell which of them
// failed.
Status delete_quote_supplier(Connection& conn, const Session& session, int32_t supplier_id, int32_t expected_version) {
  Result<int32_t> package =
      package_of(conn, "SELECT package_id FROM quote_suppliers WHERE id = ?1 AND deleted_at IS NULL", supplier_id,
                 "Supplier not found.");
  CVZ_TRY_ASSIGN(const int32_t project_id, package_project_for_write(conn, session, package, "Supplier not found."));
  // The package was passed on by copy, so it still holds its id here.
  const int32_t package_id = *package;
  return unwrap(with_project_write(conn, project_id, expected_version, [&](ProjectWrite&) -> Status {
    CVZ_TRY_STATUS(mark_deleted(conn, DeletedTable::QuoteSuppliers, supplier_id, now_timestamp()));
    // Done in the same write as the deletion, so the package does not go on recommending a deleted
    // supplier. The second condition leaves a recommendation of another supplier in place.
    return conn.execute("UPDATE quote_packages SET recommended = NULL WHERE id = ?1 AND recommended = ?2", package_id,
                        supplier_id);
  }));
}

// Counts deleted lines as well, like the suppliers' version, so a new line goes after them.
Result<int32_t> next_quote_line_sort(Connection& conn, int32_t package_id) {
  return next_sort(conn, "SELECT COALESCE(MAX(sort), 0) + 1 FROM quote_lines WHERE package_id = ?1", package_id);
}

// Each accepted item becomes a new line with a copy of its description, unit and quantity. An item
// that already has a line in the package gets another one. The answer is the number of lines
// added.
Result<int32_t> add_items_to_package(Connection& conn, const Session& session, int32_t package_id,
                                     int32_t expected_version, const std::vector<int32_t>& item_ids) {
  CVZ_TRY_ASSIGN(const int32_t project_id, lookup_package_project(conn, package_id));
  CVZ_TRY_STATUS(require_quotes_write(conn, session, project_id));
  // Missing, deleted and summary items are passed over; another project's are refused.
  CVZ_TRY_STATUS(refuse_other_projects_items(conn, project_id, item_ids));
  // Nothing added leaves the version as it was.
  return with_project_write(conn, project_id, expected_version, [&](ProjectWrite&) -> Result<int32_t> {
    int32_t added = 0;
    for (const int32_t item_id : item_ids) {
      // Declared outside the block so that the values outlive the query: its statement is finished
      // before the position is read and the line inserted.
      std::string description, unit;
      int64_t qty_s = 0;
      {
        auto st = conn.query(
            "SELECT description, unit, qty_s, project_id, is_summary FROM boq_items "
            "WHERE id = ?1 AND deleted_at IS NULL",
            item_id);
        if (!st.ok()) return std::move(st).error();
        CVZ_TRY_ASSIGN(bool row, st->step());
        // The project is tested once more on the row read inside the write, since the refusal
        // above ran before it.
        if (!row || st->int64(3) != project_id || st->boolean(4)) continue;
        description = st->text(0);
        unit = st->text(1);
        qty_s = st->int64(2);
      }
      // Asked anew for each item, because every insert raises the maximum: three items added to a
      // package whose highest position is 4 take 5, 6 and 7.
      CVZ_TRY_ASSIGN(const int32_t sort, next_quote_line_sort(conn, package_id));
      CVZ_TRY_STATUS(
          conn.execute("INSERT INTO quote_lines (package_id, item_id, description, unit, qty_s, sort) "
                       "VALUES (?1, ?2, ?3, ?4, ?5, ?6)",
                       package_id, item_id, description, unit, qty_s, sort));
      ++added;
    }
    return added;
  });
}

// An edit changes only description, unit and quantity; the line keeps its stored item and
// position. A line inserted here carries no item, even if the input names one.
Result<int32_t> upsert_quote_line(Connection& conn, const Session& session, int32_t package_id,
                                  int32_t expected_version, const QuoteLine& line) {
  CVZ_TRY_ASSIGN(const int32_t project_id, lookup_package_project(conn, package_id));
  CVZ_TRY_STATUS(require_quotes_write(conn, session, project_id));
  const std::string description = trim_ws_copy(line.description);
  if (description.empty()) return CommandError::invalid("Describe the line.");
  CVZ_TRY_ASSIGN(const Decimal qty, parse_number_input(line.qty, "Quantity"));
  CVZ_TRY_ASSIGN(const int64_t qty_s, scale_quantity_or_error(qty, "Quantity"));
  return with_project_write(conn, project_id, expected_version, [&](ProjectWrite&) -> Result<int32_t> {
    // The line's item comes from adding items; an id no item of the project
    // has is refused, looked for inside the write it guards.
    if (line.item_id) CVZ_TRY_STATUS(require_project_item(conn, project_id, *line.item_id));
    if (line.id) {
      // As with suppliers: a line of another package, or none, is refused.
      CVZ_TRY_STATUS(conn.execute(
          "UPDATE quote_lines SET description = ?2, unit = ?3, qty_s = ?4 WHERE id = ?1 AND package_id = ?5", *line.id,
          description, line.unit, qty_s, package_id));
      // The package is part of the UPDATE's condition, so no changed row means that this package
      // has no such line.
      if (conn.changes() == 0) return CommandError::not_found("Line not found.");
      return *line.id;
    }
    CVZ_TRY_ASSIGN(const int32_t sort, next_quote_line_sort(conn, package_id));
    CVZ_TRY_STATUS(
        conn.execute("INSERT INTO quote_lines (package_id, description, unit, qty_s, sort) VALUES (?1, ?2, ?3, ?4, ?5)",
                     package_id, description, line.unit, qty_s, sort));
    return inserted_id(conn);
  });
}

// Only the line is marked as deleted; its rows in quote_prices are left as they are.
Status delete_quote_line(Connection& conn, const Session& session, int32_t line_id, int32_t expected_version) {
  Result<int32_t> package = package_of(conn, "SELECT package_id FROM quote_lines WHERE id = ?1 AND deleted_at IS NULL",
                                       line_id, "Line not found.");
  CVZ_TRY_ASSIGN(const int32_t project_id, package_project_for_write(conn, session, package, "Line not found."));
  return unwrap(with_project_write(conn, project_id, expected_version, [&](ProjectWrite&) -> Status {
    return mark_deleted(conn, DeletedTable::QuoteLines, line_id, now_timestamp());
  }));
}

// The edits share one project write and are applied in order. If two name the same line and
// supplier, the later one stands; if one is refused, none of them is kept.
Status write_quote_prices(Connection& conn, const Session& session, int32_t package_id, int32_t expected_version,
                          const std::vector<PriceEdit>& edits) {
  CVZ_TRY_ASSIGN(const int32_t project_id, lookup_package_project(conn, package_id));
  CVZ_TRY_STATUS(require_quotes_write(conn, session, project_id));
  return unwrap(with_project_write(conn, project_id, expected_version, [&](ProjectWrite&) -> Status {
    for (const PriceEdit& e : edits) {
      {
        // The line and the supplier must both belong to this package. Checking them together keeps
        // a price from joining a line of one package to a supplier of another.
        auto st = conn.query(
            "SELECT EXISTS(SELECT 1 FROM quote_lines l, quote_suppliers s WHERE l.id = ?1 AND s.id = ?2 "
            "AND l.package_id = ?3 AND s.package_id = ?3)",
            e.line_id, e.supplier_id, package_id);
        if (!st.ok()) return std::move(st).error();
        CVZ_TRY_STATUS(st->expect_row());
        if (!st->boolean(0)) return CommandError::not_found("Line or supplier not found.");
      }
      // Unlike the other writers' fields, prices are parsed inside the write, so an unreadable
      // third price also undoes the first two.
      CVZ_TRY_ASSIGN(const std::optional<int64_t> rate_s, parse_price(e.rate));
      // There is one price row for each line and supplier, and the ON CONFLICT clause relies on a
      // unique key over that pair. An empty price overwrites the rate with null and keeps the row.
      CVZ_TRY_STATUS(
          conn.execute("INSERT INTO quote_prices (line_id, supplier_id, rate_s) VALUES (?1, ?2, ?3) "
                       "ON CONFLICT (line_id, supplier_id) DO UPDATE SET rate_s = excluded.rate_s",
                       e.line_id, e.supplier_id, rate_s));
    }
    return {};
  }));
}

}  // namespace corvane
