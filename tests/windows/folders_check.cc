// Checks the folder layer where the unit tests do not run: velmora.exe's Windows build, under
// Wine. Makes a fresh folder under the system's temporary folder, works in it with backslashes,
// slashes, a UTF-8 name and a path longer than 260 characters, and removes it. Prints each
// failed check; the exit status is 1 when one failed.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "platform/folders.h"

namespace fs = std::filesystem;

namespace {

int failures = 0;

void check(bool ok, const std::string& what) {
  if (!ok) {
    std::printf("FAIL %s\n", what.c_str());
    ++failures;
  }
}

std::vector<std::string> namesIn(const std::string& folder, ListOutcome* outcome) {
  std::vector<FolderEntry> entries;
  std::string reason;
  *outcome = listFolder(folder, &entries, &reason);
  std::vector<std::string> names;
  for (const FolderEntry& entry : entries) {
    names.push_back(entry.name + (entry.kind == FileKind::Directory ? "\\" : ""));
  }
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

int main() {
  std::mt19937_64 random(std::random_device{}());
  fs::path made;
  for (int attempt = 0; attempt < 100 && made.empty(); ++attempt) {
    fs::path candidate =
        fs::temp_directory_path() / ("velmora-folders-" + std::to_string(random()));
    if (fs::create_directory(candidate)) made = candidate;
  }
  if (made.empty()) {
    std::printf("FAIL no temporary folder\n");
    return 1;
  }
  const std::string root = made.u8string();
  std::string failed, reason;

  // Every level, with either separator; again when it is there.
  check(makeFolders(root + "\\a\\b/c", &failed, &reason), "make a\\b/c: " + reason);
  check(fs::is_directory(made / "a" / "b" / "c"), "a\\b\\c is a folder");
  check(makeFolders(root + "/a/b/c/", &failed, &reason), "make a/b/c/ again: " + reason);
  std::ofstream(made / "a" / "file.txt") << "x";
  check(!makeFolders(root + "\\a\\file.txt\\d", &failed, &reason) &&
            failed == root + "\\a\\file.txt" && reason == "a file is in the way",
        "a file in the way: " + failed + ": " + reason);

  // A listing with its kinds, without velmora's temporary files and folder.
  std::ofstream(made / "a" / ".file.txt~velmora.tmp") << "x";
  std::ofstream(made / "a" / ".file.txt~1234.0badcafe.tmp") << "x";
  fs::create_directory(made / "a" / ".velmora-tmp");
  std::ofstream(fs::u8path(root + "\\a\\\xe5\x85\xb3\xe4\xba\x8e.html")) << "x";
  ListOutcome outcome;
  std::vector<std::string> names = namesIn(root + "\\a", &outcome);
  check(outcome == ListOutcome::Listed, "list a");
  check(names == std::vector<std::string>({"b\\", "file.txt", "\xe5\x85\xb3\xe4\xba\x8e.html"}),
        "the entries of a");
  namesIn(root + "/a/", &outcome);
  check(outcome == ListOutcome::Listed, "list a/");
  namesIn(root + "\\missing", &outcome);
  check(outcome == ListOutcome::Missing, "a missing folder is missing");
  namesIn(root + "\\a\\file.txt", &outcome);
  check(outcome == ListOutcome::Missing, "a file is no folder to list");

  // A path longer than Windows' classic limit.
  std::string deep = root;
  for (int level = 0; level < 6; ++level)
    deep += "\\" + std::string(50, static_cast<char>('k' + level));
  check(makeFolders(deep, &failed, &reason), "make a long path: " + failed + ": " + reason);
  std::ofstream(fs::u8path(deep) / "page.html") << "x";
  names = namesIn(deep, &outcome);
  check(outcome == ListOutcome::Listed && names == std::vector<std::string>({"page.html"}),
        "list a long path");

  // The working folder.
  fs::path before = fs::current_path();
  check(changeWorkingFolder(root + "/a/b", &reason), "change to a/b: " + reason);
  std::string now;
  check(workingFolder(&now, &reason) && fs::equivalent(fs::u8path(now), made / "a" / "b"),
        "the working folder is a\\b: " + now);
  names = namesIn("", &outcome);
  check(outcome == ListOutcome::Listed && names == std::vector<std::string>({"c\\"}),
        "list the working folder");
  check(!changeWorkingFolder(root + "\\missing", &reason) && !reason.empty(),
        "no change to a missing folder");
  fs::current_path(before);

  // The C++ library removes no path beyond the classic limit: the long names are made short
  // first, one level at a time.
  std::error_code removal;
  fs::path shortened = made;
  for (int level = 0; level < 6 && !removal; ++level) {
    std::string name = std::string(1, static_cast<char>('k' + level));
    fs::rename(shortened / std::string(50, name[0]), shortened / name, removal);
    shortened /= name;
  }
  if (!removal) fs::remove_all(made, removal);
  check(!removal && !fs::exists(made), "remove the temporary folder: " + removal.message());
  std::printf("%s\n", failures == 0 ? "folders ok" : "folders FAILED");
  return failures == 0 ? 0 : 1;
}
