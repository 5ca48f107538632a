/*
 * Splits URLs into scheme, host, port and path, with defaults for what a URL omits, and derives
 * the URL a Location value leads to: an absolute value is split afresh, and any other value edits
 * a copy of the current parts.
 */
#include "httpcli/url_parts.h"

#include <algorithm>

#include "core/text.h"

namespace gs {
namespace {

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && EqualsIgnoringAsciiCase(text.substr(0, prefix.size()), prefix);
}

}  // namespace

TUrlParts SplitUrl(std::string_view url) {
  TUrlParts parts;
  parts.scheme = "http";
  // "://" names the scheme only when it stands before the path: in
  // "host/go?to=http://x" it belongs to the query.
  const size_t separator = url.find("://");
  if (separator != std::string_view::npos && url.substr(0, separator).find_first_of("/?") == std::string_view::npos) {
    parts.scheme = LowerCase(url.substr(0, separator));
    url.remove_prefix(separator + 3);
  }
  // With no "/" or "?" the whole rest is the authority, and the path becomes "/".
  const size_t path_start = std::min(url.find_first_of("/?"), url.size());
  std::string_view authority = url.substr(0, path_start);
  parts.path = path_start < url.size() ? std::string(url.substr(path_start)) : "/";

  // Only the last "@" counts.
  const size_t at = authority.rfind('@');
  if (at != std::string_view::npos) authority.remove_prefix(at + 1);
  // An IPv6 literal stands in brackets, its colons inside them; the port's
  // colon comes after the closing one.
  const size_t literal_end = authority.empty() || authority.front() != '[' ? 0 : authority.find(']');
  size_t colon = authority.rfind(':');
  // A "[" without "]" yields no port at all, and a colon inside the brackets is no port; an
  // unbracketed host has literal_end 0, so its last colon counts.
  if (literal_end == std::string_view::npos || (colon != std::string_view::npos && colon < literal_end)) {
    colon = std::string_view::npos;
  }
  parts.port = DefaultPort(parts.scheme);
  if (colon != std::string_view::npos) {
    // In "host:" the empty port keeps the default, but the colon is still cut from the host.
    if (colon + 1 < authority.size()) parts.port = std::string(authority.substr(colon + 1));
    authority = authority.substr(0, colon);
  }
  parts.host = std::string(authority);
  return parts;
}

TUrlParts RelocatedUrl(const TUrlParts& current, std::string_view location) {
  if (StartsWithNoCase(location, "http://") || StartsWithNoCase(location, "https://")) return SplitUrl(location);
  // Relative values keep the current scheme, host and port.
  TUrlParts next = current;
  if (!location.empty() && location.front() == '/') {
    next.path = std::string(location);
    return next;
  }
  const std::string_view path = current.path;
  const std::string_view before_query = path.substr(0, std::min(path.find('?'), path.size()));
  // From path "/dir/page?q=a/b" and location "next" the directory is "/dir/", giving "/dir/next";
  // with neither "/" nor ":" the location becomes the whole path.
  const size_t last = before_query.find_last_of("/:");
  const std::string_view directory = last == std::string_view::npos ? std::string_view() : path.substr(0, last + 1);
  next.path = std::string(directory) + std::string(location);
  return next;
}

std::string DefaultPort(std::string_view scheme) { return scheme == "https" ? "443" : "80"; }

bool SchemeIsSupported(std::string_view scheme) { return scheme == "http" || scheme == "https"; }

bool SchemeIsSecure(std::string_view scheme) { return scheme == "https"; }

bool RelocationDowngrades(const TUrlParts& from, const TUrlParts& to) {
  return SchemeIsSecure(from.scheme) && !SchemeIsSecure(to.scheme);
}

std::string_view ConnectHost(std::string_view host) {
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') return host.substr(1, host.size() - 2);
  return host;
}

bool SameServer(const TUrlParts& one, const TUrlParts& other) {
  // Ports compare as text, so "80" and "080" differ.
  return one.scheme == other.scheme && LowerCase(one.host) == LowerCase(other.host) && one.port == other.port;
}

}  // namespace gs
