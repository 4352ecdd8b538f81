// The shell's update check: a JSON manifest from the update server, and a
// download that is kept only when its minisign signature matches the
// release key. The verified file is left in a folder; where the driver may
// replace its own program, it is then put in the program file's place.
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

namespace corvane {

struct UpdateSettings {
  std::string server;      // e.g. https://updates.example.org; the manifest is <server>/releases/update.json
  std::string public_key;  // minisign public key: its base64 line, with or without the comment line
  bool enabled() const { return !server.empty() && !public_key.empty(); }
};

// `updater.json` ({"url": …, "publicKey": …}) in the configuration folder;
// CORVANE_UPDATE_URL and CORVANE_UPDATE_PUBKEY win over it. Empty by
// default, which turns update checks off.
UpdateSettings load_update_settings(const std::filesystem::path& config_dir);

struct UpdateManifest {
  std::string version;
  std::string notes;
  std::string url;        // the installer
  std::string signature;  // the minisign signature file, as text or base64 of that text
};

inline constexpr std::chrono::hours kUpdateCheckInterval{24 * 7};

struct UpdateCheck {
  enum class Status { Disabled, UpToDate, Available, Failed };
  Status status = Status::Disabled;
  std::optional<UpdateManifest> manifest;  // set when Available
  std::string error;                       // set when Failed
};

// Asks the server at most once per kUpdateCheckInterval (the time of the last
// successful check and what it found are kept in `config_dir`); inside the
// interval the remembered answer is given without a request.
UpdateCheck check_for_update(const UpdateSettings& settings, const std::filesystem::path& config_dir,
                             const std::string& current_version);

struct UpdateDownload {
  enum class Status { Verified, Failed, BadSignature };
  Status status = Status::Failed;
  std::filesystem::path path;  // the verified installer, when Verified
  std::string error;
};

// Downloads the manifest's installer into `dest_dir` and keeps it only when
// its signature verifies against the settings' public key.
UpdateDownload download_and_verify(const UpdateSettings& settings, const UpdateManifest& manifest,
                                   const std::filesystem::path& dest_dir);

// Puts the verified download `verified` in the place of `program`, the
// program's own file: copied beside it, checked again (a program file,
// signed by the release key: the bytes that go in place are the ones
// checked) and renamed over it, so the program file is whole at every moment
// and keeps its permissions. The running process goes on with the old file
// until it restarts. Nullopt once done; otherwise why not, nothing changed.
std::optional<std::string> install_update(const UpdateSettings& settings, const UpdateManifest& manifest,
                                          const std::filesystem::path& verified, const std::filesystem::path& program);

// Nullopt when `signature_text` (a minisign signature file) is a valid
// signature of `file` by `public_key`; otherwise why not.
std::optional<std::string> verify_minisign(const std::string& public_key, const std::string& signature_text,
                                           const std::filesystem::path& file);

// HTTPS anywhere; plain HTTP only to a loopback address.
bool update_url_allowed(const std::string& url);
// Dotted numeric versions; a pre-release ("1.2.0-beta") sorts before its release.
bool version_newer(const std::string& candidate, const std::string& current);

}  // namespace corvane
