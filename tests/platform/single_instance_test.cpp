// The single-instance guard in this process: the folder it trusts, the
// launches it holds until the state is in place, the peers it turns away,
// and where a later launch's files are looked for.
#include <gtest/gtest.h>
#include <linux/sockios.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

#include <nlohmann/json.hpp>

#include "app/app_state.h"
#include "platform/single_instance.h"
#include "platform/startup.h"
#include "support/workspace_fixture.h"

namespace corvane {
namespace {

namespace fs = std::filesystem;

constexpr uid_t kNobody = 65534;

std::string refusal_of(const fs::path& dir, const std::string& why) {
  return "The folder " + dir.string() + " is not used to find a running Corvane: " + why +
         ". This launch runs on its own.";
}

TEST(RuntimeFolder, OnlyAFolderOfThisUsersOwnClosedToOthersIsUsed) {
  testing::TempDir tmp;
  const fs::path own = tmp.path / "own";
  fs::create_directory(own);
  fs::permissions(own, fs::perms::owner_all, fs::perm_options::replace);

  struct Case {
    const char* name;
    std::function<void(const fs::path&)> make;  // nothing: the folder is missing
    std::string why;                            // empty: used
    bool needs_root = false;
  };
  const std::vector<Case> cases = {
      {"missing", nullptr, ""},
      {"own", [](const fs::path& d) { mkdir(d.c_str(), 0700); }, ""},
      {"open to others",
       [](const fs::path& d) {
         mkdir(d.c_str(), 0700);
         chmod(d.c_str(), 0755);
       },
       "other users may reach into it (its mode is 0755, not 0700)"},
      {"a link to one's own folder", [&](const fs::path& d) { fs::create_directory_symlink(own, d); },
       "it is a symbolic link"},
      {"a file", [](const fs::path& d) { std::ofstream(d) << "x"; }, "it is not a folder"},
      {"another user's",
       [](const fs::path& d) {
         mkdir(d.c_str(), 0700);
         (void)!chown(d.c_str(), kNobody, kNobody);
       },
       "it belongs to another user", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.needs_root && geteuid() != 0) continue;
    const fs::path dir = tmp.path / (std::string("case-") + std::to_string(&c - cases.data())) / "corvane";
    fs::create_directories(dir.parent_path());
    if (c.make) c.make(dir);
    const std::string got = prepare_runtime_folder(dir);
    if (c.why.empty()) {
      EXPECT_EQ(got, "");
      struct stat st {};
      ASSERT_EQ(lstat(dir.c_str(), &st), 0);
      EXPECT_TRUE(S_ISDIR(st.st_mode));
      EXPECT_EQ(st.st_mode & 07777, 0700u);
    } else {
      EXPECT_EQ(got, refusal_of(dir, c.why));
    }
  }
}

// Points the guard at a runtime folder of the test's own for as long as it lives.
class Guard : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* old = std::getenv("XDG_RUNTIME_DIR");
    if (old) saved_ = old;
    setenv("XDG_RUNTIME_DIR", run().c_str(), 1);
  }
  void TearDown() override {
    if (saved_)
      setenv("XDG_RUNTIME_DIR", saved_->c_str(), 1);
    else
      unsetenv("XDG_RUNTIME_DIR");
  }
  fs::path run() const { return tmp_.path / "run"; }
  fs::path socket_path() const { return run() / "corvane" / "instance.sock"; }

  // A later launch by hand: connects, sends and waits for the answer.
  struct RawLaunch {
    int fd = -1;
    bool connected = false;
    RawLaunch(const fs::path& socket, const std::vector<std::string>& args, const std::string& cwd) {
      fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
      sockaddr_un addr{};
      addr.sun_family = AF_UNIX;
      std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", socket.c_str());
      if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) return;
      connected = true;
      const std::string msg = nlohmann::json{{"args", args}, {"cwd", cwd}}.dump();
      (void)!::write(fd, msg.data(), msg.size());
      ::shutdown(fd, SHUT_WR);
    }
    ~RawLaunch() {
      if (fd >= 0) ::close(fd);
    }
    // The running instance has read the whole launch.
    bool read_by_peer() const {
      int unread = -1;
      return ioctl(fd, SIOCOUTQ, &unread) == 0 && unread == 0;
    }
    std::string answer() const {
      std::string got;
      char buf[512];
      ssize_t n;
      while ((n = ::read(fd, buf, sizeof buf)) > 0) got.append(buf, static_cast<size_t>(n));
      return got;
    }
  };

  testing::TempDir tmp_;
  std::optional<std::string> saved_;
};

