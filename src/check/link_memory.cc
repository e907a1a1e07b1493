/*
 * Keeps what a link check learned as a text file of blocks, each a B line, then T lines for
 * targets, F lines for faults and P lines for pages. A page names its targets and faults by their
 * position among the lines of its own block, so a block means something only as a whole. Reading
 * goes through the blocks in file order, and a later line for a page replaces the earlier one.
 * Writing usually appends one block; when too many lines are superseded, the whole file is built
 * again from the pages that still count, renumbered block by block. The pages read hold views of
 * the file's text, so that text must live as long as they are used.
 */
#include "check/link_memory.h"

#include <cstring>
#include <map>

#include "text/digest.h"
#include "text/record_fields.h"

namespace {

// The first line of the file, its newline included, compared byte for byte. A file that begins
// otherwise is read as an empty memory, which makes the next write replace it; a change of the
// line formats below therefore needs a change here.
const char kHeader[] = "velmora links 2\n";

// A file this long is written anew once most of its lines are superseded.
const size_t kRewriteAfterLines = 1000;

// Reads a number and the blank after it from `p`; false when there is none.
bool readNumber(const char*& p, const char* end, uint64_t* value) {
  if (p == end || *p < '0' || *p > '9') return false;
  uint64_t n = 0;
  size_t digits = 0;
  while (p != end && *p >= '0' && *p <= '9') {
    n = n * 10 + static_cast<uint64_t>(*p++ - '0');
    // Nineteen digits, at most 9999999999999999999, still fit in 64 bits, while twenty may not, so
    // a longer number is refused before it can wrap.
    if (++digits > 19) return false;
  }
  // One blank at most is passed, and none is asked for: the last number of a list ends at `end`.
  // With two blanks, or any other byte, the next call fails, as it finds no digit there.
  if (p != end && *p == ' ') ++p;
  *value = n;
  return true;
}

bool readSigned(const char*& p, const char* end, int64_t* value) {
  bool negative = p != end && *p == '-';
  if (negative) ++p;
  uint64_t n = 0;
  if (!readNumber(p, end, &n)) return false;
  *value = negative ? -static_cast<int64_t>(n) : static_cast<int64_t>(n);
  return true;
}

// The numbers of `text`, apart by blanks, each below `bound`.
bool readNumbers(std::string_view text, size_t bound, std::vector<uint32_t>* numbers) {
  numbers->clear();
  const char* p = text.data();
  const char* end = p + text.size();
  // An empty `text` gives an empty list and true. With a bound of 8, "3 0 7" gives 3, 0 and 7,
  // while "3 8" fails on the 8; `numbers` then holds what was read before it, so a caller must not
  // use it after false.
  while (p != end) {
    uint64_t n = 0;
    if (!readNumber(p, end, &n) || n >= bound) return false;
    numbers->push_back(static_cast<uint32_t>(n));
  }
  return true;
}

// The fields of `line` apart by TABs: false when there are not `count` of them.
template <size_t count>
bool fieldsOf(std::string_view line, std::string_view (&fields)[count]) {
  size_t start = 0;
  for (size_t f = 0; f < count; ++f) {
    size_t tab = line.find('\t', start);
    // Each field but the last must end at a TAB and the last must not. For two fields, "a" fails
    // at the first, having no TAB, and "a\tb\tc" fails at the second, having one too many.
    if ((tab == std::string_view::npos) != (f + 1 == count)) return false;
    fields[f] = line.substr(start, tab == std::string_view::npos ? tab : tab - start);
    start = tab + 1;
  }
  return true;
}

// Reads one line of a block into `block` or `memory`; false when it cannot be read.
bool readLine(std::string_view line, LinkMemory* memory, RememberedBlock* block, uint32_t number) {
  if (line.size() < 2) return false;
  switch (line[0]) {
    case 'T': {
      // T KIND SIZE DATE \t PATH
      std::string_view fields[2];
      RememberedTarget target;
      // Four characters, "T", a blank, the kind and a blank, are the least that lets the two bytes
      // at `p` be read below without passing the end of the field.
      if (line[1] != ' ' || !fieldsOf(line, fields) || fields[0].size() < 4) return false;
      const char* p = fields[0].data() + 2;
      const char* end = fields[0].data() + fields[0].size();
      target.kind = *p++;
      if (target.kind != 'N' && target.kind != 'F' && target.kind != 'D') return false;
      if (*p++ != ' ' || !readSigned(p, end, &target.size) ||
          !readSigned(p, end, &target.modifiedNanos) || p != end ||
          !recordFieldView(fields[1], &memory->decoded, &target.path)) {
        return false;
      }
      // Added only once the whole line has been read, as the place in this list is the number the
      // block's pages use.
      block->targets.push_back(target);
      return true;
    }
    case 'F': {
      // F \t VALUE \t PROBLEM \t MISSING \t HINT \t WHERE
      std::string_view fields[6];
      RememberedFault fault;
      if (!fieldsOf(line, fields) || fields[0] != "F" ||
          !recordFieldText(fields[1], &fault.value) ||
          !recordFieldText(fields[2], &fault.problem) ||
          !recordFieldText(fields[3], &fault.missing) || !recordFieldText(fields[4], &fault.hint) ||
          !recordFieldText(fields[5], &fault.where)) {
        return false;
      }
      block->faults.push_back(std::move(fault));
      return true;
    }
    case 'P': {
      // P SIZE DATE DEVICE INDEX LINKS EXTERNAL \t FAULTS \t TARGETS \t PATH
      std::string_view fields[4];
      RememberedPage page;
      page.block = number;
      std::string_view path;
      if (line[1] != ' ' || !fieldsOf(line, fields)) return false;
      const char* p = fields[0].data() + 2;
      const char* end = fields[0].data() + fields[0].size();
      if (!readSigned(p, end, &page.size) || !readSigned(p, end, &page.modifiedNanos) ||
          !readNumber(p, end, &page.identity.device) || !readNumber(p, end, &page.identity.index) ||
          !readNumber(p, end, &page.links) || !readNumber(p, end, &page.external) || p != end ||
          !recordFieldView(fields[3], &memory->decoded, &path)) {
        return false;
      }
      // The numbers are read when they are needed, and checked against the block then.
      page.faultsText = fields[1];
      // Both texts are left as views of the line, along with the block's number, without which
      // their numbers cannot be looked up. targetsOf and faultsOf turn them into lists.
      page.targetsText = fields[2];
      // Assigned rather than inserted, so that the last line for a path wins: that is how an
      // appended block supersedes an older one.
      memory->pages[path] = page;
      return true;
    }
    default:
      return false;
  }
}

// The blank parts the number from the next one; the last number before a TAB is written without
// it.
void appendNumber(int64_t n, std::string* out) {
  *out += std::to_string(n);
  out->push_back(' ');
}

using PageLines = std::vector<std::pair<std::string_view, const RememberedPage*>>;

// Appends the lines of `block` and of its pages, whose targets are numbers of the block's.
void appendBlock(const RememberedBlock& block, const PageLines& pages, std::string* text) {
  *text += "B ";
  appendHex(block.names, text);
  text->push_back('\n');
  // Targets and faults are written in the order of their lists, since readLine numbers them by
  // that order. Sorting or skipping one here would make the pages point at others.
  for (const RememberedTarget& target : block.targets) {
    *text += "T ";
    text->push_back(target.kind);
    text->push_back(' ');
    appendNumber(target.size, text);
    *text += std::to_string(target.modifiedNanos);
    appendRecordField(target.path, text);
    text->push_back('\n');
  }
  for (const RememberedFault& fault : block.faults) {
    text->push_back('F');
    appendRecordField(fault.value, text);
    appendRecordField(fault.problem, text);
    appendRecordField(fault.missing, text);
    appendRecordField(fault.hint, text);
    appendRecordField(fault.where, text);
    text->push_back('\n');
  }
  for (size_t k = 0; k < pages.size(); ++k) {
    const RememberedPage& page = *pages[k].second;
    *text += "P ";
    appendNumber(page.size, text);
    appendNumber(page.modifiedNanos, text);
    appendNumber(static_cast<int64_t>(page.identity.device), text);
    appendNumber(static_cast<int64_t>(page.identity.index), text);
    appendNumber(static_cast<int64_t>(page.links), text);
    *text += std::to_string(page.external);
    text->push_back('\t');
    // The numbers come from the lists `faults` and `targets`, not from the texts a page read from
    // the file carries, so such a page must have its lists filled before it is written.
    for (size_t f = 0; f < page.faults.size(); ++f) {
      if (f) text->push_back(' ');
      *text += std::to_string(page.faults[f]);
    }
    text->push_back('\t');
    const std::vector<uint32_t>& numbers = page.targets;
    for (size_t t = 0; t < numbers.size(); ++t) {
      if (t) text->push_back(' ');
      *text += std::to_string(numbers[t]);
    }
    appendRecordField(pages[k].first, text);
    text->push_back('\n');
  }
}

size_t countLines(const std::string& text) {
  size_t lines = 0;
  for (char c : text) lines += c == '\n';
  return lines;
}

}  // namespace

