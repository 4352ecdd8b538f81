/*
 * Finds, downloads, verifies and installs updates of the program. Settings name a server and a
 * minisign key; a check fetches the server's manifest, or reuses the one remembered in the
 * configuration folder, and offers it when its version is newer. The download goes to a temporary
 * name and gets its final one after its signature has been verified. Installing copies that file
 * beside the program and verifies the copy again before it counts. Failures come back as texts or
 * statuses for the caller to show.
 */
#include "platform/updater.h"

#include <curl/curl.h>
#include <sodium.h>
#include <spdlog/spdlog.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <mutex>
#include <sstream>
#include <vector>

#include <nlohmann/json.hpp>

#include "util/clock.h"
#include "util/json_text.h"
#include "util/replace_file.h"
#include "util/ulid.h"

namespace corvane {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Upper bounds on what a server can make this process take in: 1 MiB for the manifest, which is
// gathered in memory, and 1 GiB for the installer, which goes to disk. on_body enforces them while
// the bytes arrive.
constexpr size_t kManifestLimit = 1 << 20;
constexpr size_t kInstallerLimit = size_t{1} << 30;
// Remembers the last successful check: the server asked, the time and the manifest it gave.
// check_for_update both reads and writes it.
constexpr const char* kCheckFile = ".update-check.json";

// ---- settings and remembered checks ----

std::string env_or_empty(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::string(v) : std::string();
}

// A missing file and one that does not parse both give null, so callers test is_object() and need
// no separate error path.
json read_json_file(const fs::path& path) {
  std::ifstream f(path, std::ios::binary);
  if (!f) return nullptr;
  std::stringstream ss;
  ss << f.rdbuf();
  json j = parse_json(ss.str(), false);
  return j.is_discarded() ? json(nullptr) : j;
}

// Temporary file and rename, so a crash never leaves half a file behind.
void write_json_file(const fs::path& path, const json& j) {
  std::error_code ec;
  fs::create_directories(path.parent_path(), ec);
  fs::path tmp = path;
  // The temporary file lies in the target's own folder, since a rename cannot cross file systems;
  // the ULID keeps two writers from sharing one name.
  tmp += ".tmp-" + new_ulid();
  {
    std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
    f << dump_json(j, 2);
    if (!f) {
      fs::remove(tmp, ec);
      return;
    }
  }
  fs::rename(tmp, path, ec);
  if (ec) fs::remove(tmp, ec);
}

// Reads the first six fields as UTC and ignores whatever follows them, such as a fraction or a
// zone mark. Fewer than six fields give no time, and the remembered check is then not used.
std::optional<SystemTime> parse_timestamp(const std::string& text) {
  int y, mo, d, h, mi, s;
  if (std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d", &y, &mo, &d, &h, &mi, &s) != 6) return std::nullopt;
  return make_utc_time(y, mo, d, h, mi, s);
}

// Writes the flat form, which manifest_from_json reads back, so a remembered manifest passes the
// same checks as a fetched one.
json manifest_to_json(const UpdateManifest& m) {
  return {{"version", m.version}, {"notes", m.notes}, {"url", m.url}, {"signature", m.signature}};
}

// Version, url and signature must be non-empty strings, or there is no manifest at all; notes may
// be absent. A url at the top level wins over the platforms table, and the url and signature are
// taken from the same object, so they belong together.
std::optional<UpdateManifest> manifest_from_json(const json& j) {
  if (!j.is_object()) return std::nullopt;
  auto text = [](const json& o, const char* key) -> std::optional<std::string> {
    if (!o.is_object() || !o.contains(key) || !o[key].is_string()) return std::nullopt;
    return o[key].get<std::string>();
  };
  UpdateManifest m;
  auto version = text(j, "version");
  if (!version || version->empty()) return std::nullopt;
  m.version = *version;
  m.notes = text(j, "notes").value_or("");
  // A flat manifest, or one with an entry per platform.
  const json* source = &j;
  if (!j.contains("url") && j.contains("platforms") && j["platforms"].is_object() &&
      j["platforms"].contains("linux-x86_64"))
    source = &j["platforms"]["linux-x86_64"];
  auto url = text(*source, "url");
  auto signature = text(*source, "signature");
  if (!url || url->empty() || !signature || signature->empty()) return std::nullopt;
  m.url = *url;
  m.signature = *signature;
  return m;
}

// ---- HTTP ----

void init_curl_once() {
  // curl_global_init must not race with other uses of the library, so threads that start a request
  // together wait here for one initialisation.
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

bool is_loopback_http(const std::string& url) {
  for (const char* prefix : {"http://127.0.0.1", "http://localhost", "http://[::1]"}) {
    const size_t n = std::strlen(prefix);
    // The prefix must be the whole host: the end, a port or a path has to follow. A longer name
    // that only begins with localhost does not match, because its next character is neither ':'
    // nor '/'.
    if (url.compare(0, n, prefix) == 0 && (url.size() == n || url[n] == ':' || url[n] == '/')) return true;
  }
  return false;
}

// State of one transfer, handed to curl as a plain pointer. It lives on http_get's stack, which is
// enough because the transfer ends before that function returns.
struct Sink {
  std::function<bool(const char*, size_t)> write;
  size_t limit = 0;
  size_t received = 0;
  bool too_large = false;
};

size_t on_body(char* data, size_t size, size_t count, void* user) {
  auto* sink = static_cast<Sink*>(user);
  const size_t n = size * count;
  // Counted before the write, so the chunk that crosses the limit is never passed on. With a limit
  // of 100 and 90 received, a chunk of 20 makes 110 and stops the transfer.
  sink->received += n;
  if (sink->received > sink->limit) {
    sink->too_large = true;
    // Returning fewer bytes than were offered makes curl abort with a write error. The flag lets
    // http_get tell this case from a failed write.
    return 0;
  }
  return sink->write(data, n) ? n : 0;
}

// GET `url` into `write`; false with `error` on any failure, HTTP errors included.
bool http_get(const std::string& url, size_t limit, long timeout_s, std::function<bool(const char*, size_t)> write,
              std::string& error) {
  init_curl_once();
  CURL* curl = curl_easy_init();
  if (!curl) {
    error = "the HTTP client could not be started";
    return false;
  }
  Sink sink{std::move(write), limit};
  char errbuf[CURL_ERROR_SIZE] = {0};
  const bool loopback = is_loopback_http(url);
  const std::string agent = std::string("Corvane/") + CORVANE_VERSION;
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  // Plain HTTP is accepted for this machine alone; every other address must use HTTPS. Redirects
  // have their own list below, so even a loopback server can only redirect to HTTPS.
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, loopback ? "http" : "https");
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 5L);
  curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  // The star turns off any proxy set in the environment, which could not reach this machine's own
  // loopback address.
  if (loopback) curl_easy_setopt(curl, CURLOPT_NOPROXY, "*");
  // Without this, an error page sent with status 400 or above would count as a successful body and
  // be parsed or saved.
  curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L);
  // Keeps curl from using signals for its timeouts, which matters in a program with several
  // threads.
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 20L);
  // Bounds the whole transfer in seconds, not the wait between chunks.
  curl_easy_setopt(curl, CURLOPT_TIMEOUT, timeout_s);
  curl_easy_setopt(curl, CURLOPT_USERAGENT, agent.c_str());
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errbuf);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, on_body);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
  CURLcode rc = curl_easy_perform(curl);
  curl_easy_cleanup(curl);
  if (rc == CURLE_OK) return true;
  if (sink.too_large)
    error = "the answer is larger than expected";
  else
    error = errbuf[0] ? errbuf : curl_easy_strerror(rc);
  return false;
}

