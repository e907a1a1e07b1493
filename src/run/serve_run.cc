#include "run/serve_run.h"

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "serve/listen_address.h"
#include "serve/preview_server.h"

namespace {

// The pages are made in the working folder, and served from it.
const char kServedFolder[] = ".";

// The message lines of a failed page, as the terminal showed them, without the blank lines
// that set them apart there.
std::vector<std::string> messageLines(const std::string& text) {
  std::vector<std::string> lines;
  std::string::size_type start = 0;
  while (start < text.size()) {
    std::string::size_type end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) lines.push_back(std::move(line));
    start = end + 1;
  }
  return lines;
}

class ServedPages : public PageServer {
 public:
  explicit ServedPages(std::unique_ptr<PreviewServer> server) : server_(std::move(server)) {}
  ~ServedPages() override { server_->stop(); }

  // The outputs as the run names them: the server announces each by the path it serves it
  // at.
  void roundDone(const WatchRoundReport& report) override {
    ReloadRound round;
    round.changed = report.madeOutputs;
    for (const FailedPage& page : report.failures) {
      round.failed.push_back(PageFailure{page.output, messageLines(page.messages)});
    }
    if (!round.changed.empty() || !round.failed.empty()) server_->announce(round);
  }

 private:
  std::unique_ptr<PreviewServer> server_;
};

}  // namespace

std::unique_ptr<PageServer> startPreviewServer(const RunOptions& run, FileSystem& fileSystem,
                                               PageError* error) {
  ListenAddress address;
  std::string err;
  if (!parseListenAddress(run.serveAddress, &address, &err)) {
    *error = PageError::usage("'--serve' needs [[ADDR:]PORT]: " + err);
    return nullptr;
  }
  std::string warning = exposureWarning(address);
  if (!warning.empty()) fprintf(stderr, "Warning: %s\n", warning.c_str());
  std::unique_ptr<PreviewServer> server =
      PreviewServer::start(fileSystem, kServedFolder, address, &err);
  if (!server) {
    *error = PageError::fault("can not serve the pages at " + hostInUrl(address.host) + ":" +
                              std::to_string(address.port))
                 .because(reasonLine(err));
    return nullptr;
  }
  std::string line = "serving the pages at " + server->url() + "\n";
  fwrite(line.data(), 1, line.size(), stderr);
  fflush(stderr);
  return std::unique_ptr<PageServer>(new ServedPages(std::move(server)));
}
