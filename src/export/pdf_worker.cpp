// Running the worker processes. A request and its answer travel over pipes
// watched with poll, so a process is killed as soon as it passes its time or
// memory limit, or as soon as another one has failed; nothing of a killed
// process is kept.
#include "export/pdf_worker.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

#include "export/report_assets.h"
#include "util/json_text.h"
#include "util/record.h"

// The parent's environment, which spawn_worker copies for each child with one variable replaced.
extern char** environ;

namespace corvane {

namespace {

// A character's index is its six-bit value. The encoder reads this table and the decoder builds
// its reverse table from it, so the two agree.
constexpr char kBase64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The second field of statm counts resident pages, so 25600 pages of 4096 bytes give 104857600
// bytes. A process whose entry can't be read counts as 0 and so never as over the limit.
uint64_t resident_bytes(pid_t pid) {
  std::ifstream statm("/proc/" + std::to_string(pid) + "/statm");
  uint64_t size = 0, resident = 0;
  if (!(statm >> size >> resident)) return 0;
  return resident * static_cast<uint64_t>(::sysconf(_SC_PAGESIZE));
}

// A descriptor closed once, by its last owner.
struct Fd {
  int fd = -1;
  Fd() = default;
  explicit Fd(int f) : fd(f) {}
  // The source is left at -1, so its destructor closes nothing and one object owns the descriptor.
  Fd(Fd&& o) noexcept : fd(std::exchange(o.fd, -1)) {}
  Fd& operator=(Fd&& o) noexcept {
    // Without this test a move onto itself would close the descriptor it is meant to keep.
    if (this != &o) {
      reset();
      fd = std::exchange(o.fd, -1);
    }
    return *this;
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() { reset(); }
  void reset() {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
};

// The parent's side of a running child. The pipe ends close themselves, but nothing here kills or
// reaps the process: run_one must do both.
struct Spawned {
  pid_t pid = -1;
  Fd in, out;
};

Result<Spawned> spawn_worker(const std::string& engine_dir) {
  int in_pipe[2], out_pipe[2];
  // Close-on-exec matters because several threads spawn at once. A child that inherited another
  // child's pipe ends would hold them open, and the end of input or output would not be seen until
  // it exited too.
  if (::pipe2(in_pipe, O_CLOEXEC) != 0) return CommandError::invalid(std::strerror(errno));
  // Both ends get an owner at once, so each early return below closes them.
  Fd in_read(in_pipe[0]), in_write(in_pipe[1]);
  if (::pipe2(out_pipe, O_CLOEXEC) != 0) return CommandError::invalid(std::strerror(errno));
  Fd out_read(out_pipe[0]), out_write(out_pipe[1]);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The duplicates on 0 and 1 don't carry the close-on-exec flag, so these are the pipe ends that
  // survive into the child.
  posix_spawn_file_actions_adddup2(&actions, in_read.fd, 0);
  posix_spawn_file_actions_adddup2(&actions, out_write.fd, 1);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  // The worker thread blocks SIGPIPE for itself; the child starts unmasked.
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attr, &none);
  // The empty mask set above takes effect only with this flag.
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK);

  std::vector<std::string> env_text;
  // An inherited CORVANE_PDF_DIR is left out, so the child finds one entry of that name: the
  // folder chosen here.
  for (char** e = environ; e && *e; ++e)
    if (std::strncmp(*e, "CORVANE_PDF_DIR=", 16) != 0) env_text.emplace_back(*e);
  env_text.push_back("CORVANE_PDF_DIR=" + engine_dir);
  // These pointers lead into the strings of env_text, so they are taken only once that vector has
  // stopped growing, and it must outlive the spawn.
  std::vector<char*> envp;
  for (auto& e : env_text) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string script(report_asset("report-worker.mjs"));
  std::string node = "node", input_type = "--input-type=module", eval = "--eval";
  char* argv[] = {node.data(), input_type.data(), eval.data(), script.data(), nullptr};

