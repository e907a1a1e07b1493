// The rounds of a batch's watch: the batch is planned and made once, then, for each round of
// changes, made again in part: the plan is kept, planned again only where a change touches it
// (the batch file: all of it; a folder that a pattern line searches: that line's pages), and
// exactly the pages made from a changed file are made again, on threads kept between rounds.
#ifndef VELMORA_WATCH_BATCH_WATCH_H_
#define VELMORA_WATCH_BATCH_WATCH_H_

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "batch/batch_plan.h"
#include "batch/make_batch.h"
#include "batch/parallel_lines.h"
#include "check/link_watch.h"
#include "page/settings.h"
#include "platform/file_system.h"
#include "watch/source_index.h"
#include "watch/watch_loop.h"

/// What a round did, for what shows its pages (a preview server), told as soon as the round's
/// last page is in place.
struct WatchRoundReport {
  std::vector<std::string> madeOutputs;  ///< the pages written
  std::vector<FailedPage> failures;      ///< the pages that failed, with their messages
};

class BatchWatch {
 public:
  BatchWatch(const RunOptions& run, const Settings& common, FileSystem& fileSystem,
             std::function<void(const WatchRoundReport&)> afterRound);
  ~BatchWatch();
  BatchWatch(const BatchWatch&) = delete;
  BatchWatch& operator=(const BatchWatch&) = delete;

  /// The first build: every line.
  RoundResult first();

  /// A round for `changes`: what the last round's pages were made from, changed.
  RoundResult round(const WatchRound& changes);

  /// The files watched, as the last watch list named them.
  size_t watchedFiles() const { return watchedFiles_; }

  /// Whether the batch was made once: not while its file has been missing from the start.
  bool madeOnce() const { return madeOnce_; }

 private:
  RoundResult planAndMakeAll();
  RoundResult makeLines(const std::set<uint64_t>& ids, bool examineAgain, bool removeUnmade);
  RoundResult result();
  bool isSearched(const std::string& path) const;
  void patternLinesOf(const std::string& path, std::set<size_t>* fileLines) const;
  bool changedSince(const std::string& path) const;
  bool batchFileChanged() const;
  void noteBatchFile();

  const RunOptions& run_;
  const Settings& common_;
  FileSystem& fileSystem_;
  std::function<void(const WatchRoundReport&)> afterRound_;
  std::string batchKey_;
  size_t jobs_;
  LineWorkers workers_;  ///< kept from the first round to the last
  std::string threadFailure_;
  std::unique_ptr<BatchPlan> plan_;
  bool planned_ = false;    ///< the batch file could be read when it was planned last
  std::string unreadable_;  ///< why it could not be read, while it cannot
  bool madeOnce_ = false;
  SourceFile batchSeen_;
  SourceIndex index_;
  ListBook lists_;  ///< what the lists know of the pages, kept from round to round
  /// The folders the pattern lines searched, by watchKey, each with the batch file's lines
  /// (by index) that searched it.
  std::map<std::string, std::set<size_t>> searched_;
  std::set<uint64_t> failed_;    ///< the lines whose page failed when it was made last
  uint64_t watchedVersion_ = 0;  ///< index_.version() when the watch list was made last
  bool listChanged_ = true;      ///< the plan changed what is watched since
  size_t watchedFiles_ = 0;      ///< the files the watch list named last
  RoundResult last_;
  LinkWatch links_;  ///< what the pages link to, for the check after each round
};

#endif  // VELMORA_WATCH_BATCH_WATCH_H_
