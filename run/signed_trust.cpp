/*
 * Decides whether a fetched update information file may be carried out and whether each downloaded
 * or started file is the one it names. LoadLines runs the whole gate in turn: the signature file
 * is fetched, the information bytes are read under a cap and checked against the built-in key,
 * then the signed lines are read and matched to the URL, the day and the serial record.
 * signed_lines_ is set only once every step holds. DownloadIsCurrent, DownloadCheck and
 * StartFileMatches all look up their SUM entry there, so they find nothing before a file is
 * accepted or after BeginRun clears it.
 */
#include "run/signed_trust.h"

#include <utility>

#include "core/exceptions.h"
#include "core/system/shift_jis_text.h"
#include "core/system/signature_check.h"
#include "core/text.h"
#include "run/service_site_text.h"
#include "run/work_folder.h"
#include "signing/der_signature.h"
#include "signing/publisher_key.h"
#include "update_info/accepted_serial.h"
#include "update_info/local_names.h"
#include "update_info/update_script_lines.h"

namespace gs {
namespace {

// A DER P-256 signature has at most 72 bytes.
constexpr uint64_t kMaxSignatureBytes = 1024;
// Limit on how much of the serial record is read.
constexpr uint64_t kMaxAcceptedSerialBytes = 64;
// Appended to the information file's URL to give the URL of its signature.
constexpr char kSignatureSuffix[] = ".sig";

// The box for any refusal other than an expired file; it ends with the service site line.
std::wstring UnverifiedText(const std::wstring& service_site_url) {
  return L"アップデート情報ファイルの署名を確認できなかったため、更新を中止しました。ファイルが壊れているか、通信の途中で書き換えられた可能性があります。\r\n"
         L"ゲームのファイルは変更していません。\r\n" +
         SeeServiceSiteText(service_site_url);
}

// A separate box for a past EXP day, since the likely cause is the PC's clock rather than the
// file.
std::wstring ExpiredText(const std::wstring& service_site_url) {
  return L"アップデート情報ファイルの有効期限が過ぎているため、更新を中止しました。パソコンの日付と時刻が正しく設定されているか確認してください。\r\n"
         L"ゲームのファイルは変更していません。\r\n" +
         SeeServiceSiteText(service_site_url);
}

// YYYYMMDD, as the EXP line writes a day.
std::wstring DayText(const std::chrono::year_month_day& day) {
  // The year is widened to int64 before it is multiplied, and the month and day fill the last four
  // digits.
  const auto number = static_cast<int64_t>(static_cast<int>(day.year())) * 10000 +
                      static_cast<unsigned>(day.month()) * 100 + static_cast<unsigned>(day.day());
  return DecimalText(number);
}

// Serials are shown in decimal in the refusal text.
std::wstring SerialText(uint64_t serial) { return DecimalText(static_cast<int64_t>(serial)); }

}  // namespace

// Copying services copies its references, so this object works through the same view, fetcher and
// files as the run; only the site URL is kept from settings.
TSignedTrust::TSignedTrust(const TRunServices& services, const TRunSettings& settings, std::string publisher_key_pem,
                           TUtcToday utc_today)
    : services_(services),
      service_site_url_(settings.service_site_url),
      publisher_key_pem_(std::move(publisher_key_pem)),
      utc_today_(std::move(utc_today)) {}

// Returns std::nullopt_t so that any method returning an optional can end with return Refuse(...).
std::nullopt_t TSignedTrust::Refuse(const std::wstring& why, const std::wstring& box) {
  services_.view.AddStatus(L"アップデート情報ファイルを確認できません: " + why);
  services_.view.ShowMessage(box);
  return std::nullopt;
}

std::nullopt_t TSignedTrust::RefuseUnverified(const std::wstring& why) {
  return Refuse(why, UnverifiedText(service_site_url_));
}

// Nothing is parsed before the signature has vouched for the exact bytes read. Each failing step
// has already shown its box, so every refusal here gives a bare nullopt.
std::optional<std::vector<std::string>> TSignedTrust::LoadLines(const std::wstring& path, const std::string& url) {
  const std::string signature_url = url + kSignatureSuffix;
  const std::wstring signature_file = LocalFileOf(services_.work_dir, signature_url);
  if (!FetchSignature(signature_url, signature_file)) {
    // Also covers an answer that was not written whole or left no file.
    return RefuseUnverified(L"署名ファイルを取得できませんでした (" + DecodeShiftJis(signature_url) + L")");
  }
  const std::optional<std::string> info = services_.files.Read(path, kMaxUpdateInformationBytes);
  // A nullopt from the capped read is reported as an oversized file.
  if (!info) return RefuseUnverified(L"アップデート情報ファイルが大きすぎます");
  if (const std::optional<std::wstring> fault = SignatureFault(*info, signature_file)) return RefuseUnverified(*fault);

  std::vector<std::string> lines = UpdateScriptLines(*info);
  std::optional<TSignedUpdateLines> signed_lines = ReadLinesFor(lines, url);
  // ReadLinesFor and SerialAccepted have already shown their own refusal.
  if (!signed_lines || !SerialAccepted(signed_lines->serial)) return std::nullopt;
  signed_lines_ = std::move(signed_lines);
  return lines;
}

std::optional<TSignedUpdateLines> TSignedTrust::ReadLinesFor(const std::vector<std::string>& lines,
                                                             const std::string& url) {
  // Filled by ReadSignedUpdateLines; its subject is appended only when non-empty.
  TSignedLinesFault fault;
  std::optional<TSignedUpdateLines> signed_lines = ReadSignedUpdateLines(lines, fault);
  if (!signed_lines) {
    return RefuseUnverified(fault.subject.empty() ? fault.text : fault.text + L": " + DecodeShiftJis(fault.subject));
  }
  // Signed for another game, channel or server: never carried out here.
  if (!signed_lines->IsFor(url)) {
    return RefuseUnverified(L"このプログラムのためのアップデート情報ではありません (FOR 行に " + DecodeShiftJis(url) +
                            L" がありません)");
  }
  // A file with no EXP line never expires. Today must be strictly later than the day, so the EXP
  // day itself is still valid.
  if (signed_lines->last_valid_day && utc_today_() > *signed_lines->last_valid_day) {
    return Refuse(L"有効期限が過ぎています (EXP " + DayText(*signed_lines->last_valid_day) + L")",
                  ExpiredText(service_site_url_));
  }
  return signed_lines;
}

// For example, with 5 on record a serial of 4 is refused, 5 is accepted and leaves the record as
// it is, and 6 is accepted and recorded. With no record, any serial is accepted and recorded.
bool TSignedTrust::SerialAccepted(uint64_t serial) {
  const std::wstring record = services_.work_dir + kAcceptedSerialFileName;
  const std::optional<uint64_t> accepted = ReadAcceptedSerial(record);
  if (accepted && serial < *accepted) {
    RefuseUnverified(L"古いアップデート情報です (通し番号 " + SerialText(serial) + L"、受け入れ済み " +
                     SerialText(*accepted) + L")");
    return false;
  }
  if (!accepted || serial > *accepted) RecordAcceptedSerial(record, serial);
  return true;
}

// The signature body is capped at kMaxSignatureBytes. A written fetch alone is not enough; the
// local file must also exist.
bool TSignedTrust::FetchSignature(const std::string& signature_url, const std::wstring& signature_file) {
  const TBodyCheck signature_check = TBodyCheck::AtMost(kMaxSignatureBytes);
  return services_.fetcher.Fetch({signature_url, signature_file, &signature_check}).end == TFetchEnd::kWritten &&
         services_.files.Exists(signature_file);
}

// The checks run in a fixed order: DER form, then the built-in PEM key (parsed on each call), then
// the signature over info.
std::optional<std::wstring> TSignedTrust::SignatureFault(const std::string& info, const std::wstring& signature_file) {
  const std::optional<std::string> signature_der = services_.files.Read(signature_file, kMaxSignatureBytes);
  // A failed read, for example one over the cap, is reported like a malformed signature.
  const std::optional<TP256Signature> signature =
      signature_der ? P256SignatureOfDer(*signature_der) : std::nullopt;
  if (!signature) return L"署名の形式が正しくありません";
  const std::optional<TP256PublicKey> key = P256KeyOfPem(publisher_key_pem_);
  if (!key) return L"組み込みの公開鍵を読めません";
  if (!P256SignatureMatches(*key, info, *signature)) return L"署名が一致しません";
  return std::nullopt;
}

// A missing record gives nullopt with no status line. An unreadable or unparsable record also
// gives nullopt, but is logged.
std::optional<uint64_t> TSignedTrust::ReadAcceptedSerial(const std::wstring& path) {
  if (!services_.files.Exists(path)) return std::nullopt;
  std::optional<uint64_t> serial;
  try {
    const std::optional<std::string> text = services_.files.Read(path, kMaxAcceptedSerialBytes);
    if (text) serial = AcceptedSerialOfText(*text);
  } catch (const Exception&) {
    // Unreadable counts as damaged.
  }
  // A damaged record must not keep the player from updating: the file is
  // taken as the first signed one, and the record made anew.
  if (!serial) services_.view.AddStatus(L"通し番号の記録が壊れているため、記録し直します: " + path);
  return serial;
}

// Only EFCreateError is caught here; other exceptions from the write reach the caller.
void TSignedTrust::RecordAcceptedSerial(const std::wstring& path, uint64_t serial) {
  try {
    services_.files.WriteAtomically(path, AcceptedSerialText(serial));
  } catch (const EFCreateError&) {
    // The update itself is sound; only the guard against older files waits
    // for the next run.
    services_.view.AddStatus(L"通し番号を記録できません: " + path);
  }
}

// A null expected entry never matches, and both the size and the SHA-256 must be equal.
bool TSignedTrust::ContentMatches(const TFileDigests& digests, const TExpectedContent* expected) {
  return expected && digests.size == expected->size && digests.sha256 == expected->sha256;
}

bool TSignedTrust::DownloadIsCurrent(const TFileDigests& local_digests, const std::string& url,
                                     const std::string&) {
  // Looked up by the file name taken from the URL; the fingerprint plays no part in this trust.
  return ContentMatches(local_digests, signed_lines_ ? signed_lines_->Find(UrlToFileName(url)) : nullptr);
}

bool TSignedTrust::StartFileMatches(const TFileDigests& digests, const TUpdateCommand& command) {
  // A start line is looked up by its field as written, not by a name derived from a URL.
  return ContentMatches(digests, signed_lines_ ? signed_lines_->Find(command.field) : nullptr);
}

std::optional<TBodyCheck> TSignedTrust::DownloadCheck(const std::string& url) const {
  const TExpectedContent* expected = signed_lines_ ? signed_lines_->Find(UrlToFileName(url)) : nullptr;
  // Every download has its SUM line (checked when the file was loaded); a
  // body that nothing vouches for is never kept (no body has an all-zero
  // SHA-256).
  if (!expected) return TBodyCheck::Exactly(TExpectedContent{});
  // The body must have exactly the SUM line's size and SHA-256.
  return TBodyCheck::Exactly(*expected);
}

}  // namespace gs
