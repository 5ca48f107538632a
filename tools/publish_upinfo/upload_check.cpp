/*
 * Checks an update information file as it will be served, with its signature, the publisher's
 * public key and the served game files, and returns findings for the publisher. CheckUpload builds
 * a TUploadChecker whose Run first checks the whole file (size, signature, characters) and then
 * reads the signed SUM, VER, FOR and EXP lines. If those lines break their rules, one error is
 * reported and no further checks run. Otherwise Run checks FOR, EXP and VER, then each DLD and OPN
 * line in file order, filling the shared maps downloads_, served_ and downloaded_. Only after that
 * does it check the CHK lines, which depend on those maps. Each finding carries a 1-based line
 * number, or 0 for the whole file, together with that line shown in UTF-8.
 */
#include "tools/publish_upinfo/upload_check.h"

#include <algorithm>
#include <map>
#include <set>
#include <system_error>

#include <fstream>
#include <iterator>

#include "core/exceptions.h"
#include "core/system/sha256.h"
#include "core/system/shift_jis_text.h"
#include "core/system/signature_check.h"
#include "core/text.h"
#include "delta/chunk_index.h"
#include "digest/file_digests.h"
#include "digest/fingerprint.h"
#include "httpcli/url_parts.h"
#include "run/work_folder.h"
#include "signing/der_signature.h"
#include "signing/publisher_key.h"
#include "tools/publish_upinfo/earlier_publication.h"
#include "tools/publish_upinfo/served_names.h"
#include "update_info/chunk_index_lines.h"
#include "update_info/local_names.h"
#include "update_info/signed_update_lines.h"
#include "update_info/update_command.h"
#include "update_info/update_information_address.h"
#include "update_info/update_script_lines.h"

namespace gs {
namespace {

// What a game starter fetches of a signature; a larger answer is no signature.
constexpr uint64_t kMaxSignatureBytes = 1024;
// A work folder to try names on: only whether the program takes them counts.
constexpr wchar_t kSomeWorkFolder[] = L"C:\\game\\";
// The three bytes of a UTF-8 byte-order mark. They are used both to warn about the mark and to try
// the signature on the file without them.
constexpr char kUtf8ByteOrderMark[] = "\xEF\xBB\xBF";

// Messages for the publisher are UTF-8, so Shift-JIS line bytes go through wide text on their way
// there.
std::string Utf8OfShiftJis(std::string_view bytes) { return WideToUtf8(DecodeShiftJis(bytes)); }

// generic_u8string gives "/" separators on every platform, and copying its char8_t units byte for
// byte keeps them UTF-8 inside a std::string.
std::string Utf8(const std::filesystem::path& path) {
  const std::u8string text = path.generic_u8string();
  return std::string(text.begin(), text.end());
}

// Decodes first and then marks each tab, so the fields stay visible in a report: "VER\t3" is shown
// as "VER<TAB>3".
std::string Shown(std::string_view line) {
  std::string shown;
  for (char c : Utf8OfShiftJis(line)) shown += c == '\t' ? std::string("<TAB>") : std::string(1, c);
  return shown;
}

// What a game starter logs, for the publisher to find in a player's report.
std::string Logged(const std::wstring& reason) {
  // The reason is prefixed with a fixed Japanese lead text and wrapped in parentheses, so it can
  // be appended directly to a finding's text.
  return " (the game starter logs: " + WideToUtf8(L"アップデート情報ファイルを確認できません: " + reason) + ")";
}

// Builds the eight-digit form that EXP fields use: the year is padded to four digits and the month
// and day to two, so month 3 becomes "03".
std::string DayText(const std::chrono::year_month_day& day) {
  char text[16];
  std::snprintf(text, sizeof(text), "%04d%02u%02u", static_cast<int>(day.year()), static_cast<unsigned>(day.month()),
                static_cast<unsigned>(day.day()));
  return text;
}

// Every text with a lone LF turned into CR LF: the file as publish_upinfo wrote
// it, if only its line breaks were changed since.
std::string WithCrLf(std::string_view text) {
  // Only a LF with no CR directly before it gets one, so existing CR LF pairs stay as they are:
  // "A\nB\r\n" becomes "A\r\nB\r\n". A LF at index 0 has no byte before it and also gets a CR.
  std::string converted;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) converted += '\r';
    converted += text[i];
  }
  return converted;
}

