// The template renderer: copies plain text to the page and expands every "@[Name:argument]"
// tag where it stands, rendering content bodies and included files through itself.
#ifndef VELMORA_TEMPLATE_RENDER_TEMPLATE_H_
#define VELMORA_TEMPLATE_RENDER_TEMPLATE_H_

/// True once the credit comment has replaced the page's first line feed.
extern bool creditWritten;

/// Renders the NUL-terminated `text` to outputFile; any error ends the run through fatalError.
void renderTemplate(const char* text);

#endif  // VELMORA_TEMPLATE_RENDER_TEMPLATE_H_