// ---- minisign ----

void init_sodium_once() {
  static std::once_flag once;
  std::call_once(once, [] {
    if (sodium_init() < 0) spdlog::error("libsodium could not be initialised");
  });
}

// Decodes the standard alphabet with padding, skipping blanks and line ends. The output buffer
// starts as long as the text, which is enough since four characters give at most three bytes. Text
// left over after the decoded part makes the whole input invalid.
std::optional<std::vector<unsigned char>> base64_decode(std::string_view text) {
  std::vector<unsigned char> out(text.size());
  size_t len = 0;
  const char* end = nullptr;
  if (sodium_base642bin(out.data(), out.size(), text.data(), text.size(), " \t\r\n", &len, &end,
                        sodium_base64_VARIANT_ORIGINAL) != 0 ||
      end != text.data() + text.size())
    return std::nullopt;
  out.resize(len);
  return out;
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

bool starts_with(const std::string& s, std::string_view prefix) { return s.compare(0, prefix.size(), prefix) == 0; }

struct PublicKey {
  std::array<unsigned char, 8> id;
  std::array<unsigned char, crypto_sign_PUBLICKEYBYTES> key;
};

// Takes the first line that is neither blank nor a comment, so both a whole key file and the bare
// key line work. That line decides: if it is malformed, later lines are not tried.
std::optional<PublicKey> parse_public_key(const std::string& text) {
  for (const auto& line : lines_of(text)) {
    if (line.find_first_not_of(" \t") == std::string::npos || starts_with(line, "untrusted comment:")) continue;
    auto raw = base64_decode(line);
    // 42 bytes are the two letters of the algorithm, 8 of key id and 32 of Ed25519 key, which is
    // why the copies below start at 2 and 10.
    if (!raw || raw->size() != 42 || (*raw)[0] != 'E' || (*raw)[1] != 'd') return std::nullopt;
    PublicKey k;
    std::copy(raw->begin() + 2, raw->begin() + 10, k.id.begin());
    std::copy(raw->begin() + 10, raw->end(), k.key.begin());
    return k;
  }
  return std::nullopt;
}

// The parts of a minisign signature file. `sig` covers the file or its hash, as `prehashed` says;
// `global_sig` covers `sig` and the comment.
struct Signature {
  bool prehashed = false;
  std::array<unsigned char, 8> key_id;
  std::array<unsigned char, crypto_sign_BYTES> sig;
  std::string trusted_comment;
  std::array<unsigned char, crypto_sign_BYTES> global_sig;
};

std::optional<Signature> parse_signature(const std::string& text) {
  auto lines = lines_of(text);
  // The order is fixed: a comment, the signature, the signed comment and the signature over it.
  // Lines after the fourth are ignored.
  if (lines.size() < 4 || !starts_with(lines[0], "untrusted comment:") || !starts_with(lines[2], "trusted comment: "))
    return std::nullopt;
  auto sig = base64_decode(lines[1]);
  auto global = base64_decode(lines[3]);
  // 74 bytes are two letters of algorithm, 8 of key id and 64 of signature.
  if (!sig || sig->size() != 74 || !global || global->size() != crypto_sign_BYTES) return std::nullopt;
  Signature s;
  if ((*sig)[0] != 'E') return std::nullopt;
  // A capital D means the BLAKE2b hash of the file was signed, a small d the file's own bytes.
  // signed_message must follow the same choice, or a good signature would not match.
  if ((*sig)[1] == 'D')
    s.prehashed = true;
  else if ((*sig)[1] != 'd')
    return std::nullopt;
  std::copy(sig->begin() + 2, sig->begin() + 10, s.key_id.begin());
  std::copy(sig->begin() + 10, sig->end(), s.sig.begin());
  s.trusted_comment = lines[2].substr(std::strlen("trusted comment: "));
  std::copy(global->begin(), global->end(), s.global_sig.begin());
  return s;
}

// What the file signature covers: the file itself, or its BLAKE2b-512 hash.
std::optional<std::vector<unsigned char>> signed_message(const fs::path& file, bool prehashed) {
  std::ifstream f(file, std::ios::binary);
  if (!f) return std::nullopt;
  std::vector<char> buf(1 << 16);
  if (!prehashed) {
    std::vector<unsigned char> all;
    // The last read usually comes up short and fails the stream while still giving bytes, so
    // gcount() is tested too; without it the tail of the file would be dropped.
    while (f.read(buf.data(), static_cast<std::streamsize>(buf.size())) || f.gcount() > 0)
      all.insert(all.end(), buf.data(), buf.data() + f.gcount());
    return all;
  }
  // Hashing in 64 KiB pieces keeps memory use flat, however large the installer is.
  crypto_generichash_state st;
  std::vector<unsigned char> hash(crypto_generichash_BYTES_MAX);
  crypto_generichash_init(&st, nullptr, 0, hash.size());
  while (f.read(buf.data(), static_cast<std::streamsize>(buf.size())) || f.gcount() > 0)
    crypto_generichash_update(&st, reinterpret_cast<const unsigned char*>(buf.data()),
                              static_cast<unsigned long long>(f.gcount()));
  crypto_generichash_final(&st, hash.data(), hash.size());
  return hash;
}

// The manifest may carry the signature file's text or that text in base64.
std::string signature_text_of(const std::string& field) {
  if (field.find("untrusted comment:") != std::string::npos) return field;
  auto raw = base64_decode(field);
  // Text that cannot be decoded becomes an empty string, which parse_signature then refuses for
  // having too few lines.
  return raw ? std::string(raw->begin(), raw->end()) : std::string();
}

// The query and fragment are cut off first, then letters, digits, '.', '-' and '_' are kept, so
// "a%20b.run" becomes "a20b.run". With slashes gone and a leading dot given a prefix, the result
// is one visible name inside the destination folder; ".run" becomes "corvane-update.run".
std::string file_name_from_url(const std::string& url) {
  std::string path = url.substr(0, url.find_first_of("?#"));
  std::string name = path.substr(path.find_last_of('/') + 1);
  std::string safe;
  for (char c : name)
    if (std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '_') safe.push_back(c);
  if (safe.empty() || safe.front() == '.') safe = "corvane-update" + safe;
  return safe;
}

std::vector<long> version_numbers(const std::string& v, bool& prerelease) {
  std::string core = v;
  if (!core.empty() && (core[0] == 'v' || core[0] == 'V')) core.erase(0, 1);
  // The first '-' or '+' ends the numbers, and only '-' marks a prerelease: "v1.4.0-rc1" gives {1,
  // 4, 0} and true, "1.4.0+b-2" gives {1, 4, 0} and false.
  const size_t cut = core.find_first_of("-+");
  prerelease = cut != std::string::npos && core[cut] == '-';
  core = core.substr(0, cut);
  std::vector<long> parts;
  std::istringstream in(core);
  std::string piece;
  while (std::getline(in, piece, '.')) parts.push_back(std::strtol(piece.c_str(), nullptr, 10));
  return parts;
}

// A program file of this platform begins with the ELF magic number; an
// installer of any other kind put in the program's place would stop it
// from starting at all.
bool is_program_file(int fd) {
  char head[4] = {};
  // pread leaves the descriptor's position alone, so the test does not disturb other use of it.
  return ::pread(fd, head, sizeof head, 0) == static_cast<ssize_t>(sizeof head) &&
         std::memcmp(head, "\177ELF", sizeof head) == 0;
}

Status copy_into(int fd, const fs::path& from) {
  std::ifstream in(from, std::ios::binary);
  if (!in) return CommandError::database("the download could not be read");
  std::vector<char> buf(1 << 16);
  while (in.read(buf.data(), static_cast<std::streamsize>(buf.size())) || in.gcount() > 0)
    CVZ_TRY_STATUS(write_all(fd, std::string_view(buf.data(), static_cast<size_t>(in.gcount()))));
  // The loop ends the same way at the end of the file and on a read error; only bad() tells a
  // complete copy from a broken one.
  if (in.bad()) return CommandError::database("the download could not be read");
  return {};
}

}  // namespace

