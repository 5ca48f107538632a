#include "core/exceptions.h"

#include "core/text.h"

namespace gs {

const char* Exception::what() const noexcept {
  if (what_.empty()) what_ = WideToUtf8(message_);
  return what_.c_str();
}

std::wstring InOutErrorMessage(int error_code) {
  switch (error_code) {
    case 2: return L"ファイルが見つかりません";
    case 3: return L"不正なファイル名です";
    case 4: return L"オープンしたファイルが多すぎます";
    case 5: return L"ファイルへのアクセスが拒否されました";
    case 100: return L"ファイルの末尾以降を読み込みました";
    case 101: return L"ディスクがいっぱいです";
    case 106: return L"入力値が数値ではありません";
    default: return L"I/O エラー (" + std::to_wstring(error_code) + L")";
  }
}

EInOutError::EInOutError(int error_code)
    : Exception(InOutErrorMessage(error_code)), error_code_(error_code) {}

EFOpenError::EFOpenError(const std::wstring& file_name)
    : Exception(L"ファイル " + file_name + L" は開けません") {}

EFCreateError::EFCreateError(const std::wstring& file_name)
    : Exception(L"ファイル " + file_name + L" を作成できません") {}

}  // namespace gs

namespace gs {

std::wstring ExceptionReportText(const std::wstring& message) {
  if (message.empty()) return message;
  const wchar_t last = message.back();
  // Any character outside ASCII is written in code page 932 with a first byte
  // of 0x81 or above (a character it cannot hold becomes "?"), so only ASCII
  // needs a real comparison.
  const bool after_full_stop = static_cast<uint32_t>(last) >= 0x80 || last > L'.';
  return after_full_stop ? message + L"." : message;
}

}  // namespace gs
