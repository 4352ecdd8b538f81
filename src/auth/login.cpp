#include "auth/login.h"

#include "auth/audit.h"
#include "auth/password.h"
#include "util/sqlite.h"
#include "util/text.h"

namespace corvane {
namespace {

struct LoginRow {
  int32_t id = 0;
  std::string password_hash;
  bool active = false;
  std::optional<std::string> locked_until;
  std::string uuid;
};

AuthError db_error(const CommandError& e) { return AuthError::database(e.message); }

// Reads the account of a sign-in; `found` false when there is none.
template <class Key>
std::optional<AuthError> read_login_row(Connection& conn, const std::string& sql, const Key& key, bool& found,
                                        LoginRow& row) {
  auto st = conn.query(sql, key);
  if (!st.ok()) return db_error(st.error());
  auto has = st->step();
  if (!has.ok()) return db_error(has.error());
  found = has.value();
  if (!found) return std::nullopt;
  row.id = st->int32(0);
  row.password_hash = st->text(1);
  row.active = st->boolean(2);
  row.locked_until = st->opt_text(3);
  row.uuid = st->text(4);
  return std::nullopt;
}

// The account's lock-out columns as they are now, read inside the write
// transaction so that parallel attempts see each other's counts. `same` is
// false when the row is no longer the account whose password was checked:
// another program's restore gave its id to someone else, or its password
// was changed meanwhile. The check is then made again from the start.
struct FreshState {
  bool live = false;
  bool same = false;
  bool active = false;
  std::optional<std::string> locked_until;
};
std::optional<AuthError> read_fresh_state(Connection& conn, const LoginRow& checked, FreshState& out) {
  auto st = conn.query(
      "SELECT active, locked_until, uuid, password_hash FROM users WHERE id = ?1 AND deleted_at IS NULL", checked.id);
  if (!st.ok()) return db_error(st.error());
  auto has = st->step();
  if (!has.ok()) return db_error(has.error());
  out.live = has.value();
  if (!out.live) return std::nullopt;
  out.active = st->boolean(0);
  out.locked_until = st->opt_text(1);
  out.same = st->text_view(2) == checked.uuid && st->text_view(3) == checked.password_hash;
  return std::nullopt;
}

std::optional<AuthError> audit_login(Connection& conn, int32_t id, const char* action) {
  if (auto e = write_audit_event(conn, id, std::nullopt, "user", id, action, std::nullopt, std::nullopt))
    return AuthError::database(e->message);
  return std::nullopt;
}

// A wrong password: count it, lock at the threshold, record the attempt; all
// in one transaction. `stale` when the account changed since it was read.
std::optional<AuthError> record_failure(Connection& conn, const LoginRow& checked, bool& stale) {
  const int32_t id = checked.id;
  auto tx = Transaction::immediate(conn);
  if (!tx.ok()) return db_error(tx.error());
  FreshState fresh;
  if (auto e = read_fresh_state(conn, checked, fresh)) return e;
  if (!fresh.live) return AuthError::of(AuthError::Kind::BadCredentials);
  stale = !fresh.same;
  if (stale) return std::nullopt;
  // Another attempt may have set the lock since this one began: it then
  // counts no further.
  if (auto minutes = lock_minutes_left(fresh.locked_until, clock_now())) return AuthError::too_many_attempts(*minutes);

  int64_t n = 0;
  {
    auto st = conn.query(
        "UPDATE users SET failed_attempts = failed_attempts + 1, locked_until = NULL WHERE id = ?1 "
        "RETURNING failed_attempts",
        id);
    if (!st.ok()) return db_error(st.error());
    auto has = st->step();
    if (!has.ok()) return db_error(has.error());
    if (!has.value()) return AuthError::of(AuthError::Kind::BadCredentials);
    n = st->int64(0);
  }
  const bool lock = n >= kLockThreshold;
  if (lock) {
    auto r = conn.execute("UPDATE users SET failed_attempts = 0, locked_until = ?2 WHERE id = ?1", id,
                          format_timestamp(clock_now() + kLockDuration));
    if (!r.ok()) return db_error(r.error());
  }
  if (auto e = audit_login(conn, id, "login_failed")) return e;
  auto c = tx->commit();
  if (!c.ok()) return db_error(c.error());
  if (lock)
    return AuthError::too_many_attempts(std::chrono::duration_cast<std::chrono::minutes>(kLockDuration).count());
  return AuthError::of(AuthError::Kind::BadCredentials);
}

// The right password of an active account: clear the count, stamp the
// sign-in, and build the session and its identity from the state the
// password was checked in. `stale` when the account changed since it was
// read: its id is someone else's now, or it has another password.
std::optional<AuthError> record_success(Connection& conn, const LoginRow& checked, Session& out,
                                        SessionIdentity& identity, bool& stale) {
  const int32_t id = checked.id;
  auto tx = Transaction::immediate(conn);
  if (!tx.ok()) return db_error(tx.error());
  FreshState fresh;
  if (auto e = read_fresh_state(conn, checked, fresh)) return e;
  stale = !fresh.live || !fresh.same;
  if (stale) return std::nullopt;
  // A lock set by a parallel wrong guess also stops a right one that was
  // checked before it, so parallel guessing gains nothing.
  if (auto minutes = lock_minutes_left(fresh.locked_until, clock_now())) return AuthError::too_many_attempts(*minutes);
  if (!fresh.active) return AuthError::of(AuthError::Kind::Disabled);
  if (auto e = stamp_sign_in(conn, id)) return e;
  std::string error;
  auto session = load_session(conn, id, &error);
  if (!session) return AuthError::database(error);
  auto read = read_session_identity(conn, id);
  if (!read.ok()) return db_error(read.error());
  auto c = tx->commit();
  if (!c.ok()) return db_error(c.error());
  out = std::move(*session);
  identity = std::move(read).value();
  return std::nullopt;
}

std::optional<AuthError> check_account(Connection& conn, bool found, const LoginRow& row, std::string_view password,
                                       Session& out, SessionIdentity& identity, bool& stale) {
  if (!found) {
    // Same cost as a real check, so the answer time does not tell whether
    // the name exists.
    (void)verify_password(password, dummy_password_hash());
    return AuthError::of(AuthError::Kind::BadCredentials);
  }
  if (auto minutes = lock_minutes_left(row.locked_until, clock_now())) return AuthError::too_many_attempts(*minutes);
  if (!verify_password(password, row.password_hash)) return record_failure(conn, row, stale);
  if (!row.active) return AuthError::of(AuthError::Kind::Disabled);
  return record_success(conn, row, out, identity, stale);
}

// The password is checked outside any transaction, against the account as
// read then; the sign-in's write transaction finds out whether that is still
// the account and its password. When it is not, the whole check is made
// again on the account as it is now, a few times at most.
constexpr int kSignInTries = 4;

template <class Key>
std::optional<AuthError> sign_in(Connection& conn, const std::string& sql, const Key& key, std::string_view password,
                                 Session& out, SessionIdentity& identity, std::optional<AuthError> when_missing) {
  for (int tries = 1;; ++tries) {
    bool found = false;
    LoginRow row;
    if (auto e = read_login_row(conn, sql, key, found, row)) return e;
    if (!found && when_missing) return when_missing;
    bool stale = false;
    auto answer = check_account(conn, found, row, password, out, identity, stale);
    if (!stale) return answer;
    if (tries == kSignInTries) return AuthError::of(AuthError::Kind::BadCredentials);
  }
}

}  // namespace

std::optional<AuthError> stamp_sign_in(Connection& conn, int32_t id) {
  auto r = conn.execute("UPDATE users SET failed_attempts = 0, locked_until = NULL, last_login_at = ?2 WHERE id = ?1",
                        id, now_timestamp());
  if (!r.ok()) return db_error(r.error());
  return audit_login(conn, id, "login");
}

namespace {

bool two_digits(std::string_view s, size_t at, int& out) {
  if (at + 2 > s.size()) return false;
  char a = s[at], b = s[at + 1];
  if (a < '0' || a > '9' || b < '0' || b > '9') return false;
  out = (a - '0') * 10 + (b - '0');
  return true;
}

}  // namespace

std::optional<AuthError> verify_login(Connection& conn, std::string_view username, std::string_view password,
                                      Session& out, SessionIdentity& identity) {
  const std::string name(trim_ws(username));
  return sign_in(conn,
                 "SELECT id, password_hash, active, locked_until, uuid FROM users "
                 "WHERE username = ?1 AND deleted_at IS NULL",
                 name, password, out, identity, std::nullopt);
}

std::optional<AuthError> verify_login_for_uuid(Connection& conn, const std::string& user_uuid,
                                               std::string_view password, Session& out, SessionIdentity& identity) {
  return sign_in(conn,
                 "SELECT id, password_hash, active, locked_until, uuid FROM users "
                 "WHERE uuid = ?1 AND deleted_at IS NULL",
                 user_uuid, password, out, identity, AuthError::of(AuthError::Kind::NotLoggedIn));
}

std::optional<SystemTime> parse_rfc3339(std::string_view s) {
  // YYYY-MM-DD{T|t| }HH:MM:SS[.fraction](Z|z|+HH:MM|-HH:MM)
  if (s.size() < 20) return std::nullopt;
  auto date = Date::parse_iso(s.substr(0, 10));
  if (!date) return std::nullopt;
  if (s[10] != 'T' && s[10] != 't' && s[10] != ' ') return std::nullopt;
  int hh = 0, mm = 0, ss = 0;
  if (!two_digits(s, 11, hh) || s[13] != ':' || !two_digits(s, 14, mm) || s[16] != ':' || !two_digits(s, 17, ss))
    return std::nullopt;
  if (hh > 23 || mm > 59 || ss > 60) return std::nullopt;
  size_t i = 19;
  int64_t nanos = 0;
  if (i < s.size() && s[i] == '.') {
    ++i;
    size_t digits = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
      if (digits < 9) nanos = nanos * 10 + (s[i] - '0');
      ++digits;
      ++i;
    }
    if (digits == 0) return std::nullopt;
    for (size_t d = digits; d < 9; ++d) nanos *= 10;
  }
  if (i >= s.size()) return std::nullopt;
  int64_t offset_minutes = 0;
  if (s[i] == 'Z' || s[i] == 'z') {
    ++i;
  } else if (s[i] == '+' || s[i] == '-') {
    int oh = 0, om = 0;
    if (!two_digits(s, i + 1, oh) || i + 3 >= s.size() || s[i + 3] != ':' || !two_digits(s, i + 4, om))
      return std::nullopt;
    if (oh > 23 || om > 59) return std::nullopt;
    offset_minutes = (oh * 60 + om) * (s[i] == '-' ? -1 : 1);
    i += 6;
  } else {
    return std::nullopt;
  }
  if (i != s.size()) return std::nullopt;
  // A leap second reads as the last second of its minute.
  SystemTime t =
      make_utc_time(date->year, date->month, date->day, hh, mm, ss == 60 ? 59 : ss, ss == 60 ? 999'999'999 : nanos);
  return t - std::chrono::minutes(offset_minutes);
}

std::optional<int64_t> lock_minutes_left(const std::optional<std::string>& locked_until, SystemTime now) {
  if (!locked_until) return std::nullopt;
  auto until = parse_rfc3339(*locked_until);
  if (!until) return std::nullopt;
  auto remaining = *until - now;
  if (remaining <= std::chrono::nanoseconds::zero()) return std::nullopt;
  int64_t whole_seconds = std::chrono::duration_cast<std::chrono::seconds>(remaining).count();
  return (whole_seconds + 59) / 60;
}

}  // namespace corvane
