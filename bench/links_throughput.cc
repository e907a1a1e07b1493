// What checking the links of pages costs: every page of FOLDER read into memory first, then
// timed, on THREADS threads taking the pages in turn: its links found (findPageLinks), each
// resolved against the folder's files (a KnownFiles of them, as the batch's table would be)
// and each fragment looked up among the ids of its page. Prints pages, bytes, links and the
// time; with --dump, the attribute links and ids of each page instead (for comparing with
// another reader, bench/links_gumbo.c). With --hints N, the time to find the nearest of N
// generated names for 1,000 missing ones. bench/links.sh runs it.
//
//     velmora_links_bench [--threads N] [--runs R] [--dump] FOLDER
//     velmora_links_bench --hints N
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "links/link_hints.h"
#include "links/page_links.h"
#include "links/resolve_link.h"
#include "links/site_entries.h"

namespace fs = std::filesystem;

namespace {

struct Page {
  std::string path;  // relative to the folder, '/' between names
  std::string bytes;
};

double secondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The links of one page resolved, each fragment looked up on its page; the missing and broken
// ones counted into `broken`.
void resolvePage(const Page& page, const PageLinks& links, const SiteEntries& site,
                 const std::unordered_map<std::string, const PageLinks*>& byPath, size_t* broken) {
  LinkBase base = linkBase(page.path, links.hasBase ? &links.base : nullptr);
  for (const PageLink& link : links.links) {
    LinkTarget target = resolveLink(link.value, base, site);
    if (target.verdict == LinkVerdict::Missing || target.verdict == LinkVerdict::Broken) {
      ++*broken;
    } else if (target.hasFragment &&
               (target.verdict == LinkVerdict::SamePage || target.verdict == LinkVerdict::Found)) {
      auto found = byPath.find(target.path);
      if (found != byPath.end() &&
          findFragment(target.fragment, found->second->ids) == FragmentMatch::Missing) {
        ++*broken;
      }
    }
  }
}

// Runs `work(i)` for every i below `count` on `threads` threads taking them in turn.
template <typename Work>
void inTurns(size_t count, size_t threads, Work work) {
  std::atomic<size_t> next{0};
  std::vector<std::thread> workers;
  for (size_t t = 0; t < threads; ++t) {
    workers.emplace_back([&] {
      for (size_t i; (i = next++) < count;) work(i);
    });
  }
  for (std::thread& worker : workers) worker.join();
}

int dump(const std::vector<Page>& pages) {
  for (const Page& page : pages) {
    PageLinks links = findPageLinks(page.bytes.data(), page.bytes.size());
    std::printf("page %s\n", page.path.c_str());
    for (const PageLink& link : links.links) {
      if (link.origin != LinkOrigin::Attribute) continue;
      std::printf("link %s %s %s\n", link.element.c_str(), link.attribute.c_str(),
                  link.value.c_str());
    }
    for (const std::string& id : links.ids) std::printf("id %s\n", id.c_str());
  }
  return 0;
}

// The nearest names for 1,000 missing ones among `count` names, in folders of a few levels
// and all in one folder: two thirds of them a byte too long, a third in a folder that is not
// there.
int hints(size_t count) {
  for (bool flat : {false, true}) {
    std::vector<std::string> names;
    for (size_t i = 0; i < count; ++i) {
      std::string folder =
          flat ? "" : "section" + std::to_string(i % 37) + "/part" + std::to_string(i % 11) + "/";
      names.push_back(folder + "page" + std::to_string(i) + ".html");
    }
    NameHints index(names);
    std::vector<std::string> missing;
    for (size_t i = 0; i < 1000; ++i) {
      std::string name = names[(i * 7919) % count];
      name.insert(name.size() - 5, "x");
      if (i % 3 == 0) name = "nowhere/" + std::to_string(i) + ".html";
      missing.push_back(name);
    }
    auto start = std::chrono::steady_clock::now();
    size_t found = 0;
    for (const std::string& name : missing) {
      if (!index.nearest(name).empty()) ++found;
    }
    double seconds = secondsSince(start);
    std::printf(
        "hints: %zu names %s, 1000 missing names, %zu hints found, %.3f ms (%.1f us each)\n", count,
        flat ? "in one folder" : "in 407 folders", found, seconds * 1e3, seconds * 1e6 / 1000.0);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  size_t threads = 1, runs = 5;
  bool dumpLinks = false;
  std::string folder;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--threads" && i + 1 < argc) {
      threads = std::stoul(argv[++i]);
    } else if (arg == "--runs" && i + 1 < argc) {
      runs = std::stoul(argv[++i]);
    } else if (arg == "--dump") {
      dumpLinks = true;
    } else if (arg == "--hints" && i + 1 < argc) {
      return hints(std::stoul(argv[++i]));
    } else {
      folder = arg;
    }
  }
  if (folder.empty()) {
    std::fprintf(stderr, "usage: velmora_links_bench [--threads N] [--runs R] [--dump] FOLDER\n");
    return 2;
  }
  std::vector<Page> pages;
  std::vector<std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (!entry.is_regular_file()) continue;
    std::string path = fs::relative(entry.path(), folder).generic_string();
    files.push_back(path);
    std::string ext = entry.path().extension().string();
    if (ext != ".html" && ext != ".htm") continue;
    std::ifstream in(entry.path(), std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    pages.push_back(Page{path, bytes.str()});
  }
  std::sort(pages.begin(), pages.end(),
            [](const Page& a, const Page& b) { return a.path < b.path; });
  if (dumpLinks) return dump(pages);
  KnownFiles site(files);
  size_t bytes = 0;
  for (const Page& page : pages) bytes += page.bytes.size();

  // As the batch would: every page's links found (on the batch's threads, as each page is
  // made), then every link resolved, when all pages' ids are known.
  std::vector<double> times;
  size_t links = 0, broken = 0;
  for (size_t run = 0; run < runs; ++run) {
    auto start = std::chrono::steady_clock::now();
    std::vector<PageLinks> found(pages.size());
    inTurns(pages.size(), threads, [&](size_t i) {
      found[i] = findPageLinks(pages[i].bytes.data(), pages[i].bytes.size());
    });
    std::unordered_map<std::string, const PageLinks*> byPath;
    for (size_t i = 0; i < pages.size(); ++i) byPath[pages[i].path] = &found[i];
    std::vector<size_t> bad(pages.size());
    inTurns(pages.size(), threads,
            [&](size_t i) { resolvePage(pages[i], found[i], site, byPath, &bad[i]); });
    times.push_back(secondsSince(start));
    links = broken = 0;
    for (size_t i = 0; i < pages.size(); ++i) {
      links += found[i].links.size();
      broken += bad[i];
    }
  }
  std::sort(times.begin(), times.end());
  double median = times[times.size() / 2];
  std::printf(
      "%zu pages, %.1f MB, %zu links (%zu missing or broken), %zu threads: %.2f ms "
      "(median of %zu), %.2f us a page, %.0f MB/s\n",
      pages.size(), static_cast<double>(bytes) / 1e6, links, broken, threads, median * 1e3, runs,
      median * 1e6 / static_cast<double>(pages.size()), static_cast<double>(bytes) / 1e6 / median);
  return 0;
}
