#include "httpcli/http_cli_core.h"

#include <algorithm>

#include "core/exceptions.h"
#include "core/text.h"
#include "httpcli/failure_texts.h"
#include "httpcli/host_address.h"
#include "httpcli/http_exception.h"
#include "httpcli/request.h"

namespace gs {

void THttpCliCore::StartGet() {
  if (phase_ != TTransferPhase::kReady) throw EInvalidOperation(L"a transfer is already running");
  status_code_ = 0;
  rcvd_count_ = 0;
  relocation_count_ = 0;
  complete_ = false;
  incomplete_reason_.clear();
  ended_by_ = TEndedBy::kAnswer;
  target_ = SplitUrl(URL);
  Request();
}

TTransferOutcome THttpCliCore::EndGet() {
  SetPhase(TTransferPhase::kReady);
  // A proxy's call for a login is a failure: the client has none to give.
  if (status_code_ == 407 && proxy_) reason_phrase_ = ProxyLoginText(proxy_->Text(), reason_phrase_);
  outcome_ = OutcomeOfEnd();
  return outcome_;
}

void THttpCliCore::RaiseForStatus() const {
  if (FailureStatus()) throw EHttpException(reason_phrase_, status_code_);
}

void THttpCliCore::FinishGet() {
  EndGet();
  RaiseForStatus();
}

bool THttpCliCore::FailureStatus() const {
  return status_code_ >= 400 && status_code_ != 401 && (status_code_ != 407 || proxy_);
}

TTransferOutcome THttpCliCore::OutcomeOfEnd() const {
  switch (ended_by_) {
    case TEndedBy::kAbort: return {TTransferEnd::kAborted, status_code_, reason_phrase_, {}};
    case TEndedBy::kClientFailure: return {TTransferEnd::kClientFailure, status_code_, reason_phrase_, {}};
    case TEndedBy::kAnswer: break;
  }
  // An error answer is told by its status, whole or not: it is no file.
  if (FailureStatus()) return {TTransferEnd::kHttpStatus, status_code_, reason_phrase_, {}};
  if (!complete_) return {TTransferEnd::kCutShort, status_code_, reason_phrase_, incomplete_reason_};
  const bool success = status_code_ >= 200 && status_code_ <= 299;
  return {success ? TTransferEnd::kWholeBody : TTransferEnd::kHttpStatus, status_code_, reason_phrase_, {}};
}

void THttpCliCore::Abort() {
  switch (phase_) {
    case TTransferPhase::kOpening:
    case TTransferPhase::kReceiving:
      Fail(kClientFailureStatus, kAbortedText, TEndedBy::kAbort);
      break;
    case TTransferPhase::kReady:
      DropConnection();
      status_code_ = 200;
      reason_phrase_ = "OK";
      break;
    case TTransferPhase::kEnded:
      // The transfer ended in the same pass of the wait: its result stands,
      // so that a failed answer is never turned into "200 OK".
      DropConnection();
      break;
  }
}

// Sends the request for target_, on the connection kept alive for its server
// or on a new one. A kept connection that ends before any byte of the answer
// had died while idle; the request then goes once more on a new connection.
void THttpCliCore::Request() {
  parser_ = TResponseParser();
  proxy_ = ProxyFor ? ProxyFor(target_) : std::nullopt;
  if (kept_alive_for_ && SameServer(*kept_alive_for_, target_) && kept_alive_via_ == proxy_) {
    kept_alive_for_.reset();
    resend_when_closed_ = true;
    SetPhase(TTransferPhase::kReceiving);
    connection_.Send(BuildRequest(*this, target_, ThroughProxy()));
    return;
  }
  resend_when_closed_ = false;
  DropConnection();
  if (!HostCanBeLookedUp(target_.host)) {
    Fail(kClientFailureStatus, kCantResolveText);
    return;
  }
  // The port goes into the Host line as written: only a plain number may.
  const auto port = PortNumber(target_.port);
  if (!port) {
    Fail(kClientFailureStatus, CantConnectText(kBadPortText));
    return;
  }
  SetPhase(TTransferPhase::kOpening);
  connection_.Open({std::string(ConnectHost(target_.host)), *port, SchemeIsSecure(target_.scheme), LocalAddr, proxy_},
                   *this);
}

bool THttpCliCore::ThroughProxy() const { return proxy_ && !SchemeIsSecure(target_.scheme); }

bool THttpCliCore::HostFound() {
  if (phase_ != TTransferPhase::kOpening) return false;
  if (!SchemeIsSupported(target_.scheme)) {
    Fail(kNotImplementedStatus, ProtocolNotImplementedText(target_.scheme));
    return false;
  }
  return true;
}

void THttpCliCore::LookupFailed() {
  if (phase_ == TTransferPhase::kOpening) FailOnTheWay(kCantResolveText);
}

void THttpCliCore::CannotConnect(std::string_view detail) {
  if (phase_ == TTransferPhase::kOpening) FailOnTheWay(CantConnectText(detail));
}

void THttpCliCore::ConnectFailed(int error_code) {
  if (phase_ == TTransferPhase::kOpening) FailOnTheWay(WinSockFailureText(error_code));
}

void THttpCliCore::ProxyRefused(int status_code, std::string_view reason_phrase) {
  if (phase_ == TTransferPhase::kOpening) Fail(status_code, std::string(reason_phrase));
}

void THttpCliCore::Connected() {
  if (phase_ != TTransferPhase::kOpening) return;
  SetPhase(TTransferPhase::kReceiving);
  connection_.Send(BuildRequest(*this, target_, ThroughProxy()));
}

void THttpCliCore::Received(const char* data, size_t size) {
  if (phase_ == TTransferPhase::kOpening) return;
  if (phase_ != TTransferPhase::kReceiving) {
    // Bytes nobody asked for: a connection kept alive cannot be trusted with
    // the next request any more.
    DropConnection();
    return;
  }
  if (size > 0) resend_when_closed_ = false;
  Guarded([&] { TakeAnswer(std::string_view(data, size)); });
}

void THttpCliCore::Closed() {
  Guarded([&] { ConnectionEnded(); });
}

void THttpCliCore::Broken(std::string_view reason) {
  if (phase_ == TTransferPhase::kReady || phase_ == TTransferPhase::kEnded) {
    DropConnection();  // a connection kept alive that went bad while idle
    return;
  }
  EndIncomplete(Latin1ToWide(reason));
}

template <typename Step>
void THttpCliCore::Guarded(Step&& step) {
  try {
    step();
  } catch (const Exception& error) {
    EndIncomplete(error.Message());
  } catch (const std::exception& error) {
    EndIncomplete(Latin1ToWide(error.what()));
  }
}

void THttpCliCore::TakeAnswer(std::string_view input) {
  while (phase_ == TTransferPhase::kReceiving) {
    switch (parser_.Next(input)) {
      case TResponseEvent::kNeedMore: return;
      case TResponseEvent::kStatusLine:
        status_code_ = parser_.StatusCode();
        reason_phrase_ = parser_.ReasonPhrase();
        RaiseHeaderData();
        break;
      case TResponseEvent::kHeaderLine: RaiseHeaderData(); break;
      case TResponseEvent::kHeaderEnd:
        if (OnHeaderEnd) OnHeaderEnd();
        body_start_ = RcvdStream ? RcvdStream->Size() : 0;
        break;
      case TResponseEvent::kBodyData: StoreBody(parser_.BodyData()); break;
      case TResponseEvent::kAnswerEnd: AnswerEnded(true, !input.empty(), {}); return;
      case TResponseEvent::kFailed: Fail(kClientFailureStatus, parser_.ErrorText()); return;
    }
  }
}

void THttpCliCore::RaiseHeaderData() {
  last_header_line_ = std::string(parser_.Line());
  if (OnHeaderData) OnHeaderData();
}

void THttpCliCore::StoreBody(std::string_view body) {
  // An abort from a handler ends the transfer between two blocks.
  while (!body.empty() && phase_ == TTransferPhase::kReceiving) {
    const size_t size = std::min(body.size(), kMaxBodyBlock);
    rcvd_count_ += static_cast<int64_t>(size);
    if (RcvdStream) RcvdStream->Write(body.data(), size);
    if (OnDocData) OnDocData(body.data(), static_cast<int>(size));
    body.remove_prefix(size);
  }
}

void THttpCliCore::ConnectionEnded() {
  switch (phase_) {
    case TTransferPhase::kReady:
    case TTransferPhase::kEnded:
      DropConnection();  // a connection kept alive that the server gave up
      return;
    case TTransferPhase::kOpening:
      EndIncomplete(L"connection closed before the status line");
      return;
    case TTransferPhase::kReceiving: break;
  }
  if (resend_when_closed_) {
    // A GET may safely go again. Only once: the new connection is no idle one.
    DropConnection();
    Request();
    return;
  }
  switch (parser_.ConnectionClosed()) {
    case TCloseVerdict::kAnswerComplete: AnswerEnded(false, false, {}); break;
    case TCloseVerdict::kNoStatusLine: EndIncomplete(L"connection closed before the status line"); break;
    case TCloseVerdict::kHeaderCutShort: EndIncomplete(L"connection closed before the end of the header"); break;
    case TCloseVerdict::kBodyCutShort:
      AnswerEnded(false, false,
                  L"connection closed after " + DecimalText(parser_.BodyBytes()) + L" of " +
                      DecimalText(parser_.ContentLength()) + L" body bytes");
      break;
    case TCloseVerdict::kLastChunkMissing:
      AnswerEnded(false, false, L"connection closed before the last chunk of the body");
      break;
  }
}

void THttpCliCore::AnswerEnded(bool end_found, bool bytes_after_it, std::wstring incomplete_reason) {
  const bool keep_alive = end_found && !bytes_after_it && AnswerKeepsAlive();
  const auto location = parser_.FieldValue("Location");
  if (FollowRelocation && location && !location->empty()) {
    // A followed answer whose end the client found costs two, one that ran
    // until the close or that leaves the connection alive costs one.
    const int rise = (keep_alive || !end_found) ? 1 : 2;
    if (relocation_count_ + rise <= LocationChangeMaxCount) {
      relocation_count_ += rise;
      Follow(std::string(*location), keep_alive);
      return;
    }
  }
  complete_ = incomplete_reason.empty();
  incomplete_reason_ = std::move(incomplete_reason);
  if (keep_alive) {
    kept_alive_for_ = target_;
    kept_alive_via_ = proxy_;
  } else {
    DropConnection();
  }
  SetPhase(TTransferPhase::kEnded);
}

bool THttpCliCore::AnswerKeepsAlive() const {
  if (parser_.FieldHasToken("Connection", "close") || parser_.FramingIsDoubtful()) return false;
  return parser_.FieldHasToken("Connection", "keep-alive") || parser_.FieldHasToken("Proxy-Connection", "keep-alive");
}

void THttpCliCore::Follow(const std::string& location, bool keep_alive) {
  const TUrlParts next = RelocatedUrl(target_, location);
  if (RelocationDowngrades(target_, next)) {
    // Following it would hand the rest of the transfer to anyone on the way.
    EndIncomplete(L"relocation from " + Latin1ToWide(target_.scheme) + L" to " + Latin1ToWide(next.scheme) +
                  L" refused");
    return;
  }
  if (RcvdStream) RcvdStream->Truncate(body_start_);
  rcvd_count_ = 0;
  if (keep_alive) {
    kept_alive_for_ = target_;
    kept_alive_via_ = proxy_;
  } else {
    DropConnection();
  }
  target_ = next;
  Request();
}

void THttpCliCore::Fail(int status_code, std::string reason_phrase, TEndedBy by) {
  ended_by_ = by;
  status_code_ = status_code;
  reason_phrase_ = std::move(reason_phrase);
  complete_ = false;
  incomplete_reason_ = Latin1ToWide(reason_phrase_);
  DropConnection();
  SetPhase(TTransferPhase::kEnded);
}

void THttpCliCore::FailOnTheWay(std::string reason_phrase) {
  Fail(kClientFailureStatus, proxy_ ? ThroughProxyText(proxy_->Text(), reason_phrase) : std::move(reason_phrase));
}

void THttpCliCore::EndIncomplete(std::wstring reason) {
  complete_ = false;
  incomplete_reason_ = std::move(reason);
  DropConnection();
  SetPhase(TTransferPhase::kEnded);
}

void THttpCliCore::DropConnection() {
  kept_alive_for_.reset();
  connection_.Close();
}

}  // namespace gs
