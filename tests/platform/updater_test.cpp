// The update check against a real HTTP server on 127.0.0.1, with release
// keys made and files signed here the way the minisign tool does.
#include "platform/updater.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <sodium.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

#include "platform/update_service.h"
#include "support/workspace_fixture.h"
#include "util/clock.h"

namespace corvane {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

// ---- a release key and a signer ----

std::string b64(const std::string& bytes) {
  // The encoded length from libsodium counts the closing NUL: 3 bytes give 4 characters and a
  // length of 5, cut back to 4 below.
  std::string out(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                    sodium_base64_VARIANT_ORIGINAL);
  out.resize(out.size() - 1);  // the terminating NUL
  return out;
}

// A key pair with a random 8-byte id, written out in minisign's text forms. The id stands in both
// the public key and the signatures, which lets a verifier tell a wrong key from a changed file.
// Two instances have different keys, so one can play the stranger to the other.
struct ReleaseKey {
  std::string id = std::string(8, '\0');
  unsigned char pk[crypto_sign_PUBLICKEYBYTES];
  unsigned char sk[crypto_sign_SECRETKEYBYTES];

  ReleaseKey() {
    // sodium_init gives 0 the first time and 1 when it has already run, so both count as success;
    // -1 is the failure.
    EXPECT_GE(sodium_init(), 0);
    crypto_sign_keypair(pk, sk);
    randombytes_buf(id.data(), id.size());
  }

  // The second line encodes 2 bytes of algorithm, 8 of id and 32 of key: 42 bytes, which make 56
  // base64 characters without padding.
  std::string public_text() const {
    return "untrusted comment: minisign public key\n" +
           b64("Ed" + id + std::string(reinterpret_cast<const char*>(pk), sizeof pk)) + "\n";
  }

  // The bare 64-byte Ed25519 signature. sign() uses it twice, once for the content and once for
  // the trusted comment.
  std::string detached(const std::string& message) const {
    unsigned char sig[crypto_sign_BYTES];
    crypto_sign_detached(sig, nullptr, reinterpret_cast<const unsigned char*>(message.data()), message.size(), sk);
    return std::string(reinterpret_cast<const char*>(sig), sizeof sig);
  }

