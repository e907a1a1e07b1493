/* The same pages read by the HTML parser library of Debian 12 (libgumbo-dev), for setting its
 * speed and its links beside velmora's own reader (bench/links_throughput.cc): every page of
 * FOLDER read into memory, then parsed into a tree and walked for the attributes that hold
 * addresses (the same table as src/links/page_links.cc) and for ids, on THREADS threads taking
 * the pages in turn. With --dump, the links and ids of each page in the form the other program
 * prints. Not part of velmora: bench/links.sh builds it with cc when the library is there.
 *
 *     links_gumbo [--threads N] [--runs R] [--dump] FOLDER
 */
#define _XOPEN_SOURCE 700
#include <ftw.h>
#include <gumbo.h>
#include <pthread.h>
#include <stdatomic.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

/* Loads the pages into one global array, sorts it by path, and then either prints what a walk of
   each parsed tree finds or times repeated passes over the whole array. The array is filled and
   sorted before a thread starts, and the workers just read it. A page is parsed, walked and its
   tree freed within one call, so no tree outlives its page's turn. The threads share two atomics,
   the next index and the link total. */
struct page {
  char *path;
  char *bytes;
  size_t size;
};

/* nftw hands its callback no pointer of the caller's, so add_page reaches the array and
   folder_length through these globals. */
static struct page *pages;
static size_t page_count, page_capacity;
static size_t folder_length;

/* Returns 0 for skipped files too, because any other value would end nftw's walk. */
static int add_page(const char *path, const struct stat *st, int type, struct FTW *ftw) {
  (void)st;
  (void)ftw;
  size_t n = strlen(path);
  if (type != FTW_F) return 0;
  if (!(n > 5 && strcmp(path + n - 5, ".html") == 0) && !(n > 4 && strcmp(path + n - 4, ".htm") == 0))
    return 0;
  FILE *f = fopen(path, "rb");
  if (!f) return 0;
  fseek(f, 0, SEEK_END);
  long size = ftell(f);
  fseek(f, 0, SEEK_SET);
  char *bytes = malloc((size_t)size + 1);
  size_t got = fread(bytes, 1, (size_t)size, f);
  fclose(f);
  bytes[got] = 0;
  if (page_count == page_capacity) {
    page_capacity = page_capacity ? 2 * page_capacity : 1024;
    pages = realloc(pages, page_capacity * sizeof *pages);
  }
  /* With folder "site" (length 4), "site/en/a.html" is kept as "en/a.html"; the 1 steps over the
     slash. The copy is needed because the path belongs to nftw. */
  pages[page_count].path = strdup(path + folder_length + 1);
  pages[page_count].bytes = bytes;
  pages[page_count].size = got;
  ++page_count;
  return 0;
}

static int by_path(const void *a, const void *b) {
  return strcmp(((const struct page *)a)->path, ((const struct page *)b)->path);
}

/* The attributes that hold one address, and the elements they do so on. */
static const char *const kAddresses[][2] = {
    {"href", " a area link "},
    {"src", " img image source iframe frame embed video audio track script input "},
    {"poster", " video "},
    {"action", " form "},
    {"formaction", " button input "},
    {"data", " object "},
    {"cite", " blockquote q del ins "},
    {"longdesc", " img image iframe frame "},
    {"background", " body table thead tbody tfoot tr td th "},
    {"manifest", " html "},
};

/* Matches whole words by the spaces around them, which is why each list starts and ends with one.
   Looking for "th" in the background list first hits "thead", fails on the "e" after it, and goes
   on to the last word. */
static int list_holds(const char *list, const char *name) {
  size_t n = strlen(name);
  for (const char *p = strstr(list, name); p; p = strstr(p + 1, name)) {
    if (p > list && p[-1] == ' ' && p[n] == ' ') return 1;
  }
  return 0;
}

struct counts {
  size_t links, ids;
  FILE *dump;
};

/* Handles an element before its children, so a dump follows document order. Text and comment nodes
   end the recursion. */