UpdateSettings load_update_settings(const fs::path& config_dir) {
  UpdateSettings s;
  json file = read_json_file(config_dir / "updater.json");
  if (file.is_object()) {
    if (file.contains("url") && file["url"].is_string()) s.server = file["url"].get<std::string>();
    if (file.contains("publicKey") && file["publicKey"].is_string())
      s.public_key = file["publicKey"].get<std::string>();
  }
  // The environment wins over updater.json, each value by itself, so the server can come from one
  // and the key from the other. A variable set to nothing counts as unset.
  if (auto url = env_or_empty("CORVANE_UPDATE_URL"); !url.empty()) s.server = url;
  if (auto key = env_or_empty("CORVANE_UPDATE_PUBKEY"); !key.empty()) s.public_key = key;
  return s;
}

bool update_url_allowed(const std::string& url) { return starts_with(url, "https://") || is_loopback_http(url); }

bool version_newer(const std::string& candidate, const std::string& current) {
  bool cand_pre = false, cur_pre = false;
  auto a = version_numbers(candidate, cand_pre);
  auto b = version_numbers(current, cur_pre);
  const size_t n = std::max(a.size(), b.size());
  // Padding with zeros makes "1.4" equal to "1.4.0". The vectors then compare number by number, so
  // 1.10 is above 1.9, where a text comparison would say otherwise.
  a.resize(n, 0);
  b.resize(n, 0);
  if (a != b) return a > b;
  // With equal numbers only the step from a prerelease to its release is newer. Two prereleases of
  // one version are never newer than each other.
  return cur_pre && !cand_pre;
}

