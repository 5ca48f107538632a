// The update run: what one press of the start button does. After the
// player's Yes it fetches the update information file into the work folder,
// has the trust of the build accept its lines, and carries them out from top
// to bottom: a message line shows its text, a download line fetches its file
// unless the local copy is current, a start line starts its file once the
// file proves to be the one the line names. Every step is logged in the
// status log. A download line whose file could not be updated keeps every
// later start line of the run from starting its file: the game never starts
// on a half-updated installation. It decides everything and does nothing
// itself: the view shows, the fetcher transfers, the files are read and
// written and the starter starts through the services it is given.
//
// An exception that leaves a step ends the run at that line; the lines before
// it stay done. The caller reports it to the player.
#pragma once

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "run/run_services.h"
#include "run/update_trust.h"
#include "update_info/chunk_index_lines.h"
#include "update_info/update_command.h"

namespace gs {

class TUpdateRun {
 public:
  static constexpr int kMaxRetries = 3;

  TUpdateRun(const TRunServices& services, std::unique_ptr<TUpdateTrust> trust, TRunSettings settings);

  // The whole run: the confirmation (a No changes nothing), the status log
  // and the lines emptied, the update information fetched and its lines
  // carried out, or the failure box when it could not be fetched.
  void Run();

  // Fetches url into the work folder under the URL's last path segment,
  // through the fetcher; its result. EFCreateError, before anything has
  // changed, for a name that cannot be a file of the work folder.
  bool DownloadFile(const std::string& url, const TBodyCheck* check = nullptr);
  // Fetches url unless its local file exists and the trust finds it current;
  // then only a status line says so. A transfer that breaks off after adding
  // bytes is continued, after a pause, up to kMaxRetries times; a file that
  // cannot be continued is asked for whole, once. nullopt when the local file
  // is now the one the line names (current, or fetched and written); else
  // the last try's failure as the status label shows it.
  std::optional<std::wstring> DownloadIfChanged(const std::string& url, const std::string& fingerprint);
  // Carries out the lines loaded for this run. A download that rewrites the
  // update information file does not change them.
  void RunUpdateScript();

 private:
  void LoadAndRun(const std::wstring& local, const std::string& url);
  // The local files of the download and start lines, in their order.
  std::vector<std::wstring> CheckedFiles() const;
  // The local files of the download lines that have a chunk index: their
  // checks cut them too, for a build from their chunks.
  std::set<std::wstring> FilesToCut() const;
  // The fetcher's tries of one transfer; nullopt once the file was written,
  // else the last try's failure text.
  std::optional<std::wstring> Download(TFetchRequest request);
  std::vector<std::string> DownloadUrls() const;
  // The download lines that may fetch ahead of their turn, each with the
  // request its line makes.
  std::vector<std::unique_ptr<TAheadCandidate>> AheadCandidates(const std::wstring& information_local);
  // A download line's request, without its check.
  TFetchRequest DownloadRequest(const std::string& url, const std::string& fingerprint, const std::wstring& local);
  void EndChecks();
  // The end of a run that loaded its lines, normally or on an error.
  void EndRun();
  void RunMessageCommand(const TUpdateCommand& command);
  void RunDownloadCommand(const TUpdateCommand& command);
  void RunStartCommand(const TUpdateCommand& command);
  // A start line while files of the run could not be updated: logged, and
  // the first of the run tells the player.
  void RefuseStart(const std::wstring& name);
  void ShowLines();

  TRunServices services_;
  std::unique_ptr<TUpdateTrust> trust_;
  TRunSettings settings_;
  // The lines of the update information file, as bytes.
  std::vector<std::string> lines_;
  // The chunk indexes that its CHK lines name.
  TChunkIndexLines chunk_indexes_;
  // The local files whose download lines in this run left them other than
  // their lines name, and whether the player has been told.
  std::set<std::wstring> not_updated_;
  // Local files that the checks for going ahead found missing: their lines
  // need not look again (no other line names them).
  std::set<std::wstring> found_missing_ahead_;
  bool incomplete_update_shown_ = false;
};

}  // namespace gs
