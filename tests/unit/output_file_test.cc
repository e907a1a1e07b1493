/*
 * Checks how an output file is written next to its target and then put in its place, on an
 * in-memory file system whose clock, write limit and failures the tests set. A test opens an
 * OutputFile with what examineOutput found, writes to its sink and calls finish and commit, or
 * commit alone. It then compares bytes, date, permissions and the list of paths with what it
 * expects. Failures come as a thrown PageError, which errorOf catches. The last test makes whole
 * pages through makeLinePage, so that a page and its dependency file are checked as a pair.
 */
#include "page/output_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "page/make_page.h"
#include "support/memory_file_system.h"
#include "text/page_error.h"

namespace {

// The start of the message only: the path is added after a blank, as in "can not write output file
// page.html".
const char kCannotWrite[] = "can not write output file";

struct OutputFileTest : testing::Test {
  // The test framework builds the fixture anew for each test, so no file, clock time or failure
  // carries over.
  MemoryFileSystem fs;

  // The paths there are, in order.
  std::vector<std::string> paths() {
    // The tests compare this whole list, so a temporary file left behind fails them even when the
    // page itself is right.
    std::vector<std::string> names;
    for (const auto& file : fs.files()) names.push_back(file.first);
    return names;
  }

  // An open that fails does not throw by itself; requireOpen does, so a test that gets past this
  // call has an output it can write to.
  void open(OutputFile& output, const std::string& path) {
    output.open(fs, examineOutput(fs, path), path);
    output.requireOpen("can not create output file");
  }

  // The error that `step` ends the page with.
  template <typename Step>
  PageError errorOf(Step step) {
    // Only a PageError is caught; another exception goes on to the test framework. A step that
    // throws nothing falls through to ADD_FAILURE, and the caller goes on with a blank error.
    try {
      step();
    } catch (const PageError& error) {
      return error;
    }
    ADD_FAILURE() << "no error";
    return PageError();
  }
};

}  // namespace

TEST_F(OutputFileTest, CommitsThePageDatedOneTickBeforeItsTemporaryFileWasMade) {
  fs.addFile("page.html", "old");
  fs.tick(10);
  // Taken just before the open, which does not move the fake clock, so it equals startedNanos
  // exactly.
  int64_t made = fs.now();
  OutputFile output;
  open(output, "page.html");
  EXPECT_EQ(output.startedNanos(), made);
  // Until the commit the older page stands beside the temporary file, which is in the same folder
  // and sorts first because of its leading dot.
  EXPECT_EQ(paths(), (std::vector<std::string>{".page.html~velmora.tmp", "page.html"}));
  writeOutput(output.sink, "new ");
  fs.tick(5);  // inputs read, the page rendered: the clock moves on
  writeOutput(output.sink, "page");
  output.finish(kCannotWrite, true);
  output.commit(kCannotWrite);
  const MemoryFileSystem::Entry* page = fs.find("page.html");
  ASSERT_TRUE(page);
  EXPECT_EQ(page->bytes, "new page");
  // The date comes from the start, not from the commit after fs.tick(5). One tick earlier still,
  // an input saved in the very tick the temporary file was made counts as newer than the page.
  EXPECT_EQ(page->modifiedNanos, made - fs.timeTick());
  EXPECT_EQ(paths(), std::vector<std::string>{"page.html"});
}

TEST_F(OutputFileTest, KeepsThePermissionsOfThePageItReplaces) {
  fs.addFile("private.html", "old");
  std::string err;
  // Gives the older page permissions that differ from the 0644 of a new file, so that keeping them
  // can be told from the default.
  ASSERT_TRUE(fs.openForWriting("private.html", &err)->setPermissions(0600, &err)) << err;
  struct Case {
    const char* path;
    uint32_t expected;  ///< a new page gets what the file system gives a new file
  } cases[] = {{"private.html", 0600}, {"new.html", 0644}};
  for (const Case& c : cases) {
    OutputFile output;
    open(output, c.path);
    writeOutput(output.sink, "page");
    // With no finish before it, commit itself has to write out what the sink still holds and give
    // the permissions.
    output.commit(kCannotWrite);
    ASSERT_TRUE(fs.find(c.path));
    EXPECT_EQ(fs.find(c.path)->permissions, c.expected) << c.path;
  }
}

