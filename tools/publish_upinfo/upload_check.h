// What a publisher can check before uploading: what a game starter built
// with the publisher's key will check of the update information file, its
// signature and the files it names, in the same order and by the same
// routines (the size cap, the signature, the SUM, VER, FOR and EXP lines, the
// FOR line of its address, the EXP day), then line by line what the run
// meets: each download's name, its file on the server with the size and
// SHA-256 of its SUM line and its fingerprint, each start's name and file.
// The serial is checked against the update information published so far,
// when it is given: the players' game starters accepted that one.
#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace gs {

enum class TFindingKind {
  Error,    // a game starter refuses the file or fails the line
  Warning,  // it works, but soon will not or not as meant
};

struct TFinding {
  TFindingKind kind = TFindingKind::Error;
  size_t line = 0;        // of the update information file, from 1; 0: the file as a whole
  std::string text;       // UTF-8
  std::string line_text;  // UTF-8, the line it concerns with each TAB as "<TAB>"; empty for the whole file
};

// Where the files that download lines name are, as a server serves them.
struct TServedFiles {
  // An upload tree of content-addressed publishing (its files/ folder holds
  // files/<content folder>/<name>), or a folder served as it is.
  std::filesystem::path folder;
  bool upload_tree = false;
  // Where the tree's files/ folder, or the folder, is served. Empty: a file
  // is found by its URL's last two path segments in the tree, or its last
  // segment directly in the folder.
  std::string base_url;
};

struct TUploadToCheck {
  std::string public_key_pem;
  // The base addresses the game starters are built with: each needs its FOR line.
  std::vector<std::string> update_base_urls;
  std::string information;               // the update information file's bytes
  std::optional<std::string> signature;  // its signature file's bytes; nullopt: there is none
  TServedFiles files;
  std::chrono::year_month_day today;  // UTC
  // The update information that players have now, which the upload
  // replaces; nullopt: not known, and the serial is not checked.
  std::optional<std::string> published_information = std::nullopt;
};

// An EXP day this close (in days after today) or closer gets a warning.
inline constexpr int kExpiryWarningDays = 3;

// Every finding, in the order in which a game starter meets it. When the
// SUM, VER, FOR and EXP lines break their rules, the checks that need them
// are not made.
std::vector<TFinding> CheckUpload(const TUploadToCheck& upload);

// Whether any finding is an error.
bool HasErrors(const std::vector<TFinding>& findings);

}  // namespace gs
