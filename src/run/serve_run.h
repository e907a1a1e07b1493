// The preview server of the watch mode (--serve): it serves the working folder and tells the
// pages it served what each round made and which pages failed, with their message lines.
#ifndef VELMORA_RUN_SERVE_RUN_H_
#define VELMORA_RUN_SERVE_RUN_H_

#include <memory>

#include "run/watch_run.h"

/// Starts the preview server that `run.serve` asks for, and says where it listens; null with
/// the error when the address is wrong or cannot be listened on.
std::unique_ptr<PageServer> startPreviewServer(const RunOptions& run, FileSystem& fileSystem,
                                               PageError* error);

#endif  // VELMORA_RUN_SERVE_RUN_H_
