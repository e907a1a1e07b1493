// A stand-in for the watch loop, for tests of the preview server: serves a folder and announces
// the rounds that commands on standard input describe.
//
//   serve_driver FOLDER [[ADDRESS:]PORT]
//
// Prints "serving at URL" once it listens (port 0: the system picks one, and the URL names it),
// then reads one command a line:
//   changed PATH   an output of the coming round, relative to FOLDER
//   failed PATH    a page of the coming round that failed ("failed" alone: no one page)
//   line TEXT      a message line of the last failed page
//   round          announces the round gathered so far, then prints "round N"
//   stop           stops the server and ends (so does the end of the input), status 0
#include <cstdio>
#include <iostream>
#include <string>

#include "serve/preview_server.h"

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    fprintf(stderr, "usage: serve_driver FOLDER [[ADDRESS:]PORT]\n");
    return 2;
  }
  ListenAddress address;
  std::string err;
  if (argc == 3 && !parseListenAddress(argv[2], &address, &err)) {
    fprintf(stderr, "serve_driver: %s\n", err.c_str());
    return 2;
  }
  std::unique_ptr<FileSystem> fileSystem = newRealFileSystem();
  std::string warning = exposureWarning(address);
  if (!warning.empty()) fprintf(stderr, "serve_driver: %s\n", warning.c_str());
  std::unique_ptr<PreviewServer> server = PreviewServer::start(*fileSystem, argv[1], address, &err);
  if (!server) {
    fprintf(stderr, "serve_driver: %s\n", err.c_str());
    return 1;
  }
  printf("serving at %s\n", server->url().c_str());
  fflush(stdout);

  ReloadRound round;
  int rounds = 0;
  std::string line;
  while (std::getline(std::cin, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::string::size_type space = line.find(' ');
    std::string command = line.substr(0, space);
    std::string rest = space == std::string::npos ? std::string() : line.substr(space + 1);
    if (command == "changed") {
      round.changed.push_back(rest);
    } else if (command == "failed") {
      round.failed.push_back(PageFailure{rest, {}});
    } else if (command == "line" && !round.failed.empty()) {
      round.failed.back().lines.push_back(rest);
    } else if (command == "round") {
      server->announce(round);
      round = ReloadRound();
      printf("round %d\n", ++rounds);
      fflush(stdout);
    } else if (command == "stop") {
      break;
    } else if (!command.empty()) {
      fprintf(stderr, "serve_driver: unknown command '%s'\n", line.c_str());
    }
  }
  server->stop();
  return 0;
}