// WithCrLf can only add bytes, so any change in size means at least one lone LF was found.
bool HasLoneLf(std::string_view text) { return WithCrLf(text).size() != text.size(); }

// Runs every check of one upload and collects the findings. Its methods share state and rely on
// Run's order of calls.
class TUploadChecker {
 public:
  // The lines are split once here and are reused by every check and for each finding's shown text.
  // upload_ is held by reference, so the TUploadToCheck must outlive the checker; CheckUpload
  // keeps it alive for the single Run call.
  explicit TUploadChecker(const TUploadToCheck& upload)
      : upload_(upload), lines_(UpdateScriptLines(upload.information)) {}

  std::vector<TFinding> Run() {
    CheckSize();
    CheckSignature();
    CheckCharacters();
    // ReadSignedUpdateLines fills fault only when it returns no lines.
    TSignedLinesFault fault;
    signed_lines_ = ReadSignedUpdateLines(lines_, fault);
    // The download checks compare each file with its SUM line, so without signed lines they cannot
    // run, and the one refusal ends the run.
    if (!signed_lines_) {
      RefuseLines(fault);
      return std::move(findings_);
    }
    CheckForLines();
    CheckExpiry();
    CheckSerial();
    // Line numbers are 1-based (i + 1) because Add reserves 0 for findings about the whole file.
    for (size_t i = 0; i < lines_.size(); ++i) {
      const TUpdateCommand command = ParseUpdateCommand(lines_[i]);
      if (command.kind == TCommandKind::Download) CheckDownload(i + 1, command);
      if (command.kind == TCommandKind::Start) CheckStart(i + 1, command);
    }
    // After every download: a CHK line describes its file as served.
    for (size_t i = 0; i < lines_.size(); ++i) {
      // This runs as a second pass because a CHK line needs served_ for its file, and the file's
      // DLD line may come after the CHK line.
      const TUpdateCommand command = ParseUpdateCommand(lines_[i]);
      if (command.word == kChunkIndexCommandWord) CheckChunkIndex(i + 1, command);
    }
    return std::move(findings_);
  }

 private:
  void Add(TFindingKind kind, size_t line, std::string text) {
    // A line of 0 gets an empty shown text. Otherwise lines_[line - 1] is shown, so callers must
    // pass either 0 or a valid 1-based line.
    findings_.push_back({kind, line, std::move(text), line > 0 ? Shown(lines_[line - 1]) : std::string()});
  }
  void Error(size_t line, std::string text) { Add(TFindingKind::Error, line, std::move(text)); }
  void Warn(size_t line, std::string text) { Add(TFindingKind::Warning, line, std::move(text)); }

  void CheckSize() {
    // A file exactly at the cap passes; only a larger one is reported.
    if (upload_.information.size() <= kMaxUpdateInformationBytes) return;
    Error(0, "the file has " + std::to_string(upload_.information.size()) +
                 " bytes, more than 1 MiB: game starters stop its transfer there and report a failed fetch");
  }

