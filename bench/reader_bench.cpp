// How fast the session's reader turns a flood of bytes into "serial-data"
// events, against a plain blocking read loop on the same pseudo-terminal,
// and what an idle open session costs.

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>

#include <nlohmann/json.hpp>

#include "byte_pattern.h"
#include "eventually.h"
#include "flood.h"
#include "main/session/app_state.h"
#include "main/session/command_runtime.h"
#include "main/session/dispatch_command.h"
#include "platform/runtime/runtime.h"
#include "process_clock.h"
#include "pseudo_terminal.h"
#include "verifying_sink.h"

namespace tallowick::bench {
namespace {

using namespace std::chrono_literals;
using test_support::PseudoTerminal;

// The same 64 MiB flood feeds both the plain loop and the session, so their figures compare.
constexpr std::uint64_t kFloodBytes = 64ull * 1024 * 1024;
constexpr std::size_t kReadSize = 1024;
// How long the open session sits idle while its CPU use is sampled.
constexpr auto kIdleSpan = 3s;
// Limit handed to eventually while waiting for the sink to count the whole flood.
constexpr auto kGiveUp = 120s;

// Figures of one run. events counts read calls in the plain loop and verified payloads in the
// session.
struct Rate {
  double seconds = 0;
  double cpu_seconds = 0;
  std::uint64_t bytes = 0;
  std::uint64_t events = 0;
  std::uint64_t lost = 0;
  std::uint64_t reordered = 0;

  // Decimal megabytes: 67,108,864 bytes in 0.5 s gives 134.2 MB/s. A zero seconds value yields
  // infinity or NaN.
  double mb_per_s() const { return static_cast<double>(bytes) / 1e6 / seconds; }
  double cpu_ms_per_mb() const { return cpu_seconds * 1e3 / (static_cast<double>(bytes) / 1e6); }
};

// A blocking read loop of 1024-byte reads on the raw tty, checking the bytes.
Rate plain_read_loop(const PseudoTerminal& pty) {
  // Opens the slave by its path and sets it raw, so the tty passes every byte unchanged, with no
  // echo, line editing or newline translation.
  const int fd = ::open(pty.path().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    throw std::runtime_error("cannot open " + pty.path());
  }
  termios raw{};
  ::tcgetattr(fd, &raw);
  ::cfmakeraw(&raw);
  ::tcsetattr(fd, TCSANOW, &raw);

  Rate rate;
  // The clock starts before the flood thread, so starting that thread falls inside the measured
  // span.
  ProcessClock clock;
  std::thread flooding = flood(pty, kFloodBytes);
  std::array<std::uint8_t, kReadSize> buffer{};
  // Reads until the whole flood is in. A zero or failed read ends the loop early, and the
  // shortfall becomes `lost`.
  while (rate.bytes < kFloodBytes) {
    const ssize_t n = ::read(fd, buffer.data(), buffer.size());
    if (n <= 0) {
      break;
    }
    for (ssize_t i = 0; i < n; ++i) {
      // Each byte is compared with the pattern at its position in the stream, so after a dropped
      // byte the later bytes are checked against shifted indices.
      rate.reordered += buffer[static_cast<std::size_t>(i)] != pattern_byte(rate.bytes) ? 1 : 0;
      ++rate.bytes;
    }
    // One event per read call, so print's reads/s counts system calls.
    ++rate.events;
  }
  rate.seconds = clock.wall_elapsed();
  rate.cpu_seconds = clock.cpu_elapsed();
  rate.lost = kFloodBytes - rate.bytes;
  // Joined only after both clocks are read, so the join does not count toward the figures.
  flooding.join();
  ::close(fd);
  return rate;
}

// Runs one command through the handler and blocks until its Reply fires. The promise is shared so
// the reply callable can hold it; if the handler never replies, get never returns.
shell::Answer call(const shell::CommandHandler& handler, std::string command, nlohmann::json args) {
  auto promise = std::make_shared<std::promise<shell::Answer>>();
  auto answered = promise->get_future();
  shell::Invocation invocation{
      std::move(command), std::move(args), "main",
      shell::Reply([promise](shell::Answer answer) { promise->set_value(std::move(answer)); })};
  handler(invocation);
  return answered.get();
}

struct SessionFigures {
  Rate flood;
  double idle_cpu_pct = 0;
};

// Builds the runtime, app state and program hooks with the verifying sink as the app's event sink,
// then connects the session to the slave path at 921600 baud.
SessionFigures session_reader(const PseudoTerminal& pty, std::size_t workers) {
  runtime::Runtime runtime(workers);
  session::AppState state;
  auto sink = std::make_shared<VerifyingSink>();
  const shell::CommandHandler handler =
      session::make_program_hooks(runtime, state, shell::AppHandle(sink)).commands;
  const shell::Answer opened =
      call(handler, "connect", {{"config", {{"port_name", pty.path()}, {"baud_rate", 921600}}}});
  // A failed connect ends the benchmark through main's catch, with the answer's body as the
  // message.
  if (!opened.ok) {
    throw std::runtime_error("connect failed: " + opened.body);
  }

  SessionFigures figures;
  {
    // CPU over the idle sleep as a percent of one core: 0.03 s of CPU over 3 s of wall time is 1%.
    ProcessClock idle;
    std::this_thread::sleep_for(kIdleSpan);
    figures.idle_cpu_pct = idle.cpu_elapsed() / idle.wall_elapsed() * 100.0;
  }

  Rate& rate = figures.flood;
  // The span ends only when the verifier has counted the bytes, so it includes the sink's 1 ms
  // batching and parsing as well as the reader.
  ProcessClock clock;
  std::thread flooding = flood(pty, kFloodBytes);
  test_support::eventually([&] { return sink->bytes() >= kFloodBytes; }, kGiveUp);
  rate.seconds = clock.wall_elapsed();
  rate.cpu_seconds = clock.cpu_elapsed();
  flooding.join();
  rate.bytes = sink->bytes();
  rate.events = sink->events();
  // The sink's byte count is the number of values it parsed and could pass the flood size, so lost
  // is clamped at zero.
  rate.lost = rate.bytes < kFloodBytes ? kFloodBytes - rate.bytes : 0;
  rate.reordered = sink->misplaced();

  // The disconnect answer is not checked.
  call(handler, "disconnect", nlohmann::json::object());
  return figures;
}

void print(const char* name, const Rate& rate) {
  std::printf(
      "%-15s %llu bytes in %.3f s: %.1f MB/s, %.0f reads/s, %.2f ms CPU per MB, lost %llu, "
      "reordered %llu\n",
      name, static_cast<unsigned long long>(rate.bytes), rate.seconds, rate.mb_per_s(),
      static_cast<double>(rate.events) / rate.seconds, rate.cpu_ms_per_mb(),
      static_cast<unsigned long long>(rate.lost), static_cast<unsigned long long>(rate.reordered));
}

}  // namespace
}  // namespace tallowick::bench

