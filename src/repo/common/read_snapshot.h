// A read that must see one committed state of the workspace, however many
// statements it takes: a view built while another command writes then never
// mixes figures from before and after that write.
#pragma once

#include "util/sqlite.h"

namespace corvane {

// Makes the reads of one build see one committed state. Inside a caller's
// transaction the caller's own view (its uncommitted writes included) is used.
class ReadSnapshot {
 public:
  explicit ReadSnapshot(Connection& conn) : conn_(conn) {
    if (!conn.in_transaction()) owned_ = !conn.exec_raw("BEGIN DEFERRED").has_value();
  }
  ~ReadSnapshot() {
    if (owned_ && conn_.in_transaction()) (void)conn_.exec_raw("COMMIT");
  }
  ReadSnapshot(const ReadSnapshot&) = delete;
  ReadSnapshot& operator=(const ReadSnapshot&) = delete;

  // Whether the reads share a transaction of this snapshot's own, so they
  // see one committed state and nothing uncommitted.
  bool owned() const { return owned_; }

 private:
  Connection& conn_;
  bool owned_ = false;
};

}  // namespace corvane