  void CheckSignature() {
    const std::optional<TP256PublicKey> key = P256KeyOfPem(upload_.public_key_pem);
    // Without a key no signature can be verified, so the remaining signature checks are skipped.
    if (!key) return Error(0, "the key given is no P-256 public key in PEM form, so nothing can check the signature");
    // A signature longer than kMaxSignatureBytes is reported like a missing one. Both cases use
    // the same log reason; only the opening words differ.
    if (!upload_.signature || upload_.signature->size() > kMaxSignatureBytes) {
      return Error(0, std::string(upload_.signature ? "the signature file has more than 1,024 bytes"
                                                    : "there is no signature file") +
                          ": game starters built with the key refuse the file" +
                          Logged(L"署名ファイルを取得できませんでした"));
    }
    const std::optional<TP256Signature> signature = P256SignatureOfDer(*upload_.signature);
    if (!signature) {
      return Error(0, "the signature file is not the DER signature that openssl dgst -sha256 -sign writes" +
                          Logged(L"署名の形式が正しくありません"));
    }
    // A matching signature returns with no finding.
    if (P256SignatureMatches(*key, upload_.information, *signature)) return;
    Error(0,
          "the signature does not match the file: it was changed after it was signed, or signed with another "
          "key than the one given" +
              Logged(L"署名が一致しません") + MismatchHint(*key, *signature));
  }

  // What a changed file most likely went through since it was signed.
  std::string MismatchHint(const TP256PublicKey& key, const TP256Signature& signature) const {
    const std::string& text = upload_.information;
    // The CR LF form is tried only when the file has a lone LF, which avoids a verification that
    // cannot succeed. This cause is tried before the byte-order mark.
    if (HasLoneLf(text) && P256SignatureMatches(key, WithCrLf(text), signature)) {
      return ". It matches the file with CR LF line breaks: its line breaks were changed to LF after signing (an "
             "editor, git's autocrlf, an upload in FTP's ASCII mode); upload the file byte for byte as it was signed";
    }
    if (text.starts_with(kUtf8ByteOrderMark) &&
        P256SignatureMatches(key, std::string_view(text).substr(3), signature)) {
      return ". It matches the file without its first 3 bytes: a UTF-8 byte-order mark was added after signing";
    }
    // Reached when no repaired form matches; the line breaks are still pointed out as a possible
    // cause.
    if (HasLoneLf(text)) {
      return ". The file has LF line breaks without CR, where publish_upinfo writes CR LF: if they were changed after "
             "signing, write the file again and sign it as it is uploaded";
    }
    return "";
  }

  void CheckCharacters() {
    // The !lines_.empty() test keeps Warn(1, ...) from reading lines_[0] when there are no lines.
    if (upload_.information.starts_with(kUtf8ByteOrderMark) && !lines_.empty()) {
      Warn(1,
           "the file starts with a UTF-8 byte-order mark: game starters pass over its first line; save it as "
           "Shift-JIS without one");
    }
    for (size_t i = 0; i < lines_.size(); ++i) {
      // Each line is checked on its own, so every bad line gets its own warning.
      if (!IsWellFormedShiftJis(lines_[i])) {
        Warn(i + 1,
             "bytes that are no Shift-JIS (code page 932): saved as UTF-8? Game starters show them garbled "
             "and take no name with them");
      }
    }
  }

  // The line a fault is about: the line itself, or the first download or
  // start of the file it names.
  size_t LineOfFault(const TSignedLinesFault& fault) const {
    // An empty subject means the fault is about the file as a whole.
    if (fault.subject.empty()) return 0;
    // An exact match of a whole line comes first, for faults that name the line itself.
    for (size_t i = 0; i < lines_.size(); ++i) {
      if (lines_[i] == fault.subject) return i + 1;
    }
    // Otherwise the subject is a file name: the first DLD line whose URL ends in it, or the first
    // OPN line naming it.
    for (size_t i = 0; i < lines_.size(); ++i) {
      const TUpdateCommand command = ParseUpdateCommand(lines_[i]);
      if ((command.kind == TCommandKind::Download && UrlToFileName(command.field) == fault.subject) ||
          (command.kind == TCommandKind::Start && command.field == fault.subject)) {
        return i + 1;
      }
    }
    return 0;
  }

