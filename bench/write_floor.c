/* The floor of a batch build: writes pages of given sizes into the current folder the way
 * velmora keeps a page whole (a temporary file ".NAME~velmora.tmp" beside the page, created
 * with O_CREAT|O_EXCL, written, renamed over the page), from THREADS threads that take the
 * pages in turn, and nothing else. LIST has a line "SIZE NAME" per page.
 *   write_floor THREADS LIST */
#include <fcntl.h>
#include <pthread.h>
#include <stdatomic.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

static char** names;
static long* sizes;
static long count;
static char* bytes;
static atomic_long next_page;
static atomic_int failed;

static void* writer(void* unused) {
  (void)unused;
  char temporary[4096];
  for (long i = atomic_fetch_add(&next_page, 1); i < count; i = atomic_fetch_add(&next_page, 1)) {
    snprintf(temporary, sizeof temporary, ".%s~velmora.tmp", names[i]);
    int out = open(temporary, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    long done = 0;
    while (out >= 0 && done < sizes[i]) {
      ssize_t wrote = write(out, bytes + done, (size_t)(sizes[i] - done));
      if (wrote <= 0) break;
      done += wrote;
    }
    if (out < 0 || done != sizes[i] || close(out) != 0 || rename(temporary, names[i]) != 0) {
      perror(names[i]);
      atomic_store(&failed, 1);
      return NULL;
    }
  }
  return NULL;
}

int main(int argc, char** argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: write_floor THREADS LIST\n");
    return 2;
  }
  long threads = atol(argv[1]);
  FILE* list = fopen(argv[2], "r");
  if (!list || threads < 1) return 2;
  long capacity = 1024, largest = 1;
  names = malloc(capacity * sizeof *names);
  sizes = malloc(capacity * sizeof *sizes);
  char name[4096];
  long size;
  while (fscanf(list, "%ld %4095s", &size, name) == 2) {
    if (strchr(name, '/')) {
      fprintf(stderr, "write_floor: %s: pages go into the current folder\n", name);
      return 2;
    }
    if (count == capacity) {
      capacity *= 2;
      names = realloc(names, capacity * sizeof *names);
      sizes = realloc(sizes, capacity * sizeof *sizes);
    }
    names[count] = strdup(name);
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
  for (long t = 0; t < threads; ++t) pthread_create(&workers[t], NULL, writer, NULL);
  for (long t = 0; t < threads; ++t) pthread_join(workers[t], NULL);
  return atomic_load(&failed);
}