static void walk(GumboNode *node, struct counts *counts) {
  if (node->type != GUMBO_NODE_ELEMENT && node->type != GUMBO_NODE_TEMPLATE) return;
  GumboElement *element = &node->v.element;
  char name[64] = "";
  if (element->tag != GUMBO_TAG_UNKNOWN) {
    snprintf(name, sizeof name, "%s", gumbo_normalized_tagname(element->tag));
  } else {
    /* An unknown tag has no normalized name, so it is cut from the source text and lowercased
       here: "<My-Tag x>" gives "my-tag". The piece is a copy because the call below narrows it in
       place. */
    GumboStringPiece piece = element->original_tag;
    gumbo_tag_from_original_text(&piece);
    size_t n = piece.length < sizeof name - 1 ? piece.length : sizeof name - 1;
    for (size_t i = 0; i < n; ++i) {
      char c = piece.data[i];
      name[i] = (char)(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    }
    name[n] = 0;
  }
  int html = element->tag_namespace == GUMBO_NAMESPACE_HTML;
  for (unsigned i = 0; i < element->attributes.length; ++i) {
    GumboAttribute *attribute = element->attributes.data[i];
    const char *attr = attribute->name;
    int xlink = attribute->attr_namespace == GUMBO_ATTR_NAMESPACE_XLINK;
    /* Anchors are taken first and skip the link test, even when empty and so not counted. */
    if (strcmp(attr, "id") == 0 || (html && strcmp(attr, "name") == 0 && strcmp(name, "a") == 0)) {
      if (attribute->value[0]) {
        ++counts->ids;
        if (counts->dump) fprintf(counts->dump, "id %s\n", attribute->value);
      }
      continue;
    }
    int link = 0;
    /* Outside HTML, as in SVG, an href counts on any element, with or without the xlink namespace. */
    if (!html) {
      link = strcmp(attr, "href") == 0;
    } else if (!xlink) {
      for (size_t k = 0; k < sizeof kAddresses / sizeof kAddresses[0]; ++k) {
        if (strcmp(attr, kAddresses[k][0]) == 0 && list_holds(kAddresses[k][1], name)) link = 1;
      }
    }
    if (!link) continue;
    ++counts->links;
    if (counts->dump) {
      fprintf(counts->dump, "link %s %s%s %s\n", name, xlink ? "xlink:" : "", attr,
              attribute->value);
    }
  }
  for (unsigned i = 0; i < element->children.length; ++i) walk(element->children.data[i], counts);
}

static void read_page(const struct page *page, struct counts *counts) {
  GumboOutput *output = gumbo_parse_with_options(&kGumboDefaultOptions, page->bytes, page->size);
  walk(output->root, counts);
  /* The attribute strings die with the output, so the walk must be finished by now. */
  gumbo_destroy_output(&kGumboDefaultOptions, output);
}

static atomic_size_t next_page, total_links;

static void *worker(void *unused) {
  (void)unused;
  struct counts counts = {0, 0, NULL};
  /* Each fetch gives an index to one thread alone. Every worker also makes one fetch past the end:
     3 pages and 2 threads leave next_page at 5, hence the reset before each run. */
  for (size_t i; (i = atomic_fetch_add(&next_page, 1)) < page_count;) read_page(&pages[i], &counts);
  atomic_fetch_add(&total_links, counts.links);
  return NULL;
}

static double now(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (double)t.tv_sec + (double)t.tv_nsec / 1e9;
}

static int by_value(const void *a, const void *b) {
  double x = *(const double *)a, y = *(const double *)b;
  return x < y ? -1 : x > y;
}

int main(int argc, char **argv) {
  size_t threads = 1, runs = 5;
  int dump = 0;
  const char *folder = NULL;
  for (int i = 1; i < argc; ++i) {
    if (strcmp(argv[i], "--threads") == 0 && i + 1 < argc) {
      threads = strtoul(argv[++i], NULL, 10);
    } else if (strcmp(argv[i], "--runs") == 0 && i + 1 < argc) {
      runs = strtoul(argv[++i], NULL, 10);
    } else if (strcmp(argv[i], "--dump") == 0) {
      dump = 1;
    } else {
      folder = argv[i];
    }
  }
  if (!folder) {
    fprintf(stderr, "usage: links_gumbo [--threads N] [--runs R] [--dump] FOLDER\n");
    return 2;
  }
  /* Must be set before nftw runs, since add_page cuts paths by it. */
  folder_length = strlen(folder);
  while (folder_length > 1 && folder[folder_length - 1] == '/') --folder_length;
  /* FTW_PHYS reports symbolic links as such, so add_page's type test leaves linked pages out. */
  nftw(folder, add_page, 64, FTW_PHYS);
  qsort(pages, page_count, sizeof *pages, by_path);
  if (dump) {
    for (size_t i = 0; i < page_count; ++i) {
      struct counts counts = {0, 0, stdout};
      printf("page %s\n", pages[i].path);
      read_page(&pages[i], &counts);
    }
    return 0;
  }
  size_t bytes = 0;
  for (size_t i = 0; i < page_count; ++i) bytes += pages[i].size;
  double *times = calloc(runs, sizeof *times);
  for (size_t run = 0; run < runs; ++run) {
    atomic_store(&next_page, 0);
    atomic_store(&total_links, 0);
    /* The time covers starting and joining the threads, but not loading the files. */
    double start = now();
    pthread_t *ids = calloc(threads, sizeof *ids);
    for (size_t t = 0; t < threads; ++t) pthread_create(&ids[t], NULL, worker, NULL);
    for (size_t t = 0; t < threads; ++t) pthread_join(ids[t], NULL);
    free(ids);
    times[run] = now() - start;
  }
  qsort(times, runs, sizeof *times, by_value);
  /* For 5 runs this is index 2, the middle; for 4 it is also index 2, the upper of the middle two. */
  double median = times[runs / 2];
  printf("%zu pages, %.1f MB, %zu links, %zu threads: %.2f ms (median of %zu), %.2f us a page, "
         "%.0f MB/s\n",
         page_count, (double)bytes / 1e6, (size_t)atomic_load(&total_links), threads, median * 1e3,
         runs, median * 1e6 / (double)page_count, (double)bytes / 1e6 / median);
  return 0;
}
