// The store that stands in until a driver puts the desktop's in its place.
#include "app/credential_store.h"

namespace corvane {

namespace {

class UnavailableStore final : public CredentialStore {
 public:
  explicit UnavailableStore(std::string why) : why_(std::move(why)) {}
  std::optional<std::string> open(const std::string&, const std::string&) override { return why_; }
  std::optional<std::string> read(const std::string&, const std::string&) override { return std::nullopt; }
  std::optional<std::string> store(const std::string&, const std::string&, const std::string&) override { return why_; }
  void erase(const std::string&, const std::string&) override {}

 private:
  std::string why_;
};

}  // namespace

std::shared_ptr<CredentialStore> unavailable_credential_store(std::string why) {
  return std::make_shared<UnavailableStore>(std::move(why));
}

}  // namespace corvane
