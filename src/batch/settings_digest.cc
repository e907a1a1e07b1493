#include "batch/settings_digest.h"

#include <algorithm>
#include <vector>

#include "text/digest.h"

uint64_t settingsDigest(const Settings& settings, const std::string& workFolder) {
  FieldDigest digest;
  for (const std::string* field :
       {&settings.inputPath, &settings.outputPath, &settings.menuPath, &settings.menuTemplatePath,
        &settings.sitePrefix, &settings.depFilePath, &settings.copyPath, &workFolder}) {
    digest.add(*field);
  }
  digest.addCount(settings.contentFiles.size());
  for (const auto& entry : settings.contentFiles) {
    digest.add(entry.first);
    digest.add(entry.second);
  }
  // By name; a later definition of a name replaces an earlier one: only the one that counts is
  // taken (the stable sort keeps a name's definitions in their order, the last one last).
  std::vector<const GivenMetaTag*> tags;
  tags.reserve(settings.metaTags.size());
  for (const GivenMetaTag& tag : settings.metaTags) tags.push_back(&tag);
  std::stable_sort(tags.begin(), tags.end(),
                   [](const GivenMetaTag* a, const GivenMetaTag* b) { return a->name < b->name; });
  auto lastOfItsName = [&tags](size_t i) {
    return i + 1 == tags.size() || tags[i + 1]->name != tags[i]->name;
  };
  size_t names = 0;
  for (size_t i = 0; i < tags.size(); ++i) names += lastOfItsName(i) ? 1u : 0u;
  digest.addCount(names);
  for (size_t i = 0; i < tags.size(); ++i) {
    if (!lastOfItsName(i)) continue;
    digest.add(tags[i]->name);
    digest.add(tags[i]->value);
  }
  return digest.hash;
}
