// A URL taken apart into what the client needs to fetch it, and the rules by
// which a Location value leads to the next URL.
#pragma once

#include <string>
#include <string_view>

namespace gs {

struct TUrlParts {
  std::string scheme;  // lower case; "http" when the URL names none
  std::string host;    // without user name, password and port; an IPv6 literal with its brackets
  std::string port;    // as written; the scheme's default port when none is given
  std::string path;    // from the first "/" or "?" after the host, query included; "/" when empty

  bool operator==(const TUrlParts&) const = default;
};

// Takes a URL apart: scheme before "://", host up to the first "/" or "?",
// "user:password@" in front of the host dropped, port after the host's last
// ":" (after the "]" of an IPv6 literal such as "[::1]"). Never fails; a
// URL without a host gives an empty host.
TUrlParts SplitUrl(std::string_view url);

// The port of a scheme when a URL names none: "443" for "https", "80" for
// every other scheme.
std::string DefaultPort(std::string_view scheme);

// True for the schemes the client can fetch: "http", and "https" over a
// secure connection.
bool SchemeIsSupported(std::string_view scheme);
bool SchemeIsSecure(std::string_view scheme);

// True when a relocation from one URL to the other would give up the secure
// connection ("https" to "http"): the client refuses to follow it.
bool RelocationDowngrades(const TUrlParts& from, const TUrlParts& to);

// The URL a Location value leads to from current. A value starting with "/"
// replaces the path; one starting with "http://" or "https://" (any letter
// case) is a whole new URL; any other value replaces what follows the current
// path's last "/" or ":" before its query.
TUrlParts RelocatedUrl(const TUrlParts& current, std::string_view location);

// The host as it is looked up or connected to: an IPv6 literal without its
// brackets, any other host as it is.
std::string_view ConnectHost(std::string_view host);

// True when a connection to one can carry a request for the other: same
// scheme, same host (letter case ignored) and same port.
bool SameServer(const TUrlParts& one, const TUrlParts& other);

}  // namespace gs