UpdateCheck check_for_update(const UpdateSettings& settings, const fs::path& config_dir,
                             const std::string& current_version) {
  UpdateCheck result;
  if (!settings.enabled()) return result;

  // Turns a manifest into the answer, for remembered and fetched ones alike. The version is
  // compared anew each time, so a remembered update that has since been installed is no longer
  // offered.
  auto found = [&](std::optional<UpdateManifest> m) {
    if (m && version_newer(m->version, current_version)) {
      result.status = UpdateCheck::Status::Available;
      result.manifest = std::move(m);
    } else {
      result.status = UpdateCheck::Status::UpToDate;
    }
    return result;
  };

  const fs::path check_file = config_dir / kCheckFile;
  json last = read_json_file(check_file);
  if (last.is_object() && last.contains("lastCheck") && last["lastCheck"].is_string() &&
      last.value("server", "") == settings.server) {
    auto at = parse_timestamp(last["lastCheck"].get<std::string>());
    const auto now = clock_now();
    // A time in the future, as after the clock was set back, is not used; it could otherwise hold
    // off the next check for long.
    if (at && *at <= now && now - *at < kUpdateCheckInterval)
      return found(last.contains("available") ? manifest_from_json(last["available"]) : std::nullopt);
  }

  std::string server = settings.server;
  while (!server.empty() && server.back() == '/') server.pop_back();
  const std::string url = server + "/releases/update.json";
  // Stands for every early return below; found() overwrites it on success.
  result.status = UpdateCheck::Status::Failed;
  if (!update_url_allowed(url)) {
    result.error = "The update server must be reached over HTTPS.";
    return result;
  }
  std::string body, error;
  if (!http_get(
          url, kManifestLimit, 60, [&](const char* d, size_t n) { return body.append(d, n), true; }, error)) {
    result.error = "The update server could not be reached: " + error;
    return result;
  }
  auto manifest = manifest_from_json(parse_json(body, false));
  if (!manifest) {
    result.error = "The update server's manifest is not valid.";
    return result;
  }
  // Written only after a valid answer, so a failed check is not remembered and the next call asks
  // the server again. The manifest is kept even when it is not newer.
  write_json_file(check_file, {{"server", settings.server},
                               {"lastCheck", format_timestamp(clock_now())},
                               {"available", manifest_to_json(*manifest)}});
  return found(std::move(manifest));
}