  // A minisign signature file; "ED" signs the BLAKE2b-512 hash, "Ed" the file itself.
  std::string sign(const std::string& content, bool prehashed = true,
                   const std::string& trusted = "timestamp:1760000000\tfile:corvane-9.0.0.AppImage") const {
    std::string message = content;
    if (prehashed) {
      // The largest BLAKE2b output is 64 bytes, the length the prehashed form signs. The null key
      // makes it a plain hash.
      unsigned char hash[crypto_generichash_BYTES_MAX];
      crypto_generichash(hash, sizeof hash, reinterpret_cast<const unsigned char*>(content.data()), content.size(),
                         nullptr, 0);
      message.assign(reinterpret_cast<const char*>(hash), sizeof hash);
    }
    // The signature over the content is kept because the last line signs it again together with
    // the trusted comment. That ties the two: a changed comment breaks the second signature while
    // the first still holds.
    const std::string sig = detached(message);
    return "untrusted comment: signature from minisign secret key\n" + b64((prehashed ? "ED" : "Ed") + id + sig) +
           "\ntrusted comment: " + trusted + "\n" + b64(detached(sig + trusted)) + "\n";
  }
};

// An existing file is replaced, not appended to. The stream is a temporary, closed at the end of
// its statement, so the bytes can be read back as soon as this returns. The folder must exist
// already.
fs::path write_file(const fs::path& dir, const std::string& name, const std::string& content) {
  std::ofstream(dir / name, std::ios::binary) << content;
  return dir / name;
}

// Bytes come back unchanged, and a file that cannot be opened reads as an empty string.
std::string read_file(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

// ---- signatures ----

TEST(MinisignVerify, AcceptsOnlyAnUntouchedFileSignedByTheReleaseKey) {
  TempDir dir;
  const std::string installer = "installer bytes \x01\x02\x03 and more";
  const fs::path file = write_file(dir.path, "corvane.AppImage", installer);
  ReleaseKey key, other;
  ReleaseKey same_id_other_key;
  // With the id copied, a check of ids alone would accept this key; the signature itself has to
  // expose it.
  same_id_other_key.id = key.id;

  // The searched text is 18 characters long with its newline, so the "x" lands at the start of the
  // comment's own words. The newline matters: without it the search would stop inside "untrusted
  // comment: " on the first line.
  auto swap_trusted_comment = [](std::string sig) {
    const auto at = sig.find("\ntrusted comment: ") + 18;
    sig.insert(at, "x");
    return sig;
  };
  // Each row changes one thing about a good release, and the expected words show which check
  // caught it. Both signing forms get a changed file, since one is verified through the hash and
  // the other through the content.
  struct Case {
    const char* name;
    std::string public_key;
    std::string signature;
    std::string content_on_disk;
    std::string error;  // empty: valid
  } cases[] = {
      {"prehashed", key.public_text(), key.sign(installer), installer, ""},
      {"legacy", key.public_text(), key.sign(installer, false), installer, ""},
      {"bare key line", b64("Ed" + key.id + std::string(reinterpret_cast<const char*>(key.pk), 32)),
       key.sign(installer), installer, ""},
      {"file changed", key.public_text(), key.sign(installer), installer + "!", "does not match the file"},
      {"legacy file changed", key.public_text(), key.sign(installer, false), "x" + installer,
       "does not match the file"},
      {"other key", key.public_text(), other.sign(installer), installer, "signed with a different key"},
      {"forged key id", key.public_text(), same_id_other_key.sign(installer), installer, "does not match the file"},
      {"trusted comment edited", key.public_text(), swap_trusted_comment(key.sign(installer)), installer,
       "trusted comment does not match"},
      {"signature not minisign", key.public_text(), "untrusted comment: x\nnot base64!\n", installer,
       "not a valid minisign signature"},
      {"key not minisign", "RWQ=", key.sign(installer), installer, "not a valid minisign public key"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Written anew for each case, because verify_minisign reads the file from disk and the case
    // before may have left changed bytes.
    write_file(dir.path, "corvane.AppImage", c.content_on_disk);
    auto error = verify_minisign(c.public_key, c.signature, file);
    if (c.error.empty())
      EXPECT_FALSE(error) << *error;
    else {
      // Must be an ASSERT: the next line reads the error, and there is none when a bad signature
      // was accepted.
      ASSERT_TRUE(error);
      EXPECT_NE(error->find(c.error), std::string::npos) << *error;
    }
  }
}

TEST(UpdatePolicy, OnlyHttpsOrLoopbackHttp) {
  // Plain HTTP passes for a loopback host alone, and the whole host has to match:
  // 127.0.0.1.example.org and localhostile.org begin like loopback names and are refused.
  struct Case {
    const char* url;
    bool allowed;
  } cases[] = {
      {"https://updates.example.org/releases/update.json", true},
      {"http://127.0.0.1:8080/releases/update.json", true},
      {"http://localhost/releases/update.json", true},
      {"http://[::1]:9000/x", true},
      {"http://updates.example.org/releases/update.json", false},
      {"http://127.0.0.1.example.org/releases/update.json", false},
      {"http://localhostile.org/", false},
      {"ftp://updates.example.org/x", false},
      {"file:///etc/passwd", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(update_url_allowed(c.url), c.allowed) << c.url;
}

TEST(UpdatePolicy, VersionOrder) {
  // Parts compare as numbers, so 0.10.0 is above 0.9.0 although it sorts below it as text. A
  // leading "v" is ignored, missing parts count as zero (0.5 equals 0.5.0), and a pre-release
  // comes before its release. Equal versions are not newer.
  struct Case {
    const char* candidate;
    const char* current;
    bool newer;
  } cases[] = {
      {"0.6.0", "0.5.0", true},  {"0.5.1", "0.5.0", true},       {"1.0", "0.9.9", true},
      {"v1.2.0", "1.1.9", true}, {"0.10.0", "0.9.0", true},      {"0.5.0", "0.5.0", false},
      {"0.4.9", "0.5.0", false}, {"0.5.0-beta", "0.5.0", false}, {"0.5.0", "0.5.0-beta", true},
      {"0.5", "0.5.0", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(version_newer(c.candidate, c.current), c.newer) << c.candidate << " vs " << c.current;
}

TEST(UpdateSettingsTest, FileThenEnvironment) {
  TempDir dir;
  // Variables set in the shell that runs the tests would override the file, so both are cleared
  // first.
  unsetenv("CORVANE_UPDATE_URL");
  unsetenv("CORVANE_UPDATE_PUBKEY");
  EXPECT_FALSE(load_update_settings(dir.path).enabled());

  std::ofstream(dir.path / "updater.json") << R"({"url":"https://a.example.org","publicKey":"RWQkey"})";
  auto s = load_update_settings(dir.path);
  EXPECT_EQ(s.server, "https://a.example.org");
  EXPECT_EQ(s.public_key, "RWQkey");

  setenv("CORVANE_UPDATE_URL", "https://b.example.org", 1);
  // The environment wins field by field: the server now comes from the variable while the key
  // still comes from the file.
  s = load_update_settings(dir.path);
  // Cleared before the checks, so that the other tests of this process do not read it.
  unsetenv("CORVANE_UPDATE_URL");
  EXPECT_EQ(s.server, "https://b.example.org");
  EXPECT_EQ(s.public_key, "RWQkey");
}

// ---- putting an update in the program's place ----

// What the program's folder holds, by name.
std::vector<std::string> names_in(const fs::path& dir) {
  // Directory order is unspecified; sorting lets two listings be compared with ==.
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(InstallUpdate, OnlyASignedProgramFileTakesTheProgramsPlace) {
  ReleaseKey key;
  // Starts with the four bytes that mark an ELF file, which the installer script below lacks.
  const std::string program_bytes = std::string("\177ELF") + "new program";
  const std::string installer = "#!/bin/sh\necho an installer\n";
  // downloaded and signed_bytes differ in the tampering case alone. The installer is signed
  // correctly, so its kind is what refuses it, and the link case has a good download, so the link
  // is.
  struct Case {
    const char* name;
    std::string downloaded;  // the verified download, as it lies in the updates folder
    std::string signed_bytes;
    bool program_is_link;
    std::string error;  // empty: installed
  } cases[] = {
      {"signed program", program_bytes, program_bytes, false, ""},
      {"an installer, not a program", installer, installer, false, "not a program file"},
      {"changed after the download", program_bytes + "!", program_bytes, false, "does not match the file"},
      {"program reached through a link", program_bytes, program_bytes, true, "not a regular file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    fs::create_directories(dir.path / "bin");
    const fs::path real = write_file(dir.path / "bin", "corvane", "old program");
    // Set explicitly, so that the check after a successful install shows the new file can be run
    // as the old one could.
    fs::permissions(real, fs::perms(0755));
    fs::path program = real;
    if (c.program_is_link) {
      program = dir.path / "bin" / "corvane-link";
      fs::create_symlink(real, program);
    }
    // The download lies outside bin, so a file added to bin can only come from the install itself.
    const fs::path download = write_file(dir.path, "corvane-9.0.0", c.downloaded);
    const UpdateSettings settings{"https://updates.example.org", key.public_text()};
    const UpdateManifest manifest{"9.0.0", "", "https://updates.example.org/corvane-9.0.0", key.sign(c.signed_bytes)};
    // Taken after the link is made, so the link belongs to both listings.
    const std::vector<std::string> before = names_in(dir.path / "bin");

    auto error = install_update(settings, manifest, download, program);
    if (c.error.empty()) {
      EXPECT_FALSE(error) << *error;
      EXPECT_EQ(read_file(real), program_bytes);
      EXPECT_EQ(fs::status(real).permissions(), fs::perms(0755));
    } else {
      ASSERT_TRUE(error);
      EXPECT_NE(error->find(c.error), std::string::npos) << *error;
      // For the link case this reads the file behind the link: a refusal must not write through
      // it.
      EXPECT_EQ(read_file(real), "old program");
    }
    // No copy is left beside the program, whichever way it went.
    EXPECT_EQ(names_in(dir.path / "bin"), before);
  }
}

// ---- against a server ----

class UpdateServer : public ::testing::Test {
 protected:
  // The order matters: the routes are set before the server listens, and the port is bound before
  // the settings are built from it. Binding ahead of the thread makes the port known here without
  // waiting for it.
  void SetUp() override {
    // A fixed clock lets a test step across the week between two checks without waiting.
    set_test_clock(make_utc_time(2025, 3, 1, 9, 0, 0));
    server_.Get("/releases/update.json", [this](const httplib::Request&, httplib::Response& res) {
      // Counted on the server's thread and read on the test's, hence the atomic; the answer itself
      // is guarded by the mutex.
      ++manifest_hits_;
      std::lock_guard lock(mu_);
      res.status = manifest_status_;
      res.set_content(manifest_, "application/json");
    });
    server_.Get("/files/corvane-9.0.0.AppImage", [this](const httplib::Request&, httplib::Response& res) {
      // Read without the lock, so a test that wants other bytes must set them before its first
      // download.
      res.set_content(installer_, "application/octet-stream");
    });
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    // A stop() before the server runs would be lost and the join would hang.
    while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    settings_ = {base(), key_.public_text()};
  }
  void TearDown() override {
    // Stopping ends the listen loop, which lets the join return. The thread must be joined before
    // the fixture is destroyed, since it uses the server and the fields.
    server_.stop();
    thread_.join();
    set_test_clock(std::nullopt);
  }

  // Valid once SetUp has bound the port; before that it would name port 0.
  std::string base() const { return "http://127.0.0.1:" + std::to_string(port_); }
  // Takes effect from the next request. It may be called again while the server runs, as body and
  // status change together under the lock.
  void serve_manifest(std::string body, int status = 200) {
    std::lock_guard lock(mu_);
    manifest_ = std::move(body);
    manifest_status_ = status;
  }
  // The URL names the 9.0.0 file whatever version is passed, so a test can vary the version
  // without another route.
  std::string manifest_for(const std::string& version, const std::string& signature) const {
    nlohmann::json m = {{"version", version},
                        {"notes", "Faster valuations."},
                        {"url", base() + "/files/corvane-9.0.0.AppImage"},
                        {"signature", signature}};
    return m.dump();
  }
  // For tests that start at the download: version and notes stay fixed while the URL and the
  // signature vary.
  UpdateManifest manifest_with(const std::string& url, const std::string& signature) const {
    return {"9.0.0", "", url, signature};
  }

  ReleaseKey key_;
  std::string installer_ = std::string(200000, 'i') + "end of installer";
  UpdateSettings settings_;
  TempDir config_;
  std::atomic<int> manifest_hits_{0};

 private:
  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
  std::mutex mu_;
  std::string manifest_;
  int manifest_status_ = 200;
};

TEST_F(UpdateServer, ManifestForms) {
  // The whole signature text is encoded once more, though two of its lines are base64 already; the
  // form then fits on one line.
  const std::string sig = b64(key_.sign(installer_));
  // Here the URL and the signature sit under a platform's name instead of at the top level.
  nlohmann::json platforms = {
      {"version", "2.0.0"},
      {"notes", "n"},
      {"platforms", {{"linux-x86_64", {{"url", base() + "/files/x.AppImage"}, {"signature", sig}}}}}};
  struct Case {
    const char* name;
    std::string body;
    int status;
    UpdateCheck::Status expected;
    std::string detail;  // the manifest's url, or a part of the error
  } cases[] = {
      {"newer", manifest_for("9.0.0", sig), 200, UpdateCheck::Status::Available,
       base() + "/files/corvane-9.0.0.AppImage"},
      {"per platform", platforms.dump(), 200, UpdateCheck::Status::Available, base() + "/files/x.AppImage"},
      {"same version", manifest_for("1.0.0", sig), 200, UpdateCheck::Status::UpToDate, ""},
      {"older", manifest_for("0.9.0", sig), 200, UpdateCheck::Status::UpToDate, ""},
      {"no signature", R"({"version":"9.0.0","url":"https://x/y"})", 200, UpdateCheck::Status::Failed, "not valid"},
      {"not json", "<html>", 200, UpdateCheck::Status::Failed, "not valid"},
      {"server error", "oops", 500, UpdateCheck::Status::Failed, "could not be reached"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A remembered answer from the case before would be used instead of asking the server, and
    // this case's manifest would go unread.
    fs::remove(config_.path / ".update-check.json");
    serve_manifest(c.body, c.status);
    auto check = check_for_update(settings_, config_.path, "1.0.0");
    EXPECT_EQ(check.status, c.expected) << check.error;
    if (c.expected == UpdateCheck::Status::Available) {
      ASSERT_TRUE(check.manifest);
      EXPECT_EQ(check.manifest->url, c.detail);
    } else if (c.expected == UpdateCheck::Status::Failed) {
      EXPECT_NE(check.error.find(c.detail), std::string::npos) << check.error;
      // A failed check is not remembered, so the next request asks again.
      EXPECT_FALSE(fs::exists(config_.path / ".update-check.json"));
    }
  }
}

TEST_F(UpdateServer, AsksAtMostOnceAWeekAndRemembersTheAnswer) {
  // The signature is plain minisign text here, where ManifestForms wraps it in base64; a check
  // takes both.
  serve_manifest(manifest_for("9.0.0", key_.sign(installer_)));
  auto first = check_for_update(settings_, config_.path, "1.0.0");
  ASSERT_EQ(first.status, UpdateCheck::Status::Available) << first.error;
  EXPECT_EQ(first.manifest->version, "9.0.0");
  EXPECT_EQ(first.manifest->notes, "Faster valuations.");
  EXPECT_EQ(manifest_hits_, 1);

  // Six days are 144 hours, still inside the week, so the hit count has to stay at 1.
  advance_test_clock(std::chrono::hours(24 * 6));
  auto again = check_for_update(settings_, config_.path, "1.0.0");
  EXPECT_EQ(again.status, UpdateCheck::Status::Available);
  EXPECT_EQ(again.manifest->url, first.manifest->url);
  EXPECT_EQ(manifest_hits_, 1);
  // Once the remembered version is installed it no longer counts as an update.
  EXPECT_EQ(check_for_update(settings_, config_.path, "9.0.0").status, UpdateCheck::Status::UpToDate);
  EXPECT_EQ(manifest_hits_, 1);

  // 144 and 25 hours make 169, one past the 168 of a week, so the next check must ask again.
  advance_test_clock(std::chrono::hours(24 + 1));
  // The new answer differs from the remembered one, so UpToDate below can only come from a fresh
  // request.
  serve_manifest(manifest_for("1.0.0", key_.sign(installer_)));
  EXPECT_EQ(check_for_update(settings_, config_.path, "1.0.0").status, UpdateCheck::Status::UpToDate);
  EXPECT_EQ(manifest_hits_, 2);
}

TEST_F(UpdateServer, NoRequestWithoutSettingsOrOverPlainHttp) {
  // A valid, newer manifest is on offer, so the settings are what stops each of these checks.
  serve_manifest(manifest_for("9.0.0", key_.sign(installer_)));
  EXPECT_EQ(check_for_update({base(), ""}, config_.path, "1.0.0").status, UpdateCheck::Status::Disabled);
  EXPECT_EQ(check_for_update({"", key_.public_text()}, config_.path, "1.0.0").status, UpdateCheck::Status::Disabled);
  // Both settings are present, so this is not Disabled: the user wanted updates, and the error
  // tells them what the address lacks.
  auto plain = check_for_update({"http://updates.example.org", key_.public_text()}, config_.path, "1.0.0");
  EXPECT_EQ(plain.status, UpdateCheck::Status::Failed);
  EXPECT_NE(plain.error.find("HTTPS"), std::string::npos);
  EXPECT_EQ(manifest_hits_, 0);
}

TEST_F(UpdateServer, DownloadKeepsOnlyAVerifiedInstaller) {
  const std::string url = base() + "/files/corvane-9.0.0.AppImage";
  ReleaseKey stranger;
  // Each refusal has its own cause: the right key over other bytes, the wrong key over the right
  // bytes, a file the server lacks, and an address that is not allowed. The base64 row uses the
  // legacy form as well, so both forms go through a download.
  struct Case {
    const char* name;
    UpdateManifest manifest;
    UpdateDownload::Status expected;
    std::string error;
  } cases[] = {
      {"signature text", manifest_with(url, key_.sign(installer_)), UpdateDownload::Status::Verified, ""},
      {"signature in base64", manifest_with(url, b64(key_.sign(installer_, false))), UpdateDownload::Status::Verified,
       ""},
      {"signature of other bytes", manifest_with(url, key_.sign(installer_ + "x")),
       UpdateDownload::Status::BadSignature, "does not match the file"},
      {"signed by a stranger", manifest_with(url, stranger.sign(installer_)), UpdateDownload::Status::BadSignature,
       "different key"},
      {"missing file", manifest_with(base() + "/files/none.AppImage", key_.sign(installer_)),
       UpdateDownload::Status::Failed, "could not be downloaded"},
      {"plain http", manifest_with("http://updates.example.org/corvane.AppImage", key_.sign(installer_)),
       UpdateDownload::Status::Failed, "HTTPS"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dest;
    // The "updates" folder does not exist yet; the verified cases show that the call makes it.
    auto got = download_and_verify(settings_, c.manifest, dest.path / "updates");
    EXPECT_EQ(got.status, c.expected) << got.error;
    std::vector<fs::path> left;
    // A refusal may come before the folder is made, and iterating over a missing folder would
    // throw.
    if (fs::exists(dest.path / "updates"))
      for (const auto& e : fs::directory_iterator(dest.path / "updates")) left.push_back(e.path());
    if (c.expected == UpdateDownload::Status::Verified) {
      // The file takes its name from the last part of the URL.
      EXPECT_EQ(got.path, dest.path / "updates" / "corvane-9.0.0.AppImage");
      EXPECT_EQ(read_file(got.path), installer_);
      EXPECT_EQ(left.size(), 1u);  // no partial file beside it
    } else {
      EXPECT_NE(got.error.find(c.error), std::string::npos) << got.error;
      // The streamed part runs only when the check fails, so front() is not reached on an empty
      // list.
      EXPECT_TRUE(left.empty()) << left.front();
    }
  }
}

TEST_F(UpdateServer, ServiceInstallsOnlyWhereTheDriverReplacesItsProgram) {
  const std::string program_bytes = std::string("\177ELF") + std::string(1000, 'p');
  // Replaces the fixture's default bytes, which do not start like a program and could not be
  // installed. It comes before the first download, as the server's thread reads this field.
  installer_ = program_bytes;
  // The service is given a folder rather than settings, so the server and the key have to be on
  // disk before the first call.
  std::ofstream(config_.path / "updater.json")
      << nlohmann::json{{"url", base()}, {"publicKey", key_.public_text()}}.dump();
  // The call does not pass a current version, so the offered one is far above the program's own.
  serve_manifest(manifest_for("99.0.0", key_.sign(program_bytes)));

  Json offer = update_service("check_update", config_.path, {});
  EXPECT_EQ(offer["ok"]["version"], "99.0.0") << offer.dump();
  EXPECT_EQ(offer["ok"]["configured"], true);

  TempDir bin;
  const fs::path program = write_file(bin.path, "corvane", "old program");
  // An empty path stands for a driver that does not replace its program; the download is verified
  // and kept for it all the same.
  struct Case {
    const char* name;
    fs::path program;
    bool installed;
  } cases[] = {{"a server", {}, false}, {"the desktop", program, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Json got = update_service("install_update", config_.path, c.program);
    ASSERT_TRUE(got.contains("ok")) << got.dump();
    EXPECT_EQ(got["ok"]["installed"], c.installed);
    // A reason is given exactly when the update was not installed.
    EXPECT_EQ(got["ok"]["reason"].get<std::string>().empty(), c.installed);
    EXPECT_EQ(read_file(got["ok"]["path"].get<std::string>()), program_bytes);
  }
  EXPECT_EQ(read_file(program), program_bytes);

  // A signature of other bytes is refused in words, and nothing is installed.
  fs::remove(config_.path / ".update-check.json");
  // The loop has put the new program here. The old bytes go back so that the last check can tell a
  // refused install from a finished one.
  write_file(bin.path, "corvane", "old program");
  serve_manifest(manifest_for("99.0.1", key_.sign(program_bytes + "x")));
  // The refusal comes under "rejected" and not "ok". Reading it with a default gives an ordinary
  // test failure, with the whole answer printed, if the key is missing.
  Json refused = update_service("install_update", config_.path, program);
  EXPECT_NE(refused.value("rejected", "").find("does not match the file. It was not installed."), std::string::npos)
      << refused.dump();
  EXPECT_EQ(read_file(program), "old program");
}

TEST(UpdateServiceTest, SaysSoWhenNoServerIsConfigured) {
  TempDir config;
  // The folder is empty, so a variable from the surrounding shell would be the one remaining
  // source of a server.
  unsetenv("CORVANE_UPDATE_URL");
  unsetenv("CORVANE_UPDATE_PUBKEY");
  Json offer = update_service("check_update", config.path, {});
  // A check without a server is an ordinary answer with no version, while asking to install
  // without one is rejected.
  EXPECT_EQ(offer["ok"]["configured"], false) << offer.dump();
  EXPECT_TRUE(offer["ok"]["version"].is_null());
  EXPECT_EQ(update_service("install_update", config.path, {}).value("rejected", ""), "No update server is configured.");
}

}  // namespace
}  // namespace corvane
