/*
 * Defines one label constant, which has internal linkage here.
 */
#include "template/content_files.h"

const char kTemplateFileLabel[] = "__template_file__";