// No value means the file passed; otherwise the text says which step refused it. The key id is
// compared first only to give a clearer message, as the id itself proves nothing.
std::optional<std::string> verify_minisign(const std::string& public_key, const std::string& signature_text,
                                           const fs::path& file) {
  init_sodium_once();
  auto key = parse_public_key(public_key);
  if (!key) return "The update signing key is not a valid minisign public key.";
  auto sig = parse_signature(signature_text);
  if (!sig) return "The update's signature is not a valid minisign signature.";
  if (sig->key_id != key->id) return "The update was signed with a different key.";
  auto message = signed_message(file, sig->prehashed);
  if (!message) return "The downloaded update could not be read.";
  if (crypto_sign_verify_detached(sig->sig.data(), message->data(), message->size(), key->key.data()) != 0)
    return "The update's signature does not match the file.";
  // The trusted comment is signed together with the file signature.
  std::vector<unsigned char> global(sig->sig.begin(), sig->sig.end());
  // The signed bytes are the 64 of the file signature followed by the comment without its "trusted
  // comment: " label. A comment taken from another signature therefore fails here.
  global.insert(global.end(), sig->trusted_comment.begin(), sig->trusted_comment.end());
  if (crypto_sign_verify_detached(sig->global_sig.data(), global.data(), global.size(), key->key.data()) != 0)
    return "The update's trusted comment does not match its signature.";
  return std::nullopt;
}

