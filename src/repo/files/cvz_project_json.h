// Reading project.json as a stream straight into a snapshot's tables. A
// file's size says little about the memory its JSON needs: "[0]," is four
// bytes of text and a row of its own in memory, so a tree of the whole text
// could take gigabytes from a file of one. The reader never holds the text or
// a tree of it; it counts what the rows it builds will take and stops at a
// bound far above what any project of this system needs.
#pragma once

#include <cstddef>
#include <istream>

#include "domain/files/snapshot.h"

namespace corvane {

struct CvzJsonLimits {
  size_t max_depth = 64;
  // The bytes the rows, cells and texts built take in memory, estimated from
  // above. A project of 20,000 items with 24 applications measuring every
  // item (480,000 quantity rows) comes to about 125 MB.
  size_t max_memory = size_t{512} << 20;
};

enum class CvzJsonFault { None, NotProjectFile, TooLarge };

// Reads the object {"project": table, "tables": {name: table}} from `in`
// into `snap.project` and `snap.tables`; other keys are read past. A table
// is {"columns": [texts], "rows": [[cells]]} (other keys read past) or the
// array [columns, rows]. A key given twice keeps its last value.
CvzJsonFault read_cvz_project_json(std::istream& in, CvzSnapshot& snap, const CvzJsonLimits& limits = {});

}  // namespace corvane
