#include "app/main_form.h"

#include "app/locale_settings.h"
#include "app/update_trust_of_build.h"
#include "app/window_caption_setting.h"
#include "core/path_parts.h"
#include "digest/fingerprint.h"
#include "update_info/update_information_address.h"
#include "win32/ui/application.h"

namespace gs {
namespace {

constexpr TFormLayout kMainFormLayout{
    261, 171,  // fixed position on the screen
    518, 155,  // client area
    L"ＭＳ ゴシック", 13, SHIFTJIS_CHARSET,
};

}  // namespace

TMainForm::TMainForm()
    : HttpCli1(*this), FFiles(*this, [this] { WakeWait(); }), FProxySource([this] { WakeWait(); }),
      FProxy(FProxySource, FClock, *this), FDownloads([this] { WakeWait(); }) {
  HttpCli1.ProxyFor = [this](const TUrlParts& url) { return FProxy.ProxyFor(url); };
  CreateHandle(kMainFormLayout);
  CreateControls();
  FormCreate();
  FLeftovers.emplace(FWorkDir);
  FFetcher.emplace(TFetcherParts{FTransfer, FDownloads, *FLeftovers, *this, FClock, *this, &FTransfers, &FProxy});
  const TRunServices services{*this, *FFetcher, FFiles, FStarter, FWorkDir};
  std::unique_ptr<TUpdateTrust> trust = UpdateTrustOfBuild(services);
  FFiles.Prepare(FWorkDir, trust->DigestKinds());
  FUpdateRun.emplace(services, std::move(trust), RunSettingsOfBuild());
}

void TMainForm::CreateControls() {
  HWND parent = Handle();
  HFONT font = Font();
  // Created in tab order; the labels take no focus.
  GetButton.Create(parent, kGetButtonId, L"最新版取得＆ゲーム開始！", {8, 16, 337, 25},
                   TButton::Role::Default, font);
  AbortButton.Create(parent, kAbortButtonId, L"中止", {360, 16, 75, 25}, TButton::Role::Normal, font);
  AbortButton.SetEnabled(false);
  // The status label spans the free part of its row, so its text never clips.
  InfoLabel.Create(parent, {100, 48, 418, 13}, L"", font);
  CmdMemo.Create(parent, kCmdMemoId, {352, 40, 41, 41}, TMemo::Visibility::Hidden, font);
  StsMemo.Create(parent, kStsMemoId, {0, 64, 518, 91}, TMemo::Visibility::Shown, font);
  Label1.Create(parent, {8, 48, 84, 13}, L"ステータス：", font);
  CloseButton.Create(parent, kCloseButtonId, L"閉じる", {440, 16, 75, 25}, TButton::Role::Normal, font);
}

void TMainForm::FormCreate() {
  InfoLabel.SetCaption(L"");
  FWorkDir = FolderOfPath(Application().ExeName());
  SetCaption(kMainFormCaption);
  FShortDateFormat = UserShortDateFormat();
  FTimeFormat = UserTimeFormat();
  // The first run's proxy settings are read while the player finds the
  // start button; a later press reads them anew.
  BeginProxyRefresh();
}

void TMainForm::BeginProxyRefresh() {
  FProxy.BeginRefresh(SplitUrl(UpdateInformationUrl(RunSettingsOfBuild().update_base_url)));
}

void TMainForm::AddStatus(const std::wstring& text) {
  StsMemo.Add(CurrentDateTimeText() + L":" + text);
}

std::wstring TMainForm::CurrentDateTimeText() const {
  SYSTEMTIME now;
  GetLocalTime(&now);
  return DateTimeText(DateText(now, FShortDateFormat),
                      TimeText(FTimeFormat, now.wHour, now.wMinute, now.wSecond));
}

std::string TMainForm::FileFingerprint(const std::wstring& path) {
  return gs::FileFingerprint(SecHash1, std::filesystem::path(path));
}

void TMainForm::CloseButtonClick() { PostMessageW(Handle(), WM_CLOSE, 0, 0); }

int TMainForm::DefaultButtonId() const {
  // Enter presses the start button unless another button has the focus.
  HWND focus = GetFocus();
  if (focus == AbortButton.Handle()) return kAbortButtonId;
  if (focus == CloseButton.Handle()) return kCloseButtonId;
  return kGetButtonId;
}

void TMainForm::OnCommand(int id) {
  switch (id) {
    case kGetButtonId:
      if (GetButton.Enabled()) Application().Guard([this] { GetButtonClick(); });
      break;
    case kAbortButtonId:
      // Escape presses the abort button only while it is enabled.
      if (AbortButton.Enabled()) Application().Guard([this] { AbortButtonClick(); });
      break;
    case kCloseButtonId:
      Application().Guard([this] { CloseButtonClick(); });
      break;
    default:
      break;
  }
}

LRESULT TMainForm::HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_COMMAND:
      if (HIWORD(wparam) == BN_CLICKED) OnCommand(LOWORD(wparam));
      return 0;
    case DM_GETDEFID:
      return MAKELRESULT(DefaultButtonId(), DC_HASDEFID);
    case WM_CLOSE:
      // Closing the main form tells the application to end; a run in
      // progress finishes first, and the loop then ends the program.
      Application().Terminate();
      return 0;
    default:
      return TForm::HandleMessage(message, wparam, lparam);
  }
}

}  // namespace gs
