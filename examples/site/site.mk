# Builds the example site into out/ of this folder, described once in site.batch: with a plain
# "make -f site.mk", one velmora run for each page or copy whose files changed, known from the
# dependency files that velmora writes into deps/; with "make -f site.mk batch", one velmora run
# for the whole batch file, whose own check skips what is up to date.
#
#   make -f site.mk                  build what changed (a second make prints nothing)
#   make -f site.mk batch            the same files, by one velmora -b run
#   make -f site.mk VELMORA=/path/to/velmora
#   make -f site.mk clean
#
# velmora works in out/ (-C out), so a page's output path there is its address, as the menu
# needs it; its dependency file names every path from this folder, so make reads it as it is:
# out/teas.html depends on content/teas.html, templates/page.tpl, the menu files and every file
# that the template and the content file include; out/news.html on the posts' files as well.

VELMORA ?= ../../build/velmora
override VELMORA := $(if $(findstring /,$(VELMORA)),$(abspath $(VELMORA)),$(VELMORA))
COMMON := -i ../templates/page.tpl -m ../menu.txt -mt ../menu-template.txt -s https://tea.example.org

PAGES := $(patsubst content/%,out/%,$(wildcard content/*.html)) \
         $(patsubst content/%.md,out/%.html,$(wildcard content/*.md))
# The news: its posts, and the pages that list pages (news.html lists the posts), which velmora
# makes from the batch file, one page of it at a time (-p), so that the others are known.
POSTS := $(patsubst %.md,out/%.html,$(wildcard news/*.md))
LISTS := out/news.html out/feed.xml out/sitemap.xml
ASSETS := $(patsubst assets/%,out/%,$(wildcard assets/*))

.PHONY: all batch clean

# The empty recipe keeps make from saying "Nothing to be done".
all: $(PAGES) $(POSTS) $(LISTS) $(ASSETS)
	@:

$(POSTS) $(LISTS): | out
	@$(VELMORA) -C out $(COMMON) -b ../site.batch -p $(patsubst out/%,%,$@)

out/%.html: content/%.html | out
	@$(VELMORA) -C out $(COMMON) -c main=../$< -o $*.html -d ../deps/$*.d

# A page written in Markdown.
out/%.html: content/%.md | out
	@$(VELMORA) -C out $(COMMON) -c main=../$< -o $*.html -d ../deps/$*.d

out/%: assets/% | out
	@$(VELMORA) -C out -a ../$< -o $* -d ../deps/assets/$*.d

batch: | out
	@$(VELMORA) -C out $(COMMON) -b ../site.batch

out:
	@mkdir -p $@

-include $(PAGES:out/%.html=deps/%.d) $(POSTS:out/%.html=deps/%.d) deps/feed.d deps/sitemap.d \
         $(ASSETS:out/%=deps/assets/%.d)

clean:
	rm -rf out deps
