// Signed update information, for a game starter built with a publisher's key:
// the signature of the update information file, its serial against the one
// accepted last, and the size and SHA-256 by which downloads and starts are
// checked in place of the fingerprint.
#include <windows.h>

#include "app/build_settings.h"
#include "app/main_form.h"
#include "app/publisher_key_setting.h"
#include "core/screen_cursor.h"
#include "core/system/read_only_file.h"
#include "core/system/signature_check.h"
#include "core/text.h"
#include "digest/file_digests.h"
#include "signing/der_signature.h"
#include "signing/publisher_key.h"
#include "update_info/accepted_serial.h"
#include "update_info/local_names.h"
#include "update_info/update_script_lines.h"
#include "win32/system/atomic_file.h"
#include "win32/system/file_exists.h"
#include "win32/system/shift_jis.h"
#include "win32/ui/dialogs.h"

namespace gs {
namespace {

// Update information is a few lines per file; a larger answer is no such file
// and is not taken into memory.
constexpr uint64_t kMaxUpdateInformationBytes = uint64_t{1} << 20;
// A DER P-256 signature has at most 72 bytes.
constexpr uint64_t kMaxSignatureBytes = 1024;
constexpr uint64_t kMaxAcceptedSerialBytes = 64;
constexpr char kSignatureSuffix[] = ".sig";

std::wstring UnverifiedText() {
  return L"アップデート情報ファイルの署名を確認できなかったため、更新を中止しました。ファイルが壊れているか、通信の途中で書き換えられた可能性があります。\r\n"
         L"ゲームのファイルは変更していません。\r\n"
         L"最新情報を" +
         std::wstring(kServiceSiteUrl) + L"にてご確認下さい。";
}

// The file's bytes, or nullopt when it holds more than max_size bytes.
std::optional<std::string> ReadSmallFile(const std::wstring& path, uint64_t max_size) {
  ReadOnlyFile file{std::filesystem::path(path)};
  const uint64_t size = file.Size();
  if (size > max_size) return std::nullopt;
  std::string bytes(static_cast<size_t>(size), '\0');
  if (size > 0) file.Read(bytes.data(), bytes.size());
  file.Close();
  return bytes;
}

// Whether a file is the expected one; read once, under the hourglass.
bool ContentMatches(TSecHash& sec_hash, const std::wstring& path, const TExpectedContent* expected) {
  if (!expected) return false;
  TFileDigests digests;
  SetScreenCursor(crHourGlass);
  try {
    digests = ReadFileDigests(sec_hash, std::filesystem::path(path));
  } catch (...) {
    SetScreenCursor(crDefault);
    throw;
  }
  SetScreenCursor(crDefault);
  return digests.size == expected->size && digests.sha256 == expected->sha256;
}

}  // namespace

const TBodyCheck* TMainForm::UpdateInformationCheck() const {
  static const TBodyCheck check = TBodyCheck::AtMost(kMaxUpdateInformationBytes);
  return kSignedUpdates ? &check : nullptr;
}

bool TMainForm::LoadSignedScript(const std::wstring& path, const std::string& url) {
  const auto refuse = [this](const std::wstring& why) {
    AddStatus(L"アップデート情報ファイルを確認できません: " + why);
    ShowMessage(UnverifiedText());
    return false;
  };
  const TBodyCheck signature_check = TBodyCheck::AtMost(kMaxSignatureBytes);
  const std::string signature_url = url + kSignatureSuffix;
  if (!DownloadFile(signature_url, &signature_check) || !FileExists(LocalFileOf(signature_url))) {
    return refuse(L"署名ファイルを取得できませんでした (" + DecodeShiftJis(signature_url) + L")");
  }
  const std::optional<std::string> info = ReadSmallFile(path, kMaxUpdateInformationBytes);
  if (!info) return refuse(L"アップデート情報ファイルが大きすぎます");
  const std::optional<std::string> signature_der = ReadSmallFile(LocalFileOf(signature_url), kMaxSignatureBytes);
  const std::optional<TP256Signature> signature =
      signature_der ? P256SignatureOfDer(*signature_der) : std::nullopt;
  if (!signature) return refuse(L"署名の形式が正しくありません");
  const std::optional<TP256PublicKey> key = P256KeyOfPem(kPublisherKeyPem);
  if (!key) return refuse(L"組み込みの公開鍵を読めません");
  if (!P256SignatureMatches(*key, *info, *signature)) return refuse(L"署名が一致しません");

  std::vector<std::string> lines = UpdateScriptLines(*info);
  TSignedLinesFault fault;
  std::optional<TSignedUpdateLines> signed_lines = ReadSignedUpdateLines(lines, fault);
  if (!signed_lines) {
    return refuse(fault.subject.empty() ? fault.text : fault.text + L": " + DecodeShiftJis(fault.subject));
  }
  const std::wstring state = FWorkDir + kAcceptedSerialFileName;
  const std::optional<uint64_t> accepted = ReadAcceptedSerial(state);
  if (accepted && signed_lines->serial < *accepted) {
    return refuse(L"古いアップデート情報です (通し番号 " + DecimalText(static_cast<int64_t>(signed_lines->serial)) +
                  L"、受け入れ済み " + DecimalText(static_cast<int64_t>(*accepted)) + L")");
  }
  if (!accepted || signed_lines->serial > *accepted) RecordAcceptedSerial(state, signed_lines->serial);
  FSignedLines = std::move(signed_lines);
  ShowScript(std::move(lines));
  return true;
}

std::optional<uint64_t> TMainForm::ReadAcceptedSerial(const std::wstring& path) {
  if (!FileExists(path)) return std::nullopt;
  std::optional<uint64_t> serial;
  try {
    const std::optional<std::string> text = ReadSmallFile(path, kMaxAcceptedSerialBytes);
    if (text) serial = AcceptedSerialOfText(*text);
  } catch (const Exception&) {
    // Unreadable counts as damaged.
  }
  // A damaged record must not keep the player from updating: the file is
  // taken as the first signed one, and the record made anew.
  if (!serial) AddStatus(L"通し番号の記録が壊れているため、記録し直します: " + path);
  return serial;
}

void TMainForm::RecordAcceptedSerial(const std::wstring& path, uint64_t serial) {
  try {
    WriteFileAtomically(path, AcceptedSerialText(serial));
  } catch (const EFCreateError&) {
    // The update itself is sound; only the guard against older files waits
    // for the next run.
    AddStatus(L"通し番号を記録できません: " + path);
  }
}

bool TMainForm::LocalFileIsCurrent(const std::wstring& local, const std::string& url,
                                   const std::string& fingerprint) {
  if (!kSignedUpdates) return FileFingerprint(local) == fingerprint;
  return ContentMatches(SecHash1, local, FSignedLines ? FSignedLines->Find(UrlToFileName(url)) : nullptr);
}

bool TMainForm::StartFileMatches(const std::wstring& path, const TUpdateCommand& command) {
  if (!kSignedUpdates) return FileFingerprint(path) == command.fingerprint;
  return ContentMatches(SecHash1, path, FSignedLines ? FSignedLines->Find(command.field) : nullptr);
}

std::optional<TBodyCheck> TMainForm::DownloadCheckOf(const std::string& url) const {
  if (!kSignedUpdates) return std::nullopt;
  const TExpectedContent* expected = FSignedLines ? FSignedLines->Find(UrlToFileName(url)) : nullptr;
  // Every download has its SUM line (checked when the file was loaded); a
  // body that nothing vouches for is never kept (no body has an all-zero
  // SHA-256).
  if (!expected) return TBodyCheck::Exactly(TExpectedContent{});
  return TBodyCheck::Exactly(*expected);
}

}  // namespace gs
