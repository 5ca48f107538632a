/*
 * Sits between the link above and the socket link below as a small state machine. For a secure
 * target behind a proxy it waits for the proxy connection, sends the CONNECT request and reads the
 * proxy's answer with a fresh response parser. A 2xx status opens the tunnel, and only then is
 * Connected reported upward. Any other status, an unreadable answer or an early close closes the
 * link below and reports ProxyRefused instead.
 */
#include "httpcli/proxy_tunnel.h"

#include "httpcli/failure_texts.h"

namespace gs {
namespace {

std::string Authority(const TConnectionTarget& target) {
  const bool ipv6 = target.host.find(':') != std::string::npos;
  // A host with a colon is an IPv6 literal and gets brackets: host "::1" with port 443 gives
  // "[::1]:443".
  return (ipv6 ? "[" + target.host + "]" : target.host) + ":" + std::to_string(target.port);
}

}  // namespace

std::string TunnelRequest(const TConnectionTarget& target, const std::string& agent) {
  const std::string authority = Authority(target);
  return "CONNECT " + authority + " HTTP/1.0\r\nHost: " + authority + "\r\nUser-Agent: " + agent + "\r\n\r\n";
}

void TProxyTunnel::Open(const TConnectionTarget& target, TConnectionEvents& upper) {
  upper_ = &upper;
  target_ = target;
  answer_ = TResponseParser();
  // Only a secure target through a proxy needs a tunnel; every other connection passes its events
  // through in kPlain.
  phase_ = target.proxy && target.secure ? TPhase::kWaiting : TPhase::kPlain;
  lower_.Open(target, *this);
}

void TProxyTunnel::Close() {
  phase_ = TPhase::kClosed;
  lower_.Close();
}

void TProxyTunnel::Connected() {
  switch (phase_) {
    case TPhase::kPlain: upper_->Connected(); return;
    case TPhase::kWaiting:
      phase_ = TPhase::kAsking;
      lower_.Send(TunnelRequest(target_, agent_));
      return;
    case TPhase::kAsking:
    case TPhase::kOpen:
    case TPhase::kClosed: return;
  }
}

void TProxyTunnel::Received(const char* data, size_t size) {
  switch (phase_) {
    case TPhase::kPlain:
    case TPhase::kOpen: upper_->Received(data, size); return;
    case TPhase::kAsking: TakeAnswer(std::string_view(data, size)); return;
    case TPhase::kWaiting:
    case TPhase::kClosed: return;
  }
}

void TProxyTunnel::TakeAnswer(std::string_view input) {
  for (;;) {
    switch (answer_.Next(input)) {
      case TResponseEvent::kNeedMore: return;
      case TResponseEvent::kStatusLine:
      case TResponseEvent::kHeaderLine: break;
      case TResponseEvent::kHeaderEnd: {
        const int status = answer_.StatusCode();
        if (status < 200 || status > 299) {
          // A call for a login keeps its reason phrase: the client words
          // every 407 of a proxy itself, a tunnel's as a plain request's.
          Refuse(status, status == 407 ? answer_.ReasonPhrase()
                                       : ThroughProxyText(target_.proxy->Text(), "no tunnel to " + Authority(target_) +
                                                                                     ": " + answer_.ReasonPhrase()));
          return;
        }
        phase_ = TPhase::kOpen;
        upper_->Connected();
        // Whatever followed the proxy's answer is the server's already.
        if (!input.empty() && phase_ == TPhase::kOpen) upper_->Received(input.data(), input.size());
        return;
      }
      case TResponseEvent::kBodyData:
      case TResponseEvent::kAnswerEnd:
      case TResponseEvent::kFailed:
        Refuse(kClientFailureStatus, ThroughProxyText(target_.proxy->Text(), "no valid answer to the tunnel request"));
        return;
    }
  }
}

void TProxyTunnel::Refuse(int status_code, const std::string& reason_phrase) {
  // From kClosed on, data and Connected from the link below are dropped.
  phase_ = TPhase::kClosed;
  lower_.Close();
  upper_->ProxyRefused(status_code, reason_phrase);
}

void TProxyTunnel::Closed() {
  // A close while the tunnel is still being asked for is a refusal, not a plain close.
  if (phase_ == TPhase::kAsking || phase_ == TPhase::kWaiting) {
    Refuse(kClientFailureStatus, ThroughProxyText(target_.proxy->Text(), "closed before the tunnel was open"));
    return;
  }
  upper_->Closed();
}

}  // namespace gs
