/*
 * Drives answerRequest() over a small site held in memory and checks the Answer it returns,
 * without a socket. An answer is a ready body, a file to send as it is, a large page with a place
 * to insert the script, or an upgrade, and the tests check its kind before they rely on the parts
 * that belong to it. The fixture builds the site, opens it as the served folder and sets the
 * address that the host and origin of a request are held against. Expected pages come from
 * injectReloadScript(), so these tests pin which path the script is given and not its text.
 */
#include "serve/request_answer.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "serve/reload_script.h"
#include "support/alias_file_system.h"

namespace {

const char kPage[] = "<html><body><p>Page</p></body></html>\n";
const char kTextType[] = "text/plain; charset=utf-8";

class RequestAnswerTest : public ::testing::Test {
 protected:
  // The contents are markers as well as files: style.css holds a "</body>" to show that no script
  // goes into it, and the hidden files hold words that must not turn up in a body. outside.txt
  // lies next to the served folder, not in it.
  void SetUp() override {
    files.addFile("site/index.html", "<body>Home</body>");
    files.addFile("site/page.html", kPage);
    files.addFile("site/style.css", "p { color: red }\n</body>\n");
    files.addFile("site/docs/index.html", "<body>Docs</body>");
    files.addFolder("site/empty");
    files.addFile("site/.git/config", "[core]");
    files.addFile("site/.env", "SECRET=1");
    files.addFile("site/.velmora-state", "the settings record");
    files.addFile("site/.well-known/security.txt", "Contact: nobody");
    files.addFile("outside.txt", "outside");
    // The short names a Windows file system gives these.
    files.aliases = {{"_GIT~IBP", ".git"},
                     {"_ENV~3EE", ".env"},
                     {"_VELMO~1", ".velmora-state"},
                     {"PAGE~1.HTM", "page.html"},
                     {"_WELL-~1", ".well-known"}};
    std::string err;
    // A fatal failure in SetUp keeps the test body from running, so no test works with a folder
    // that did not open.
    ASSERT_TRUE(openServedFolder(files, "site", &folder, &err)) << err;
    address.host = "127.0.0.1";
    address.port = 8390;
  }

  // Sends a request that passes the host check and names no origin, so the outcome depends on the
  // target and the method alone. Tests of the host, the origin or an upgrade fill in their own
  // ServedRequest.
  Answer get(const std::string& target, const std::string& method = "GET") {
    ServedRequest request;
    request.method = method;
    request.target = target;
    request.hasHost = true;
    request.host = "127.0.0.1:8390";
    return answerRequest(request, folder, address);
  }

  // Gives the first field of exactly this name, case included. A missing field reads "(none)", so
  // a comparison fails with a readable text.
  static std::string field(const Answer& answer, const std::string& name) {
    for (const auto& f : answer.fields) {
      if (f.first == name) return f.second;
    }
    return "(none)";
  }

