#include "check/link_memory.h"

#include <cstdlib>
#include <memory>

namespace {

const char kHeader[] = "velmora links 1\n";

// Reads a number and the blank after it from `p`; false when there is none.
bool readNumber(const char*& p, const char* end, uint64_t* value) {
  if (p == end || *p < '0' || *p > '9') return false;
  uint64_t n = 0;
  while (p != end && *p >= '0' && *p <= '9') n = n * 10 + static_cast<uint64_t>(*p++ - '0');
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

}  // namespace

uint32_t LinkMemory::numberOf(const std::string& target, char kind) {
  auto found = numbers.find(target);
  if (found != numbers.end()) return found->second;
  uint32_t number = static_cast<uint32_t>(targets.size());
  targets.push_back(target);
  kinds.push_back(kind);
  numbers.emplace(target, number);
  return number;
}

std::string linkMemoryFile(const std::string& recordFile) {
  std::string::size_type slash = recordFile.find_last_of("/\\");
  return (slash == std::string::npos ? std::string() : recordFile.substr(0, slash + 1)) +
         ".velmora-links";
}

LinkMemory readLinkMemory(FileSystem& fileSystem, const std::string& file) {
  LinkMemory memory;
  FileStatus status;
  std::unique_ptr<char[]> text;
  size_t size = 0;
  if (!fileSystem.stat(file, &status, nullptr) || status.kind != FileKind::Regular ||
      fileSystem.readWholeFile(file, true, static_cast<size_t>(status.size), &text, &size,
                               nullptr) != ReadOutcome::Read) {
    return memory;
  }
  const char* p = text.get();
  const char* end = p + size;
  size_t header = sizeof kHeader - 1;
  if (size < header || std::string(p, header) != kHeader) return memory;
  p += header;
  LinkMemory read;
  while (p != end) {
    const char* lineEnd = p;
    while (lineEnd != end && *lineEnd != '\n') ++lineEnd;
    if (lineEnd == end) return memory;  // cut short: a run stopped while it wrote it
    char kind = *p;
    p += 1;
    if (p == lineEnd || *p++ != ' ') return memory;
    if (kind == 'T') {
      // T KIND PATH
      if (p + 2 > lineEnd || p[1] != ' ') return memory;
      char targetKind = p[0];
      std::string path(p + 2, lineEnd);
      if (read.numbers.count(path)) return memory;
      read.numberOf(path, targetKind);
    } else if (kind == 'P') {
      // P SIZE DATE DEVICE INDEX BROKEN LINKS EXTERNAL TARGET... \t PATH
      RememberedPage page;
      uint64_t broken = 0;
      if (!readSigned(p, lineEnd, &page.size) || !readSigned(p, lineEnd, &page.modifiedNanos) ||
          !readNumber(p, lineEnd, &page.identity.device) ||
          !readNumber(p, lineEnd, &page.identity.index) || !readNumber(p, lineEnd, &broken) ||
          !readNumber(p, lineEnd, &page.links) || !readNumber(p, lineEnd, &page.external)) {
        return memory;
      }
      page.broken = broken != 0;
      uint64_t target = 0;
      while (p != lineEnd && *p != '\t') {
        if (!readNumber(p, lineEnd, &target) || target >= read.targets.size()) return memory;
        page.targets.push_back(static_cast<uint32_t>(target));
      }
      if (p == lineEnd) return memory;
      read.pages[std::string(p + 1, lineEnd)] = std::move(page);
    } else {
      return memory;
    }
    p = lineEnd + 1;
  }
  return read;
}

bool writeLinkMemory(FileSystem& fileSystem, const std::string& file, const LinkMemory& memory,
                     std::string* err) {
  std::string text = kHeader;
  for (size_t t = 0; t < memory.targets.size(); ++t) {
    // A name with a line feed cannot be kept: it stands for a target that is never the same.
    if (memory.targets[t].find('\n') != std::string::npos) {
      text += "T N \x01" + std::to_string(t) + "\n";
      continue;
    }
    text += "T ";
    text += memory.kinds[t];
    text += ' ';
    text += memory.targets[t];
    text += '\n';
  }
  for (const auto& entry : memory.pages) {
    if (entry.first.find('\n') != std::string::npos) continue;
    const RememberedPage& page = entry.second;
    text += "P " + std::to_string(page.size) + ' ' + std::to_string(page.modifiedNanos) + ' ' +
            std::to_string(page.identity.device) + ' ' + std::to_string(page.identity.index) + ' ' +
            (page.broken ? '1' : '0') + ' ' + std::to_string(page.links) + ' ' +
            std::to_string(page.external);
    for (uint32_t target : page.targets) {
      text += ' ';
      text += std::to_string(target);
    }
    text += '\t';
    text += entry.first;
    text += '\n';
  }
  TempFile temp;
  if (!fileSystem.createTempFileBeside(file, &temp, err)) return false;
  if (!temp.handle->write(text.data(), text.size(), err)) {
    fileSystem.removeTempFile(&temp, nullptr);
    return false;
  }
  return fileSystem.putInPlace(&temp, file, err);
}
