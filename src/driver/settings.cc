/*
 * Defines the template file's label and a namespace-scope Settings object.
 */
#include "driver/settings.h"

const char kTemplateFileLabel[] = "__template_file__";

Settings settings;
