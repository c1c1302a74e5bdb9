/*
 * Decides whether a request's Host, Origin and token belong to the panel: loopback names on its
 * port, http origins with an explicit port, and tokens compared without stopping early. Tokens
 * come from four random 32-bit values, eight hex digits each.
 */
#include "panel/Access.h"

#include <random>

#include "base/Text.h"

namespace tessan::emu::panel {
namespace {

bool IsLoopbackName(std::string_view name) {
  return name == "127.0.0.1" || AsciiIEquals(name, "localhost");
}

}  // namespace

std::string NewToken() {
  std::random_device random;
  std::string token;
  for (int i = 0; i < 4; ++i)
    token += HexU(random(), 8);
  return AsciiLower(token);
}

bool HostAllowed(std::string_view host, int port) {
  // rfind takes the last colon, so "localhost:8080" splits into name and port. A host with no
  // colon is judged on its name alone.
  const size_t colon = host.rfind(':');
  if (colon == std::string_view::npos) return IsLoopbackName(host);
  return IsLoopbackName(host.substr(0, colon)) && host.substr(colon + 1) == std::to_string(port);
}

bool OriginAllowed(std::string_view origin, int port) {
  constexpr std::string_view kScheme = "http://";
  if (origin.substr(0, kScheme.size()) != kScheme) return false;
  const std::string_view host = origin.substr(kScheme.size());
  return host.find(':') != std::string_view::npos && HostAllowed(host, port);
}

bool TokenMatches(std::string_view given, std::string_view token) {
  // An empty run token never matches, not even an empty given one.
  if (given.size() != token.size() || token.empty()) return false;
  unsigned char differ = 0;
  for (size_t i = 0; i < token.size(); ++i)
    differ |= static_cast<unsigned char>(given[i] ^ token[i]);
  return differ == 0;
}

}  // namespace tessan::emu::panel
