// bench_lines: throughput of a 4 MiB putRaw stream from a channel task
// through the serial driver and a raw TCP line backend to a loopback client,
// in MiB/s. Prints one figure per run; not a test.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "host/core/channel.h"
#include "host/core/kernel.h"
#include "host/serial/serial_driver.h"
#include "host/terminal/channel_io.h"
#include "shared/env_config.h"
#include "platform/line_backend.h"
#include "platform/reactor.h"
#include "platform/tick_source.h"

namespace {

constexpr size_t kStream = 4u << 20;

double nowSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

// The client: connects, reads the whole stream, reports the bytes it got.
void runClient(int port) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  for (int i = 0; i < 100 && connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0; ++i) usleep(10000);
  std::vector<char> buf(1 << 16);
  size_t got = 0;
  while (got < kStream) {
    ssize_t n = read(fd, buf.data(), buf.size());
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  _exit(got == kStream ? 0 : 1);
}

}  // namespace

int main() {
  using namespace velt;
  platform::Reactor reactor;
  platform::RealTickSource ticks;
  platform::TickLineClock clock(ticks);
  platform::LineConfig config;
  config.kind = platform::LineKind::Tcp;
  config.address = "127.0.0.1:0";
  std::string error;
  // Direct mode: the connection carries bytes at once, no modem dialogue.
  auto line = platform::makeLineBackend(config, kLineDirectCable, reactor, clock, error);
  if (!error.empty()) {
    std::fprintf(stderr, "bench_lines: %s\n", error.c_str());
    return 1;
  }
  installPortDevice(0, line.get());
  channels[1].lineOptions = kLineDirectCable;
  channelCount = 2;
  portOpen(0, 7);
  reactor.addService([] { return serviceSerialInterrupts(); });

  pid_t client = fork();
  if (client == 0) runClient(line->listenPort());

  TaskKernel kernel(ticks, reactor);
  double elapsed = 0;
  bool done = false;
  kernel.createTask([&] {
    // Wait for the client's connection, then stream.
    while (portSignals(0) & kSigCdOff) sleepTicks(1);
    std::vector<uint8_t> block(8192);
    for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<uint8_t>(i * 7);
    double start = nowSeconds();
    for (size_t sent = 0; sent < kStream; sent += block.size()) putRawBlock(block.data(), block.size());
    while (portTxRoom(0) < kRingSize) yield();
    elapsed = nowSeconds() - start;
    done = true;
    for (;;) sleepTicks(1000);
  });
  kernel.startKernel();
  while (!done) pollWait(1);
  int status = 0;
  waitpid(client, &status, 0);
  kernel.stopKernel();
  std::printf("putRaw 4 MiB to a loopback TCP client: %.1f MiB/s%s\n", 4.0 / elapsed,
              WIFEXITED(status) && WEXITSTATUS(status) == 0 ? "" : " (client did not get every byte)");
  return 0;
}
