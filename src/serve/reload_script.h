// The live-reload script: the tag put into every HTML page the preview server sends (never into
// a file), and the script it loads, which follows the server's rounds over a WebSocket.
#ifndef VELMORA_SERVE_RELOAD_SCRIPT_H_
#define VELMORA_SERVE_RELOAD_SCRIPT_H_

#include <cstdint>
#include <string>

/// Where the server keeps its own resources; a hidden name, which no served file can have.
extern const char kLiveReloadScriptPath[];  ///< the script
extern const char kLiveReloadEventsPath[];  ///< the WebSocket of the rounds

/// The page `html` with the script tag for the page `page` (its path in the served folder)
/// before its last </body> (in any letter case), or at its end when it has none.
std::string injectReloadScript(const std::string& html, const std::string& page);

/// The tag that loads the script into the page `page` (its path in the served folder).
std::string reloadScriptTag(const std::string& page);

/// Finds where the last "</body" (in any letter case) of a page begins, from its bytes given a
/// piece at a time: what injectReloadScript finds in the whole page, for a page sent in pieces.
class BodyEndFinder {
 public:
  /// The next `size` bytes of the page.
  void feed(const char* data, size_t size);
  /// The offset of the last "</body" in what was fed; `kNone` when there is none.
  uint64_t lastBodyEnd() const { return last_; }

  static constexpr uint64_t kNone = UINT64_MAX;

 private:
  uint64_t fed_ = 0;       ///< bytes fed so far
  uint64_t last_ = kNone;  ///< where the last match begins
  std::string tail_;       ///< the last bytes fed, lower-cased: a match may span two pieces
};

/// The text of the script.
const std::string& reloadScriptSource();

#endif  // VELMORA_SERVE_RELOAD_SCRIPT_H_
