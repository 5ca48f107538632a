// File download of the main window: fetching a URL into the work folder,
// with the buttons, the status label and the abort button following it.
#include <windows.h>

#include <optional>

#include "app/main_form.h"
#include "core/exceptions.h"
#include "core/system/shift_jis_text.h"
#include "core/text.h"
#include "digest/digesting_stream.h"
#include "win32/system/replacing_file.h"

namespace gs {
namespace {

std::wstring FailureText(int status_code, const std::wstring& reason) {
  return L"通信失敗 : " + DecimalText(status_code) + L" " + reason;
}

}  // namespace

bool TMainForm::DownloadFile(const std::string& url, const TBodyCheck* check) {
  return FUpdateRun->DownloadFile(url, check);
}

void TMainForm::DownloadIfChanged(const std::string& url, const std::string& fingerprint) {
  FUpdateRun->DownloadIfChanged(url, fingerprint);
}

std::optional<TFileDigests> TMainForm::Fetch(const std::string& url, const std::wstring& local,
                                             const TBodyCheck* check) {
  HttpCli1.URL = url;
  // A name that can't be written fails before anything has changed.
  EnsureFileCanBeCreated(local);
  TReplacingFile file(local);
  // A body checked against its SHA-256 is known by that; any other is
  // digested on its way to the file.
  const bool exact = check && check->expected;
  TDigestingStream digesting(file, !exact);
  std::optional<TContentCheckStream> checked;
  if (check) checked.emplace(digesting, *check);
  HttpCli1.RcvdStream = checked ? static_cast<TReceiveStream*>(&*checked) : &digesting;
  GetButton.SetEnabled(false);
  AbortButton.SetEnabled(true);
  InfoLabel.SetCaption(L"受信中");
  // On every way out: buttons back, then the stream let go. The file object
  // itself goes last; unless committed it takes its temporary file along.
  struct TTransferEnd {
    TMainForm& form;
    ~TTransferEnd() {
      form.GetButton.SetEnabled(true);
      form.AbortButton.SetEnabled(false);
      form.HttpCli1.RcvdStream = nullptr;
    }
  } transfer_end{*this};
  if (!ReceiveInto(file, checked ? &*checked : nullptr)) return std::nullopt;
  TFileDigests written = digesting.Digests();
  if (exact) written.sha256 = check->expected->sha256;
  return written;
}

bool TMainForm::ReceiveInto(TReplacingFile& file, TContentCheckStream* checked) {
  try {
    HttpCli1.Get();
  } catch (const EHttpException&) {
    InfoLabel.SetCaption(FailureText(HttpCli1.StatusCode(), DecodeShiftJis(HttpCli1.ReasonPhrase())));
    return false;
  }
  // Only a whole answer with a 2xx status replaces the local file.
  const int status = HttpCli1.StatusCode();
  if (!HttpCli1.AnswerComplete()) {
    InfoLabel.SetCaption(FailureText(status, HttpCli1.IncompleteReason()));
    return false;
  }
  if (status < 200 || status > 299) {
    InfoLabel.SetCaption(FailureText(status, DecodeShiftJis(HttpCli1.ReasonPhrase())));
    return false;
  }
  if (checked && !checked->Matches()) {
    InfoLabel.SetCaption(FailureText(status, L"受信したファイルの内容が SUM 行と一致しません"));
    return false;
  }
  const int64_t size = file.Size();
  try {
    file.Commit();
  } catch (const EInOutError& error) {
    // The last piece of the body did not fit, or the local file could not be
    // replaced: a failed transfer like any other, the local file as it was.
    InfoLabel.SetCaption(FailureText(status, error.Message()));
    return false;
  }
  InfoLabel.SetCaption(L"受信 " + DecimalText(size) + L" バイト");
  return true;
}

void TMainForm::HttpCli1HeaderData() { InfoLabel.SetCaption(InfoLabel.Caption() + L"."); }

void TMainForm::HttpCli1DocData(const char*, int) {
  InfoLabel.SetCaption(DecimalText(HttpCli1.RcvdCount()) + L"バイト受信完了");
}

void TMainForm::AbortButtonClick() { HttpCli1.Abort(); }

}  // namespace gs