bool targetsOf(const LinkMemory& memory, const RememberedPage& page,
               std::vector<uint32_t>* targets) {
  // A page made in this run has no text and gives its list as it stands; so does a page read with
  // no targets, whose list is empty. Otherwise the numbers are checked against the page's own
  // block, and false means that the page's memory cannot be used.
  if (page.targetsText.empty()) {
    *targets = page.targets;
    return true;
  }
  return readNumbers(page.targetsText, memory.blocks[page.block].targets.size(), targets);
}

bool faultsOf(const LinkMemory& memory, const RememberedPage& page, std::vector<uint32_t>* faults) {
  if (page.faultsText.empty()) {
    *faults = page.faults;
    return true;
  }
  return readNumbers(page.faultsText, memory.blocks[page.block].faults.size(), faults);
}

std::string linkMemoryFile(const std::string& recordFile) {
  std::string::size_type slash = recordFile.find_last_of("/\\");
  // The last slash of either kind is kept with the folder: "out/site.rec" gives
  // "out/.velmora-links", and a bare "site.rec" gives ".velmora-links".
  return (slash == std::string::npos ? std::string() : recordFile.substr(0, slash + 1)) +
         ".velmora-links";
}

LinkMemory readLinkMemory(FileSystem& fileSystem, const std::string& file) {
  LinkMemory memory;
  FileStatus status;
  size_t size = 0;
  if (!fileSystem.stat(file, &status, nullptr) || status.kind != FileKind::Regular ||
      fileSystem.readWholeFile(file, true, static_cast<size_t>(status.size), &memory.text, &size,
                               nullptr) != ReadOutcome::Read) {
    return LinkMemory();
  }
  const char* p = memory.text.get();
  const char* end = p + size;
  // Without the zero byte that ends the array, which the file does not hold.
  size_t header = sizeof kHeader - 1;
  if (size < header || std::string_view(p, header) != kHeader) return LinkMemory();
  p += header;
  memory.pages.reserve(size / 64 + 16);
  bool blockRead = false;  // the lines of the block so far could all be read
  while (p != end) {
    const char* lineEnd = static_cast<const char*>(memchr(p, '\n', static_cast<size_t>(end - p)));
    if (!lineEnd) {
      // Cut short: a run stopped while it appended.
      memory.endsCutShort = true;
      break;
    }
    ++memory.lines;
    std::string_view line(p, static_cast<size_t>(lineEnd - p));
    p = lineEnd + 1;
    if (line.size() >= 2 && line[0] == 'B' && line[1] == ' ') {
      RememberedBlock block;
      // "B " and sixteen hex digits make 18 characters. The block is added even when this fails,
      // and its lines are then passed over up to the next B line.
      blockRead = line.size() == 18 && parseHex(line.data() + 2, &block.names);
      memory.blocks.push_back(std::move(block));
      continue;
    }
    if (!blockRead) continue;
    uint32_t number = static_cast<uint32_t>(memory.blocks.size() - 1);
    // After one line that cannot be read, the rest of the block is left out: a lost T or F line
    // would shift the numbers of those after it, and pages would be given the wrong targets or
    // faults.
    blockRead = readLine(line, &memory, &memory.blocks.back(), number);
  }
  return memory;
}

