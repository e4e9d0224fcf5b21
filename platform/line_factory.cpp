// Makes the backend a LINES.CFG entry asks for.
#include "platform/line_backend.h"
#include "platform/line_network.h"
#include "platform/line_pty.h"
#include "platform/line_serial.h"

namespace velt::platform {
namespace {

// A channel with nothing behind it: no device answers at its address.
class AbsentLine : public LineBackend {
 public:
  // Stands in for a line that could not be opened, so callers get a usable object instead of
  // nullptr. Reads give 0xFF and writes are dropped.
  uint8_t status() override { return 0xFF; }
  uint8_t readData() override { return 0xFF; }
  void writeData(uint8_t /*byte*/) override {}
  void writeCommand(uint8_t /*command*/) override {}
  uint8_t signals() override { return 0xFF; }
  // No call can begin here, so none is reported as ended.
  bool connectionClosed() override { return false; }
  bool present() const override { return false; }
  std::string address() const override { return {}; }
};

template <typename Line>
std::unique_ptr<LineBackend> opened(std::unique_ptr<Line> line, std::string& error) {
  // On failure the half-opened line is destroyed on return, and error keeps what open wrote.
  if (line->open(error)) return line;
  return std::make_unique<AbsentLine>();
}

}  // namespace

std::unique_ptr<LineBackend> makeLineBackend(const LineConfig& config, uint16_t lineOptions, Reactor& reactor,
                                             LineClock& clock, std::string& error, AddressLimits* limits) {
  // Cleared first, since the caller takes a non-empty string for a failure.
  error.clear();
  switch (config.kind) {
    case LineKind::Telnet:
    case LineKind::Ssh:
    case LineKind::Tcp: {
      auto line = std::make_unique<NetworkLine>(config, lineOptions, reactor, clock);
      // Given before open, so the limits are in place when listening starts; limits may be null.
      line->setLimits(limits);
      return opened(std::move(line), error);
    }
    case LineKind::Serial:
      return opened(std::make_unique<SerialLine>(config, reactor, clock), error);
    case LineKind::Pty:
      return opened(std::make_unique<PtyLine>(config, reactor, clock), error);
    case LineKind::None:
      // Leaves error empty: a bad LINES.CFG line was already reported by the parser.
      break;
  }
  return std::make_unique<AbsentLine>();
}

}  // namespace velt::platform
