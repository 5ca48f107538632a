// How a web server is asked for a game file and which file it answers with.
// A game starter sends a URL's path with every byte of a Shift-JIS character
// percent-encoded (ステージ.txt as %83%58%83%65%81%5B%83%57.txt); nginx and
// Apache on Linux decode that back to the bytes and open the file named by
// exactly those bytes, so a file there must be named in Shift-JIS, not in
// UTF-8. Object stores (Amazon S3, Google Cloud Storage, Azure Blob Storage)
// and some CDNs take UTF-8 keys only and cannot hold such a name.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <type_traits>

namespace gs {

// The path of a URL as a game starter sends it in its request line.
std::string RequestedPath(std::string_view url);

// The bytes a server decodes a request path to: every "%" with two
// hexadecimal digits becomes that byte; anything else stays as it is.
std::string PercentDecoded(std::string_view path);

// The name of the file that a server answers for one decoded path segment
// (Shift-JIS bytes). Where file names are bytes (Linux and the like) it is
// those very bytes. Windows holds names as characters: there it is the
// segment's characters, and a server of Windows names maps the request to
// them by its own rules. Raises EPublication for bytes that are no Shift-JIS
// when the system needs characters.
std::filesystem::path ServedFileName(std::string_view shift_jis_segment);

// A decoded path ("/" separated Shift-JIS segments) below root, each segment
// named as ServedFileName says. Empty segments are skipped.
std::filesystem::path ServedPath(const std::filesystem::path& root, std::string_view decoded_path);

// Whether this system names files by bytes, so that ServedFileName gives
// the very bytes a server on Linux looks for (false on Windows).
constexpr bool FileNamesAreBytes() { return std::is_same_v<std::filesystem::path::value_type, char>; }

// Whether every byte of a name is ASCII, so that every server and object
// store can hold it as it is.
bool IsAsciiName(std::string_view name);

}  // namespace gs