  Spawned s;
  // The error comes back as the return value and not in errno, hence strerror(rc) below.
  const int rc = ::posix_spawnp(&s.pid, "node", &actions, &attr, argv, envp.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  if (rc != 0)
    return CommandError::invalid(std::string("The typesetting engine could not be started: ") + std::strerror(rc));
  // Only the parent's ends leave this function. The child's ends close on return; if the parent
  // kept the write end of the output pipe, run_one would never read the end of the answer.
  s.in = std::move(in_write);
  s.out = std::move(out_read);
  ::fcntl(s.in.fd, F_SETFL, O_NONBLOCK);
  ::fcntl(s.out.fd, F_SETFL, O_NONBLOCK);
  return s;
}

// Accepts an object with an integer "pages" and a base64 "pdf". An "error" string is looked at
// first and passed on as the message. Empty or broken output, as from a process that died early,
// fails to parse and gets the general message.
Result<TypesetPdf> read_answer(const std::string& text) {
  JsonIn answer;
  try {
    answer = parse_json(text);
  } catch (const std::exception&) {
    return CommandError::invalid("The typesetting engine stopped unexpectedly.");
  }
  if (answer.contains("error") && answer["error"].is_string())
    return CommandError::invalid(answer["error"].get<std::string>());
  if (!answer.contains("pages") || !answer["pages"].is_number_integer() || !answer.contains("pdf") ||
      !answer["pdf"].is_string())
    return CommandError::invalid("The typesetting engine stopped unexpectedly.");
  auto pdf = base64_decode_text(answer["pdf"].get_ref<const std::string&>());
  if (!pdf) return CommandError::invalid("The typesetting engine stopped unexpectedly.");
  return TypesetPdf{answer["pages"].get<int32_t>(), std::move(*pdf)};
}

// One process from start to end. `stop` set by another worker ends it early;
// a cancel comes first, so a killed process is never taken for a failure.
Result<TypesetPdf> run_one(const std::string& request, const std::string& engine_dir, const PdfWorkerLimits& limits,
                           const std::atomic<bool>& stop, const LayoutCancelled& cancelled) {
  CVZ_TRY_ASSIGN(Spawned child, spawn_worker(engine_dir));
  // The clock starts once the process is running, so time spent waiting for a free worker is not
  // counted.
  const auto deadline = std::chrono::steady_clock::now() + limits.time;
  std::size_t written = 0;
  std::string output;
  std::optional<std::string> failure;
  char buf[1 << 16];
  // Writing the request and reading the answer share one loop. If the whole request were written
  // first, both sides could block on full pipes, each waiting for the other to read.
  for (;;) {
    if (cancelled && cancelled()) {
      failure = kLayoutCancelled;
      break;
    }
    if (stop.load()) {
      failure = "stopped";
      break;
    }
    if (std::chrono::steady_clock::now() > deadline) {
      failure = "The report took too long to lay out.";
      break;
    }
    if (resident_bytes(child.pid) > limits.memory_bytes) {
      failure = "The report needed too much memory to lay out.";
      break;
    }
    // The output comes first so that the count below can drop the input once it is closed. The
    // wait of at most 100 ms makes the checks above run again even when the child is silent.
    pollfd fds[2] = {{child.out.fd, POLLIN, 0}, {child.in.fd, POLLOUT, 0}};
    const nfds_t n = child.in.fd >= 0 ? 2 : 1;
    if (::poll(fds, n, 100) < 0 && errno != EINTR) {
      failure = std::strerror(errno);
      break;
    }
    if (n == 2 && (fds[1].revents & (POLLOUT | POLLERR | POLLHUP))) {
      // The pipe doesn't block and may take only part of the slice; `written` remembers where the
      // next round goes on.
      const ssize_t w =
          ::write(child.in.fd, request.data() + written, std::min<std::size_t>(request.size() - written, 1 << 16));
      if (w > 0) written += static_cast<std::size_t>(w);
      // Counting the rest as written closes the input but is no failure in itself: the loop goes
      // on reading, so an error the engine printed before it stopped still arrives.
      if (w < 0 && errno != EAGAIN && errno != EINTR) written = request.size();  // the reader is gone
      // Closing the pipe is what tells the child that the request is complete.
      if (written == request.size()) child.in.reset();
    }
    if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
      const ssize_t r = ::read(child.out.fd, buf, sizeof buf);
      if (r > 0) output.append(buf, static_cast<std::size_t>(r));
      if (r == 0) break;  // the answer is complete
      if (r < 0 && errno != EAGAIN && errno != EINTR) {
        failure = std::strerror(errno);
        break;
      }
    }
  }
  // The kill comes before waitpid: until the child is reaped its pid can't be given to another
  // process.
  if (failure) ::kill(child.pid, SIGKILL);
  int status = 0;
  // Reaps the child whether it was killed or ended by itself, so no zombie stays behind. The exit
  // status is not consulted; the output alone decides the result.
  while (::waitpid(child.pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (failure) return CommandError::invalid(*failure);
  return read_answer(output);
}

}  // namespace

std::string pdf_engine_dir() {
  // A variable set to an empty string counts as unset.
  if (const char* dir = std::getenv("CORVANE_PDF_ENGINE_DIR"); dir && *dir) return dir;
  // Never a folder of the machine that built the program: a package's
  // program would look into whatever lies at that path on another one.
  std::error_code ec;
  const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  // The folder beside the program is taken only if it contains node_modules; a bare "pdf" folder
  // is passed over.
  if (!ec && std::filesystem::is_directory(exe.parent_path() / "pdf" / "node_modules", ec))
    return (exe.parent_path() / "pdf").string();
  return std::string(report_engine_install_dir());
}

Result<std::vector<TypesetPdf>> run_pdf_workers(std::size_t count,
                                                const std::function<std::string(std::size_t)>& request,
                                                const PdfWorkerLimits& limits, const LayoutCancelled& cancelled) {
  // One slot per request. A thread writes only the slot whose index it claimed, so the slots need
  // no lock, and the results keep the order of the requests whichever process ends first.
  std::vector<std::optional<TypesetPdf>> done(count);
  std::atomic<std::size_t> next{0};
  std::atomic<bool> stop{false};
  std::mutex mu;
  std::optional<CommandError> first_error;
  const std::string engine_dir = pdf_engine_dir();
  auto work = [&] {
    // A worker that dies mid-request must give this thread EPIPE, not kill
    // the program with SIGPIPE.
    sigset_t pipe_only;
    sigemptyset(&pipe_only);
    sigaddset(&pipe_only, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe_only, nullptr);
    // Each thread claims the next index atomically. The counter runs past `count` as the threads
    // finish, which only ends their loops.
    for (std::size_t i = next++; i < count && !stop.load(); i = next++) {
      std::string text;
      {
        // The requests share the caller's data; one is made at a time.
        std::lock_guard lock(mu);
        text = request(i);
      }
      auto r = run_one(text, engine_dir, limits, stop, cancelled);
      if (r.ok()) {
        done[i] = std::move(r).value();
        continue;
      }
      std::lock_guard lock(mu);
      // Only the thread that turns `stop` from false to true records its error. The others then
      // fail with "stopped", which must not replace the cause.
      if (!stop.exchange(true)) first_error = std::move(r).error();
    }
  };
  // With at_once at 0 or below one worker still runs; with no requests none does, and the answer
  // is an empty list.
  const std::size_t workers = std::min<std::size_t>(std::max(limits.at_once, 1), count);
  std::vector<std::thread> threads;
  try {
    for (std::size_t t = 0; t < workers; ++t) threads.emplace_back(work);
  } catch (const std::system_error&) {
    // The threads already started must be joined before the vector goes, since destroying a
    // joinable thread ends the program. Setting `stop` keeps that wait short.
    stop = true;
    for (auto& t : threads) t.join();
    return CommandError::invalid("The report could not be laid out: no thread could be started.");
  }
  for (auto& t : threads) t.join();
  // Asked before first_error, so a cancel wins over whatever error a worker recorded.
  if (cancelled && cancelled()) return CommandError::invalid(kLayoutCancelled);
  if (first_error) return *first_error;
  std::vector<TypesetPdf> out;
  out.reserve(done.size());
  // Without an error every index was claimed and succeeded, so each slot holds a value.
  for (auto& d : done) out.push_back(std::move(*d));
  return out;
}

std::string base64_encode(std::string_view bytes) {
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  // Three bytes make 24 bits, written as four characters of six bits.
  for (; i + 2 < bytes.size(); i += 3) {
    const uint32_t v =
        (uint32_t(uint8_t(bytes[i])) << 16) | (uint32_t(uint8_t(bytes[i + 1])) << 8) | uint8_t(bytes[i + 2]);
    out += kBase64Alphabet[v >> 18];
    out += kBase64Alphabet[(v >> 12) & 63];
    out += kBase64Alphabet[(v >> 6) & 63];
    out += kBase64Alphabet[v & 63];
  }
  // One or two bytes are left over and padded to four characters: "M" (77) gives the values 19 and
  // 16, so "TQ==".
  if (i < bytes.size()) {
    uint32_t v = uint32_t(uint8_t(bytes[i])) << 16;
    if (i + 1 < bytes.size()) v |= uint32_t(uint8_t(bytes[i + 1])) << 8;
    out += kBase64Alphabet[v >> 18];
    out += kBase64Alphabet[(v >> 12) & 63];
    out += i + 1 < bytes.size() ? kBase64Alphabet[(v >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

// Stops at the first "=" and ignores what follows. Any other character outside the alphabet, a
// line break included, gives nullopt.
std::optional<std::string> base64_decode_text(std::string_view text) {
  int value[256];
  std::fill(std::begin(value), std::end(value), -1);
  for (int k = 0; k < 64; ++k) value[static_cast<unsigned char>(kBase64Alphabet[k])] = k;
  std::string out;
  out.reserve(text.size() / 4 * 3);
  uint32_t acc = 0;
  int bits = 0;
  for (char c : text) {
    if (c == '=') break;
    const int v = value[static_cast<unsigned char>(c)];
    if (v < 0) return std::nullopt;
    acc = (acc << 6) | static_cast<uint32_t>(v);
    bits += 6;
    // A byte is taken as soon as eight bits are waiting. For "TQ==" the accumulator is 19 * 64 +
    // 16 = 1232 with 12 bits, and 1232 >> 4 is 77, "M"; the four spare bits are dropped.
    if (bits >= 8) {
      bits -= 8;
      out += static_cast<char>((acc >> bits) & 0xFF);
    }
  }
  return out;
}

}  // namespace corvane
