// The preview server: serves a folder of made pages, read-only, to this machine's browser, and
// tells the pages it served what each round of remaking changed, so that they reload, swap a
// stylesheet, or show why they were not remade. Runs on a thread of its own.
#ifndef VELMORA_SERVE_PREVIEW_SERVER_H_
#define VELMORA_SERVE_PREVIEW_SERVER_H_

#include <cstdint>
#include <memory>
#include <string>

#include "platform/file_system.h"
#include "serve/listen_address.h"
#include "serve/reload_state.h"

class PreviewServer {
 public:
  /// Starts serving the folder `folder` on `address`. Returns null, with the reason in `err`,
  /// when the folder cannot be served or the address not listened on. Prints nothing: the
  /// caller prints exposureWarning(address) and url().
  /// Its files are read through `fileSystem`, which must outlive the server.
  static std::unique_ptr<PreviewServer> start(FileSystem& fileSystem, const std::string& folder,
                                              const ListenAddress& address, std::string* err);

  /// Stops the server, as stop() does.
  ~PreviewServer();

  /// The address listened on, with the port the system gave when 0 was asked for.
  const ListenAddress& address() const;

  /// "http://HOST:PORT/".
  std::string url() const;

  /// Tells the served pages what a round made: the outputs it wrote (pages that failed before
  /// are good again) and the pages that failed, each named as the run names it (from the
  /// served folder, or rooted); each is announced by the path the server serves it at, and one
  /// outside the folder is left out (a failure there counts as a failure of no one page). Call
  /// it once the round's files are in place. Any thread may call it.
  void announce(const ReloadRound& round);

  /// Stops listening, ends every connection (the pages' reload scripts connect again to the
  /// next server on the same address) and ends the server's thread. Calling it again does
  /// nothing.
  void stop();

  struct Impl;

 private:
  explicit PreviewServer(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

#endif  // VELMORA_SERVE_PREVIEW_SERVER_H_