bool writeLinkMemory(FileSystem& fileSystem, const std::string& file, const LinkMemory& memory,
                     const RememberedBlock& block,
                     const std::vector<std::pair<std::string, RememberedPage>>& pages,
                     std::string* err) {
  PageLines added;
  for (const auto& page : pages) added.emplace_back(page.first, &page.second);
  std::string text;
  appendBlock(block, added, &text);
  // The pages that still count once the block is added.
  std::unordered_map<std::string_view, const RememberedPage*> kept;
  for (const auto& page : memory.pages) kept.emplace(page.first, &page.second);
  // A page checked again counts once, as its new line replaces the old.
  for (const auto& page : pages) kept.erase(page.first);
  size_t counting = kept.size() + pages.size();
  size_t lines = memory.lines + countLines(text);
  // With 400 pages that count, 1150 lines are appended to, being no more than 1200, while 1300
  // lead to a rewrite. A memory without lines, as when no file could be read, is written anew too.
  bool anew = memory.lines == 0 || (lines > kRewriteAfterLines && lines > 3 * counting);
  if (!anew) {
    // One write: runs appending at once each add whole blocks. A line cut short is closed, as
    // no memory, rather than joined to this block's first line.
    if (memory.endsCutShort) text.insert(0, "\n");
    return fileSystem.appendToFile(file, kHeader, text, err);
  }
  // Anew: the pages kept, each block with the paths and warnings its pages use, renumbered.
  std::string whole = kHeader;
  // Ordered by block number, so the blocks kept stay in the order they had.
  std::map<uint32_t, PageLines> byBlock;
  for (const auto& page : memory.pages) {
    if (kept.count(page.first)) byBlock[page.second.block].emplace_back(page.first, &page.second);
  }
  for (const auto& entry : byBlock) {
    const RememberedBlock& old = memory.blocks[entry.first];
    RememberedBlock now;
    now.names = old.names;
    // UINT32_MAX marks an entry no page has used yet. Numbers are given at first use: if the first
    // page names 4 and 1 and the next 1 and 5, then 4, 1 and 5 become 0, 1 and 2, and entries no
    // page names are dropped.
    std::vector<uint32_t> targetNumber(old.targets.size(), UINT32_MAX);
    std::vector<uint32_t> faultNumber(old.faults.size(), UINT32_MAX);
    struct Renumbered {
      std::string_view path;
      RememberedPage page;
    };
    std::vector<Renumbered> renumbered;
    renumbered.reserve(entry.second.size());
    for (const auto& page : entry.second) {
      Renumbered copy{page.first, *page.second};
      copy.page.targetsText = copy.page.faultsText = std::string_view();
      // Both lists are checked before either is renumbered, so a page left out here adds nothing
      // to `now`, and the numbers are known to lie within the two tables.
      if (!targetsOf(memory, *page.second, &copy.page.targets) ||
          !faultsOf(memory, *page.second, &copy.page.faults)) {
        continue;
      }
      for (uint32_t& target : copy.page.targets) {
        if (targetNumber[target] == UINT32_MAX) {
          targetNumber[target] = static_cast<uint32_t>(now.targets.size());
          now.targets.push_back(old.targets[target]);
        }
        target = targetNumber[target];
      }
      for (uint32_t& fault : copy.page.faults) {
        if (faultNumber[fault] == UINT32_MAX) {
          faultNumber[fault] = static_cast<uint32_t>(now.faults.size());
          now.faults.push_back(old.faults[fault]);
        }
        fault = faultNumber[fault];
      }
      renumbered.push_back(std::move(copy));
    }
    // Pointers into `renumbered` are taken only now that it no longer grows, as growth could move
    // its pages.
    PageLines blockPages;
    for (const Renumbered& page : renumbered) blockPages.emplace_back(page.path, &page.page);
    appendBlock(now, blockPages, &whole);
  }
  whole += text;
  TempFile temp;
  // The text goes to a temporary file first, so a write that fails leaves the old memory as it
  // was.
  if (!fileSystem.createTempFileBeside(file, &temp, err)) return false;
  if (!temp.handle->write(whole.data(), whole.size(), err)) {
    fileSystem.removeTempFile(&temp, nullptr);
    return false;
  }
  return fileSystem.putInPlace(&temp, file, err);
}
