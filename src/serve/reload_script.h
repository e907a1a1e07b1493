// The live-reload script: the tag put into every HTML page the preview server sends (never into
// a file), and the script it loads, which follows the server's rounds over a WebSocket.
#ifndef VELMORA_SERVE_RELOAD_SCRIPT_H_
#define VELMORA_SERVE_RELOAD_SCRIPT_H_

#include <string>

/// Where the server keeps its own resources; a hidden name, which no served file can have.
extern const char kLiveReloadScriptPath[];  ///< the script
extern const char kLiveReloadEventsPath[];  ///< the WebSocket of the rounds

/// The page `html` with the script tag for the page `page` (its path in the served folder)
/// before its last </body> (in any letter case), or at its end when it has none.
std::string injectReloadScript(const std::string& html, const std::string& page);

/// The text of the script.
const std::string& reloadScriptSource();

#endif  // VELMORA_SERVE_RELOAD_SCRIPT_H_
