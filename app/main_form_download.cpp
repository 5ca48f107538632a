// File download of the main window: the buttons and the status label
// follow the fetcher's transfers and pauses, and the abort button ends them.
#include <windows.h>

#include "app/main_form.h"
#include "run/transfer_texts.h"

namespace gs {

bool TMainForm::DownloadFile(const std::string& url, const TBodyCheck* check) {
  return FUpdateRun->DownloadFile(url, check);
}

void TMainForm::DownloadIfChanged(const std::string& url, const std::string& fingerprint) {
  FUpdateRun->DownloadIfChanged(url, fingerprint);
}

void TMainForm::TransferBegins(const std::wstring& text) {
  GetButton.SetEnabled(false);
  AbortButton.SetEnabled(true);
  InfoLabel.SetCaption(text);
}

void TMainForm::TransferEnds() {
  GetButton.SetEnabled(true);
  AbortButton.SetEnabled(false);
}

void TMainForm::PauseBegins() { AbortButton.SetEnabled(true); }

void TMainForm::PauseEnds() { AbortButton.SetEnabled(false); }

void TMainForm::ShowLabel(const std::wstring& text) { InfoLabel.SetCaption(text); }

void TMainForm::HttpCli1HeaderData() { InfoLabel.SetCaption(InfoLabel.Caption() + L"."); }

void TMainForm::HttpCli1DocData(int64_t received) { InfoLabel.SetCaption(ReceivedSoFarText(received)); }

void TMainForm::AbortButtonClick() { FFetcher->Abort(); }

}  // namespace gs
