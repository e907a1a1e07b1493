#include "batch/batch_state.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "page/output_file.h"
#include "text/page_error.h"

const char kBatchStateFile[] = ".velmora-state";

namespace {

const char kHeader[] = "# velmora: the settings each page of the batch was made with\n";

// The file is rewritten whole once it holds more than twice as many lines as outputs, and more
// than this many lines: a small record is never rewritten, however many of its lines are old.
const size_t kRewriteAfterLines = 1000;

const char kHexDigits[] = "0123456789abcdef";

// The decimal digits of `n` into `out` (room for 20); returns how many.
size_t decimal(size_t n, char* out) {
  char reversed[20];
  size_t count = 0;
  do {
    reversed[count++] = static_cast<char>('0' + n % 10);
    n /= 10;
  } while (n != 0);
  for (size_t i = 0; i < count; ++i) out[i] = reversed[count - 1 - i];
  return count;
}

// 64-bit FNV-1a over fields that each carry their length in decimal and a colon before them,
// so that no two lists of fields give the same bytes.
struct Digest {
  uint64_t hash = 14695981039346656037ull;
  void step(const char* data, size_t size) {
    for (size_t i = 0; i < size; ++i) {
      hash ^= static_cast<unsigned char>(data[i]);
      hash *= 1099511628211ull;
    }
  }
  void add(const char* data, size_t size) {
    char length[21];
    size_t count = decimal(size, length);
    length[count++] = ':';
    step(length, count);
    step(data, size);
  }
  void add(const std::string& field) { add(field.data(), field.size()); }
  // A count, as the field of its decimal digits.
  void addCount(size_t n) {
    char digits[20];
    add(digits, decimal(n, digits));
  }
};

// The 16 lowercase hex digits of `digest`.
void appendHex(uint64_t digest, std::string* out) {
  char text[16];
  for (size_t i = 0; i < 16; ++i) text[15 - i] = kHexDigits[(digest >> (4 * i)) & 15];
  out->append(text, 16);
}

// The value of each lowercase hex digit; 16 for any other byte.
struct HexValues {
  unsigned char of[256];
  HexValues() {
    for (unsigned char& value : of) value = 16;
    for (unsigned i = 0; i < 16; ++i)
      of[static_cast<unsigned char>(kHexDigits[i])] = static_cast<unsigned char>(i);
  }
};
const HexValues kHexValues;

// The value of 16 lowercase hex digits; false for anything else.
bool parseHex(const char* text, uint64_t* digest) {
  uint64_t value = 0;
  unsigned seen = 0;  // 16 or more once any byte is no digit
  for (size_t i = 0; i < 16; ++i) {
    unsigned digit = kHexValues.of[static_cast<unsigned char>(text[i])];
    seen |= digit;
    value = value << 4 | (digit & 15);
  }
  *digest = value;
  return seen < 16;
}

// Takes the record lines of `text` into `digests`, a later line for an output in place of an
// earlier one; the names are views into `text`. A line with no line feed after it is no record
// (a run was killed while writing it), nor is one that ends in a carriage return: no name with
// one is recorded, and a cut line is closed with one. Returns how many lines there were,
// comments aside.
size_t parseRecords(const char* text, size_t size, DigestTable* digests) {
  size_t lines = 0;
  const char* at = text;
  const char* end = text + size;
  while (at < end) {
    const char* feed = static_cast<const char*>(memchr(at, '\n', static_cast<size_t>(end - at)));
    if (!feed) break;
    size_t length = static_cast<size_t>(feed - at);
    if (length == 0 || at[0] != '#') ++lines;
    // One line per page: its digest, a blank, its output.
    uint64_t digest;
    if (length > 17 && at[16] == ' ' && at[length - 1] != '\r' && parseHex(at, &digest)) {
      digests->set(std::string_view(at + 17, length - 17), digest);
    }
    at = feed + 1;
  }
  return lines;
}

// Replaces the file with one line per output: what is there now (other runs may have appended
// since this run read it) with this run's records over it. A run that appends between the
// reading here and the replacement loses its records: a window of a few milliseconds, in a run
// that rewrites the file once in many, and a lost record only leaves a page to be dated by its
// files; a lock that every appender waited for would cost every run.
bool rewriteBatchState(FileSystem& fileSystem, const BatchState& state, std::string* reason) {
  BatchState now = readBatchState(fileSystem);
  parseRecords(state.appended.data(), state.appended.size(), &now.digests);
  std::vector<DigestTable::Record> records = now.digests.records();
  std::sort(
      records.begin(), records.end(),
      [](const DigestTable::Record& a, const DigestTable::Record& b) { return a.name < b.name; });
  std::string text = kHeader;
  for (const DigestTable::Record& record : records) {
    appendHex(record.digest, &text);
    text += ' ';
    text.append(record.name.data(), record.name.size());
    text += '\n';
  }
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

}  // namespace

uint64_t settingsDigest(const Settings& settings, const std::string& workFolder) {
  Digest digest;
  for (const std::string* field :
       {&settings.inputPath, &settings.outputPath, &settings.menuPath, &settings.menuTemplatePath,
        &settings.sitePrefix, &settings.depFilePath, &settings.copyPath, &workFolder}) {
    digest.add(*field);
  }
  digest.addCount(settings.contentFiles.size());
  for (const auto& entry : settings.contentFiles) {
    digest.add(entry.first);
    digest.add(entry.second);
  }
  // By name; a later definition of a name replaces an earlier one: only the one that counts is
  // taken (the stable sort keeps a name's definitions in their order, the last one last).
  std::vector<const GivenMetaTag*> tags;
  tags.reserve(settings.metaTags.size());
  for (const GivenMetaTag& tag : settings.metaTags) tags.push_back(&tag);
  std::stable_sort(tags.begin(), tags.end(),
                   [](const GivenMetaTag* a, const GivenMetaTag* b) { return a->name < b->name; });
  auto lastOfItsName = [&tags](size_t i) {
    return i + 1 == tags.size() || tags[i + 1]->name != tags[i]->name;
  };
  size_t names = 0;
  for (size_t i = 0; i < tags.size(); ++i) names += lastOfItsName(i) ? 1u : 0u;
  digest.addCount(names);
  for (size_t i = 0; i < tags.size(); ++i) {
    if (!lastOfItsName(i)) continue;
    digest.add(tags[i]->name);
    digest.add(tags[i]->value);
  }
  return digest.hash;
}

BatchState readBatchState(FileSystem& fileSystem) {
  BatchState state;
  // A file as its status gives it comes in one read, into a buffer of its size.
  FileStatus status;
  std::string reason;
  if (!fileSystem.stat(kBatchStateFile, &status, &reason)) return state;
  bool regular = status.kind == FileKind::Regular;
  size_t size = regular ? static_cast<size_t>(status.size) : 0;
  if (fileSystem.readWholeFile(kBatchStateFile, regular, size, &state.text, &size, &reason) !=
      ReadOutcome::Read) {
    state.text.reset();
    return state;
  }
  state.cutShort = size > 0 && state.text[size - 1] != '\n';
  // A record of a short name takes some 25 bytes: the table seldom grows on the way.
  state.digests.reserve(size / 25 + 1);
  state.lines = parseRecords(state.text.get(), size, &state.digests);
  return state;
}

bool settingsChangedSince(const BatchState& state, const std::string& output, uint64_t digest) {
  const uint64_t* recorded = state.digests.find(output);
  return recorded && *recorded != digest;
}

void recordDigest(BatchState* state, const std::string& output, uint64_t digest) {
  // A name that a line of the file cannot hold is not recorded: its page is dated by its files.
  if (output.empty() || output.find_first_of("\r\n") != std::string::npos) return;
  const uint64_t* recorded = state->digests.find(output);
  if (recorded && *recorded == digest) return;
  if (recorded) {
    state->digests.set(output, digest);  // the name it has already stays its key
  } else {
    state->added.push_back(output);
    state->digests.set(state->added.back(), digest);
  }
  appendHex(digest, &state->appended);
  state->appended += ' ';
  state->appended += output;
  state->appended += '\n';
  ++state->appendedLines;
}

bool writeBatchState(FileSystem& fileSystem, const BatchState& state, std::string* reason) {
  if (state.appended.empty()) return true;
  size_t lines = state.lines + state.appendedLines;
  if (lines > kRewriteAfterLines && lines > 2 * state.digests.size()) {
    return rewriteBatchState(fileSystem, state, reason);
  }
  // One write: runs appending at once each add whole lines. A line cut short is closed, as no
  // record, rather than joined to this run's first line or read as a record of a cut name.
  std::string closed;
  if (state.cutShort) closed = "\r\n" + state.appended;
  return fileSystem.appendToFile(kBatchStateFile, kHeader, state.cutShort ? closed : state.appended,
                                 reason);
}
