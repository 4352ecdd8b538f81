/*
 * Derives each folder from the environment afresh on every call and creates none of them. An
 * absolute XDG variable wins over a path built from HOME. With neither, the log and runtime
 * folders fall back to the temporary directory, while the configuration folder is nullopt. Only
 * base_folder checks that its answer exists.
 */
#include "platform/folders.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace corvane {
namespace {

std::optional<std::filesystem::path> home() {
  const char* h = std::getenv("HOME");
  if (h && *h) return std::filesystem::path(h);
  return std::nullopt;
}

std::optional<std::filesystem::path> env_path(const char* name) {
  const char* v = std::getenv(name);
  // A relative value counts as unset; it would otherwise depend on the working directory.
  if (v && *v == '/') return std::filesystem::path(v);
  return std::nullopt;
}

// XDG_DOCUMENTS_DIR from user-dirs.dirs, as the desktop names it.
std::optional<std::filesystem::path> xdg_documents(const std::filesystem::path& home_dir) {
  auto cfg = env_path("XDG_CONFIG_HOME").value_or(home_dir / ".config");
  std::ifstream f(cfg / "user-dirs.dirs");
  std::string line;
  while (std::getline(f, line)) {
    const std::string key = "XDG_DOCUMENTS_DIR=";
    // Matches only at the start of the line, so commented-out settings are passed over.
    if (line.rfind(key, 0) != 0) continue;
    std::string v = line.substr(key.size());
    if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
    // Only a leading $HOME is expanded: with home "/home/u", "$HOME/Docs" becomes "/home/u/Docs".
    // A result that is not absolute is ignored and the search goes on.
    if (v.rfind("$HOME", 0) == 0) v = home_dir.string() + v.substr(5);
    if (!v.empty() && v.front() == '/') return std::filesystem::path(v);
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::filesystem::path> base_folder() {
  auto h = home();
  if (!h) return std::nullopt;
  std::error_code ec;
  // The configured folder may have been deleted or never made, so each candidate must be a
  // directory before it is returned.
  if (auto docs = xdg_documents(*h); docs && std::filesystem::is_directory(*docs, ec)) return docs;
  if (std::filesystem::is_directory(*h / "Documents", ec)) return *h / "Documents";
  if (std::filesystem::is_directory(*h, ec)) return h;
  return std::nullopt;
}

std::optional<std::filesystem::path> config_folder() {
  if (auto x = env_path("XDG_CONFIG_HOME")) return *x / kAppIdentifier;
  if (auto h = home()) return *h / ".config" / kAppIdentifier;
  return std::nullopt;
}

std::filesystem::path log_folder() {
  if (auto x = env_path("XDG_STATE_HOME")) return *x / kAppIdentifier / "logs";
  if (auto h = home()) return *h / ".local" / "state" / kAppIdentifier / "logs";
  return std::filesystem::temp_directory_path() / kAppIdentifier / "logs";
}

std::filesystem::path runtime_folder() {
  if (auto x = env_path("XDG_RUNTIME_DIR")) return *x / kAppIdentifier;
  // The temporary directory is shared between users, so the user id keeps their folders apart: uid
  // 1000 gets "corvane-1000".
  return std::filesystem::temp_directory_path() / (std::string(kAppIdentifier) + "-" + std::to_string(getuid()));
}

}  // namespace corvane
