// Starts `corvane --serve` as a child process in a private home folder and
// talks to it over HTTP, as a browser would.
#pragma once

#include <httplib.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace corvane::testing {

using Environment = std::vector<std::pair<std::string, std::string>>;

inline void set_environment(const Environment& env) {
  for (const auto& [name, value] : env) setenv(name.c_str(), value.c_str(), 1);
}

// An empty folder of this program's own in the temporary folder, named after
// `name` and the process, removed when the program ends (the servers started
// in it have ended by then): the folders once stayed behind, run after run.
inline std::filesystem::path fresh_folder(const std::string& name) {
  struct Made {
    std::vector<std::filesystem::path> folders;
    ~Made() {
      std::error_code ec;
      for (const auto& folder : folders) std::filesystem::remove_all(folder, ec);
    }
  };
  static Made made;
  const auto folder =
      std::filesystem::path(::testing::TempDir()) / ("corvane_" + name + "_" + std::to_string(getpid()));
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  made.folders.push_back(folder);
  return folder;
}

struct ServeProcess {
  pid_t pid = -1;
  int port = 0;
  std::string token{};
  std::filesystem::path home;
  FILE* out = nullptr;
  std::string before_address{};  // what it printed before its address

  // `isolated`: run with CORVANE_ISOLATED_DIR = home/iso; `env` over the rest.
  bool start(const std::filesystem::path& home_dir, bool isolated, std::vector<std::string> extra = {},
             const Environment& env = {}) {
    home = home_dir;
    std::filesystem::create_directories(home / "run");
    std::filesystem::create_directories(home / "iso");
    int pipefd[2];
    if (pipe(pipefd) != 0) return false;
    pid = fork();
    if (pid == 0) {
      dup2(pipefd[1], STDOUT_FILENO);
      close(pipefd[0]);
      setenv("HOME", home.c_str(), 1);
      setenv("XDG_RUNTIME_DIR", (home / "run").c_str(), 1);
      unsetenv("XDG_CONFIG_HOME");
      unsetenv("XDG_STATE_HOME");
      if (isolated)
        setenv("CORVANE_ISOLATED_DIR", (home / "iso").c_str(), 1);
      else
        unsetenv("CORVANE_ISOLATED_DIR");
      set_environment(env);
      std::vector<std::string> args = {CORVANE_BINARY, "--serve"};
      args.insert(args.end(), extra.begin(), extra.end());
      std::vector<char*> argv;
      for (auto& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      execv(CORVANE_BINARY, argv.data());
      _exit(127);
    }
    close(pipefd[1]);
    out = fdopen(pipefd[0], "r");
    char line[1024];
    while (fgets(line, sizeof line, out)) {
      std::string s = line;
      auto at = s.find("http://127.0.0.1:");
      if (at == std::string::npos) {
        before_address += s;
        continue;
      }
      auto colon = at + std::string("http://127.0.0.1:").size();
      port = std::stoi(s.substr(colon));
      auto t = s.find("token=");
      token = s.substr(t + 6);
      while (!token.empty() && (token.back() == '\n' || token.back() == '\r')) token.pop_back();
      return true;
    }
    return false;
  }

  httplib::Result post(const std::string& name, const std::string& body, bool with_token = true) {
    httplib::Client c("127.0.0.1", port);
    httplib::Headers h;
    if (with_token) h.emplace("X-Corvane-Token", token);
    return c.Post(("/invoke/" + name).c_str(), h, body, "application/json");
  }

  nlohmann::ordered_json call(const std::string& name, const std::string& body = "{}") {
    auto r = post(name, body);
    if (!r) return nullptr;
    return nlohmann::ordered_json::parse(r->body, nullptr, false);
  }

  // Ends the program, if it still runs, and keeps how it ended.
  int exit_code = -1;
  void stop() {
    if (pid > 0) {
      kill(pid, SIGTERM);
      int status = 0;
      waitpid(pid, &status, 0);
      exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      pid = -1;
    }
    if (out) {
      fclose(out);
      out = nullptr;
    }
  }
  ~ServeProcess() { stop(); }
};

struct Launch {
  int code = -1;       // the exit code
  std::string output;  // standard output and error together
};

// Runs the binary once more (a later launch) from `cwd` with `args`. A launch
// for a window is told of a display, which it never opens when it hands its
// files over, and which it cannot open when it does not. It reaches no session
// bus (the developer's desktop would show its notifications) unless `env`
// names one.
inline Launch run_second_launch(const std::filesystem::path& home, const std::filesystem::path& cwd,
                                const std::vector<std::string>& args, const Environment& env = {}) {
  int pipefd[2];
  if (pipe(pipefd) != 0) return {};
  pid_t pid = fork();
  if (pid == 0) {
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (home / "run").c_str(), 1);
    setenv("DISPLAY", ":nowhere", 1);
    unsetenv("WAYLAND_DISPLAY");
    unsetenv("CORVANE_ISOLATED_DIR");
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
    set_environment(env);
    if (chdir(cwd.c_str()) != 0) _exit(126);
    std::vector<std::string> all = {CORVANE_BINARY};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    close(pipefd[0]);
    dup2(pipefd[1], STDOUT_FILENO);
    dup2(pipefd[1], STDERR_FILENO);
    execv(CORVANE_BINARY, argv.data());
    _exit(127);
  }
  close(pipefd[1]);
  Launch launch;
  char buf[4096];
  ssize_t n;
  while ((n = read(pipefd[0], buf, sizeof buf)) > 0) launch.output.append(buf, static_cast<size_t>(n));
  close(pipefd[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  launch.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return launch;
}

}  // namespace corvane::testing
