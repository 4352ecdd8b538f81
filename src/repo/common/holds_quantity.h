// The one sentence of whether an application holds a quantity of an item,
// as the queries of every area that pick such rows say it.
#pragma once

// Whether the period_quantities row `q` (an alias, in quotes) holds a
// quantity of its item: holds_quantity (domain/valuation/valuation.h) as SQL,
// for the queries that pick such rows. The two are held to the same answers
// by a test of tests/valuation/records_test.cpp.
#define CVZ_HOLDS_QUANTITY_SQL(q)                                                                     \
  "(" q ".sub_qty_s != 0 OR " q ".appr_qty_s != 0 OR (" q ".amount_qty_s IS NOT NULL AND COALESCE(" q \
  ".amount_c, 0) != 0))"
