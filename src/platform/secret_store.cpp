// The Secret Service behind CredentialStore. Every call talks to the service
// afresh with libsecret's blocking calls, which run their own main context and
// so may be made from any command thread; nothing is cached here, so a
// keyring unlocked or started later is found on the next call.
#include "platform/secret_store.h"

#include <libsecret/secret.h>

namespace corvane {

namespace {

// Items are found by these two attributes alone, whatever schema name an
// earlier version wrote.
const SecretSchema kSchema = {"org.corvane.Credential",
                              SECRET_SCHEMA_DONT_MATCH_NAME,
                              {{"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
                               {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
                               {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
                              0,
                              nullptr,
                              nullptr,
                              nullptr,
                              nullptr,
                              nullptr,
                              nullptr,
                              nullptr};

// The text of a failure, and the error freed.
std::string take_message(GError* error, const char* fallback) {
  std::string text = error && error->message ? error->message : fallback;
  if (error) g_error_free(error);
  return text;
}

class SecretServiceStore final : public CredentialStore {
 public:
  std::optional<std::string> open(const std::string&, const std::string&) override {
    GError* error = nullptr;
    SecretService* service = secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, &error);
    if (!service) return take_message(error, "the Secret Service could not be reached");
    g_object_unref(service);
    return std::nullopt;
  }

  std::optional<std::string> read(const std::string& service, const std::string& account) override {
    GError* error = nullptr;
    gchar* secret = secret_password_lookup_sync(&kSchema, nullptr, &error, "service", service.c_str(), "account",
                                                account.c_str(), nullptr);
    if (error) g_error_free(error);
    if (!secret) return std::nullopt;
    std::string text = secret;
    secret_password_free(secret);
    if (text.empty()) return std::nullopt;
    return text;
  }

  std::optional<std::string> store(const std::string& service, const std::string& account,
                                   const std::string& secret) override {
    GError* error = nullptr;
    const std::string label = service + " (" + account + ")";
    const gboolean ok =
        secret_password_store_sync(&kSchema, SECRET_COLLECTION_DEFAULT, label.c_str(), secret.c_str(), nullptr, &error,
                                   "service", service.c_str(), "account", account.c_str(), nullptr);
    if (ok) return std::nullopt;
    return take_message(error, "the secret was not stored");
  }

  void erase(const std::string& service, const std::string& account) override {
    GError* error = nullptr;
    secret_password_clear_sync(&kSchema, nullptr, &error, "service", service.c_str(), "account", account.c_str(),
                               nullptr);
    if (error) g_error_free(error);
  }
};

}  // namespace

std::shared_ptr<CredentialStore> secret_service_store() { return std::make_shared<SecretServiceStore>(); }

}  // namespace corvane
