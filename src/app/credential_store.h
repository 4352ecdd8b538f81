// The operating system's store of secrets, as the assistant's key needs it:
// one secret per service name and account. The drivers fill AppState with the
// desktop's store at start-up; until then, and wherever no store can be had,
// the store answers that it is not available. There is no fallback that keeps
// a secret in a file: a key is kept by the store or not at all.
#pragma once

#include <memory>
#include <optional>
#include <string>

namespace corvane {

class CredentialStore {
 public:
  virtual ~CredentialStore() = default;
  // Whether the entry can be opened: none, or the store's description of
  // why not.
  virtual std::optional<std::string> open(const std::string& service, const std::string& account) = 0;
  // The entry's secret; none when the store, the entry or the secret is
  // missing or cannot be read.
  virtual std::optional<std::string> read(const std::string& service, const std::string& account) = 0;
  // Stores the secret, replacing an earlier one: none, or the store's
  // description of the failure.
  virtual std::optional<std::string> store(const std::string& service, const std::string& account,
                                           const std::string& secret) = 0;
  // Removes the entry's secret; a missing entry and every failure are ignored.
  virtual void erase(const std::string& service, const std::string& account) = 0;
};

// A store that keeps nothing: opening fails with `why`, reading finds nothing.
std::shared_ptr<CredentialStore> unavailable_credential_store(std::string why);

}  // namespace corvane
