// How the loader reads one file table: which of its columns the workspace
// table has, and what each of them is (the project, a link to a row of the
// file, a user, or a plain value). Shared by the row loader and the merge's
// comparison of rows without identity.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "repo/common/stored_texts.h"
#include "repo/files/cvz_loader.h"

namespace corvane {

// One column of the file written to the workspace.
struct FileColumn {
  size_t file_pos = 0;
  std::string name;  // the workspace's spelling
  bool notnull = false;
  enum class Kind {
    Plain,
    ProjectId,
    ToProject,
    ToNobody,
    ToSelf,
    ToOther,
    ScheduleMap,
    Undeclared
  } kind = Kind::Plain;
  std::string ref;  // the referenced table of ToSelf, ToOther and Undeclared
  // The rule its record declares for a text (util/text_rule.h): a text
  // breaking it is mended to it, with a warning; none where none is declared.
  const StoredText* text = nullptr;
};

struct TablePlan {
  std::string table;  // workspace table
  std::vector<FileColumn> columns;
  std::optional<size_t> id_pos, uuid_pos, updated_pos;
  bool shared = false;
  bool has_uuid = false;  // the workspace table has the column
  bool has_id = false;    // the workspace table has an id column
  std::string match_sql;  // id, updated_at, owning project of the row with a uuid
};

Result<TablePlan> plan_for(Connection& conn, const std::string& file_table, const TableData& data);

// A cell of a file row as the comparison with a workspace row sees it: a link
// translated to the row here, or a value no stored cell equals when the link
// is not an integer the id maps know.
SqlParam compared_value(const CvzImportContext& ctx, const FileColumn& col, const JsonIn& cell);

// The text of the first of "ref", "code", "name", "title", "no",
// "description" that the row holds as text; empty when none does.
std::string label_of(const TableData& data, const std::vector<JsonIn>& row);

}  // namespace corvane
