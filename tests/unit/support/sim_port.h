// A simulated serial device for tests: stands under a driver port in place of
// a line backend and lets the test see and steer everything the driver does
// with the USART.
//
// - Input queued with queueInput() is presented one byte at a time: RxRDY is
//   set while the queue is not empty, readData() takes the front byte.
//   Note that portOpen reads the data register once to throw away a stale
//   byte, so input queued before portOpen loses its first byte.
// - Bytes written while TxRDY is set go to output(); TxRDY is on by default
//   and setTxReady(false) stalls the transmitter. A write while TxRDY is off
//   is a driver fault: it is counted in writesWhileBusy() and not logged.
// - Every command byte is kept in commands(), in order.
// - Modem signals are set as on/off; signals() reports them the way the
//   signal register does (bit 1 = off), with the board's interrupt-level
//   setting in bits 0-2.
// - setAbsent(true) makes the port answer like an empty address: status and
//   signals read 0xFF.
// - setBlockMoves(true) makes it a block device (as network and pty lines
//   are): the driver then moves runs with writeBlock/readBlock, which are
//   counted, and byteWrites() counts the writeData calls made outside them.
//   setTxBudget(n) lets the transmitter take n more bytes before TxRDY drops
//   (a device whose buffer fills); SIZE_MAX is no limit.
//
// Usage:
//   velt::test::SimPort sim;
//   velt::installPortDevice(0, &sim);
//   velt::portOpen(0, 7);
//   sim.queueInput("abc");
//   velt::serviceSerialInterrupts();
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "platform/usart_port.h"

namespace velt::test {

class SimPort : public UsartPort {
 public:
  // --- what the test controls ---
  void queueInput(uint8_t byte) { input_.push_back(byte); }
  void queueInput(std::string_view bytes) {
    for (char c : bytes) input_.push_back(static_cast<uint8_t>(c));
  }
  void queueInput(size_t count, uint8_t byte) { input_.insert(input_.end(), count, byte); }
  size_t pendingInput() const { return input_.size(); }

  void setTxReady(bool ready) { txReady_ = ready; }
  void setDsr(bool on) { dsr_ = on; }
  void setCarrier(bool on) { cd_ = on; }
  void setClearToSend(bool on) { cs_ = on; }
  void setRingIndicator(bool on) { ci_ = on; }
  void setLevelSetting(uint8_t value) { levelSetting_ = value & 0x07; }
  void setAbsent(bool absent) { absent_ = absent; }
  void setBlockMoves(bool on) { blockMoves_ = on; }
  // The caller has closed its sending side: inputEnded() once the queued
  // input has been read.
  void setInputEnded(bool on) { inputEnded_ = on; }
  void setTxBudget(size_t bytes) { txBudget_ = bytes; }

  // --- what the driver did ---
  const std::vector<uint8_t>& commands() const { return commands_; }
  uint8_t lastCommand() const { return commands_.empty() ? 0 : commands_.back(); }
  const std::vector<uint8_t>& output() const { return output_; }
  std::string outputText() const { return std::string(output_.begin(), output_.end()); }
  size_t writesWhileBusy() const { return writesWhileBusy_; }
  size_t reads() const { return reads_; }
  size_t writeBlocks() const { return writeBlocks_; }
  size_t readBlocks() const { return readBlocks_; }
  size_t byteWrites() const { return byteWrites_; }
  uint32_t bitRate() const { return bitRate_; }
  bool binary() const { return binary_; }
  int readyCalls() const { return readyCalls_; }  // how often the host said it waits for a call
  void clearLogs() {
    commands_.clear();
    output_.clear();
    writesWhileBusy_ = 0;
    reads_ = 0;
    writeBlocks_ = readBlocks_ = byteWrites_ = 0;
  }

  // --- UsartPort ---
  uint8_t status() override {
    if (absent_) return 0xFF;
    uint8_t s = 0;
    if (txReady_ && txBudget_ > 0) s |= kTxRdy;
    if (!input_.empty()) s |= kRxRdy;
    if (dsr_) s |= kDsr;
    return s;
  }

  // Like a real USART, reading with nothing received gives the previous byte.
  uint8_t readData() override {
    ++reads_;
    if (!input_.empty()) {
      held_ = input_.front();
      input_.pop_front();
    }
    return held_;
  }

  void writeData(uint8_t byte) override {
    if (!inBlock_) ++byteWrites_;
    if (!txReady_ || txBudget_ == 0) {
      ++writesWhileBusy_;
      return;
    }
    if (txBudget_ != SIZE_MAX) --txBudget_;
    output_.push_back(byte);
  }

  bool movesBlocks() const override { return blockMoves_; }
  size_t writeBlock(const uint8_t* bytes, size_t count) override {
    ++writeBlocks_;
    inBlock_ = true;
    size_t n = UsartPort::writeBlock(bytes, count);
    inBlock_ = false;
    return n;
  }
  size_t readBlock(uint8_t* bytes, size_t room) override {
    ++readBlocks_;
    return UsartPort::readBlock(bytes, room);
  }

  void writeCommand(uint8_t command) override { commands_.push_back(command); }

  uint8_t signals() override {
    if (absent_) return 0xFF;
    uint8_t s = levelSetting_;
    if (!cd_) s |= kSigCdOff;
    if (!cs_) s |= kSigCsOff;
    if (!ci_) s |= kSigCiOff;
    return s;
  }

  void setBitRate(uint32_t bitsPerSecond) override { bitRate_ = bitsPerSecond; }
  void setBinary(bool on) override { binary_ = on; }
  void readyForCall() override { ++readyCalls_; }
  bool inputEnded() override { return inputEnded_ && input_.empty(); }

 private:
  std::deque<uint8_t> input_;
  std::vector<uint8_t> commands_;
  std::vector<uint8_t> output_;
  uint8_t held_ = 0;
  int readyCalls_ = 0;
  bool txReady_ = true;
  bool dsr_ = true;
  bool cd_ = true;
  bool cs_ = true;
  bool ci_ = false;
  bool absent_ = false;
  bool blockMoves_ = false;
  bool inputEnded_ = false;
  bool inBlock_ = false;
  size_t txBudget_ = SIZE_MAX;
  size_t writeBlocks_ = 0;
  size_t readBlocks_ = 0;
  size_t byteWrites_ = 0;
  uint8_t levelSetting_ = 0;
  size_t writesWhileBusy_ = 0;
  size_t reads_ = 0;
  uint32_t bitRate_ = 0;
  bool binary_ = false;
};

}  // namespace velt::test