  void RefuseLines(const TSignedLinesFault& fault) {
    // The subject holds Shift-JIS bytes, so it is decoded before it joins the wide log reason.
    const std::wstring reason = fault.subject.empty() ? fault.text : fault.text + L": " + DecodeShiftJis(fault.subject);
    Error(LineOfFault(fault),
          "the SUM, VER, FOR and EXP lines break their rules (see the README), so game starters "
          "built with the key refuse the file" +
              Logged(reason) + "; the checks of the files wait for these lines");
  }

  void CheckForLines() {
    // Each base address gives the address its game starters fetch from, and each one needs a FOR
    // line; one error is reported per missing address.
    for (const std::string& base : upload_.update_base_urls) {
      const std::string url = UpdateInformationUrl(base);
      if (signed_lines_->IsFor(url)) continue;
      Error(0, "no FOR line names " + url + ", the address game starters built with " + base +
                   " fetch the file from: they refuse it" +
                   Logged(L"このプログラムのためのアップデート情報ではありません (FOR 行に " + DecodeShiftJis(url) +
                          L" がありません)"));
    }
  }

  // Returns the first line whose command word matches. It returns 0 when there is none, which
  // attaches the finding to the whole file.
  size_t LineOfWord(const char* word) const {
    for (size_t i = 0; i < lines_.size(); ++i) {
      if (ParseUpdateCommand(lines_[i]).word == word) return i + 1;
    }
    return 0;
  }

  void CheckExpiry() {
    if (!signed_lines_->last_valid_day) return;
    const std::chrono::year_month_day day = *signed_lines_->last_valid_day;
    // The difference in days: 0 means today is the last valid day and the file is still accepted,
    // and -1 means it expired yesterday.
    const int days_left = (std::chrono::sys_days(day) - std::chrono::sys_days(upload_.today)).count();
    const size_t line = LineOfWord(kExpiryCommandWord);
    if (days_left < 0) {
      return Error(line, "the file expired: its last valid day, " + DayText(day) +
                             " (UTC), has passed, and game starters refuse it" +
                             Logged(L"有効期限が過ぎています (EXP " + DecodeShiftJis(DayText(day)) + L")"));
    }
    if (days_left < kExpiryWarningDays) {
      Warn(line, "the file is valid only until the end of " + DayText(day) + " (UTC), " + std::to_string(days_left) +
                     " day(s) after today: players whose clock runs ahead, or a cache that keeps it, soon meet an "
                     "expired file; publish with a later EXP day");
    }
  }

  void CheckSerial() {
    // The serial check is skipped when no earlier publication was given, or when its serial cannot
    // be read. An equal serial passes; only a lower one is an error.
    if (!upload_.published_information) return;
    const std::optional<uint64_t> published = SerialOfUpdateInformation(*upload_.published_information);
    const uint64_t serial = signed_lines_->serial;
    if (!published || serial >= *published) return;
    Error(LineOfWord(kVersionCommandWord),
          "the serial " + std::to_string(serial) + " is lower than " + std::to_string(*published) +
              " of the update information published so far: game starters that accepted that one refuse this" +
              Logged(L"古いアップデート情報です (通し番号 " + DecimalText(static_cast<int64_t>(serial)) +
                     L"、受け入れ済み " + DecimalText(static_cast<int64_t>(*published)) + L")"));
  }

  // Whether the program takes the name that a line gives a file; an error
  // with the program's own reason when not.
  template <typename Check>
  bool NameAccepted(size_t line, Check check) {
    // Only the program's own Exception type is turned into a finding, carrying its message; any
    // other exception passes through to the caller.
    try {
      check();
      return true;
    } catch (const Exception& refused) {
      Error(line,
            "game starters take no such name and end the run at this line (" + WideToUtf8(refused.Message()) + ")");
      return false;
    }
  }

