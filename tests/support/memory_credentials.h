// An in-memory credential store for tests that do not exercise the keyring:
// secrets by (service, account), and failures a test can switch on.
#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "app/credential_store.h"

namespace corvane::testing {

// Keeps secrets in a map that lives as long as the object, under one mutex shared by the interface
// calls and the test helpers, while two public fields decide what open and store report.
class MemoryCredentials final : public CredentialStore {
 public:
  std::optional<std::string> open(const std::string&, const std::string&) override {
    std::lock_guard lock(mu_);
    return open_failure;
  }
  std::optional<std::string> read(const std::string& service, const std::string& account) override {
    std::lock_guard lock(mu_);
    auto it = secrets_.find({service, account});
    if (it == secrets_.end()) return std::nullopt;
    return it->second;
  }
  std::optional<std::string> store(const std::string& service, const std::string& account,
                                   const std::string& secret) override {
    std::lock_guard lock(mu_);
    // Checked before the map is touched, so a failed store leaves an earlier secret for the same
    // pair readable.
    if (store_failure) return store_failure;
    secrets_[{service, account}] = secret;
    return std::nullopt;
  }
  void erase(const std::string& service, const std::string& account) override {
    std::lock_guard lock(mu_);
    secrets_.erase({service, account});
  }

  // Arranging and reading back, outside the interface.
  void put(const std::string& service, const std::string& account, const std::string& secret) {
    // Ignores store_failure, so a secret can be planted while store is set to fail.
    std::lock_guard lock(mu_);
    secrets_[{service, account}] = secret;
  }
  std::optional<std::string> get(const std::string& service, const std::string& account) {
    // Takes no lock here because read locks mu_, which is not recursive.
    return read(service, account);
  }

  // Empty means success; only open consults it, so read and store still work while it is set.
  std::optional<std::string> open_failure;
  std::optional<std::string> store_failure;

 private:
  std::mutex mu_;
  std::map<std::pair<std::string, std::string>, std::string> secrets_;
};

}  // namespace corvane::testing