struct Delivered {
  std::mutex mu;
  std::vector<std::pair<std::vector<std::string>, std::string>> launches;
  SecondLaunch sink() {
    return [this](const std::vector<std::string>& args, const std::string& cwd) {
      std::lock_guard lock(mu);
      launches.emplace_back(args, cwd);
    };
  }
  size_t count() {
    std::lock_guard lock(mu);
    return launches.size();
  }
};

TEST_F(Guard, LaunchesDuringStartUpWaitForTheStateAndAllArriveInOrder) {
  auto primary = SingleInstance::acquire({"corvane"}, LaunchKind::Window);
  ASSERT_FALSE(primary->handed_over());
  ASSERT_EQ(primary->refusal(), "");

  RawLaunch first(socket_path(), {"corvane", "a.cvz"}, "/jobs/one");
  RawLaunch second(socket_path(), {"corvane", "b.cvz"}, "/jobs/two");
  ASSERT_TRUE(first.connected && second.connected);
  // Both read and held: nothing reaches the state before it is in place.
  while (!first.read_by_peer() || !second.read_by_peer()) std::this_thread::yield();
  Delivered delivered;
  primary->ready("in its window on display :7", delivered.sink());

  EXPECT_EQ(nlohmann::json::parse(first.answer()), nlohmann::json({{"where", "in its window on display :7"}}));
  EXPECT_EQ(nlohmann::json::parse(second.answer()), nlohmann::json({{"where", "in its window on display :7"}}));
  ASSERT_EQ(delivered.count(), 2u);
  EXPECT_EQ(delivered.launches[0].first, (std::vector<std::string>{"corvane", "a.cvz"}));
  EXPECT_EQ(delivered.launches[0].second, "/jobs/one");
  EXPECT_EQ(delivered.launches[1].first, (std::vector<std::string>{"corvane", "b.cvz"}));

  // A launch after start-up, through the guard's own client: it ends only
  // once taken, and learns where the running one is.
  auto later = SingleInstance::acquire({"corvane", "c.cvz"}, LaunchKind::Window);
  EXPECT_TRUE(later->handed_over());
  EXPECT_EQ(later->running_where(), "in its window on display :7");
  ASSERT_EQ(delivered.count(), 3u);
  EXPECT_EQ(delivered.launches[2].first, (std::vector<std::string>{"corvane", "c.cvz"}));

  // A server launched beside it is told where, and hands nothing over.
  auto server = SingleInstance::acquire({"corvane", "--serve", "d.cvz"}, LaunchKind::Serve);
  EXPECT_TRUE(server->handed_over());
  EXPECT_EQ(server->running_where(), "in its window on display :7");
  EXPECT_EQ(delivered.count(), 3u);
}

TEST_F(Guard, ALaunchWaitingOnAProgramThatEndsFirstRunsItself) {
  auto primary = SingleInstance::acquire({"corvane"}, LaunchKind::Window);
  ASSERT_EQ(primary->refusal(), "");
  std::unique_ptr<SingleInstance> later;
  std::thread launch([&] { later = SingleInstance::acquire({"corvane", "x.cvz"}, LaunchKind::Window); });
  // Ends during its start-up: whenever the launch came, it was not taken.
  primary.reset();
  launch.join();
  EXPECT_FALSE(later->handed_over());
  ASSERT_EQ(later->refusal(), "");

  // It is the running one now.
  Delivered delivered;
  later->ready("here", delivered.sink());
  auto next = SingleInstance::acquire({"corvane", "y.cvz"}, LaunchKind::Window);
  EXPECT_TRUE(next->handed_over());
  EXPECT_EQ(next->running_where(), "here");
  EXPECT_EQ(delivered.count(), 1u);
}

// The folder taken when the usual one makes too long a path for a socket
// (the whole round is in the loopback tests) passes the same checks.
TEST_F(Guard, TheShortFolderTakenForATooLongOneIsCheckedAsTheUsualOneIs) {
  const fs::path deep = run() / std::string(100, 'd');
  fs::create_directories(deep);
  setenv("XDG_RUNTIME_DIR", deep.c_str(), 1);
  const char* old_tmp = std::getenv("TMPDIR");
  const std::optional<std::string> saved_tmp = old_tmp ? std::optional<std::string>(old_tmp) : std::nullopt;
  setenv("TMPDIR", tmp_.path.c_str(), 1);
  const fs::path fallback = tmp_.path / ("corvane-" + std::to_string(getuid()));
  ASSERT_EQ(mkdir(fallback.c_str(), 0700), 0);
  ASSERT_EQ(chmod(fallback.c_str(), 0755), 0);

  auto guard = SingleInstance::acquire({"corvane", "Site.cvz"}, LaunchKind::Window);
  if (saved_tmp)
    setenv("TMPDIR", saved_tmp->c_str(), 1);
  else
    unsetenv("TMPDIR");
  EXPECT_FALSE(guard->handed_over());
  EXPECT_NE(guard->notice().find(" is used instead."), std::string::npos) << guard->notice();
  EXPECT_EQ(guard->refusal(), refusal_of(fallback, "other users may reach into it (its mode is 0755, not 0700)"));
  EXPECT_TRUE(fs::is_empty(fallback));
}

