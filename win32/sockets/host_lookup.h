// A host lookup that runs while the window stays live: GetAddrInfoW, which
// may take seconds, runs on a thread of its own and hands every address of
// the host, IPv6 and IPv4, back to a window in a posted message.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "httpcli/connect_race.h"

namespace gs {

// Starts looking name up; the answer goes to window as message, with tag as
// wparam. Returns 0, or the error code when the lookup cannot start.
int StartHostLookup(HWND window, UINT message, WPARAM tag, const std::wstring& name);
// The addresses a lookup's message carries, empty when the host was not
// found. Every such message must be taken, current or not: it frees them.
std::vector<TPeerAddress> TakeHostLookup(LPARAM lparam);

// The address of a host written as a dotted IPv4 or an IPv6 address, which
// needs no lookup; nullopt for a name.
std::optional<TPeerAddress> NumericAddress(const std::string& host);

}  // namespace gs
