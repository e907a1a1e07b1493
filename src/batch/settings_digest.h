// The digest of what a page's output is made with: every setting but those that only change
// messages. A batch records it for each page and makes a page again when it differs.
#ifndef VELMORA_BATCH_SETTINGS_DIGEST_H_
#define VELMORA_BATCH_SETTINGS_DIGEST_H_

#include <cstdint>
#include <string>

#include "page/settings.h"

/// The digest of `settings`; `workFolder` (-C) too, as the dependency file names its paths from
/// there.
uint64_t settingsDigest(const Settings& settings, const std::string& workFolder);

#endif  // VELMORA_BATCH_SETTINGS_DIGEST_H_
