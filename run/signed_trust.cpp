#include "run/signed_trust.h"

#include <utility>

#include "core/exceptions.h"
#include "core/system/shift_jis_text.h"
#include "core/system/signature_check.h"
#include "core/text.h"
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
constexpr uint64_t kMaxAcceptedSerialBytes = 64;
constexpr char kSignatureSuffix[] = ".sig";

std::wstring UnverifiedText(const std::wstring& service_site_url) {
  return L"アップデート情報ファイルの署名を確認できなかったため、更新を中止しました。ファイルが壊れているか、通信の途中で書き換えられた可能性があります。\r\n"
         L"ゲームのファイルは変更していません。\r\n"
         L"最新情報を" +
         service_site_url + L"にてご確認下さい。";
}

std::wstring SerialText(uint64_t serial) { return DecimalText(static_cast<int64_t>(serial)); }

}  // namespace

TSignedTrust::TSignedTrust(const TRunServices& services, std::string publisher_key_pem,
                           std::wstring service_site_url)
    : services_(services),
      publisher_key_pem_(std::move(publisher_key_pem)),
      service_site_url_(std::move(service_site_url)) {}

const TBodyCheck* TSignedTrust::UpdateInformationCheck() const {
  static const TBodyCheck check = TBodyCheck::AtMost(kMaxUpdateInformationBytes);
  return &check;
}

std::nullopt_t TSignedTrust::Refuse(const std::wstring& why) {
  services_.view.AddStatus(L"アップデート情報ファイルを確認できません: " + why);
  services_.view.ShowMessage(UnverifiedText(service_site_url_));
  return std::nullopt;
}

std::optional<std::vector<std::string>> TSignedTrust::LoadLines(const std::wstring& path, const std::string& url) {
  const std::string signature_url = url + kSignatureSuffix;
  const std::wstring signature_file = LocalFileOf(services_.work_dir, signature_url);
  if (!FetchSignature(signature_url, signature_file)) {
    return Refuse(L"署名ファイルを取得できませんでした (" + DecodeShiftJis(signature_url) + L")");
  }
  const std::optional<std::string> info = services_.files.Read(path, kMaxUpdateInformationBytes);
  if (!info) return Refuse(L"アップデート情報ファイルが大きすぎます");
  if (const std::optional<std::wstring> fault = SignatureFault(*info, signature_file)) return Refuse(*fault);

  std::vector<std::string> lines = UpdateScriptLines(*info);
  TSignedLinesFault fault;
  std::optional<TSignedUpdateLines> signed_lines = ReadSignedUpdateLines(lines, fault);
  if (!signed_lines) {
    return Refuse(fault.subject.empty() ? fault.text : fault.text + L": " + DecodeShiftJis(fault.subject));
  }
  const std::wstring record = services_.work_dir + kAcceptedSerialFileName;
  const std::optional<uint64_t> accepted = ReadAcceptedSerial(record);
  if (accepted && signed_lines->serial < *accepted) {
    return Refuse(L"古いアップデート情報です (通し番号 " + SerialText(signed_lines->serial) + L"、受け入れ済み " +
                  SerialText(*accepted) + L")");
  }
  if (!accepted || signed_lines->serial > *accepted) RecordAcceptedSerial(record, signed_lines->serial);
  signed_lines_ = std::move(signed_lines);
  return lines;
}

bool TSignedTrust::FetchSignature(const std::string& signature_url, const std::wstring& signature_file) {
  const TBodyCheck signature_check = TBodyCheck::AtMost(kMaxSignatureBytes);
  return services_.fetcher.Fetch(signature_url, signature_file, &signature_check) &&
         services_.files.Exists(signature_file);
}

std::optional<std::wstring> TSignedTrust::SignatureFault(const std::string& info, const std::wstring& signature_file) {
  const std::optional<std::string> signature_der = services_.files.Read(signature_file, kMaxSignatureBytes);
  const std::optional<TP256Signature> signature =
      signature_der ? P256SignatureOfDer(*signature_der) : std::nullopt;
  if (!signature) return L"署名の形式が正しくありません";
  const std::optional<TP256PublicKey> key = P256KeyOfPem(publisher_key_pem_);
  if (!key) return L"組み込みの公開鍵を読めません";
  if (!P256SignatureMatches(*key, info, *signature)) return L"署名が一致しません";
  return std::nullopt;
}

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

void TSignedTrust::RecordAcceptedSerial(const std::wstring& path, uint64_t serial) {
  try {
    services_.files.WriteAtomically(path, AcceptedSerialText(serial));
  } catch (const EFCreateError&) {
    // The update itself is sound; only the guard against older files waits
    // for the next run.
    services_.view.AddStatus(L"通し番号を記録できません: " + path);
  }
}

bool TSignedTrust::ContentMatches(const std::wstring& path, const TExpectedContent* expected) {
  if (!expected) return false;
  const TFileDigests digests = services_.files.Digests(path);
  return digests.size == expected->size && digests.sha256 == expected->sha256;
}

bool TSignedTrust::DownloadIsCurrent(const std::wstring& local, const std::string& url, const std::string&) {
  return ContentMatches(local, signed_lines_ ? signed_lines_->Find(UrlToFileName(url)) : nullptr);
}

bool TSignedTrust::StartFileMatches(const std::wstring& path, const TUpdateCommand& command) {
  return ContentMatches(path, signed_lines_ ? signed_lines_->Find(command.field) : nullptr);
}

std::optional<TBodyCheck> TSignedTrust::DownloadCheck(const std::string& url) const {
  const TExpectedContent* expected = signed_lines_ ? signed_lines_->Find(UrlToFileName(url)) : nullptr;
  // Every download has its SUM line (checked when the file was loaded); a
  // body that nothing vouches for is never kept (no body has an all-zero
  // SHA-256).
  if (!expected) return TBodyCheck::Exactly(TExpectedContent{});
  return TBodyCheck::Exactly(*expected);
}

}  // namespace gs
