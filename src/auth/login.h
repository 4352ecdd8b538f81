// The login check shared by signing in and unlocking: password check, lock-out
// after repeated failures, the sign-in stamp and their audit events.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "app/app_state.h"
#include "auth/session.h"
#include "util/clock.h"

namespace corvane {

inline constexpr int kLockThreshold = 5;
inline constexpr std::chrono::seconds kLockDuration{300};

// Signs in by user name (trimmed; compared by the column's collation).
// On success `out` holds the user's session and `identity` who it is for,
// both read in the sign-in's write transaction, which also finds the account
// still the one whose password was checked (see sign_in in login.cpp).
std::optional<AuthError> verify_login(Connection& conn, std::string_view username, std::string_view password,
                                      Session& out, SessionIdentity& identity);

// The same check for one known account, found by its uuid: unlocking must
// test the password of the user who holds the session, not of whoever now
// carries the same name or, after another program's restore, the same id.
// An account no longer there is NotLoggedIn.
std::optional<AuthError> verify_login_for_uuid(Connection& conn, const std::string& user_uuid,
                                               std::string_view password, Session& out, SessionIdentity& identity);

// The stamp of a sign-in, inside the caller's transaction: the count of
// wrong guesses cleared, the time of the sign-in kept and its "login" event.
std::optional<AuthError> stamp_sign_in(Connection& conn, int32_t id);

// RFC 3339 date-time ("T", "t" or a space between date and time; "Z" or a
// numeric offset); nullopt when the text is not one.
std::optional<SystemTime> parse_rfc3339(std::string_view text);

// Minutes of lock-out left as the user is told them: whole seconds left,
// rounded up to minutes; nullopt when the account is not locked.
std::optional<int64_t> lock_minutes_left(const std::optional<std::string>& locked_until, SystemTime now);

}  // namespace corvane