  // The decoded path of a download's file below the served folder; nullopt,
  // with a finding of that kind, when the URL is not where the files are
  // served.
  std::optional<std::string> ServedPathOf(size_t line, const std::string& url,
                                          TFindingKind kind = TFindingKind::Error) {
    // The query is dropped first. With a base given, "<base>/ab12/game.dat?v=2" yields
    // "ab12/game.dat", decoded from percent form, and a URL outside the base is reported with the
    // caller's finding kind.
    std::string path = url.substr(0, url.find('?'));
    const std::string& base = upload_.files.base_url;
    if (!base.empty()) {
      if (!path.starts_with(base + "/")) {
        Add(kind, line, "the URL is not below " + base + ", where the files are served (--base-url)");
        return std::nullopt;
      }
      return PercentDecoded(path.substr(base.size() + 1));
    }
    // Without the base: the last segments, <content folder>/<name> of a tree.
    path = RequestedPath(path);
    size_t start = path.size();
    for (int segments = upload_.files.upload_tree ? 2 : 1; segments > 0 && start > 0; --segments) {
      start = path.rfind('/', start - 1);
      if (start == std::string::npos) start = 0;
    }
    if (start < path.size() && path[start] == '/') ++start;
    return PercentDecoded(path.substr(start));
  }

  std::filesystem::path ServedRoot() const {
    // An upload tree serves its files from its files/ folder.
    return upload_.files.upload_tree ? upload_.files.folder / "files" : upload_.files.folder;
  }

  // The file a server answers the URL with; nullopt, with an error, when there is none.
  std::optional<TFileDigests> ServedFile(size_t line, const std::string& url) {
    const std::optional<std::string> decoded = ServedPathOf(line, url);
    if (!decoded) return std::nullopt;
    const std::string shown = (upload_.files.upload_tree ? "files/" : "") + Utf8OfShiftJis(*decoded);
    std::filesystem::path path;
    try {
      // ServedPath may refuse the decoded path with an exception, which is reported as the server
      // having no file.
      path = ServedPath(ServedRoot(), *decoded);
    } catch (const std::exception& error) {
      Error(line, std::string("the server holds no file for it: ") + error.what());
      return std::nullopt;
    }
    std::error_code error;
    // The error_code overload does not throw. A directory or a failed lookup also counts as
    // missing.
    if (!std::filesystem::is_regular_file(path, error)) {
      Error(line, "the file is missing: " + shown + " (in " + Utf8(upload_.files.folder) +
                      "); the server answers 404, and game starters report a failed transfer" + Utf8NameHint(*decoded));
      return std::nullopt;
    }
    try {
      // One TSecHash is reused for every file read.
      return ReadFileDigests(sec_hash_, path);
    } catch (const Exception& failure) {
      Error(line, "cannot read " + shown + ": " + failure.what());
      return std::nullopt;
    }
  }

  // A file named in UTF-8 where the server looks for Shift-JIS bytes.
  std::string Utf8NameHint(const std::string& decoded) const {
    // The hint applies only where file names are bytes and the name is not ASCII. It is given only
    // when the UTF-8 spelling of the name exists under the served root.
    if (!FileNamesAreBytes() || IsAsciiName(decoded)) return "";
    const std::string utf8 = Utf8OfShiftJis(decoded);
    const std::u8string utf8_name(utf8.begin(), utf8.end());
    std::error_code error;
    if (!std::filesystem::exists(ServedRoot() / std::filesystem::path(utf8_name), error)) return "";
    return ". A file of that name in UTF-8 is there: servers look for its Shift-JIS bytes, so name it by them (convmv "
           "-f utf8 -t cp932), as publish_upinfo --content-addressed does";
  }

  void CheckUrl(size_t line, const std::string& url) {
    const TUrlParts parts = SplitUrl(url);
    // The error does not stop the download's other checks.
    if (!SchemeIsSupported(parts.scheme) || parts.host.empty()) {
      Error(line, "game starters fetch http:// and https:// URLs with a host only");
    }
  }

