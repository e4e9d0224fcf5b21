/*
 * Converts between address text and socket address structures. parseListenAddress picks the form
 * by colons and brackets, has parsePort check the port and only then lets setIpv4 or setIpv6 fill
 * the result, so a failed parse leaves out unchanged. Hosts must be numeric, apart from the
 * spellings localhost and *, which setIpv4 replaces itself.
 */
#include "platform/line_address.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <cstring>

namespace velt::platform {
namespace {

bool parsePort(std::string_view text, uint16_t& port) {
  // Five digits keep value at 99999 or less, so it cannot overflow before the range check. Leading
  // zeros pass ("00080" is 80), and so does port 0.
  if (text.empty() || text.size() > 5) return false;
  unsigned value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<unsigned>(c - '0');
  }
  if (value > 65535) return false;
  port = static_cast<uint16_t>(value);
  return true;
}

bool setIpv4(std::string_view host, uint16_t port, ListenAddress& out) {
  std::string h(host);
  if (h == "localhost") h = "127.0.0.1";
  if (h == "*") h = "0.0.0.0";
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  if (inet_pton(AF_INET, h.c_str(), &a.sin_addr) != 1) return false;
  out = ListenAddress{};
  std::memcpy(&out.storage, &a, sizeof a);
  out.length = sizeof a;
  return true;
}

bool setIpv6(std::string_view host, uint16_t port, ListenAddress& out) {
  std::string h(host);
  sockaddr_in6 a{};
  a.sin6_family = AF_INET6;
  a.sin6_port = htons(port);
  if (inet_pton(AF_INET6, h.c_str(), &a.sin6_addr) != 1) return false;
  out = ListenAddress{};
  std::memcpy(&out.storage, &a, sizeof a);
  out.length = sizeof a;
  return true;
}

}  // namespace

bool parseListenAddress(std::string_view text, ListenAddress& out) {
  // The system reads the host part only up to a NUL: "127.0.0.1<NUL>junk"
  // would pass for 127.0.0.1.
  if (text.find('\0') != std::string_view::npos) return false;
  uint16_t port = 0;
  if (text.find(':') == std::string_view::npos) {
    // A bare port listens on loopback only.
    return parsePort(text, port) && setIpv4("127.0.0.1", port, out);
  }
  // front() is valid here because a colon was found, so text is not empty.
  if (text.front() == '[') {
    size_t close = text.find(']');
    // A colon must follow the bracket directly. In "[::1]:23" close is 4, so the host is the 3
    // characters from index 1 and the port starts at index 6.
    if (close == std::string_view::npos || close + 1 >= text.size() || text[close + 1] != ':') return false;
    return parsePort(text.substr(close + 2), port) && setIpv6(text.substr(1, close - 1), port, out);
  }
  size_t colon = text.rfind(':');
  if (text.find(':') != colon) return false;  // a bare IPv6 address needs brackets
  // An empty host, as in ":80", is refused because inet_pton does not accept it; all interfaces
  // need "*:80".
  return parsePort(text.substr(colon + 1), port) && setIpv4(text.substr(0, colon), port, out);
}

std::string formatAddress(const sockaddr_storage& address) {
  char host[INET6_ADDRSTRLEN] = {};
  if (address.ss_family == AF_INET) {
    sockaddr_in a{};
    std::memcpy(&a, &address, sizeof a);
    inet_ntop(AF_INET, &a.sin_addr, host, sizeof host);
    return std::string(host) + ":" + std::to_string(ntohs(a.sin_port));
  }
  if (address.ss_family == AF_INET6) {
    sockaddr_in6 a{};
    std::memcpy(&a, &address, sizeof a);
    inet_ntop(AF_INET6, &a.sin6_addr, host, sizeof host);
    return "[" + std::string(host) + "]:" + std::to_string(ntohs(a.sin6_port));
  }
  return {};
}

}  // namespace velt::platform
