// cut_report: walks the blocks once, filling each piece up to its row budget.
#include "export/report_chunks.h"

#include <algorithm>
#include <variant>

namespace corvane {

namespace {

// Everything but the blocks is copied, so each piece carries the document's own settings and
// texts.
ReportDoc empty_like(const ReportDoc& doc) {
  ReportDoc piece = doc;
  piece.blocks.clear();
  return piece;
}

ReportTable table_piece(const ReportTable& t, std::size_t from, std::size_t count, bool last) {
  ReportTable piece;
  piece.columns = t.columns;
  piece.rows.assign(t.rows.begin() + static_cast<std::ptrdiff_t>(from),
                    t.rows.begin() + static_cast<std::ptrdiff_t>(from + count));
  // Bold rows are renumbered from the start of the piece: with `from` 40 and `count` 20, row 45
  // becomes 5. Indexes outside the cut are dropped.
  for (int32_t s : t.strong) {
    if (s >= 0 && static_cast<std::size_t>(s) >= from && static_cast<std::size_t>(s) < from + count)
      piece.strong.push_back(static_cast<int32_t>(static_cast<std::size_t>(s) - from));
  }
  if (last) piece.total = t.total;
  return piece;
}

}  // namespace

std::vector<ReportDoc> cut_report(const ReportDoc& doc, std::size_t rows_per_chunk) {
  // A budget of 0 would take no rows and never finish a table.
  const std::size_t budget = std::max<std::size_t>(rows_per_chunk, 1);
  std::vector<ReportDoc> pieces{empty_like(doc)};
  std::size_t used = 0;
  // Opens a new piece only when something is about to be added, so no empty piece trails. With a
  // budget of 100, a heading and a 250-row table give 99, 100 and 51 table rows.
  auto room = [&] {
    if (used < budget) return;
    pieces.push_back(empty_like(doc));
    used = 0;
  };
  for (const auto& block : doc.blocks) {
    const auto* table = std::get_if<ReportTable>(&block);
    // A table without rows goes in whole and keeps its total.
    if (!table || table->rows.empty()) {
      room();
      pieces.back().blocks.push_back(block);
      ++used;
      continue;
    }
    std::size_t from = 0;
    while (from < table->rows.size()) {
      room();
      const std::size_t take = std::min(budget - used, table->rows.size() - from);
      const bool last = from + take == table->rows.size();
      pieces.back().blocks.push_back(table_piece(*table, from, take, last));
      used += take;
      from += take;
    }
  }
  return pieces;
}

}  // namespace corvane
