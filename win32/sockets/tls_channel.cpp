#include "win32/sockets/tls_channel.h"

#include <schannel.h>

#include <cstdio>
#include <cstring>

#include "win32/sockets/tls_certificate_check.h"

namespace gs {
namespace {

constexpr DWORD kContextFlags = ISC_REQ_SEQUENCE_DETECT | ISC_REQ_REPLAY_DETECT | ISC_REQ_CONFIDENTIALITY |
                                ISC_REQ_EXTENDED_ERROR | ISC_REQ_ALLOCATE_MEMORY | ISC_REQ_STREAM |
                                ISC_REQ_MANUAL_CRED_VALIDATION;

constexpr size_t kRecordHeaderSize = 5;
constexpr char kAlertRecord = 0x15;

// The kinds of record a TLS server sends, 20 to 24: the switch to the
// agreed keys, alert, handshake, application data and heartbeat.
bool IsTlsRecordType(char type) { return type >= 0x14 && type <= 0x18; }

// Header and body of the TLS record that starts at record: its header's
// last two bytes give the body's length.
size_t RecordSize(const char* record) {
  return kRecordHeaderSize + (static_cast<size_t>(static_cast<unsigned char>(record[3])) << 8 |
                              static_cast<unsigned char>(record[4]));
}

std::string StatusText(SECURITY_STATUS status) {
  char text[11];
  std::snprintf(text, sizeof(text), "0x%08lX", static_cast<unsigned long>(status));
  return text;
}

std::string ProtocolName(DWORD protocol) {
  if (protocol & SP_PROT_TLS1_1_CLIENT) return "TLS 1.1";
  if (protocol & SP_PROT_TLS1_0_CLIENT) return "TLS 1.0";
  if (protocol & SP_PROT_SSL3_CLIENT) return "SSL 3.0";
  return "protocol " + StatusText(static_cast<SECURITY_STATUS>(protocol));
}

// A token Schannel allocated, freed when it goes.
struct TTokenBuffer {
  SecBuffer buffer = {0, SECBUFFER_TOKEN, nullptr};
  ~TTokenBuffer() {
    if (buffer.pvBuffer) FreeContextBuffer(buffer.pvBuffer);
  }
};

}  // namespace

void TSecurityContext::Reset() {
  if (valid_) DeleteSecurityContext(&handle_);
  valid_ = false;
  handle_ = {};
}

TTlsChannel::TTlsChannel(TConnectionLink& lower) : lower_(lower) {}

void TTlsChannel::Open(const TConnectionTarget& target, TConnectionEvents& upper) {
  Reset();
  upper_ = &upper;
  host_ = target.host;
  target_name_.assign(target.host.begin(), target.host.end());
  SetPhase(target.secure ? TTlsPhase::kWaiting : TTlsPhase::kPlain);
  lower_.Open(target, *this);
}

void TTlsChannel::Close() {
  Reset();
  lower_.Close();
}

void TTlsChannel::Reset() {
  context_.Reset();
  input_begin_ = input_end_ = 0;
  ++generation_;
  if (phase_ != TTlsPhase::kPlain) SetPhase(TTlsPhase::kFailed);
}

void TTlsChannel::Connected() {
  if (phase_ == TTlsPhase::kPlain) {
    upper_->Connected();
    return;
  }
  if (phase_ == TTlsPhase::kWaiting) StartHandshake();
}

void TTlsChannel::Received(const char* data, size_t size) {
  switch (phase_) {
    case TTlsPhase::kPlain: upper_->Received(data, size); return;
    case TTlsPhase::kHandshake:
    case TTlsPhase::kRehandshake:
      Append(data, size);
      if (ContinueHandshake()) HandshakeDone();
      return;
    case TTlsPhase::kOpen:
      Append(data, size);
      DecryptAvailable();
      return;
    case TTlsPhase::kWaiting:
    case TTlsPhase::kClosedByPeer:
    case TTlsPhase::kFailed: return;
  }
}

void TTlsChannel::Closed() {
  switch (phase_) {
    case TTlsPhase::kPlain: upper_->Closed(); return;
    case TTlsPhase::kWaiting:
    case TTlsPhase::kHandshake: Fail("connection closed during the TLS handshake"); return;
    case TTlsPhase::kOpen:
    case TTlsPhase::kRehandshake:
      Fail("connection closed without the server's TLS close_notify: the answer may be cut short");
      return;
    case TTlsPhase::kClosedByPeer:
    case TTlsPhase::kFailed: return;
  }
}

void TTlsChannel::StartHandshake() {
  const SECURITY_STATUS acquired = credentials_.Acquire();
  if (acquired != SEC_E_OK) {
    Fail("TLS is not available (" + StatusText(acquired) + ")");
    return;
  }
  TTokenBuffer token;
  SecBufferDesc output = {SECBUFFER_VERSION, 1, &token.buffer};
  ULONG attributes = 0;
  TimeStamp expiry;
  const SECURITY_STATUS status = InitializeSecurityContextW(
      credentials_.Handle(), nullptr, target_name_.data(), kContextFlags, 0,
      0,        // no data representation for Schannel
      nullptr,  // no input yet
      0, context_.ToCreate(), &output, &attributes, &expiry);
  if (status != SEC_I_CONTINUE_NEEDED) {
    Fail("TLS handshake cannot start (" + StatusText(status) + ")");
    return;
  }
  SetPhase(TTlsPhase::kHandshake);
  SendToken(token.buffer);
}

bool TTlsChannel::ContinueHandshake() {
  while (InputSize() > 0) {
    // A server that answers in plain text (an http port named in an https
    // URL) would otherwise leave the handshake waiting for a record that
    // never ends.
    if (!IsTlsRecordType(InputData()[0])) {
      Fail("TLS handshake failed: the server does not answer in TLS");
      return false;
    }
    SecBuffer input_buffers[2] = {{static_cast<ULONG>(InputSize()), SECBUFFER_TOKEN, InputData()},
                                  {0, SECBUFFER_EMPTY, nullptr}};
    SecBufferDesc input = {SECBUFFER_VERSION, 2, input_buffers};
    TTokenBuffer token;
    SecBufferDesc output = {SECBUFFER_VERSION, 1, &token.buffer};
    ULONG attributes = 0;
    TimeStamp expiry;
    const SECURITY_STATUS status =
        InitializeSecurityContextW(credentials_.Handle(), context_.Existing(), target_name_.data(), kContextFlags, 0, 0,
                                   &input, 0, nullptr, &output, &attributes, &expiry);
    if (status == SEC_E_INCOMPLETE_MESSAGE) return false;  // the rest of a message is on its way
    const uint32_t generation = generation_;
    // Even a failure may carry a token: the alert that tells the server why.
    SendToken(token.buffer);
    if (!StillCurrent(generation)) return false;
    if (status != SEC_E_OK && status != SEC_I_CONTINUE_NEEDED) {
      if (status == SEC_I_INCOMPLETE_CREDENTIALS) {
        Fail("TLS handshake failed: the server asks for a client certificate");
      } else {
        Fail("TLS handshake failed (" + StatusText(status) + ")");
      }
      return false;
    }
    Consume(input_buffers[1].BufferType == SECBUFFER_EXTRA ? input_buffers[1].cbBuffer : 0);
    if (status == SEC_E_OK) return true;
  }
  return false;
}

void TTlsChannel::HandshakeDone() {
  const bool first = phase_ == TTlsPhase::kHandshake;
  const std::string refusal = CheckServer();
  if (!refusal.empty()) {
    Fail(refusal);
    return;
  }
  SetPhase(TTlsPhase::kOpen);
  const uint32_t generation = generation_;
  if (first) upper_->Connected();
  // Bytes after the handshake's last message are the first records of data.
  if (StillCurrent(generation)) DecryptAvailable();
}

std::string TTlsChannel::CheckServer() {
  SecPkgContext_ConnectionInfo connection = {};
  const SECURITY_STATUS info = QueryContextAttributesW(context_.Get(), SECPKG_ATTR_CONNECTION_INFO, &connection);
  if (info != SEC_E_OK) return "TLS connection cannot be queried (" + StatusText(info) + ")";
  // The credentials enable nothing older; this holds even where a system
  // ignores them.
  if ((connection.dwProtocol & (SP_PROT_TLS1_2_CLIENT | SP_PROT_TLS1_3_CLIENT)) == 0) {
    return "TLS version of the server is too old (" + ProtocolName(connection.dwProtocol) +
           "; TLS 1.2 or later needed)";
  }
  const SECURITY_STATUS sizes = QueryContextAttributesW(context_.Get(), SECPKG_ATTR_STREAM_SIZES, &sizes_);
  if (sizes != SEC_E_OK) return "TLS connection cannot be queried (" + StatusText(sizes) + ")";
  return CheckServerCertificate(context_.Get(), host_);
}

void TTlsChannel::DecryptAvailable() {
  while (phase_ == TTlsPhase::kOpen && InputSize() >= kRecordHeaderSize) {
    const char record_type = InputData()[0];
    // One whole record at a time: Schannel takes no more per call, and some
    // systems (Wine) handle the buffer they are given as a whole.
    const size_t record_size = RecordSize(InputData());
    if (InputSize() < record_size) return;  // the rest of the record is on its way
    const size_t after_record = InputSize() - record_size;
    SecBuffer buffers[4] = {{static_cast<ULONG>(record_size), SECBUFFER_DATA, InputData()},
                            {0, SECBUFFER_EMPTY, nullptr},
                            {0, SECBUFFER_EMPTY, nullptr},
                            {0, SECBUFFER_EMPTY, nullptr}};
    SecBufferDesc message = {SECBUFFER_VERSION, 4, buffers};
    const SECURITY_STATUS status = DecryptMessage(context_.Get(), &message, 0, nullptr);
    if (status == SEC_E_INCOMPLETE_MESSAGE) return;
    if (status == SEC_I_CONTEXT_EXPIRED) {
      SetPhase(TTlsPhase::kClosedByPeer);
      upper_->Closed();
      return;
    }
    if (status != SEC_E_OK && status != SEC_I_RENEGOTIATE) {
      Fail("TLS data cannot be decrypted (" + StatusText(status) + ")");
      return;
    }
    const SecBuffer* data = nullptr;
    size_t left_over = 0;
    for (const SecBuffer& buffer : buffers) {
      if (buffer.BufferType == SECBUFFER_DATA) data = &buffer;
      if (buffer.BufferType == SECBUFFER_EXTRA) left_over = buffer.cbBuffer;
    }
    // The plaintext lies in place inside the record; the input buffer keeps
    // it until the link above has taken it.
    const char* plaintext = data ? static_cast<const char*>(data->pvBuffer) : nullptr;
    const size_t plaintext_size = data ? data->cbBuffer : 0;
    Consume(after_record + left_over);
    if (status == SEC_I_RENEGOTIATE) {
      // The handshake messages follow in the records after this one.
      SetPhase(TTlsPhase::kRehandshake);
      if (ContinueHandshake()) HandshakeDone();
      return;
    }
    if (plaintext_size == 0) {
      // Some systems (Wine) give the close_notify alert as an empty record.
      if (record_type == kAlertRecord) {
        SetPhase(TTlsPhase::kClosedByPeer);
        upper_->Closed();
        return;
      }
      continue;
    }
    const uint32_t generation = generation_;
    upper_->Received(plaintext, plaintext_size);
    if (!StillCurrent(generation)) return;
  }
}

void TTlsChannel::Send(std::string_view bytes) {
  if (phase_ == TTlsPhase::kPlain) {
    lower_.Send(bytes);
    return;
  }
  if (phase_ != TTlsPhase::kOpen) return;
  const size_t piece = sizes_.cbMaximumMessage;
  for (size_t at = 0; at < bytes.size(); at += piece) {
    const size_t size = std::min(piece, bytes.size() - at);
    output_.assign(sizes_.cbHeader + size + sizes_.cbTrailer, '\0');
    std::memcpy(output_.data() + sizes_.cbHeader, bytes.data() + at, size);
    SecBuffer buffers[4] = {{sizes_.cbHeader, SECBUFFER_STREAM_HEADER, output_.data()},
                            {static_cast<ULONG>(size), SECBUFFER_DATA, output_.data() + sizes_.cbHeader},
                            {sizes_.cbTrailer, SECBUFFER_STREAM_TRAILER, output_.data() + sizes_.cbHeader + size},
                            {0, SECBUFFER_EMPTY, nullptr}};
    SecBufferDesc message = {SECBUFFER_VERSION, 4, buffers};
    const SECURITY_STATUS status = EncryptMessage(context_.Get(), 0, &message, 0);
    if (status != SEC_E_OK) {
      Fail("TLS data cannot be encrypted (" + StatusText(status) + ")");
      return;
    }
    output_.resize(buffers[0].cbBuffer + buffers[1].cbBuffer + buffers[2].cbBuffer);
    lower_.Send(output_);
  }
}

void TTlsChannel::SendToken(SecBuffer& token) {
  if (token.pvBuffer && token.cbBuffer > 0) {
    lower_.Send(std::string_view(static_cast<const char*>(token.pvBuffer), token.cbBuffer));
  }
}

void TTlsChannel::Append(const char* data, size_t size) {
  if (input_begin_ > 0 && input_end_ + size > input_.size()) {
    std::memmove(input_.data(), InputData(), InputSize());
    input_end_ -= input_begin_;
    input_begin_ = 0;
  }
  if (input_end_ + size > input_.size()) input_.resize(input_end_ + size);
  std::memcpy(input_.data() + input_end_, data, size);
  input_end_ += size;
}

void TTlsChannel::Consume(size_t left_over) {
  input_begin_ = input_end_ - left_over;
  if (input_begin_ == input_end_) input_begin_ = input_end_ = 0;
}

void TTlsChannel::Fail(const std::string& reason) {
  const uint32_t generation = generation_;
  SetPhase(TTlsPhase::kFailed);
  // The client, told through the links above, ends the transfer and closes
  // the connection, this channel included.
  upper_->Broken(reason);
  if (StillCurrent(generation)) Close();
}

}  // namespace gs