  void CheckFingerprint(size_t line, const std::string& fingerprint, const TFileDigests& digests, const char* effect) {
    // The fingerprint text must equal, byte for byte, the one made from the served file's SHA-1
    // digest.
    const std::string actual = FingerprintText(*digests.sha1);
    if (fingerprint == actual) return;
    Error(line, "the fingerprint " + Utf8OfShiftJis(fingerprint) + " is not the file's, " + actual +
                    ": game starters built without the key " + effect);
  }

  void CheckDownload(size_t line, const TUpdateCommand& command) {
    CheckUrl(line, command.field);
    const std::string name = UrlToFileName(command.field);
    // A refused name stops the download's checks, because the program ends the run at that line.
    if (!NameAccepted(line, [&] { LocalFileOf(kSomeWorkFolder, command.field); })) return;
    // The file is recorded before it is looked up on the server, so a missing file still counts as
    // downloaded for CheckStart and CheckChunkIndex. Those methods then do not report it a second
    // time.
    downloaded_.insert(SumFileName(name));
    // Upper-casing folds letter case: "Game.DAT" and "game.dat" give one key, as they name one
    // file in a Windows work folder.
    const std::string folded = UpperCase(WideToUtf8(*DecodeShiftJisName(name)));
    if (const auto earlier = downloads_.find(folded); earlier != downloads_.end()) {
      const TUpdateCommand first = ParseUpdateCommand(lines_[earlier->second - 1]);
      // The same URL again is only a repeat, so it gets a warning. Another URL with the same
      // folded name overwrites the file, so it is an error.
      if (first.field == command.field) {
        Warn(line, "downloads the file of line " + std::to_string(earlier->second) + " again");
      } else {
        Error(line, "writes the same file of the game's folder as line " + std::to_string(earlier->second) +
                        " (letter case aside): one overwrites the other");
      }
    } else {
      downloads_.emplace(folded, line);
    }
    const std::optional<TFileDigests> digests = ServedFile(line, command.field);
    if (!digests) return;
    served_[SumFileName(name)] = *digests;
    // Both the size and the SHA-256 must match what the SUM line names.
    const TExpectedContent* expected = signed_lines_->Find(name);
    if (digests->size != expected->size || digests->sha256 != expected->sha256) {
      Error(line, "the file (" + std::to_string(digests->size) + " bytes, SHA-256 " +
                      HexText(digests->sha256->data(), digests->sha256->size()) +
                      ") is not the one its SUM line names (" + std::to_string(expected->size) + " bytes, " +
                      HexText(expected->sha256.data(), expected->sha256.size()) +
                      "): game starters built with the key keep the old file (" +
                      WideToUtf8(L"通信失敗 : 200 受信したファイルの内容が SUM 行と一致しません") + ")");
    }
    // The fingerprint is checked even when the SUM comparison failed, so both faults can be
    // reported.
    CheckFingerprint(line, command.fingerprint, *digests, "fetch it at every run");
  }