  // Tests add files here after the folder was opened and expect them to be served, so folder has
  // to work on this very object. Members are destroyed in reverse order, so standing first lets it
  // outlive folder.
  AliasFileSystem files;
  ServedFolder folder;
  ServedAddress address;
};

// Each case breaks one rule and keeps the others, so the status shows which check refused it. The
// lower-case "get" is refused because method names are case-sensitive in HTTP.
TEST_F(RequestAnswerTest, RefusalsComeBeforeAnyFileIsLookedAt) {
  struct Case {
    bool hasHost;
    std::string host;
    bool hasOrigin;
    std::string origin;
    std::string method;
    unsigned status;
    std::string body;
  } cases[] = {
      {false, "", false, "", "GET", 400, "The request names no host.\n"},
      {true, "evil.example:8390", false, "", "GET", 403,
       "This server answers only requests addressed to it by localhost or its address.\n"},
      {true, "localhost:8390", true, "http://evil.example", "GET", 403,
       "This server answers only its own pages.\n"},
      {true, "localhost:8390", true, "http://localhost:8390", "PUT", 405,
       "The server is read-only: it answers GET and HEAD.\n"},
      {true, "localhost:8390", false, "", "get", 405,
       "The server is read-only: it answers GET and HEAD.\n"},
  };
  for (const Case& c : cases) {
    ServedRequest request;
    request.method = c.method;
    request.target = "/page.html";
    request.hasHost = c.hasHost;
    request.host = c.host;
    request.hasOrigin = c.hasOrigin;
    request.origin = c.origin;
    // The target exists, so a read would raise this count. It is taken anew for each case, which
    // keeps the check independent of the cases before.
    int readsBefore = files.reads("site/page.html");
    Answer answer = answerRequest(request, folder, address);
    EXPECT_EQ(answer.kind, AnswerKind::Body) << c.host << " " << c.method;
    EXPECT_EQ(answer.status, c.status) << c.host << " " << c.method;
    EXPECT_EQ(answer.body, c.body) << c.host << " " << c.method;
    EXPECT_EQ(field(answer, "Content-Type"), kTextType);
    EXPECT_EQ(files.reads("site/page.html"), readsBefore) << "the page was read";
  }
  Answer put = get("/page.html", "PUT");
  // The two fields are Allow, which must come first, and the Content-Type checked in the loop
  // above. A wrong count stops here, before fields[0] is touched.
  ASSERT_EQ(put.fields.size(), 2u);
  EXPECT_EQ(put.fields[0], (std::pair<std::string, std::string>("Allow", "GET, HEAD")));
}

TEST_F(RequestAnswerTest, PagesGetTheScriptAndOtherFilesGoAsTheyAre) {
  Answer page = get("/page.html");
  EXPECT_EQ(page.kind, AnswerKind::Body);
  EXPECT_EQ(page.status, 200u);
  EXPECT_EQ(page.body, injectReloadScript(kPage, "page.html"));
  EXPECT_EQ(field(page, "Content-Type"), "text/html");

  // The script is given the path of the file found, index.html, and not the "/" that was asked
  // for.
  Answer home = get("/");
  EXPECT_EQ(home.body, injectReloadScript("<body>Home</body>", "index.html"));
  EXPECT_EQ(get("/docs/").body, injectReloadScript("<body>Docs</body>", "docs/index.html"));

  // The query plays no part in finding the file. The length of 25 is that of the file itself, 17
  // bytes for the rule and its line feed and 8 for "</body>" and its own, so nothing was put in.
  Answer css = get("/style.css?v=2");
  EXPECT_EQ(css.kind, AnswerKind::File);
  EXPECT_EQ(css.file.path, "site/style.css");
  EXPECT_EQ(css.length(), 25u);
  EXPECT_EQ(field(css, "Content-Type"), "text/css; charset=utf-8");

  // HEAD has to announce the length that GET would send, with the script counted in, although no
  // body follows.
  Answer head = get("/page.html", "HEAD");
  EXPECT_TRUE(head.headOnly);
  EXPECT_EQ(head.length(), page.length());
  EXPECT_FALSE(get("/page.html").headOnly);
}

TEST_F(RequestAnswerTest, FoldersRedirectsAndNamesNotServed) {
  // Without the slash at its end, a browser would resolve the page's relative links one folder too
  // high. The query goes along in Location but is left out of the text.
  Answer moved = get("/docs?x=1");
  EXPECT_EQ(moved.status, 301u);
  EXPECT_EQ(field(moved, "Location"), "/docs/?x=1");
  EXPECT_EQ(moved.body, "This is a folder: its page is at /docs/\n");

  struct Case {
    const char* target;
    unsigned status;
    bool followsRounds;  // a 404 page that still follows the rounds, to show the page once made
  } cases[] = {
      {"/missing.html", 404, true}, {"/empty/", 404, true},          {"/page.html/", 404, true},
      {"/.git/config", 404, false}, {"/../outside.txt", 400, false}, {"/%zz", 400, false},
      {"/a//b", 400, false},
  };
  // A 404 carries the script only where a page could still appear. A hidden name gives a plain
  // 404, and a malformed target or one that climbs out of the folder gives a plain 400.
  for (const Case& c : cases) {
    Answer answer = get(c.target);
    EXPECT_EQ(answer.status, c.status) << c.target;
    EXPECT_EQ(answer.body.find("reload.js") != std::string::npos, c.followsRounds) << c.target;
  }
}

TEST_F(RequestAnswerTest, HiddenFilesStayHiddenUnderAnyOtherName) {
  // The short names of hidden files name them as well as their own names do; the real name
  // decides, at every level.
  for (const char* target : {"/_GIT~IBP/config", "/_ENV~3EE", "/_VELMO~1", "/.env"}) {
    // Every planted word is looked for in every body, so an answer with the right status but the
    // wrong contents fails too.
    Answer answer = get(target);
    EXPECT_EQ(answer.status, 404u) << target;
    EXPECT_EQ(answer.body.find("[core]"), std::string::npos) << target;
    EXPECT_EQ(answer.body.find("SECRET"), std::string::npos) << target;
    EXPECT_EQ(answer.body.find("settings record"), std::string::npos) << target;
  }
  // A short name of a file that is not hidden serves it, and so does the web's one hidden
  // folder by either name.
  EXPECT_EQ(get("/PAGE~1.HTM").status, 200u);
  EXPECT_EQ(get("/.well-known/security.txt").kind, AnswerKind::File);
  EXPECT_EQ(get("/_WELL-~1/security.txt").kind, AnswerKind::File);
}

TEST_F(RequestAnswerTest, ALargePageIsSentInPiecesWithItsScriptPutIn) {
  // Larger than a page read whole, with "</BODY" across the pieces it is looked through in.
  std::string large(64 * 1024 - 3, 'x');
  // The x's fill 65533 bytes, so "</B" ends the first 64 KiB and "ODY>" begins the next. The two
  // later spellings, one inside a comment, are there to tempt the search to another place.
  large += "</BODY> and </body><!-- </Body --> end";
  files.addFile("site/large.html", large);
  Answer answer = get("/large.html");
  ASSERT_EQ(answer.kind, AnswerKind::Page);
  EXPECT_EQ(answer.insert, reloadScriptTag("large.html"));
  std::string whole = injectReloadScript(large, "large.html");
  // Putting the insert in at insertAt must give byte for byte what injectReloadScript() makes of
  // the whole text, so both ways have to choose the same place.
  EXPECT_EQ(large.substr(0, answer.insertAt) + answer.insert + large.substr(answer.insertAt),
            whole);
  EXPECT_EQ(answer.length(), whole.size());
  EXPECT_EQ(field(answer, "Content-Type"), "text/html");

  std::string noBody(200 * 1024, 'y');
  files.addFile("site/nobody.htm", noBody);
  Answer end = get("/nobody.htm");
  ASSERT_EQ(end.kind, AnswerKind::Page);
  // With no "</body" anywhere the script goes after the last byte, at offset 204800.
  EXPECT_EQ(end.insertAt, noBody.size());

  // One too large to carry the script goes as it is.
  files.addFile("site/huge.html", std::string(16 * 1024 * 1024 + 1, 'z'));
  EXPECT_EQ(get("/huge.html").kind, AnswerKind::File);
}

TEST_F(RequestAnswerTest, TheLiveReloadResources) {
  // The site holds no such file: the script comes from the server itself, although the folder name
  // begins with a dot.
  Answer script = get("/.velmora-live/reload.js");
  EXPECT_EQ(script.body, reloadScriptSource());
  EXPECT_EQ(field(script, "Content-Type"), "text/javascript; charset=utf-8");
  // A plain GET of the events address gets 426, Upgrade Required; the same target with upgrade set
  // is accepted below.
  EXPECT_EQ(get("/.velmora-live/events").status, 426u);
  ServedRequest upgrade;
  upgrade.method = "GET";
  upgrade.target = "/.velmora-live/events";
  upgrade.hasHost = true;
  upgrade.host = "localhost:8390";
  upgrade.upgrade = true;
  EXPECT_EQ(answerRequest(upgrade, folder, address).kind, AnswerKind::Upgrade);
  // The origin check holds for an upgrade as well: the request accepted just before is refused
  // once it names a foreign origin.
  upgrade.hasOrigin = true;
  upgrade.origin = "http://evil.example";
  EXPECT_EQ(answerRequest(upgrade, folder, address).status, 403u);
}

TEST(AnswerUnreadable, SaysWhyAndIsText) {
  EXPECT_EQ(answerUnreadable(ReadFault::BodyTooLarge).status, 413u);
  EXPECT_EQ(answerUnreadable(ReadFault::HeadTooLarge).status, 431u);
  Answer bad = answerUnreadable(ReadFault::Unreadable);
  EXPECT_EQ(bad.status, 400u);
  EXPECT_EQ(bad.body, "The request could not be read.\n");
}

}  // namespace
