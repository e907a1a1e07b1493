#include "driver/generate_output.h"

#include <cstdio>

#include "driver/dep_file.h"
#include "driver/output_file.h"
#include "driver/settings.h"
#include "driver/up_to_date.h"
#include "menu/menu.h"
#include "template/meta_tags.h"
#include "template/render_template.h"
#include "text/read_file.h"

void generateOutput() {
  if (isUpToDate()) {
    if (settings.verbose) printf("file %s is up-to-date, done.\n", settings.outputPath.c_str());
  } else {
    fprintf(stderr, "generating file %s ... ", settings.outputPath.c_str());
    FileText text;  // the template, read once for the meta-tags and for rendering
    collectMetaTags(&text);
    loadMenu();
    if (!text) text = readWholeFile(settings.inputPath);
    createOutputFile();
    renderTemplate(text.get());
    text.reset();  // before the page is put in place: releasing it checks it did not change
    commitOutputFile();
    fputs("done.\n", stderr);
  }
  if (!settings.depFilePath.empty()) writeDepFile();
}