TEST_F(OutputFileTest, AFailedWriteKeepsTheOlderPageAndLeavesNoTemporaryFile) {
  fs.addFile("page.html", "old");
  fs.writeLimit = 3;
  OutputFile output;
  open(output, "page.html");
  // Nothing is reported here although only 3 bytes fit: the failed write is kept and comes out of
  // finish.
  writeOutput(output.sink, "a page longer than the limit");
  PageError error = errorOf([&] { output.finish(kCannotWrite, true); });
  EXPECT_EQ(error.message, "can not write output file page.html");
  EXPECT_EQ(error.why, "  reason: No space left on device\n");
  EXPECT_EQ(fs.find("page.html")->bytes, "old");
  // The output is still in scope, so it was the failing finish, not the destructor, that removed
  // the temporary file.
  EXPECT_EQ(paths(), std::vector<std::string>{"page.html"});
}

TEST_F(OutputFileTest, AFailedPutKeepsTheOlderPageAndLeavesNoTemporaryFile) {
  fs.addFile("page.html", "old");
  fs.putFailure = "Permission denied";
  OutputFile output;
  open(output, "page.html");
  writeOutput(output.sink, "new");
  // Here all bytes were written and only the last step, putting the file in place, fails. The
  // older page must survive that as well.
  PageError error = errorOf([&] { output.commit(kCannotWrite); });
  EXPECT_EQ(error.why, "  reason: Permission denied\n");
  EXPECT_EQ(fs.find("page.html")->bytes, "old");
  EXPECT_EQ(paths(), std::vector<std::string>{"page.html"});
}

// A page whose date or permissions could not be given fails: dated when it was finished, it
// would be newer than a save made while it was made, and never made again.
TEST_F(OutputFileTest, APageThatCannotBeGivenItsDateOrPermissionsFailsAndLeavesNoTemporaryFile) {
  // The member pointer picks which failure text a case sets. Permissions are tried with and
  // without backdating, since replacing an older page needs them either way.
  struct Case {
    std::string MemoryFileSystem::*failure;
    bool backdate;
  } cases[] = {{&MemoryFileSystem::timeFailure, true},
               {&MemoryFileSystem::permissionFailure, true},
               {&MemoryFileSystem::permissionFailure, false}};
  for (const Case& c : cases) {
    // Each case has its own file system, which leaves the fixture's fs untouched for the part
    // after the loop. The fixture's open works on fs, so the output is opened by hand here.
    MemoryFileSystem files;
    files.addFile("page.html", "old");
    files.*c.failure = "Operation not permitted";
    OutputFile output;
    output.open(files, examineOutput(files, "page.html"), "page.html");
    writeOutput(output.sink, "new");
    PageError error = errorOf([&] { output.finish(kCannotWrite, c.backdate); });
    EXPECT_EQ(error.message, "can not write output file page.html");
    EXPECT_EQ(error.why, "  reason: Operation not permitted\n");
    EXPECT_EQ(files.find("page.html")->bytes, "old");
    EXPECT_EQ(files.files().size(), 1u);
  }
  // Nothing to give: a new page keeps what a new file gets, and one not backdated its time.
  fs.timeFailure = "Operation not permitted";
  fs.permissionFailure = "Operation not permitted";
  OutputFile output;
  open(output, "new.html");
  writeOutput(output.sink, "new");
  // A commit without finish asks for no backdating, and there is no older page to take permissions
  // from, so neither failure set above is met.
  output.commit(kCannotWrite);
  EXPECT_EQ(fs.find("new.html")->bytes, "new");
}

TEST_F(OutputFileTest, AnUncommittedOutputRemovesItsTemporaryFile) {
  fs.addFile("page.html", "old");
  {
    // The inner block ends the output's life before the checks, so its destructor does the
    // removal.
    OutputFile output;
    open(output, "page.html");
    writeOutput(output.sink, std::string(100000, 'x'));  // more than the buffer holds
    EXPECT_EQ(paths().size(), 2u);
  }
  EXPECT_EQ(paths(), std::vector<std::string>{"page.html"});
  EXPECT_EQ(fs.find("page.html")->bytes, "old");
}

