// Who may use the panel. It serves 127.0.0.1 only, but any page a browser
// on this machine shows can send requests there, so the panel takes only
// what its own page sends:
//   - the Host names the panel itself (127.0.0.1 or localhost, on its
//     port), so that a foreign name resolved to 127.0.0.1 (DNS rebinding)
//     reads nothing;
//   - a request that carries an Origin carries the panel's own; requests
//     without one (scripts, curl) pass this check;
//   - a change comes by POST with the run's token, which only the panel's
//     page (and whoever can read it, as a script on this machine can)
//     knows; nothing changes by GET.
#pragma once

#include <string>
#include <string_view>

namespace tessan::emu::panel {

// The header a change carries the token in.
inline constexpr const char* kTokenHeader = "X-Panel-Token";

// A fresh token for one run: 32 hexadecimal digits from the system's
// random source.
std::string NewToken();

// Whether a Host header names the panel on this port: 127.0.0.1 or
// localhost (any case), with this port or none.
bool HostAllowed(std::string_view host, int port);

// Whether an Origin header is the panel's own page: http:// and a host
// HostAllowed takes, with the port.
bool OriginAllowed(std::string_view origin, int port);

// Compares a token given with the run's in time that does not depend on
// where they differ.
bool TokenMatches(std::string_view given, std::string_view token);

}  // namespace tessan::emu::panel