TEST_F(Guard, AFolderOfAnotherUserIsRefusedAndLeftAlone) {
  if (geteuid() != 0) GTEST_SKIP() << "making a folder of another user needs root";
  const fs::path dir = run() / "corvane";
  fs::create_directories(dir);
  fs::permissions(dir, fs::perms::owner_all, fs::perm_options::replace);
  ASSERT_EQ(chown(dir.c_str(), kNobody, kNobody), 0);

  auto guard = SingleInstance::acquire({"corvane", "Site.cvz"}, LaunchKind::Window);
  EXPECT_FALSE(guard->handed_over());
  EXPECT_EQ(guard->refusal(), refusal_of(dir, "it belongs to another user"));
  // Nothing of this launch went into it: no lock, no socket.
  EXPECT_TRUE(fs::is_empty(dir));
}

TEST_F(Guard, APeerOfAnotherUserIsTurnedAway) {
  if (geteuid() != 0) GTEST_SKIP() << "acting as another user needs root";
  auto primary = SingleInstance::acquire({"corvane"}, LaunchKind::Window);
  ASSERT_EQ(primary->refusal(), "");
  Delivered delivered;
  primary->ready("here", delivered.sink());

  // A child that is another user to the socket (its effective uid) yet may
  // still open the path (its file-system uid stays root's).
  const std::string socket = socket_path().string();
  const std::string msg = nlohmann::json{{"args", {"corvane", "planted.cvz"}}, {"cwd", "/"}}.dump();
  const pid_t pid = fork();
  if (pid == 0) {
    if (syscall(SYS_setresuid, -1, kNobody, -1) != 0 || syscall(SYS_setfsuid, 0) < 0) _exit(3);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, socket.c_str(), socket.size() + 1);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) _exit(4);
    (void)!::send(fd, msg.data(), msg.size(), MSG_NOSIGNAL);
    ::shutdown(fd, SHUT_WR);
    char c;
    _exit(::read(fd, &c, 1) > 0 ? 0 : 1);  // 1: closed without an answer
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);

  // The listener goes on: this user's next launch is taken, and it is the only one.
  RawLaunch own(socket_path(), {"corvane", "mine.cvz"}, "/");
  ASSERT_TRUE(own.connected);
  EXPECT_NE(own.answer(), "");
  ASSERT_EQ(delivered.count(), 1u);
  EXPECT_EQ(delivered.launches[0].first, (std::vector<std::string>{"corvane", "mine.cvz"}));
}

// A later launch's relative names are the files beside that launch, on
// purpose: the launch was started from its own folder (a file manager, a
// terminal elsewhere), not from this program's.
TEST(SecondInstance, RelativeNamesFollowTheLaunchsWorkingFolder) {
  testing::TempDir tmp;
  const fs::path site = tmp.path / "site";
  fs::create_directories(site / "Old.cvzdb");  // a folder: never a file to open
  std::ofstream(site / "Site.CVZ") << "x";
  std::ofstream(site / "b.cvz") << "x";
  std::ofstream(site / ".cvz") << "x";
  std::ofstream(site / "report.pdf") << "x";
  const std::string abs = (site / "b.cvz").string();

  struct Case {
    const char* name;
    std::vector<std::string> args;  // after the program's path
    std::string cwd;
    std::optional<std::string> pending;  // nothing: no file counts
  };
  const std::vector<Case> cases = {
      {"relative, case kept", {"Site.CVZ"}, site.string(), (site / "Site.CVZ").string()},
      {"absolute as it is", {abs}, "/", abs},
      {"the last that counts", {"Site.CVZ", "b.cvz", "missing.cvz"}, site.string(), (site / "b.cvz").string()},
      {"the suffix alone", {".cvz"}, site.string(), (site / ".cvz").string()},
      {"not beside the launch", {"Site.CVZ"}, tmp.path.string(), std::nullopt},
      {"a folder, another type", {"Old.cvzdb", "report.pdf"}, site.string(), std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    AppState state;
    int events = 0;
    *state.emitter = [&](const std::string& event, const Json&) { events += event == "file://opened"; };
    std::vector<std::string> args = {"/usr/bin/corvane"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    EXPECT_EQ(on_second_instance(&state, args, c.cwd), c.pending.has_value());
    EXPECT_EQ(state.pending_opened_file, c.pending);
    EXPECT_EQ(events, c.pending ? 1 : 0);
  }
}

}  // namespace
}  // namespace corvane