TEST_F(OutputFileTest, IsDatedBeforeItsInputsWereReadWhenThatWasEarlier) {
  // A batch read its files when it began; its page's temporary file was made later.
  int64_t began = fs.now();
  fs.tick(10);
  OutputFile output;
  open(output, "page.html");
  // Has to come before finish, which gives the file its date.
  output.readsBeganAt(began);
  writeOutput(output.sink, "page");
  output.finish(kCannotWrite, true);
  output.commit(kCannotWrite);
  // Counted from the earlier of the two moments. Dated by its own later start, the page would look
  // newer than an input saved after the batch had read it.
  EXPECT_EQ(fs.find("page.html")->modifiedNanos, began - 1);
}

TEST_F(OutputFileTest, ReportsAnOutputThatCannotBeMadeOnlyWhenAsked) {
  fs.createFailure = "Read-only file system";
  OutputFile output;
  output.open(fs, examineOutput(fs, "page.html"), "page.html");
  // The failed open is only remembered, so a caller can go on without an output and ask for the
  // error when it needs the file.
  EXPECT_FALSE(output.isOpen());
  PageError error = errorOf([&] { output.requireOpen("can not create output file"); });
  EXPECT_EQ(error.message, "can not create output file page.html");
  EXPECT_EQ(error.why, "  reason: Read-only file system\n");
  EXPECT_TRUE(paths().empty());
}

TEST_F(OutputFileTest, WritesADeviceAsItStands) {
  // A device can not be replaced by renaming a file over it without ceasing to be a device, so the
  // bytes have to reach the entry itself.
  fs.addFile("device", "", FileKind::Other);
  OutputFile output;
  open(output, "device");
  writeOutput(output.sink, "page");
  output.commit(kCannotWrite);
  EXPECT_EQ(fs.find("device")->bytes, "page");
  EXPECT_EQ(paths(), std::vector<std::string>{"device"});
}

namespace {

// One page made in the fake file system from a template and its command line.
struct PageInFakeTest : OutputFileTest {
  // Every call has fresh SharedInputs, so nothing read for one page serves the next. Messages are
  // collected in chunks instead of going out directly, and are appended to `errors`, which the
  // caller passes in empty.
  PageOutcome make(const std::vector<std::string>& args, std::string* errors) {
    SharedInputs shared(fs);
    Page page;
    page.shared = &shared;
    page.messages.direct = false;
    PageOutcome outcome = makeLinePage(page, args, "the batch file");
    for (const MessageChunk& chunk : page.messages.chunks) *errors += chunk.text;
    return outcome;
  }
};

}  // namespace

TEST_F(PageInFakeTest, APageAndItsDependencyFileAreBothPutInPlaceOrNeither) {
  struct Case {
    const char* failing;  ///< the file whose writes fail
    const char* error;
  } cases[] = {
      {"page.d", "Error: can not write dependency file page.d"},
      {"page.html", "Error: can not write output file page.html"},
  };
  for (const Case& c : cases) {
    // Puts all three files back to their old state, as each case has to start from the same one.
    fs.addFile("page.tpl", "new page");
    fs.addFile("page.html", "old page");
    fs.addFile("page.d", "old dependencies");
    fs.tick();
    fs.addFile("page.tpl", "new page");  // newer than the page
    fs.writeLimit = 0;
    fs.limitedName = c.failing;
    std::string errors;
    EXPECT_EQ(make({"-i", "page.tpl", "-o", "page.html", "-d", "page.d"}, &errors),
              PageOutcome::Failed);
    EXPECT_NE(errors.find(c.error), std::string::npos) << errors;
    // For both files to keep their old bytes whichever one fails, neither may be put in place
    // before both are written.
    EXPECT_EQ(fs.find("page.html")->bytes, "old page") << c.failing;
    EXPECT_EQ(fs.find("page.d")->bytes, "old dependencies") << c.failing;
    EXPECT_EQ(paths(), (std::vector<std::string>{"page.d", "page.html", "page.tpl"}));
  }
  // Lifting the limit is enough: limitedName still holds the last case's name, and the template is
  // still newer than the page.
  fs.writeLimit = SIZE_MAX;
  std::string errors;
  EXPECT_EQ(make({"-i", "page.tpl", "-o", "page.html", "-d", "page.d"}, &errors),
            PageOutcome::Made);
  // The last rule, with no prerequisites, lets make go on when the template has since been
  // removed.
  EXPECT_EQ(fs.find("page.d")->bytes, "page.html: \\\n  page.tpl\n\npage.tpl:\n");
}
