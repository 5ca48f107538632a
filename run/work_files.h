// The files of the work folder as the update run reads and writes them:
// whether one is there, its digests, small files read whole and written in
// one piece. Paths are full paths of the work folder. The digests of a run's
// files come from checks that begin when its lines are loaded and end with
// the run, so that files can be read ahead and digests taken from records.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "delta/chunking_input.h"
#include "digest/file_checks.h"
#include "digest/file_digests.h"

namespace gs {

class TWorkFiles {
 public:
  virtual ~TWorkFiles() = default;

  // True only for a file, not a folder, of that name.
  virtual bool Exists(const std::wstring& path) = 0;
  // Begins the checks of a run: paths are the files it will ask digests of,
  // in that order; those of cut_too, old versions that may be built on,
  // are also cut into chunks by the default rule in the read that checks
  // them (see TakeChunks). A line for the status log when the digest
  // records could not be used.
  virtual std::optional<std::wstring> BeginChecks(const std::vector<std::wstring>& paths,
                                                  const std::set<std::wstring>& cut_too) = 0;
  // The file's size and the digests the build's trust needs: from its digest
  // record when that still holds, else from a whole read, under the hourglass
  // while the run waits for it (the default cursor shows afterwards). Raises
  // ESecHashException ("File not found !") when the file cannot be opened,
  // EInOutError when it cannot be read, EAbort when the program was told to
  // end before the read was done.
  virtual TFileDigests Digests(const std::wstring& path) = 0;
  // The digests Digests would give, when they are known without waiting
  // (a record, a read ahead that is done); nullopt otherwise. Never reads.
  virtual std::optional<TFileDigests> ReadyDigests(const std::wstring& path) {
    (void)path;
    return std::nullopt;
  }
  // The chunks that the read behind the last Digests(path) cut, when it
  // was a read of a file of cut_too; nullopt when the digests came from a
  // record or no read cut. Given once.
  virtual std::optional<TFileChunks> TakeChunks(const std::wstring& path) {
    (void)path;
    return std::nullopt;
  }
  // Reads the file whole, like Digests without records, and holds it open,
  // others allowed to read it only, until the hold is let go: the file
  // checked is the file started.
  virtual THeldFile ReadAndHold(const std::wstring& path) = 0;
  // The file was just fetched in full with these digests.
  // stamp: the file's as it was put in place, when the fetcher took it.
  virtual void Downloaded(const std::wstring& path, const TFileDigests& digests,
                          const std::optional<TFileStamp>& stamp) = 0;
  // Ends the checks of a run that went to its end or ended on an error: the
  // digest records are written when they changed, unless the program has
  // been told to end. A line for the status log when they could not be
  // written.
  virtual std::optional<std::wstring> EndChecks() = 0;
  // Ends the checks of a run given up: nothing is written.
  virtual void DropChecks() = 0;
  // The file's bytes; nullopt when it holds more than max_size. Raises
  // EFOpenError when it cannot be opened, EInOutError when it cannot be read.
  virtual std::optional<std::string> Read(const std::wstring& path, uint64_t max_size) = 0;
  // Puts bytes in place of the file in one step: afterwards the file is
  // wholly the old or wholly the new one. Raises EFCreateError(path) when it
  // cannot, the file then as it was.
  virtual void WriteAtomically(const std::wstring& path, std::string_view bytes) = 0;
};

}  // namespace gs
