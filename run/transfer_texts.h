// What the status label shows of a transfer: while it runs, and how it
// ended, made from the transfer's outcome.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "httpcli/byte_ranges.h"
#include "httpcli/transfer_outcome.h"

namespace gs {

// 「受信中」, or what it continues: 「受信中 (続きから: N バイト受信済み)」.
std::wstring ReceivingText(const std::optional<TRangeRequest>& range);
// 「N バイト受信完了」 while the body comes.
std::wstring ReceivedSoFarText(int64_t count);
// 「受信 N バイト」: the file written.
std::wstring ReceivedText(int64_t size);
// A file built from the local file's chunks and fetched byte ranges, while
// it is built: 「差分受信中: N / M バイト」, N the bytes fetched so far, M the
// file's; and once written: 「差分受信 N バイト (全体 M バイト)」.
std::wstring DeltaReceivingText(int64_t fetched, int64_t file_size);
std::wstring DeltaReceivedText(int64_t fetched, int64_t file_size);
// While the chunk index is fetched and the local file cut into chunks.
inline constexpr wchar_t kDeltaPreparingText[] = L"差分を確認中";
// 「通信失敗 : <status> <reason>」.
std::wstring TransferFailureText(int status_code, const std::wstring& reason);
// The failure text of an outcome other than the whole body: the status and
// the reason phrase, or for a cut-short answer why it is not whole.
std::wstring OutcomeFailureText(const TTransferOutcome& outcome);

// The reason of a whole body that is not the file its line names.
inline constexpr wchar_t kContentMismatchText[] = L"受信したファイルの内容が SUM 行と一致しません";

}  // namespace gs
