// What the Markdown module costs (bench/markdown.sh runs it; not part of CI):
//   velmora_markdown_bench files N [T] N generated files of about 4 KB each (headings, lists, a
//                                      table, code, a few tags), in memory, rendered by the
//                                      module and by the library alone, in turns, on T threads
//                                      (default 1); the best of 5
//   velmora_markdown_bench big MB WHO  one file of MB megabytes rendered once by WHO ("module"
//                                      or "library"): its time and the process's peak memory
//   velmora_markdown_bench grow        inputs that make a careless parser slow, each at two
//                                      sizes 4x apart, through the module and the library alone:
//                                      the growth of the time
//   velmora_markdown_bench inputs      the names of those inputs
//   velmora_markdown_bench input NAME N WHO   one of those inputs at size N, rendered once (for
//                                      an instruction count under callgrind)
//   velmora_markdown_bench library LIST  every file that the file LIST names (a path a line),
//                                      read and rendered by the library alone, one after the
//                                      other in this process: the time of it all (what a site's
//                                      batch is measured against in bench/markdown_site.sh)
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "markdown/markdown.h"

namespace {

double seconds(const std::function<void()>& work) {
  auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double peakMegabytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// The tags of a text, as the template layer would find them.
std::vector<MarkdownTag> tagsOf(const std::string& text) {
  std::vector<MarkdownTag> tags;
  for (size_t at = text.find("@["); at != std::string::npos; at = text.find("@[", at)) {
    size_t close = text.find(']', at + 2);
    MarkdownTag tag;
    tag.begin = at;
    tag.end = close == std::string::npos ? at + 2 : close + 1;
    std::string name = text.substr(at + 2, text.find_first_of(":]", at + 2) - at - 2);
    tag.section = name == "If" || name == "Else" || name == "End" || name == "DefTag";
    tags.push_back(tag);
    at = tag.end;
  }
  return tags;
}

// A page of about `size` bytes, different for every `n`.
std::string page(size_t n, size_t size, bool frontMatter) {
  std::string s;
  if (frontMatter) s += "---\ntitle: Page " + std::to_string(n) + "\ntags: [a, b]\n---\n";
  s += "# Page " + std::to_string(n) + " of the site\n\n";
  for (size_t part = 0; s.size() < size; ++part) {
    std::string k = std::to_string(n) + "-" + std::to_string(part);
    s += "## Part " + k + ": what it is about\n\n";
    s += "Some text with *emphasis*, **strong words**, `inline code`, a "
         "[link](https://example.com/" +
         k +
         ".html) and the site's name, @[Tag:site]. It runs on for a while, so that the "
         "paragraph is of a usual length, with a footnote-free aside (like this one).\n\n";
    s += "- the first point of " + k +
         "\n- a second point, with `code`\n  - nested below it\n"
         "- [x] a task that is done\n\n1. one\n2. two\n3. three\n\n";
    s += "| Name | Value | Note |\n|------|------:|:----:|\n";
    for (int row = 0; row < 4; ++row) {
      s += "| item " + std::to_string(row) + " | " + std::to_string(row * 17 + 3) +
           " | ~~old~~ new |\n";
    }
    s += "\n```cpp\nint main() {\n  // part " + k +
         "\n  return 0;\n}\n```\n\n@[If:draft]\n> A note for drafts only.\n@[End]\n\n";
  }
  return s;
}

// Renders every text once, the texts split over `threads` threads in turns.
double renderAll(const std::vector<std::string>& texts,
                 const std::vector<std::vector<MarkdownTag>>& tags, size_t threads, bool module,
                 size_t* sink) {
  std::vector<size_t> sizes(threads, 0);
  return seconds([&] {
    std::vector<std::thread> workers;
    for (size_t t = 0; t < threads; ++t) {
      workers.emplace_back([&, t] {
        for (size_t i = t; i < texts.size(); i += threads) {
          sizes[t] += module ? renderMarkdown(texts[i], tags[i]).html.size()
                             : renderMarkdownWithLibraryOnly(texts[i]).size();
        }
      });
    }
    for (std::thread& worker : workers) worker.join();
    for (size_t size : sizes) *sink += size;
  });
}

int files(size_t count, size_t threads) {
  std::vector<std::string> texts;
  std::vector<std::vector<MarkdownTag>> tags;
  size_t bytes = 0;
  for (size_t i = 0; i < count; ++i) {
    texts.push_back(page(i, 4000, true));
    tags.push_back(tagsOf(texts.back()));
    bytes += texts.back().size();
  }
  size_t sink = 0;
  double module = 1e9, library = 1e9;
  for (int round = 0; round < 5; ++round) {
    module = std::min(module, renderAll(texts, tags, threads, true, &sink));
    library = std::min(library, renderAll(texts, tags, threads, false, &sink));
  }
  std::printf("%zu files of %.1f KB on average, %zu thread%s (%zu bytes of HTML made)\n", count,
              static_cast<double>(bytes) / static_cast<double>(count) / 1024.0, threads,
              threads == 1 ? "" : "s", sink);
  std::printf("module:  %.3f s, %.1f us a file, %.1f MB/s\n", module,
              module * 1e6 / static_cast<double>(count), static_cast<double>(bytes) / module / 1e6);
  std::printf("library: %.3f s, %.1f us a file, %.1f MB/s\n", library,
              library * 1e6 / static_cast<double>(count),
              static_cast<double>(bytes) / library / 1e6);
  std::printf("module / library: %.2f\n", module / library);
  return 0;
}

int big(size_t megabytes, const std::string& who) {
  std::string text = page(0, 100, true);
  for (size_t n = 1; text.size() < megabytes * 1024 * 1024; ++n) text += page(n, 4000, false);
  std::vector<MarkdownTag> tags = tagsOf(text);
  double before = peakMegabytes();
  size_t made = 0;
  double time = seconds([&] {
    if (who == "library") {
      made = renderMarkdownWithLibraryOnly(text).size();
    } else {
      made = renderMarkdown(text, tags).html.size();
    }
  });
  std::printf(
      "%s: %.1f MB of Markdown (%zu tags) to %.1f MB of HTML in %.2f s (%.1f MB/s); "
      "peak memory %.0f MB (%.0f MB before rendering), %.2fx the file\n",
      who.c_str(), static_cast<double>(text.size()) / 1048576.0, tags.size(),
      static_cast<double>(made) / 1048576.0, time, static_cast<double>(text.size()) / time / 1e6,
      peakMegabytes(), before, peakMegabytes() / (static_cast<double>(text.size()) / 1048576.0));
  return 0;
}

struct Input {
  const char* name;
  std::function<std::string(size_t)> make;
};

// Inputs that make a careless parser slow or deep, made at size n.
const std::vector<Input>& growingInputs() {
  static const std::vector<Input> inputs = {
      {"nested block quotes",
       [](size_t n) {
         std::string s;
         for (size_t i = 0; i < n; ++i) s += "> ";
         return s + "a\n";
       }},
      {"link openers", [](size_t n) { return std::string(n, '[') + "a\n"; }},
      {"nested emphasis",
       [](size_t n) {
         std::string s;
         for (size_t i = 0; i < n / 2; ++i) s += "*a **a ";
         s += "b";
         for (size_t i = 0; i < n / 2; ++i) s += " a** a*";
         return s;
       }},
      {"emphasis openers",
       [](size_t n) {
         std::string s;
         for (size_t i = 0; i < n; ++i) s += "_a ";
         return s;
       }},
      {"tags on one line",
       [](size_t n) {
         std::string s;
         for (size_t i = 0; i < n; ++i) s += "@[Tag:x] ";
         return s;
       }},
      {"section lines in one paragraph",
       [](size_t n) {
         std::string s;
         for (size_t i = 0; i < n; ++i) s += "@[If:x]\ntext\n";
         return s;
       }},
      {"equal headings",
       [](size_t n) {
         std::string s;
         for (size_t i = 0; i < n; ++i) s += "# Same\n";
         return s;
       }},
      {"placeholder look-alikes",
       [](size_t n) {
         std::string s;
         for (size_t i = 0; i < n; ++i) s += "vlm" + std::to_string(i) + " @[Tag:x] ";
         return s;
       }},
  };
  return inputs;
}

// Renders one of them once, for an instruction count (callgrind) at a given size.
int input(const std::string& name, size_t n, const std::string& who) {
  for (const Input& candidate : growingInputs()) {
    if (name != candidate.name) continue;
    std::string text = candidate.make(n);
    std::vector<MarkdownTag> tags = tagsOf(text);
    size_t made = who == "library" ? renderMarkdownWithLibraryOnly(text).size()
                                   : renderMarkdown(text, tags).html.size();
    std::printf("%s at %zu: %zu bytes of HTML\n", name.c_str(), n, made);
    return 0;
  }
  std::fprintf(stderr, "no input named %s\n", name.c_str());
  return 2;
}

int grow() {
  for (const Input& input : growingInputs()) {
    double times[2], library[2];
    size_t sizes[2] = {50000, 200000};
    for (int k = 0; k < 2; ++k) {
      std::string text = input.make(sizes[k]);
      std::vector<MarkdownTag> tags = tagsOf(text);
      times[k] = library[k] = 1e9;
      for (int round = 0; round < 3; ++round) {
        times[k] = std::min(times[k], seconds([&] { renderMarkdown(text, tags); }));
        library[k] = std::min(library[k], seconds([&] { renderMarkdownWithLibraryOnly(text); }));
      }
    }
    std::printf("%-31s %7.1f ms at %zu, %7.1f ms at %zu: growth %.2f; library alone %.2f\n",
                input.name, times[0] * 1e3, sizes[0], times[1] * 1e3, sizes[1], times[1] / times[0],
                library[1] / library[0]);
  }
  return 0;
}

// Reads and renders every file of the list with the library alone.
int library(const std::string& list) {
  std::ifstream names(list);
  std::vector<std::string> paths;
  for (std::string line; std::getline(names, line);) {
    if (!line.empty()) paths.push_back(line);
  }
  size_t bytes = 0, made = 0;
  double time = seconds([&] {
    for (const std::string& path : paths) {
      std::ifstream file(path, std::ios::binary);
      std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
      bytes += text.size();
      made += renderMarkdownWithLibraryOnly(text).size();
    }
  });
  std::printf("library alone: %zu files, %zu bytes read, %zu bytes of HTML: %.3f s\n", paths.size(),
              bytes, made, time);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "files" && argc > 2) {
    return files(std::strtoul(argv[2], nullptr, 10),
                 argc > 3 ? std::max<size_t>(1, std::strtoul(argv[3], nullptr, 10)) : 1);
  }
  if (mode == "big" && argc > 3) return big(std::strtoul(argv[2], nullptr, 10), argv[3]);
  if (mode == "grow") return grow();
  if (mode == "inputs") {
    for (const Input& each : growingInputs()) std::printf("%s\n", each.name);
    return 0;
  }
  if (mode == "library" && argc > 2) return library(argv[2]);
  if (mode == "input" && argc > 4)
    return input(argv[2], std::strtoul(argv[3], nullptr, 10), argv[4]);
  std::fprintf(stderr,
               "usage: velmora_markdown_bench files N [THREADS] | big MB module|library | library "
               "LIST | grow | "
               "input NAME N module|library\n");
  return 2;
}
