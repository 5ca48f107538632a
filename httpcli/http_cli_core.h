// The HTTP client component without its network layer: one get operation's
// rules from the URL to the result, driven by what its connection reports.
// The connection is the top of a chain of links (connection_link.h) that the
// engine knows only as one link: THttpCli (win32/sockets/http_cli.h) puts it
// on Windows sockets and TLS; the tests drive it with scripted bytes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/receive_stream.h"
#include "httpcli/connection_link.h"
#include "httpcli/http_settings.h"
#include "httpcli/response_parser.h"
#include "httpcli/transfer_outcome.h"
#include "httpcli/url_parts.h"

namespace gs {

// One enum per state machine: the transfer of one get operation.
enum class TTransferPhase {
  kReady,      // no transfer runs; a connection kept alive may wait for the next one
  kOpening,    // the host is looked up or the connection made
  kReceiving,  // the request has been sent; the answer comes in
  kEnded,      // the transfer has ended; the get operation has yet to notice
};

class THttpCliCore : public THttpCliSettings, protected TConnectionEvents {
 public:
  THttpCliCore(const THttpCliCore&) = delete;
  THttpCliCore& operator=(const THttpCliCore&) = delete;

  // Where the bodies go, at the stream's position. Set it before the get
  // operation and clear it afterwards; the client never frees it. Without a
  // stream the bodies are counted and reported only.
  TReceiveStream* RcvdStream = nullptr;

  // Status of the last answer, or of the client's own failure; 0 until a
  // status line has been read in the current get operation.
  int StatusCode() const { return status_code_; }
  // Text that goes with the status code; a get operation that ends before
  // any status line keeps the phrase of the one before.
  const std::string& ReasonPhrase() const { return reason_phrase_; }
  // Body bytes of the current answer so far, the block being reported included.
  int64_t RcvdCount() const { return rcvd_count_; }
  // The line OnHeaderData reports.
  const std::string& LastHeaderLine() const { return last_header_line_; }
  // Relocation count of the current get operation.
  int LocationChangeCurCount() const { return relocation_count_; }
  // The header of the answer being read, or of the last one.
  const TResponseParser& Answer() const { return parser_; }
  // The URL the last request went to, relocations followed.
  const TUrlParts& CurrentUrl() const { return target_; }

  // True when the last transfer ended with a whole answer: its end found by
  // its length or coding, or a body without either that ran until the close.
  // A get operation that returns normally may still have got less: a closed
  // connection ends a transfer without a failure of its own.
  bool AnswerComplete() const { return complete_; }
  // Why the answer is not complete, for the user; empty when it is.
  const std::wstring& IncompleteReason() const { return incomplete_reason_; }
  // How the last get operation ended; set when it has ended.
  const TTransferOutcome& Outcome() const { return outcome_; }

  // During a transfer: ends it at once with 404 "Connection aborted on
  // request", cancelling the lookup and closing the connection. Outside one:
  // drops a connection kept alive and sets 200 "OK". Right after a transfer
  // has ended, before its get operation has noticed: drops the connection and
  // leaves the transfer's result as it is.
  void Abort();

  TTransferPhase Phase() const { return phase_; }

 protected:
  // connection: the top link of the chain the transfers go through, which
  // reports to this engine. It is only kept here, so it may be a member of
  // the derived class, yet to be constructed.
  explicit THttpCliCore(TConnectionLink& connection) : connection_(connection) {}

  // Starts the transfer of URL.
  void StartGet();
  bool TransferEnded() const { return phase_ == TTransferPhase::kEnded; }
  // Ends the get operation of an ended transfer and tells how it ended.
  TTransferOutcome EndGet();
  // Raises EHttpException when the last get operation ended with a status
  // code of 400 or more other than 401 and 407 (from a proxy, 407 too).
  void RaiseForStatus() const;
  // EndGet, then RaiseForStatus.
  void FinishGet();

  // What the connection reports.
  bool HostFound() override;
  void LookupFailed() override;
  void CannotConnect(std::string_view detail) override;
  void ConnectFailed(int error_code) override;
  void Connected() override;
  void Received(const char* data, size_t size) override;
  void Closed() override;
  void Broken(std::string_view reason) override;
  void ProxyRefused(int status_code, std::string_view reason_phrase) override;

 private:
  void Request();
  // The request goes to a proxy that forwards it (not through a tunnel).
  bool ThroughProxy() const;
  void TakeAnswer(std::string_view input);
  void RaiseHeaderData();
  void StoreBody(std::string_view body);
  void ConnectionEnded();
  // The answer has ended: follows its Location or ends the transfer with it.
  void AnswerEnded(bool end_found, bool bytes_after_it, std::wstring incomplete_reason);
  bool AnswerKeepsAlive() const;
  void Follow(const std::string& location, bool keep_alive);
  // Who ended the transfer: its answer (whole or not), the client's own
  // failure, or an abort on request.
  enum class TEndedBy { kAnswer, kClientFailure, kAbort };
  bool FailureStatus() const;
  TTransferOutcome OutcomeOfEnd() const;
  void Fail(int status_code, std::string reason_phrase, TEndedBy by = TEndedBy::kClientFailure);
  // Fail for a failure on the way to the server: through a proxy, the
  // reason names the proxy.
  void FailOnTheWay(std::string reason_phrase);
  void EndIncomplete(std::wstring reason);
  void DropConnection();
  // Runs a step that calls the receive stream or the event handlers: what it
  // throws drops the connection and ends the transfer.
  template <typename Step>
  void Guarded(Step&& step);
  void SetPhase(TTransferPhase phase) { phase_ = phase; }

  TConnectionLink& connection_;
  TTransferPhase phase_ = TTransferPhase::kReady;
  TUrlParts target_;
  std::optional<TUrlParts> kept_alive_for_;  // the server of a connection kept alive
  std::optional<TProxyServer> kept_alive_via_;  // and the proxy it goes through
  std::optional<TProxyServer> proxy_;  // the proxy of the current request
  // The request went out on a connection kept alive and no byte of its
  // answer has come yet: should that connection end now, the server had
  // closed it while it stood idle, and the request goes again on a new one.
  bool resend_when_closed_ = false;
  TResponseParser parser_;
  int status_code_ = 0;
  std::string reason_phrase_;
  int64_t rcvd_count_ = 0;
  int64_t body_start_ = 0;
  int relocation_count_ = 0;
  std::string last_header_line_;
  bool complete_ = false;
  std::wstring incomplete_reason_;
  TEndedBy ended_by_ = TEndedBy::kAnswer;
  TTransferOutcome outcome_;
};

}  // namespace gs
