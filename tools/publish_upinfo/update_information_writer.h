// Writes the update information file for a folder of game files, so that
// game starters with and without a publisher's key both work with it, and
// for content-addressed publishing says which file goes where in the tree
// to upload.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/system/sha256.h"
#include "digest/file_digests.h"

namespace gs {

struct TPublication {
  std::filesystem::path folder;  // the game files, as they will be served
  std::string base_url;          // UTF-8; the folder's address on the server
  std::string start;             // UTF-8; the program to start, relative to folder ("/" separated)
  std::string message;           // UTF-8; shown to the player first, none when empty
  uint64_t serial = 0;           // higher than that of every earlier publication
  // The update server base addresses that the game starters are built with
  // (http://update.example.com): at least one, ASCII, no slash at the end.
  std::vector<std::string> update_base_urls;
  // The last day (UTC) on which the file is valid; none: it never expires.
  std::optional<std::chrono::year_month_day> last_valid_day = std::nullopt;
  // Whether every file is served at an address made from its content,
  // base_url/<content folder>/<name>, in place of base_url/<its path inside
  // folder>: the bytes behind such an address never change, so servers and
  // caches may keep them for good. base_url then names where the upload
  // tree's files/ folder is served.
  bool content_addressed = false;
  // Whether every file of at least 1 MiB gets a chunk index and a CHK line,
  // so that game starters that have an old version fetch only what changed.
  bool chunk_indexes = true;
};

// A game file's place in the tree uploaded for content-addressed publishing.
struct TUploadFile {
  std::filesystem::path source;  // the game file, inside the publication's folder
  // Inside the tree: files/<content folder>/<name>, the name as the server
  // is asked for it (ServedFileName: its Shift-JIS bytes on Linux).
  std::filesystem::path target;
  TFileDigests digests;          // its size and SHA-256 as published
};

// A file's chunk index, to be served where its CHK line says.
struct TChunkIndexFile {
  // Content-addressed: inside the upload tree, files/<content folder of the
  // index>/<file name>.gschunks; else inside the update information file's
  // folder, <file name>.gschunks. The name is ServedFileName's.
  std::filesystem::path target;
  std::string bytes;
};

// What a publication writes.
struct TPublished {
  std::string text;                  // the update information file's bytes
  std::vector<TUploadFile> uploads;  // content-addressed: every file's place, in DLD line order; else none
  std::vector<TChunkIndexFile> chunk_indexes;  // in DLD line order
  // UTF-8 texts for the publisher, each said once: what may keep a server
  // from answering (names outside ASCII), and what the game starters make
  // of the folder (its subfolders are not kept).
  std::vector<std::string> warnings;
  std::vector<std::string> notes;
};

// A publication that cannot be written: the text says why.
class EPublication : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The last valid day of a file that expires days after today.
std::chrono::year_month_day LastValidDay(std::chrono::sys_days today, std::chrono::days days);

// The folder of a content in the upload tree and in its address: the first
// 16 hexadecimal digits, lower case, of its SHA-256.
std::string ContentFolderName(const TSha256Digest& sha256);

// The update information file's bytes, Shift-JIS with CR LF:
//   MSG<TAB>message                   (when a message is given)
//   VER<TAB>serial
//   FOR<TAB>URL                        for every update base address, in the
//                                      order given: its update information
//                                      file's address
//   EXP<TAB>YYYYMMDD                   (when a last valid day is given)
//   SUM<TAB>name<TAB>size<TAB>SHA-256  for every file, in name order, the
//                                      program to start last
//   DLD<TAB>URL<TAB>fingerprint        for every file, in the same order:
//                                      base_url/<path inside folder>, or
//                                      base_url/<content folder>/<name>
//                                      when content-addressed
//   CHK<TAB>name<TAB>URL<TAB>SHA-256   after the DLD line of every file of
//                                      1 MiB or more (unless chunk_indexes
//                                      is off): its chunk index's address
//                                      and the index's SHA-256; the index
//                                      is served content-addressed like the
//                                      files (base_url/<content folder of
//                                      the index>/<name>.gschunks) or else
//                                      beside the update information file
//                                      (the first update base address's
//                                      qzd/updates/1.0/<name>.gschunks). An
//                                      index over the cap that game
//                                      starters take is not written, with
//                                      a note.
//   OPN<TAB>name<TAB>fingerprint       for the program to start
// Every file of the folder and its subfolders is downloaded into the game
// starter's work folder under its own name (the last URL segment), so two
// files of one name (letter case of A to Z aside, as Windows names go) are
// refused, all such pairs in one message, as are names that a game starter would
// read otherwise than written (blanks, control characters, "\", ":", "?",
// "#", "%", device names) and characters outside code page 932. A game
// starter compares its own address with the FOR lines byte for byte, so an
// update base address that no build setting can be (without http:// or
// https://, with a blank, a control character, a character outside ASCII or
// a slash at the end) is refused too. The name (the last URL segment) is the
// same either way, and the SUM lines name the files by it, so a game starter
// reads the same files from both forms. A name outside ASCII gets a warning
// with the path a game starter asks for; a folder with subfolders gets the
// note that they are not kept.
TPublished Publish(const TPublication& publication);

// Publish's update information file alone.
std::string WriteUpdateInformation(const TPublication& publication);

}  // namespace gs
