/* The floors of a batch: what a batch run cannot do with less, from THREADS threads that take
 * the pages in turn, and nothing else. LIST has a line "SIZE PAGE CONTENT" per page: the page's
 * size and name (in the current folder) and its content file.
 *   build  reads the page's content file whole (open, read to its end, close), then writes the
 *          page the way velmora keeps a page whole: a temporary file ".PAGE~velmora.tmp" beside
 *          it, created with O_CREAT|O_EXCL, written with SIZE bytes, renamed over the page;
 *   noop   examines the page (stat), examines its content file (stat) and reads it whole, as
 *          the up-to-date check of a page made from one content file does at least.
 *   write_floor build|noop THREADS LIST */
#include <fcntl.h>
#include <pthread.h>
#include <stdatomic.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

static char** pages;
static char** contents;
static long* sizes;
static long count;
static char* bytes;
static int noop;
static atomic_long next_page;
static atomic_int failed;

/* Reads the file at `path` to its end into *buffer (grown as needed); 0 on success. */
static int read_whole(const char* path, char** buffer, size_t* capacity) {
  int in = open(path, O_RDONLY | O_CLOEXEC);
  if (in < 0) return -1;
  size_t done = 0;
  for (;;) {
    if (done == *capacity) {
      char* grown = realloc(*buffer, *capacity * 2);
      if (!grown) {
        close(in);
        return -1;
      }
      *buffer = grown;
      *capacity *= 2;
    }
    ssize_t got = read(in, *buffer + done, *capacity - done);
    if (got < 0) {
      close(in);
      return -1;
    }
    if (got == 0) break;
    done += (size_t)got;
  }
  return close(in);
}

static int write_page(const char* page, long size) {
  char temporary[4096];
  snprintf(temporary, sizeof temporary, ".%s~velmora.tmp", page);
  int out = open(temporary, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  long done = 0;
  while (out >= 0 && done < size) {
    ssize_t wrote = write(out, bytes + done, (size_t)(size - done));
    if (wrote <= 0) break;
    done += wrote;
  }
  if (out < 0 || done != size || close(out) != 0) return -1;
  return rename(temporary, page);
}

static void* worker(void* unused) {
  (void)unused;
  size_t capacity = 1 << 16;
  char* buffer = malloc(capacity);
  struct stat status;
  for (long i = atomic_fetch_add(&next_page, 1); i < count; i = atomic_fetch_add(&next_page, 1)) {
    int bad;
    if (noop) {
      bad = stat(pages[i], &status) != 0 || stat(contents[i], &status) != 0 ||
            read_whole(contents[i], &buffer, &capacity) != 0;
    } else {
      bad = read_whole(contents[i], &buffer, &capacity) != 0 || write_page(pages[i], sizes[i]) != 0;
    }
    if (bad) {
      perror(pages[i]);
      atomic_store(&failed, 1);
      break;
    }
  }
  free(buffer);
  return NULL;
}

int main(int argc, char** argv) {
  if (argc != 4 || (strcmp(argv[1], "build") != 0 && strcmp(argv[1], "noop") != 0)) {
    fprintf(stderr, "usage: write_floor build|noop THREADS LIST\n");
    return 2;
  }
  noop = strcmp(argv[1], "noop") == 0;
  long threads = atol(argv[2]);
  FILE* list = fopen(argv[3], "r");
  if (!list || threads < 1) return 2;
  long capacity = 1024, largest = 1;
  pages = malloc(capacity * sizeof *pages);
  contents = malloc(capacity * sizeof *contents);
  sizes = malloc(capacity * sizeof *sizes);
  char page[4096], content[4096];
  long size;
  while (fscanf(list, "%ld %4095s %4095s", &size, page, content) == 3) {
    if (strchr(page, '/')) {
      fprintf(stderr, "write_floor: %s: pages go into the current folder\n", page);
      return 2;
    }
    if (count == capacity) {
      capacity *= 2;
      pages = realloc(pages, capacity * sizeof *pages);
      contents = realloc(contents, capacity * sizeof *contents);
      sizes = realloc(sizes, capacity * sizeof *sizes);
    }
    pages[count] = strdup(page);
    contents[count] = strdup(content);
    sizes[count++] = size;
    if (size > largest) largest = size;
  }
  fclose(list);
  /* The bytes of every page: text, as a page is. */
  static const char text[] = "<p>Words of a page written by the floor of a batch build.</p>\n";
  bytes = malloc(largest);
  for (long i = 0; i < largest; ++i) bytes[i] = text[i % (sizeof text - 1)];
  if (threads > count) threads = count > 0 ? count : 1;
  pthread_t* workers = malloc(threads * sizeof *workers);
  for (long t = 0; t < threads; ++t) pthread_create(&workers[t], NULL, worker, NULL);
  for (long t = 0; t < threads; ++t) pthread_join(workers[t], NULL);
  return atomic_load(&failed);
}
