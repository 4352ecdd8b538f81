// The reads a project snapshot is built from: a table's columns, its rows as
// JSON cells, and the integer values of a collected column. The loader of
// project files reads the columns a table accepts the same way.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "repo/files/reads.h"
#include "util/record.h"
#include "util/result.h"
#include "util/sqlite.h"

namespace corvane {

struct ColumnInfo {
  std::string name;
  bool notnull = false;
  bool pk = false;
};

// The columns of a table in declared order; none for a table that does not
// exist. Callers pass only the system's own table names.
Result<std::vector<ColumnInfo>> table_columns(Connection& conn, std::string_view table);

using SqlParam = std::variant<std::nullptr_t, int64_t, double, std::string, std::vector<uint8_t>>;
// Binds one value by its own kind.
Status bind_sql_param(Statement& st, int idx, const SqlParam& p);

// "SELECT {columns} FROM {table} WHERE {condition}" with `params` bound to ?1,
// ?2, ...: each row as JSON cells (integers exact, a real that is not finite
// as null, a blob as {"blob": [bytes]}).
Result<std::vector<std::vector<JsonIn>>> dump_rows(Connection& conn, std::string_view table,
                                                   const std::vector<std::string>& columns, std::string_view condition,
                                                   const std::vector<SqlParam>& params);

// The file tables the project's snapshot would carry rows of, asked table by
// table with the collector's own selection of rows (EXISTS, no row read),
// after the collector's checks of access and of the project: what the
// module check of a file needs, without gathering the file.
Result<std::vector<std::string_view>> cvz_tables_with_rows(Connection& conn, const Session& s, int32_t project_id);

// The integer cells of one column of a collected table, in row order.
std::vector<int64_t> column_values(const std::map<std::string, TableData>& tables, std::string_view table,
                                   std::string_view column);

}  // namespace corvane