// reader_bench [--workers N]: N worker threads of the runtime, by default as
// many as the program gives its command runtime.
int main(int argc, char** argv) {
  using namespace tallowick::bench;
  std::size_t workers = tallowick::session::kCommandWorkers;
  // Stopping at i + 1 < argc guarantees the flag has a value. A later --workers overrides an
  // earlier one; a non-numeric or non-positive value becomes 1 through atoi and max.
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::string_view(argv[i]) == "--workers") {
      workers = static_cast<std::size_t>(std::max(1, std::atoi(argv[i + 1])));
    }
  }
  try {
    PseudoTerminal pty;
    std::printf("flood of %llu bytes through %s, runtime of %zu worker threads\n",
                static_cast<unsigned long long>(kFloodBytes), pty.path().c_str(), workers);
    // The plain loop runs first on the same pseudo-terminal, and the session then opens the slave
    // anew.
    const Rate plain = plain_read_loop(pty);
    print("plain read:", plain);
    const SessionFigures session = session_reader(pty, workers);
    print("session reader:", session.flood);
    std::printf("%-15s %.3f %% of one core over %lld s\n", "idle session:", session.idle_cpu_pct,
                static_cast<long long>(std::chrono::seconds(kIdleSpan).count()));
    // The machine-readable line; ratio is session throughput over plain-loop throughput.
    std::printf(
        "RESULT reader mb_per_s=%.1f plain_mb_per_s=%.1f ratio=%.2f lost=%llu "
        "reordered=%llu idle_cpu_pct=%.3f\n",
        session.flood.mb_per_s(), plain.mb_per_s(), session.flood.mb_per_s() / plain.mb_per_s(),
        static_cast<unsigned long long>(session.flood.lost),
        static_cast<unsigned long long>(session.flood.reordered), session.idle_cpu_pct);
    return 0;
  } catch (const std::exception& error) {
    // Any exception, including a failed pseudo-terminal or connect, ends with a message and exit
    // status 1.
    std::fprintf(stderr, "reader_bench: %s\n", error.what());
    return 1;
  }
}
