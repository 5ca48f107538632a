#include "run/download_try.h"

#include "run/transfer_texts.h"

namespace gs {
namespace {

// A file that is not the one its line names: continued from kept bytes, the
// kept bytes may be what is wrong, so the whole body is asked for once.
TTryEnd Refused(bool continued) {
  return {continued ? TFetchEnd::kStartOver : TFetchEnd::kFailed, TPartialFate::kDiscard};
}

TTryEnd Broken(const TTryFacts& facts) {
  if (!facts.keeps_parts || !facts.can_continue || facts.file_bytes == 0) {
    return {TFetchEnd::kFailed, TPartialFate::kDiscard};
  }
  // Aborted: kept for the next run, never continued within this one.
  if (facts.aborted || facts.bytes_added == 0) return {TFetchEnd::kFailed, TPartialFate::kKeep};
  return {TFetchEnd::kPartKept, TPartialFate::kKeep};
}

}  // namespace

TTryEnd EndOfTry(const TTryFacts& facts) {
  const bool continued = facts.body == TAnswerBody::kRest;
  switch (facts.body) {
    case TAnswerBody::kStartOver: return {TFetchEnd::kStartOver, TPartialFate::kDiscard};
    case TAnswerBody::kNotTheFile:
      // The kept bytes were let alone: they wait for the next try.
      return {TFetchEnd::kFailed, facts.keeps_parts && facts.file_bytes > 0 ? TPartialFate::kKeep
                                                                            : TPartialFate::kDiscard};
    case TAnswerBody::kRest:
    case TAnswerBody::kWhole: break;
  }
  if (facts.write_failed) return {TFetchEnd::kFailed, TPartialFate::kDiscard};
  if (facts.overflowed) return Refused(continued);
  if (!facts.whole_answer) return Broken(facts);
  if (!facts.content_fits) return Refused(continued);
  return {TFetchEnd::kWritten, TPartialFate::kCommit};
}

std::wstring TryFailureText(const TTransferOutcome& outcome, bool content_mismatch) {
  if (outcome.end != TTransferEnd::kWholeBody) return OutcomeFailureText(outcome);
  return TransferFailureText(outcome.status_code, content_mismatch ? kContentMismatchText : L"");
}

}  // namespace gs
