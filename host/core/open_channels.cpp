#include "host/core/open_channels.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "host/core/byte_io.h"
#include "host/core/channel.h"
#include "host/core/host_env.h"
#include "host/serial/serial_driver.h"
#include "platform/line_backend.h"

namespace velt {

namespace {

constexpr int kMaxSerialLines = 3;

// The devices behind ports 0-2 and their clock; they live as long as the host.
struct LineDevices {
  std::unique_ptr<platform::TickLineClock> clock;
  std::unique_ptr<platform::LineBackend> ports[kMaxSerialLines];
};
LineDevices lineDevices;

void printError(const std::string& text) {
  consolePutString("\x1b[31m");
  consolePutString(text.c_str());
  consolePutString("\x1b[m\r\n");
}

// Makes the device for channel ch from its LINES.CFG entry and puts it at
// port ch - 1. A line that cannot be opened leaves an absent port, which
// the driver's portOpen then refuses.
void installLine(int ch, const platform::LineConfig& config, platform::Reactor& reactor) {
  std::string error;
  auto device = platform::makeLineBackend(config, env.lineOptions[ch], reactor, *lineDevices.clock, error);
  if (!error.empty()) printError(error);
  installPortDevice(ch - 1, device.get());
  lineDevices.ports[ch - 1] = std::move(device);
}

}  // namespace

uint16_t openChannels(uint16_t speedCode, platform::Reactor& reactor, platform::TickSource& ticks) {
  consolePutString("console をオープンしました.\r\n");
  int lines = env.maxLines >= 4 ? kMaxSerialLines : env.maxLines;
  if (lines < 1) return 1;

  lineDevices.clock = std::make_unique<platform::TickLineClock>(ticks);
  std::vector<std::string> errors;
  auto configs = platform::loadLinesConfig(envFilePath, speedCode, errors);
  for (const auto& e : errors) printError(e);

  // Channel 1 is counted whatever its open reports.
  installLine(1, configs[1], reactor);
  portOpen(0, speedCode);
  consolePutString("ch.1 をオープンしました.\r\n");
  int counted = 1;
  for (int port = 1; port < lines; ++port) {
    installLine(port + 1, configs[port + 1], reactor);
    int level = portOpen(port, 0);
    if (level < 0) break;
    ++counted;
    char text[80];
    std::snprintf(text, sizeof text, "ch.%d をオープンしました. INT-LVは %d です.", port + 1, level);
    consolePutString(text);
  }
  return static_cast<uint16_t>(1 + counted);
}

void closeChannels() {
  for (int port = 0; port + 1 < channelCount; ++port) portClose(port);
  // The devices go with the channels: they are registered in the reactor,
  // which does not outlive the main flow.
  for (int port = 0; port < kMaxSerialLines; ++port) {
    installPortDevice(port, nullptr);
    lineDevices.ports[port].reset();
  }
  lineDevices.clock.reset();
}

}  // namespace velt
