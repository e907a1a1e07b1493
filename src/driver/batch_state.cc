#include "driver/batch_state.h"

#include <cstdint>
#include <memory>

#include "driver/output_file.h"
#include "text/page_error.h"

const char kBatchStateFile[] = ".velmora-state";

namespace {

const char kHeader[] = "# velmora: the settings each page of the batch was made with\n";

// 64-bit FNV-1a over fields that each carry their length, so that no two lists of fields give
// the same bytes.
struct Digest {
  uint64_t hash = 14695981039346656037ull;
  void add(const std::string& field) {
    std::string length = std::to_string(field.size()) + ":";
    for (char c : length) step(c);
    for (char c : field) step(c);
  }
  void step(char c) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 1099511628211ull;
  }
  std::string hex() const {
    static const char kDigits[] = "0123456789abcdef";
    std::string text(16, '0');
    for (size_t i = 0; i < 16; ++i) text[15 - i] = kDigits[(hash >> (4 * i)) & 15];
    return text;
  }
};

}  // namespace

std::string settingsDigest(const Settings& settings, const std::string& workFolder) {
  Digest digest;
  for (const std::string* field :
       {&settings.inputPath, &settings.outputPath, &settings.menuPath, &settings.menuTemplatePath,
        &settings.sitePrefix, &settings.depFilePath, &settings.copyPath, &workFolder}) {
    digest.add(*field);
  }
  digest.add(std::to_string(settings.contentFiles.size()));
  for (const auto& entry : settings.contentFiles) {
    digest.add(entry.first);
    digest.add(entry.second);
  }
  // A later definition of a name replaces an earlier one: only the one that counts is taken.
  std::map<std::string, std::string> tags;
  for (const GivenMetaTag& tag : settings.metaTags) tags[tag.name] = tag.value;
  digest.add(std::to_string(tags.size()));
  for (const auto& tag : tags) {
    digest.add(tag.first);
    digest.add(tag.second);
  }
  return digest.hex();
}

BatchState readBatchState(FileSystem& fileSystem) {
  BatchState state;
  std::unique_ptr<char[]> buffer;
  size_t size = 0;
  std::string reason;
  if (fileSystem.readWholeFile(kBatchStateFile, false, 0, &buffer, &size, &reason) !=
      ReadOutcome::Read) {
    return state;
  }
  std::string text(buffer.get(), size);
  // One line per page: its digest, a blank, its output.
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) break;  // a line cut short is no record
    std::string line = text.substr(at, end - at);
    at = end + 1;
    if (line.size() > 17 && line[0] != '#' && line[16] == ' ') {
      state.digests[line.substr(17)] = line.substr(0, 16);
    }
  }
  return state;
}

bool settingsChangedSince(const BatchState& state, const std::string& output,
                          const std::string& digest) {
  auto found = state.digests.find(output);
  return found != state.digests.end() && found->second != digest;
}

void recordDigest(BatchState* state, const std::string& output, const std::string& digest) {
  // A name that a line of the file cannot hold is not recorded: its page is dated by its files.
  if (output.empty() || output.find_first_of("\r\n") != std::string::npos) return;
  std::string& recorded = state->digests[output];
  if (recorded == digest) return;
  recorded = digest;
  state->changed = true;
}

bool writeBatchState(FileSystem& fileSystem, const BatchState& state, std::string* reason) {
  if (!state.changed) return true;
  std::string text = kHeader;
  for (const auto& entry : state.digests) text += entry.second + " " + entry.first + "\n";
  try {
    OutputFile file;
    file.open(fileSystem, examineOutput(fileSystem, kBatchStateFile), kBatchStateFile);
    file.requireOpen("can not create");
    writeOutput(file.sink, text);
    file.finish("can not write", false);
    file.commit("can not write");
  } catch (const PageError& error) {
    *reason = error.message + (error.why.empty() ? "" : "\n" + error.why);
    return false;
  }
  return true;
}
