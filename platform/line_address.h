// Listening addresses of the network lines: "127.0.0.1:2323", "0.0.0.0:2323",
// "localhost:2323", "[::1]:2323" or a bare port (loopback). No name lookup:
// a listener is configured with a literal address.
#pragma once

#include <sys/socket.h>

#include <string>
#include <string_view>

namespace velt::platform {

struct ListenAddress {
  sockaddr_storage storage{};
  socklen_t length = 0;
};

// False when text is not one of the forms above (a NUL anywhere included) or
// the port is not 0-65535.
bool parseListenAddress(std::string_view text, ListenAddress& out);

// "127.0.0.1:2323" or "[::1]:2323" for a bound socket's address.
std::string formatAddress(const sockaddr_storage& address);

}  // namespace velt::platform
