/*
 * Builds the Japanese status-label texts of a transfer from counts and outcomes, writing the
 * numbers in decimal.
 */
#include "run/transfer_texts.h"

#include "core/system/shift_jis_text.h"
#include "core/text.h"

namespace gs {

std::wstring ReceivingText(const std::optional<TRangeRequest>& range) {
  if (!range) return L"受信中";
  // range->from is the number of bytes already kept, so the text shows where the transfer resumes.
  return L"受信中 (続きから: " + DecimalText(range->from) + L" バイト受信済み)";
}

std::wstring ReceivedSoFarText(int64_t count) { return DecimalText(count) + L"バイト受信完了"; }

std::wstring ReceivedText(int64_t size) { return L"受信 " + DecimalText(size) + L" バイト"; }

std::wstring DeltaReceivingText(int64_t fetched, int64_t file_size) {
  return L"差分受信中: " + DecimalText(fetched) + L" / " + DecimalText(file_size) + L" バイト";
}

std::wstring DeltaReceivedText(int64_t fetched, int64_t file_size) {
  return L"差分受信 " + DecimalText(fetched) + L" バイト (全体 " + DecimalText(file_size) + L" バイト)";
}

std::wstring TransferFailureText(int status_code, const std::wstring& reason) {
  return L"通信失敗 : " + DecimalText(status_code) + L" " + reason;
}

// A cut-short outcome uses its own wide cut_reason; any other outcome uses the server's reason
// phrase, decoded from Shift JIS.
std::wstring OutcomeFailureText(const TTransferOutcome& outcome) {
  const bool cut_short = outcome.end == TTransferEnd::kCutShort;
  return TransferFailureText(outcome.status_code,
                             cut_short ? outcome.cut_reason : DecodeShiftJis(outcome.reason_phrase));
}

}  // namespace gs
