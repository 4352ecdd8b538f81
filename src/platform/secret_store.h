// The desktop's credential store: the Secret Service on the session bus
// (libsecret), one item per service name and account in the default
// collection.
#pragma once

#include <memory>

#include "app/credential_store.h"

namespace corvane {

std::shared_ptr<CredentialStore> secret_service_store();

}  // namespace corvane
