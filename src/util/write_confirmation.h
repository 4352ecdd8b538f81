// Whether the command running on this thread was sent again after its user
// answered "Change" to the question a refused write raised: a write that
// would move figures already sent out goes ahead only then. The command
// layer sets it for the length of a body; the write path reads it before
// its commit. A body runs on one thread from start to end, so the answer
// never reaches another command's write.
#pragma once

namespace corvane {

class IssuedChangeConfirmation {
 public:
  explicit IssuedChangeConfirmation(bool confirmed) : previous_(confirmed_) { confirmed_ = confirmed; }
  ~IssuedChangeConfirmation() { confirmed_ = previous_; }
  IssuedChangeConfirmation(const IssuedChangeConfirmation&) = delete;
  IssuedChangeConfirmation& operator=(const IssuedChangeConfirmation&) = delete;

  static bool confirmed() { return confirmed_; }

 private:
  static inline thread_local bool confirmed_ = false;
  bool previous_;
};

}  // namespace corvane
