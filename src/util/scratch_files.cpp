#include "util/scratch_files.h"

#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <climits>
#include <optional>

namespace corvane {
namespace {

// Letters, digits and a few marks only, so the name stays one plain part of
// a file name whatever the host is called.
std::string host_mark() {
  char name[HOST_NAME_MAX + 1] = {};
  if (::gethostname(name, sizeof name - 1) != 0 || name[0] == '\0') return "host";
  std::string out;
  for (const char* c = name; *c && out.size() < 64; ++c) {
    const bool plain = (*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z') || (*c >= '0' && *c <= '9') || *c == '.' ||
                       *c == '_' || *c == '-';
    out += plain ? *c : '_';
  }
  return out;
}

}  // namespace

std::string scratch_owner() { return host_mark() + "-" + std::to_string(::getpid()); }

namespace {

// The process `owner` names, when it names one of this host.
std::optional<pid_t> process_of_this_host(std::string_view owner) {
  const size_t dash = owner.rfind('-');
  if (dash == std::string_view::npos || owner.substr(0, dash) != host_mark()) return std::nullopt;
  const std::string_view digits = owner.substr(dash + 1);
  long pid = 0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), pid);
  if (ec != std::errc() || end != digits.data() + digits.size() || pid <= 1) return std::nullopt;
  return static_cast<pid_t>(pid);
}

}  // namespace

bool scratch_owner_gone(std::string_view owner) {
  const auto pid = process_of_this_host(owner);
  return pid && ::kill(*pid, 0) != 0 && errno == ESRCH;
}

bool scratch_owner_running(std::string_view owner) {
  const auto pid = process_of_this_host(owner);
  return pid && (::kill(*pid, 0) == 0 || errno == EPERM);
}

int move_to_new_name(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return errno;
  // A hard link is made exclusively too.
  if (::link(from.c_str(), to.c_str()) == 0) {
    ::unlink(from.c_str());
    return 0;
  }
  if (errno == EEXIST) return EEXIST;
  if (errno != EPERM && errno != EOPNOTSUPP && errno != ENOSYS) return errno;
  struct stat st {};
  if (::lstat(to.c_str(), &st) == 0) return EEXIST;
  return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

}  // namespace corvane
