// Starts a command N times without a shell and prints each run's wall time in nanoseconds, one a
// line ("{}" in an argument becomes the run's number); its output goes to /dev/null. Built by
// bench/run.sh and bench/pathological.sh: spawn_timer N COMMAND [ARGUMENT...]
#include <fcntl.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>

extern char** environ;

static long long now(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1000000000LL + t.tv_nsec;
}

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  int n = atoi(argv[1]);
  char** args = calloc(argc, sizeof *args);
  char numbers[64][32];
  posix_spawn_file_actions_t quiet;
  posix_spawn_file_actions_init(&quiet);
  posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
  for (int run = 0; run < n; ++run) {
    int slot = 0;
    for (int i = 2; i < argc; ++i) {
      char* mark = strstr(argv[i], "{}");
      if (mark && slot < 64) {
        snprintf(numbers[slot], sizeof numbers[slot], "%.*s%d%s", (int)(mark - argv[i]), argv[i],
                 run, mark + 2);
        args[i - 2] = numbers[slot++];
      } else {
        args[i - 2] = argv[i];
      }
    }
    args[argc - 2] = NULL;
    pid_t pid;
    int status;
    long long start = now();
    if (posix_spawn(&pid, args[0], &quiet, NULL, args, environ) != 0) return 3;
    waitpid(pid, &status, 0);
    long long end = now();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      fprintf(stderr, "spawn_timer: %s failed\n", args[0]);
      return 1;
    }
    printf("%lld\n", end - start);
  }
  return 0;
}
