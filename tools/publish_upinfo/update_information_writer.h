// Writes the update information file for a folder of game files, so that
// game starters with and without a publisher's key both work with it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace gs {

struct TPublication {
  std::filesystem::path folder;  // the game files, as they will be served
  std::string base_url;          // UTF-8; the folder's address on the server
  std::string start;             // UTF-8; the program to start, relative to folder ("/" separated)
  std::string message;           // UTF-8; shown to the player first, none when empty
  uint64_t serial = 0;           // higher than that of every earlier publication
};

// A publication that cannot be written: the text says why.
class EPublication : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The file's bytes, Shift-JIS with CR LF:
//   MSG<TAB>message                   (when a message is given)
//   VER<TAB>serial
//   SUM<TAB>name<TAB>size<TAB>SHA-256  for every file, in name order, the
//                                      program to start last
//   DLD<TAB>URL<TAB>fingerprint        for every file, in the same order
//   OPN<TAB>name<TAB>fingerprint       for the program to start
// Every file of the folder and its subfolders is downloaded into the game
// starter's work folder under its own name (the last URL segment), so two
// files of one name are refused, as are names that a game starter would
// read otherwise than written (blanks, control characters, "\", ":", "?",
// "#", "%", device names) and characters outside code page 932.
std::string WriteUpdateInformation(const TPublication& publication);

}  // namespace gs