UpdateDownload download_and_verify(const UpdateSettings& settings, const UpdateManifest& manifest,
                                   const fs::path& dest_dir) {
  UpdateDownload result;
  if (!settings.enabled()) {
    result.error = "Updates are not configured.";
    return result;
  }
  if (!update_url_allowed(manifest.url)) {
    result.error = "The update must be downloaded over HTTPS.";
    return result;
  }
  std::error_code ec;
  fs::create_directories(dest_dir, ec);
  const fs::path final_path = dest_dir / file_name_from_url(manifest.url);
  // Same folder as the final path, so the rename below needs no copying; the leading dot and the
  // ULID keep an unfinished download hidden and apart from others.
  const fs::path part = dest_dir / ("." + final_path.filename().string() + ".part-" + new_ulid());
  std::string error;
  bool fetched;
  {
    std::ofstream out(part, std::ios::binary | std::ios::trunc);
    if (!out) {
      result.error = "The update could not be saved in " + dest_dir.string() + ".";
      return result;
    }
    fetched = http_get(
        manifest.url, kInstallerLimit, 3600,
        [&](const char* d, size_t n) { return static_cast<bool>(out.write(d, static_cast<std::streamsize>(n))); },
        error);
    // Closing flushes what is still buffered, so a full disk may show only now. It must also come
    // before the verification, which reads the file by its path.
    out.close();
    if (fetched && !out) {
      fetched = false;
      error = "the file could not be written";
    }
  }
  if (!fetched) {
    fs::remove(part, ec);
    result.error = "The update could not be downloaded: " + error;
    return result;
  }
  // Runs on the temporary file, so a refused download never appears under the final name.
  if (auto bad = verify_minisign(settings.public_key, signature_text_of(manifest.signature), part)) {
    fs::remove(part, ec);
    result.status = UpdateDownload::Status::BadSignature;
    result.error = *bad + " It was not installed.";
    spdlog::warn("update {} refused: {}", manifest.version, *bad);
    return result;
  }
  fs::rename(part, final_path, ec);
  if (ec) {
    fs::remove(part, ec);
    result.error = "The update could not be saved in " + dest_dir.string() + ".";
    return result;
  }
  result.status = UpdateDownload::Status::Verified;
  result.path = final_path;
  spdlog::info("update {} downloaded and verified: {}", manifest.version, final_path.string());
  return result;
}

std::optional<std::string> install_update(const UpdateSettings& settings, const UpdateManifest& manifest,
                                          const fs::path& verified, const fs::path& program) {
  const std::string signature = signature_text_of(manifest.signature);
  auto fill = [&](int fd, const fs::path&) { return copy_into(fd, verified); };
  // Looks at the bytes actually copied, not at the download, which may have changed since it was
  // verified. The key comes from the settings and the signature from the manifest, as in the first
  // verification.
  auto check = [&](int fd) -> Status {
    if (!is_program_file(fd)) return CommandError::database("the update is not a program file");
    // The copy as it lies beside the program, read through its descriptor.
    const fs::path copy = "/proc/self/fd/" + std::to_string(fd);
    if (auto bad = verify_minisign(settings.public_key, signature, copy)) return CommandError::database(*bad);
    return {};
  };
  Status done = replace_file(program, {.fill = fill, .verify = check});
  if (!done) {
    spdlog::warn("update {} not installed over {}: {}", manifest.version, program.string(), done.error().message);
    const std::string& why = done.error().message;
    // Some reasons are whole sentences and some are fragments, so a full stop is added only where
    // one is missing.
    return "The program file " + program.string() + " could not be replaced: " + why +
           (why.empty() || why.back() != '.' ? "." : "");
  }
  spdlog::info("update {} installed over {}", manifest.version, program.string());
  return std::nullopt;
}

}  // namespace corvane