  // What game starters make of a CHK line: they fetch the index, check its
  // SHA-256 and read it, and build the new file from the old one by it. A
  // fault costs the players a whole download, not the update: a warning.
  void CheckChunkIndex(size_t line, const TUpdateCommand& command) {
    std::string name;
    // ReadChunkIndexFields also fills name, the file the CHK line is about.
    const std::optional<TChunkIndexSource> source = ReadChunkIndexFields(command, name);
    if (!source) return;  // the signed lines' rules refused it already
    const auto served = served_.find(SumFileName(name));
    // No served digests: if the DLD line exists but its file was missing, the error is already at
    // that line; otherwise the chunk index has no download to serve.
    if (served == served_.end()) {
      if (!downloaded_.count(SumFileName(name))) {
        Warn(line, "no DLD line downloads " + Utf8OfShiftJis(name) + ": game starters do not use its chunk index");
      }
      return;
    }
    const std::string whole = ": game starters fetch the whole file instead";
    // The Warning kind is passed because a chunk index fault costs only a full download.
    const std::optional<std::string> decoded = ServedPathOf(line, source->url, TFindingKind::Warning);
    if (!decoded) return;
    std::filesystem::path path;
    try {
      path = ServedPath(ServedRoot(), *decoded);
    } catch (const std::exception& error) {
      return Warn(line, std::string("the server holds no chunk index for it: ") + error.what() + whole);
    }
    const TFileDigests& file = served->second;
    std::ifstream in(path, std::ios::binary);
    if (!in) return Warn(line, "the chunk index is missing: " + Utf8OfShiftJis(*decoded) + whole);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The index's bytes must hash to the SHA-256 on the CHK line before the index is parsed.
    if (Sha256Of(bytes) != source->sha256) {
      return Warn(line, "the chunk index is not the one its CHK line names (its SHA-256 is " +
                            HexText(Sha256Of(bytes).data(), 32) + ")" + whole);
    }
    try {
      // The index is parsed under the cap for this file's size, then checked against the served
      // file's size and, when known, its SHA-256.
      const TChunkIndex index = ParseChunkIndex(bytes, ChunkIndexCap(file.size));
      if (index.file_size != file.size || (file.sha256 && index.file_sha256 != *file.sha256)) {
        Warn(line, "the chunk index describes another version of " + Utf8OfShiftJis(name) +
                       " than the one served: game starters build a file that fails its check, then fetch the "
                       "whole file");
      }
    } catch (const EChunkIndex& refused) {
      Warn(line, "game starters refuse the chunk index (" + WideToUtf8(refused.Message()) + ")" + whole);
    }
  }

  void CheckStart(size_t line, const TUpdateCommand& command) {
    // The start name must pass the program's own check before anything else.
    if (!NameAccepted(line, [&] { StartFileOf(kSomeWorkFolder, command.field); })) return;
    const auto served = served_.find(SumFileName(command.field));
    // A download whose file is missing has its error at its own line.
    if (served == served_.end() && downloaded_.count(SumFileName(command.field))) return;
    if (served == served_.end()) {
      Warn(line, "no DLD line before it downloads " + Utf8OfShiftJis(command.field) +
                     ": it must already be in every player's game folder, as its SUM line says; the check cannot see "
                     "it" +
                     (LaterDownload(line, command.field) ? " (a DLD line after it downloads it: the start checks "
                                                           "the copy the player had before)"
                                                         : ""));
      return;
    }
    CheckFingerprint(line, command.fingerprint, served->second, "do not start it");
  }

  bool LaterDownload(size_t line, const std::string& name) const {
    // The scan starts at index line, which is the line after this OPN line, since line is 1-based.
    for (size_t i = line; i < lines_.size(); ++i) {
      const TUpdateCommand command = ParseUpdateCommand(lines_[i]);
      if (command.kind == TCommandKind::Download && SumFileName(UrlToFileName(command.field)) == SumFileName(name)) {
        return true;
      }
    }
    return false;
  }

  const TUploadToCheck& upload_;
  const std::vector<std::string> lines_;
  std::optional<TSignedUpdateLines> signed_lines_;
  std::vector<TFinding> findings_;
  TSecHash sec_hash_;
  // The key is the upper-cased decoded name, and the value is the first DLD line that wrote it.
  std::map<std::string, size_t> downloads_;       // file of the work folder, letter case aside -> its first DLD line
  std::map<std::string, TFileDigests> served_;  // by SUM name: the downloads' files as served
  std::set<std::string> downloaded_;              // SUM names of the files that DLD lines before download
};

}  // namespace

// Each call builds a fresh checker, so no findings or maps carry over between uploads.
std::vector<TFinding> CheckUpload(const TUploadToCheck& upload) { return TUploadChecker(upload).Run(); }

bool HasErrors(const std::vector<TFinding>& findings) {
  // Returns true as soon as one finding is an error; warnings alone give false.
  return std::any_of(findings.begin(), findings.end(),
                     [](const TFinding& finding) { return finding.kind == TFindingKind::Error; });
}

}  // namespace gs
