#include "run/update_run.h"

#include <memory>
#include <optional>
#include <set>
#include <utility>

#include "core/exceptions.h"
#include "core/system/shift_jis_text.h"
#include "core/text.h"
#include "run/ahead_lines.h"
#include "run/service_site_text.h"
#include "run/work_folder.h"
#include "update_info/local_names.h"
#include "update_info/update_information_address.h"
#include "update_info/update_script_lines.h"

namespace gs {
namespace {

const std::wstring kConfirmationText =
    L"これからサーバに接続し、更新されたファイルがあれば取得します。また、ゲームサーバが開いていれば接続します。\r\n"
    L"アップデートの際はこのアップデータと同じフォルダにあるファイルが上書き更新されます。\r\n"
    L"続行しても宜しいですか？";

std::wstring FetchFailedText(const std::wstring& service_site_url) {
  return L"アップデート情報ファイルの取得に失敗しました。インターネットへの接続が正常に出来ることを確認してください。\r\n"
         L"もしインターネットへの接続が正常な場合は、このアップデータのバージョンが古い、または、当該サービスが停止しているか、終了した可能性があります。\r\n" +
         SeeServiceSiteText(service_site_url);
}

// Why a download line's file is not updated when the program was told to
// end while the local copy was being checked.
const std::wstring kCheckGivenUpText = L"ファイルの確認を中断しました";

// A download line whose file is fetched whole, since a build from the
// local file's chunks cannot help or went wrong.
const std::wstring kWholeInsteadText = L"差分取得できないため全体を取得します: ";

// A start line that starts nothing because the update did not complete.
const std::wstring kStartRefusedText = L"更新が完了していないため実行しません: ";

std::wstring IncompleteUpdateText(size_t not_updated, const std::wstring& service_site_url) {
  return L"アップデートが完了しなかったため、ゲームを起動しませんでした。\r\n"
         L"更新できなかったファイル: " + DecimalText(static_cast<int64_t>(not_updated)) + L" 個\r\n"
         L"時間をおいて再度アップデートを行って下さい。\r\n" +
         SeeServiceSiteText(service_site_url);
}

}  // namespace

TUpdateRun::TUpdateRun(const TRunServices& services, std::unique_ptr<TUpdateTrust> trust, TRunSettings settings)
    : services_(services), trust_(std::move(trust)), settings_(std::move(settings)) {}

void TUpdateRun::Run() {
  if (!services_.view.Confirm(kConfirmationText)) return;
  services_.view.ClearStatus();
  lines_.clear();
  chunk_indexes_ = {};
  ShowLines();
  trust_->BeginRun();
  const std::string url = UpdateInformationUrl(settings_.update_base_url);
  // The file is small whoever answers: a larger answer stops at the cap, so
  // that an endless one cannot fill the disk.
  const TBodyCheck information_check = TBodyCheck::AtMost(kMaxUpdateInformationBytes);
  const std::wstring local = LocalFileOf(services_.work_dir, url);
  const bool fetched = services_.fetcher.Fetch({url, local, &information_check}).end == TFetchEnd::kWritten;
  if (fetched && services_.files.Exists(local)) {
    LoadAndRun(local, url);
  } else {
    services_.view.ShowMessage(FetchFailedText(settings_.service_site_url));
  }
}

void TUpdateRun::LoadAndRun(const std::wstring& local, const std::string& url) {
  std::optional<std::vector<std::string>> lines = trust_->LoadLines(local, url);
  if (!lines) return;
  lines_ = std::move(*lines);
  chunk_indexes_ = ReadChunkIndexLines(lines_);
  ShowLines();
  if (const std::optional<std::wstring> note = services_.files.BeginChecks(CheckedFiles(), FilesToCut())) {
    services_.view.AddStatus(*note);
  }
  services_.fetcher.GoAhead(AheadCandidates(local));
  try {
    RunUpdateScript();
  } catch (const EAbort&) {
    // Told to end: the program ends as soon as the run has returned.
    services_.fetcher.EndAhead();
    services_.files.DropChecks();
    throw;
  } catch (...) {
    EndRun();
    throw;
  }
  EndRun();
}

void TUpdateRun::EndRun() {
  services_.fetcher.EndAhead();
  EndChecks();
  services_.fetcher.RemoveLeftovers(DownloadUrls());
}

std::vector<std::wstring> TUpdateRun::CheckedFiles() const {
  std::vector<std::wstring> files;
  for (const std::string& line : lines_) {
    const TUpdateCommand command = ParseUpdateCommand(line);
    try {
      if (command.kind == TCommandKind::Download) files.push_back(LocalFileOf(services_.work_dir, command.field));
      if (command.kind == TCommandKind::Start) files.push_back(StartFileOf(services_.work_dir, command.field));
    } catch (const Exception&) {
      // No file of the work folder: its line fails on its own when it comes.
    }
  }
  return files;
}

std::set<std::wstring> TUpdateRun::FilesToCut() const {
  std::set<std::wstring> files;
  for (const std::string& line : lines_) {
    const TUpdateCommand command = ParseUpdateCommand(line);
    if (command.kind != TCommandKind::Download || !chunk_indexes_.Find(UrlToFileName(command.field))) continue;
    try {
      files.insert(LocalFileOf(services_.work_dir, command.field));
    } catch (const Exception&) {
      // No file of the work folder: its line fails on its own when it comes.
    }
  }
  return files;
}

std::vector<std::unique_ptr<TAheadCandidate>> TUpdateRun::AheadCandidates(const std::wstring& information_local) {
  found_missing_ahead_.clear();
  std::vector<TUpdateCommand> commands;
  commands.reserve(lines_.size());
  for (const std::string& line : lines_) commands.push_back(ParseUpdateCommand(line));
  std::vector<std::unique_ptr<TAheadCandidate>> candidates;
  for (const TAheadLine& line : LinesThatMayGoAhead(commands, services_.work_dir, information_local)) {
    // A file that may be built from its old version's chunks waits for its
    // line: the build reads the local file and takes the line's transfer.
    if (chunk_indexes_.Find(UrlToFileName(line.url))) continue;
    auto candidate = std::make_unique<TAheadCandidate>(DownloadRequest(line.url, line.fingerprint, line.local));
    candidate->check = trust_->DownloadCheck(line.url);
    candidate->request.check = candidate->check ? &*candidate->check : nullptr;
    // Its file is asked about once: whether it is there, then its digests
    // as soon as they are known without waiting.
    candidate->must_fetch = [this, line, exists = std::optional<bool>()]() mutable -> std::optional<bool> {
      if (!exists) {
        exists = services_.files.Exists(line.local);
        if (!*exists) found_missing_ahead_.insert(line.local);
      }
      if (!*exists) return true;
      const std::optional<TFileDigests> digests = services_.files.ReadyDigests(line.local);
      if (!digests) return std::nullopt;
      return !trust_->DownloadIsCurrent(*digests, line.url, line.fingerprint);
    };
    candidates.push_back(std::move(candidate));
  }
  return candidates;
}

TFetchRequest TUpdateRun::DownloadRequest(const std::string& url, const std::string& fingerprint,
                                          const std::wstring& local) {
  TFetchRequest request{url, local};
  request.keeps_parts = true;
  request.continued_file_fits = [this, url, fingerprint](const TFileDigests& digests) {
    return trust_->DownloadIsCurrent(digests, url, fingerprint);
  };
  return request;
}

std::vector<std::string> TUpdateRun::DownloadUrls() const {
  std::vector<std::string> urls;
  for (const std::string& line : lines_) {
    const TUpdateCommand command = ParseUpdateCommand(line);
    if (command.kind == TCommandKind::Download) urls.push_back(command.field);
  }
  return urls;
}

void TUpdateRun::EndChecks() {
  if (const std::optional<std::wstring> note = services_.files.EndChecks()) services_.view.AddStatus(*note);
}

void TUpdateRun::ShowLines() {
  std::vector<std::wstring> shown;
  shown.reserve(lines_.size());
  for (const std::string& line : lines_) shown.push_back(DecodeShiftJis(line));
  services_.view.ShowScript(shown);
}

bool TUpdateRun::DownloadFile(const std::string& url, const TBodyCheck* check) {
  return !Download({url, LocalFileOf(services_.work_dir, url), check});
}

std::optional<std::wstring> TUpdateRun::Download(TFetchRequest request) {
  int retries = 0;
  bool started_over = false;
  for (;;) {
    const TFetchResult result = services_.fetcher.Fetch(request);
    request.continues = true;
    switch (result.end) {
      case TFetchEnd::kWritten:
        services_.files.Downloaded(request.local, *result.written, result.stamp);
        return std::nullopt;
      case TFetchEnd::kFailed: return result.failure_text;
      case TFetchEnd::kWholeInstead:
        services_.view.AddStatus(kWholeInsteadText + std::wstring(LastSegment(request.local)) + L" (" +
                                 result.failure_text + L")");
        request.delta = nullptr;
        request.local_chunks.reset();
        request.continues = false;
        break;
      case TFetchEnd::kStartOver:
        if (started_over) return result.failure_text;
        started_over = true;
        request.continues = false;
        break;
      case TFetchEnd::kPartKept:
        if (retries == kMaxRetries || !services_.fetcher.PauseBeforeRetry()) return result.failure_text;
        ++retries;
        break;
    }
  }
}

std::optional<std::wstring> TUpdateRun::DownloadIfChanged(const std::string& url, const std::string& fingerprint) {
  const std::wstring local = LocalFileOf(services_.work_dir, url);
  const bool found_missing = found_missing_ahead_.erase(local) > 0;
  const bool exists = !found_missing && services_.files.Exists(local);
  const TChunkIndexSource* index = exists ? chunk_indexes_.Find(UrlToFileName(url)) : nullptr;
  const bool current = exists && trust_->DownloadIsCurrent(services_.files.Digests(local), url, fingerprint);
  // The chunks its check cut, taken whether the file is current or not, so
  // that none are kept longer than the line.
  std::optional<TFileChunks> chunks = index ? services_.files.TakeChunks(local) : std::nullopt;
  if (!current) {
    const std::optional<TBodyCheck> check = trust_->DownloadCheck(url);
    TFetchRequest request = DownloadRequest(url, fingerprint, local);
    request.check = check ? &*check : nullptr;
    // An old version of the file is there: only what changed is fetched.
    request.delta = index;
    if (chunks) request.local_chunks = std::make_shared<const TFileChunks>(std::move(*chunks));
    return Download(std::move(request));
  }
  services_.view.AddStatus(L"ダウンロード済み: " + DecodeShiftJis(url));
  return std::nullopt;
}

void TUpdateRun::RunUpdateScript() {
  const std::vector<std::string> lines = lines_;
  not_updated_.clear();
  incomplete_update_shown_ = false;
  for (const std::string& line : lines) {
    const TUpdateCommand command = ParseUpdateCommand(line);
    switch (command.kind) {
      case TCommandKind::Message:
        RunMessageCommand(command);
        break;
      case TCommandKind::Download:
        RunDownloadCommand(command);
        break;
      case TCommandKind::Start:
        RunStartCommand(command);
        break;
      case TCommandKind::None:
        break;
    }
  }
}

void TUpdateRun::RunMessageCommand(const TUpdateCommand& command) {
  const std::wstring text = DecodeShiftJis(command.argument);
  services_.view.AddStatus(L"メッセージ: " + text);
  services_.view.ShowMessage(L"メッセージ:\r\n" + text);
}

void TUpdateRun::RunDownloadCommand(const TUpdateCommand& command) {
  const std::wstring url = DecodeShiftJis(command.field);
  services_.view.AddStatus(L"ダウンロード: " + url);
  std::optional<std::wstring> failure;
  try {
    failure = DownloadIfChanged(command.field, command.fingerprint);
  } catch (const EAbort&) {
    // Told to end while the file was being checked: like a transfer cut
    // short, the line ends here and the run goes on to its end.
    failure = kCheckGivenUpText;
  }
  // Only the last line for a file tells what the file is now.
  const std::wstring local = LocalFileOf(services_.work_dir, command.field);
  if (!failure) {
    not_updated_.erase(local);
    return;
  }
  not_updated_.insert(local);
  services_.view.AddStatus(L"ダウンロードできませんでした: " + url + L" (" + *failure + L")");
}

void TUpdateRun::RunStartCommand(const TUpdateCommand& command) {
  const std::wstring name = DecodeShiftJis(command.field);
  services_.view.AddStatus(L"実行: " + name);
  const std::wstring path = StartFileOf(services_.work_dir, command.field);
  if (services_.view.ToldToEnd()) {
    // The player closed the window during the run: whatever its transfers
    // left, the game does not start on its way out.
    services_.view.AddStatus(kStartRefusedText + name);
    return;
  }
  if (!not_updated_.empty()) {
    RefuseStart(name);
    return;
  }
  // Held from the check until the shell has opened it.
  const THeldFile held = services_.files.ReadAndHold(path);
  if (!trust_->StartFileMatches(held.digests, command)) {
    services_.view.AddStatus(L"実行できません。再度アップデートを行って下さい。: " + name);
    return;
  }
  if (const std::optional<std::wstring> failure = services_.starter.Open(path, services_.work_dir)) {
    services_.view.AddStatus(L"実行できませんでした: " + name + L" (" + *failure + L")");
  }
}

void TUpdateRun::RefuseStart(const std::wstring& name) {
  services_.view.AddStatus(kStartRefusedText + name);
  if (incomplete_update_shown_) return;
  incomplete_update_shown_ = true;
  services_.view.ShowMessage(IncompleteUpdateText(not_updated_.size(), settings_.service_site_url));
}

}  // namespace gs
