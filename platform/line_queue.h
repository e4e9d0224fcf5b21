// A byte FIFO for the backends' staging buffers: appends at the back, takes
// from the front, and gives the waiting bytes as one contiguous run for a
// single write() call.
#pragma once

#include <sys/types.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace velt::platform {

class ByteQueue {
 public:
  size_t size() const { return bytes_.size() - head_; }
  bool empty() const { return head_ == bytes_.size(); }
  const uint8_t* data() const { return reinterpret_cast<const uint8_t*>(bytes_.data()) + head_; }

  void push(uint8_t byte) { bytes_.push_back(static_cast<char>(byte)); }
  void append(const uint8_t* bytes, size_t count) { bytes_.append(reinterpret_cast<const char*>(bytes), count); }
  void append(std::string_view text) { bytes_.append(text); }

  uint8_t front() const { return static_cast<uint8_t>(bytes_[head_]); }
  uint8_t pop() {
    uint8_t byte = front();
    consume(1);
    return byte;
  }
  // Drops the first count bytes (at most size()).
  void consume(size_t count) {
    head_ += count < size() ? count : size();
    if (head_ == bytes_.size()) {
      clear();
    } else if (head_ >= kCompactAt && head_ * 2 >= bytes_.size()) {
      // Taken bytes are reclaimed once they outweigh the waiting ones, so
      // the memory stays proportional to what is queued.
      bytes_.erase(0, head_);
      head_ = 0;
    }
  }
  void clear() {
    bytes_.clear();
    head_ = 0;
  }
  // Keeps the first count bytes (at most size()) and drops the rest.
  void truncate(size_t count) {
    if (count >= size()) return;
    bytes_.resize(head_ + count);
    if (count == 0) clear();
  }

 private:
  static constexpr size_t kCompactAt = 4096;
  std::string bytes_;
  size_t head_ = 0;
};

// What one drain of a queue into a non-blocking descriptor came to.
struct DrainResult {
  bool moved = false;    // some bytes left the queue
  bool blocked = false;  // the descriptor would block with bytes still queued
  bool failed = false;   // end of file or an error: the other end is gone
};

// Hands the queue's waiting bytes to write(data, size), a write() or send()
// on a non-blocking descriptor returning what it returns, until the queue
// is empty, the descriptor would block or the write fails. An interrupted
// write is retried.
template <typename Write>
DrainResult drainQueue(ByteQueue& queue, Write write) {
  DrainResult result;
  while (!queue.empty()) {
    ssize_t n = write(queue.data(), queue.size());
    if (n > 0) {
      queue.consume(static_cast<size_t>(n));
      result.moved = true;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      result.blocked = true;
      break;
    }
    result.failed = true;
    break;
  }
  return result;
}

}  // namespace velt::platform
