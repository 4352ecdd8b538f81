// A project file's content held in memory: the manifest, the project's row
// and its tables. Made from the workspace for an export, a backup pack or a
// copy, and from a file when one is opened.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "util/record.h"

namespace corvane {

// One table: the column names, and each row's cells in column order, exactly
// as stored (ids, scaled integers and texts).
struct TableData {
  std::vector<std::string> columns;
  std::vector<std::vector<JsonIn>> rows;
};

struct CvzSnapshot {
  JsonIn manifest = JsonIn::object();
  TableData project;
  std::map<std::string, TableData> tables;  // byte order of the names
};

}  // namespace corvane
