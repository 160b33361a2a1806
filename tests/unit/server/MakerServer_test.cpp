// The maker's server program over real HTTP: its pages, its answers and what it refuses.
#include "support/MakerServerProcess.h"
#include "support/TestEnvironment.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTcpSocket>
#include <gtest/gtest.h>
#include <httplib.h>

namespace {

// Baseline that other tests alter by replacing exact text. Keep the spelling, the missing spaces
// and the member order: a replacement that finds nothing leaves the request valid, and a row
// expecting 400 would then get 200.
const QByteArray ValidRequest =
    R"({"protocolVersion":1,"machineGuid":"0F8FAD5B-D9CB-469F-A165-70867728950E",)"
    R"("publicIPv4":"198.51.100.7","tarvoVersion":"1.2.3","chromiumVersion":"102.0.5005.177"})";

// The repository's pages with a configuration and data folder of the test's own.
class MakerServer : public ::testing::Test {
protected:
  // Runs before each test and before its server starts. The three plugins cover a package that
  // exists, one with no file behind it and one whose path leaves the content folder. The "<b>" in
  // the first display name lets the page test see whether text is escaped.
  void SetUp() override
  {
    WriteFileBytes(ConfigFile(), R"({
      "currentVersion": "1.4.0",
      "runtimeErrors": [{"runtime": "102.", "title": "Přihlášení se ztrácí", "description": "Popis",
                         "solution": "Aktualizujte jádro."},
                        {"runtime": "99.", "title": "Stará chyba"}],
      "plugins": [
        {"pluginID": "cz.dorvex.ukazka", "pluginName": "ukazka", "displayName": "Ukázkový plugin <b>",
         "author": "Dorvex", "description": "Popis", "version": "1.0.0",
         "package": "packages/ukazka-1.0.0.zip"},
        {"pluginID": "cz.dorvex.chybi", "pluginName": "chybi", "displayName": "Chybějící",
         "version": "1.0", "package": "packages/chybi.zip"},
        {"pluginID": "cz.dorvex.venku", "pluginName": "venku", "displayName": "Mimo složku",
         "version": "1.0", "package": "../config.json"}
      ]})");
  }

  QString ConfigFile() const { return FEnvironment.Root() + u"/config.json"; }
  QString DataFolder() const { return FEnvironment.Root() + u"/data"; }
  // The default root is the repository's site; tests that need links or odd files pass a folder of
  // their own. Configuration and data stay in the test's folder either way.
  QStringList Arguments(const QString &ARoot = TMakerServerProcess::SiteFolder()) const
  {
    return {QStringLiteral("--root"), ARoot,       QStringLiteral("--config"), ConfigFile(),
            QStringLiteral("--data"), DataFolder()};
  }

  // With URL encoding off the path goes out as it is written in the tables, so sequences such as
  // "%2e%2e" or "%00" reach the server unchanged.
  static httplib::Client Client(const TMakerServerProcess &AServer)
  {
    httplib::Client client("127.0.0.1", AServer.Port());
    client.set_url_encode(false);
    return client;
  }

  // Makes a new client for each call, so a connection closed after one refusal does not disturb
  // the next request. The result holds no answer when the exchange failed; test it before using
  // "->" on it.
  static httplib::Result PostJson(const TMakerServerProcess &AServer, const std::string &APath,
                                  const std::string &ABody, const char *AType = "application/json")
  {
    return Client(AServer).Post(APath.c_str(), ABody, AType);
  }

  // One request written as raw bytes; the status of the answer, 0 when none came.
  static int RawStatus(const TMakerServerProcess &AServer, const QByteArray &ARequest)
  {
    // A plain socket is used because an HTTP client library would not send a malformed request
    // line.
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), quint16(AServer.Port()));
    if (!socket.waitForConnected(10000))
      return 0;
    socket.write(ARequest);
    socket.waitForBytesWritten(10000);
    // Waits until a whole line has arrived, since the answer may come in pieces. The loop also
    // ends when the connection closes or ten seconds pass without data.
    while (!socket.canReadLine() && socket.waitForReadyRead(10000)) {
    }
    // "HTTP/1.1 400 Bad Request" splits at the spaces, and element 1 gives 400. An empty line
    // yields a single element and so 0.
    const QList<QByteArray> statusLine = socket.readLine().split(' ');
    return statusLine.size() > 1 ? statusLine[1].toInt() : 0;
  }

  // Google Test builds a new fixture for each test, so files written under Root() are not carried
  // over. The server is a local variable of the test body and is therefore gone before this member
  // is destroyed.
  TTestEnvironment FEnvironment;
};

} // namespace

TEST_F(MakerServer, PagesOfTheBrowserAreServedUnderTarvo)
{
  TMakerServerProcess server(Arguments());
  ASSERT_TRUE(server.Started());
  EXPECT_TRUE(server.BaseURL().startsWith(u"http://127.0.0.1:"));
  const struct {
    const char *Path;
    int Status;
    const char *Type;
    const char *Contains;
  } cases[] = {
      {"/Tarvo/", 200, "text/html", "settings.html"},
      {"/Tarvo/settings.html", 200, "text/html", "assets/settings.js"},
      {"/Tarvo/news.html", 200, "text/html", "assets/news.js"},
      {"/Tarvo/feedback.html", 200, "text/html", "assets/feedback.js"},
      {"/Tarvo/help/", 200, "text/html", "Klávesové zkratky"},
      {"/Tarvo/help/tips.html", 200, "text/html", "Tipy a triky"},
      {"/Tarvo/plugins/", 200, "text/html", "Ukázkový plugin &lt;b&gt;"},
      {"/Tarvo/plugins/index.html", 200, "text/html", "Ukázkový plugin &lt;b&gt;"},
      {"/Tarvo/runtime-errors.php?ver=102.0.5005.177", 200, "text/html", "Přihlášení se ztrácí"},
      {"/Tarvo/runtime-errors.php?ver=%3Cscript%3Ealert(1)%3C/script%3E", 200, "text/html",
       "&lt;script&gt;alert(1)&lt;/script&gt;"},
      {"/Tarvo/runtime-errors.php", 200, "text/html", "neznámá"},
      {"/Tarvo/assets/settings.js", 200, "text/javascript", "addAvailablePlugin"},
      {"/Tarvo/assets/tarvo.css", 200, "text/css", ".toast"},
      {"/Tarvo/packages/ukazka-1.0.0.zip", 200, "application/zip", "manifest.json"},
      {"/Tarvo/help", 301, "", ""},
      {"/", 301, "", ""},
      {"/Tarvo/nothing.html", 404, "text/html", "nebyla nalezena"},
  };
  // Redirects are not followed by default, which is what lets the 301 rows and the Location checks
  // below see the redirect itself.
  httplib::Client client = Client(server);
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Path);
    const httplib::Result answer = client.Get(c.Path);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, c.Status);
    // Compares the beginning only, so a charset may follow the type. For the redirect rows the
    // empty Type and Contains match anything, which leaves the status and the header below as
    // their real checks.
    EXPECT_EQ(answer->get_header_value("Content-Type").rfind(c.Type, 0), 0u)
        << answer->get_header_value("Content-Type");
    EXPECT_NE(answer->body.find(c.Contains), std::string::npos);
    EXPECT_EQ(answer->get_header_value("X-Content-Type-Options"), "nosniff");
  }
  EXPECT_EQ(client.Get("/Tarvo/help")->get_header_value("Location"), "/Tarvo/help/");
  EXPECT_EQ(client.Get("/")->get_header_value("Location"), "/Tarvo/");
  const std::string errors = client.Get("/Tarvo/runtime-errors.php?ver=%3Cscript%3E")->body;
  // The table looks for the escaped form; this makes sure the raw form is absent as well. A plain
  // "<script>" tag in the page's own markup would also fail here.
  EXPECT_EQ(errors.find("<script>"), std::string::npos);
  // The configured fault for "99." must not show for 102.1, because a fault applies to versions
  // that begin with its runtime text.
  EXPECT_EQ(client.Get("/Tarvo/runtime-errors.php?ver=102.1")->body.find("Stará chyba"), std::string::npos);
}

TEST_F(MakerServer, SettingsPageHasTheElementsTheBrowserFills)
{
  TMakerServerProcess server(Arguments());
  ASSERT_TRUE(server.Started());
  httplib::Client client = Client(server);
  const std::string html = client.Get("/Tarvo/settings.html")->body;
  // The match is on literal text: type, name and value have to stand in this order with one space
  // between them, as in type="radio" name="pdf_action" value="internal". Reordering the attributes
  // in the page breaks the test although a browser would see no difference.
  const std::pair<const char *, std::vector<const char *>> groups[] = {
      {"pdf_action", {"internal", "external", "download"}}, {"gen_searcher", {"google"}},
      {"gen_menuSize", {"8", "9", "10", "11", "12"}},       {"gen_cursor", {"handpoint", "default"}},
      {"gen_formName", {"tarvo", "kelm", "vant"}},
  };
  for (const auto &[name, values] : groups)
    for (const char *value : values)
      EXPECT_NE(html.find(std::string("type=\"radio\" name=\"") + name + "\" value=\"" + value + '"'),
                std::string::npos)
          << name << '=' << value;
  for (const char *id :
       {"domainTLD", "protocolName", "protocolExt", "zaznamnikName", "zaznamnikExt", "ipAddress"})
    EXPECT_NE(html.find(std::string("id=\"") + id + '"'), std::string::npos) << id;
}

TEST_F(MakerServer, ServerInfoAnswerListsOnlyPackagesItCanHandOut)
{
  TMakerServerProcess server(Arguments());
  ASSERT_TRUE(server.Started());
  const httplib::Result answer = PostJson(server, "/Tarvo/GetServerInfo.php", ValidRequest.toStdString());
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->status, 200);
  EXPECT_EQ(answer->get_header_value("Content-Type").rfind("application/json", 0), 0u);
  const QJsonObject root = QJsonDocument::fromJson(QByteArray::fromStdString(answer->body)).object();
  EXPECT_EQ(root.value(u"currentVersion").toString(), QStringLiteral("1.4.0"));
  // The version in the link is the chromiumVersion of the request. It gets a link because
  // "102.0.5005.177" begins with the configured runtime "102.".
  EXPECT_EQ(root.value(u"runtimeErrorLink").toString(),
            server.BaseURL() + u"runtime-errors.php?ver=102.0.5005.177");
  const QJsonArray plugins = root.value(u"plugins").toArray();
  // Fatal on a mismatch, because first() below needs an array that is not empty.
  ASSERT_EQ(plugins.size(), 1) << "the missing package and the one outside the folder are not offered";
  const QJsonObject plugin = plugins.first().toObject();
  EXPECT_EQ(plugin.value(u"pluginID").toString(), QStringLiteral("cz.dorvex.ukazka"));
  EXPECT_EQ(plugin.value(u"url").toString(), server.BaseURL() + u"packages/ukazka-1.0.0.zip");
  // The demonstration plugin's package, built with the server.
  QFile package(QStringLiteral(TARVO_BINARY_DIR "/maker-packages/ukazka-1.0.0.zip"));
  ASSERT_TRUE(package.open(QIODevice::ReadOnly));
  // toHex() writes lower-case digits and the comparison is case-sensitive, so the server has to
  // send the hash in lower case too.
  EXPECT_EQ(
      plugin.value(u"sha256").toString(),
      QString::fromLatin1(QCryptographicHash::hash(package.readAll(), QCryptographicHash::Sha256).toHex()));

  // Another runtime has no known fault: no link. Without "plugins" the answer carries none either.
  QByteArray otherRuntime = ValidRequest;
  // "103.0.1" does not begin with "102.", the one runtime listed in the new configuration.
  otherRuntime.replace("102.0.5005.177", "103.0.1");
  // Replaces the configuration while the server is running. The next answer has to show 1.4.1, so
  // a server that kept the values read at its start would fail here.
  WriteFileBytes(ConfigFile(),
                 R"({"currentVersion": "1.4.1", "runtimeErrors": [{"runtime": "102.", "title": "x"}]})");
  const QJsonObject second =
      QJsonDocument::fromJson(
          QByteArray::fromStdString(
              PostJson(server, "/Tarvo/GetServerInfo.php", otherRuntime.toStdString())->body))
          .object();
  EXPECT_EQ(second.value(u"currentVersion").toString(), QStringLiteral("1.4.1"));
  EXPECT_EQ(second.value(u"runtimeErrorLink").toString(), QString());
  EXPECT_FALSE(second.contains(u"plugins"));
}

TEST_F(MakerServer, PathsLeadingOutOfTheContentFolderAreRefused)
{
  // A copy of the pages beside a secret, with links that point out of the folder.
  const QString root = FEnvironment.Root() + u"/site";
  WriteFileBytes(root + u"/index.html", "<!DOCTYPE html><title>ok</title>");
  WriteFileBytes(root + u"/page.tpl.html", "{{secret}}");
  WriteFileBytes(root + u"/.hidden", "TOPSECRET");
  WriteFileBytes(FEnvironment.Root() + u"/secret.txt", "TOPSECRET");
  ASSERT_TRUE(QFile::link(FEnvironment.Root() + u"/secret.txt", root + u"/link.txt"));
  // This link leads to a folder and the one above to a file, so both a link as the last segment
  // and a link in the middle of a path are tried.
  ASSERT_TRUE(QFile::link(FEnvironment.Root(), root + u"/up"));
  TMakerServerProcess server(Arguments(root));
  ASSERT_TRUE(server.Started());

  // The status tells the reason. 400 is for a malformed path, judged after decoding:
  // "%2E%2E%2Fsecret.txt" becomes "../secret.txt". 403 is for a well-formed path whose link ends
  // outside the root. 404 is for names that are not shown, such as dot files and templates, and
  // for paths that do not begin with /Tarvo/.
  const struct {
    const char *Path;
    int Status;
  } cases[] = {
      {"/Tarvo/../secret.txt", 400},
      {"/Tarvo/%2e%2e/secret.txt", 400},
      {"/Tarvo/%2E%2E%2Fsecret.txt", 400},
      {"/Tarvo/help/../../secret.txt", 400},
      {"/Tarvo/./index.html", 400},
      {"/Tarvo/..%5csecret.txt", 400},
      {"/Tarvo//etc/passwd", 400},
      {"/Tarvo/a//b", 400},
      {"/Tarvo/index.html%00.txt", 400},
      {"/Tarvo/link.txt", 403},
      {"/Tarvo/up/secret.txt", 403},
      {"/Tarvo/up/", 403},
      {"/Tarvo/.hidden", 404},
      {"/Tarvo/page.tpl.html", 404},
      {"/../secret.txt", 404},
      {"/secret.txt", 404},
  };
  httplib::Client client = Client(server);
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Path);
    const httplib::Result answer = client.Get(c.Path);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, c.Status);
    // Checked besides the status, because an error answer could still carry the file's text.
    EXPECT_EQ(answer->body.find("TOPSECRET"), std::string::npos);
  }
  // Shows that the copied site does serve pages, so the refusals above do not come from a root
  // that fails altogether.
  EXPECT_EQ(client.Get("/Tarvo/")->status, 200);
}

TEST_F(MakerServer, BuiltPackagesAreServedBeforeTheSitesOwn)
{
  const QString root = FEnvironment.Root() + u"/site";
  const QString built = FEnvironment.Root() + u"/built";
  WriteFileBytes(root + u"/index.html", "<!DOCTYPE html><title>ok</title>");
  // both.zip exists in the two folders with different contents, so the body of the answer reveals
  // which copy was served. site.zip and built.zip exist in one folder each.
  WriteFileBytes(root + u"/packages/both.zip", "SITE");
  WriteFileBytes(root + u"/packages/site.zip", "SITE");
  WriteFileBytes(built + u"/both.zip", "BUILT");
  WriteFileBytes(built + u"/built.zip", "BUILT");
  WriteFileBytes(built + u"/sub/deep.zip", "DEEP");
  WriteFileBytes(FEnvironment.Root() + u"/secret.txt", "TOPSECRET");
  ASSERT_TRUE(QFile::link(FEnvironment.Root() + u"/secret.txt", built + u"/link.zip"));
  WriteFileBytes(ConfigFile(), R"({"currentVersion": "1.0.0", "plugins": [
      {"pluginID": "cz.dorvex.a", "pluginName": "a", "version": "1", "package": "packages/both.zip"}]})");
  TMakerServerProcess server(Arguments(root) << QStringLiteral("--packages") << built);
  ASSERT_TRUE(server.Started());

  const struct {
    const char *Path;
    int Status;
    const char *Body;
  } cases[] = {
      {"/Tarvo/packages/both.zip", 200, "BUILT"},
      {"/Tarvo/packages/built.zip", 200, "BUILT"},
      {"/Tarvo/packages/sub/deep.zip", 200, "DEEP"},
      {"/Tarvo/packages/site.zip", 200, "SITE"},
      {"/Tarvo/packages/link.zip", 403, ""},
      {"/Tarvo/packages/../secret.txt", 400, ""},
      {"/Tarvo/built.zip", 404, ""},
  };
  httplib::Client client = Client(server);
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Path);
    const httplib::Result answer = client.Get(c.Path);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, c.Status);
    // The empty Body of the refused rows is a filler, not an expectation; an error answer may have
    // a text of its own.
    if (c.Status == 200) {
      EXPECT_EQ(answer->body, c.Body);
    }
    EXPECT_EQ(answer->body.find("TOPSECRET"), std::string::npos);
  }
  const QJsonObject info =
      QJsonDocument::fromJson(
          QByteArray::fromStdString(PostJson(server, "/Tarvo/GetServerInfo.php", ValidRequest.toStdString())->body))
          .object();
  // The listed hash has to belong to the copy that a download delivers. Hashing the site's "SITE"
  // while serving "BUILT" would make the two disagree.
  EXPECT_EQ(info.value(u"plugins").toArray().first().toObject().value(u"sha256").toString(),
            QString::fromLatin1(QCryptographicHash::hash("BUILT", QCryptographicHash::Sha256).toHex()));
}

TEST_F(MakerServer, MalformedRequestsGetClientErrorsAndTheServerGoesOn)
{
  TMakerServerProcess server(Arguments());
  ASSERT_TRUE(server.Started());
  const std::string info = "/Tarvo/GetServerInfo.php";
  const char *const json = "application/json";
  // Put in place of the "publicIPv4" key, this adds a 17000-character member in front of it and
  // keeps the JSON valid. Size is then the one thing wrong: 17000 is more than 16 * 1024 = 16384.
  const std::string padding = "\"pad\":\"" + std::string(17000, 'x') + "\",\"publicIPv4\"";
  // Changes a copy, so the shared request stays intact for the other rows. AFrom must occur in
  // ValidRequest exactly as written.
  auto withMember = [](const char *AFrom, const char *ATo) {
    QByteArray body = ValidRequest;
    return body.replace(AFrom, ATo).toStdString();
  };
  // Each altered request has one fault. The last row is 1100 * 1024 = 1126400 spaces, which is no
  // JSON either; it must give 413 and not 400, so size is settled before the content is parsed.
  const struct {
    const char *What;
    std::string Body;
    const char *Type;
    int Status;
  } posts[] = {
      {"not JSON", "{protocolVersion:1", json, 400},
      {"a JSON array", "[1]", json, 400},
      {"another protocol", withMember("\"protocolVersion\":1", "\"protocolVersion\":2"), json, 400},
      {"protocol as text", withMember("\"protocolVersion\":1", "\"protocolVersion\":\"1\""), json, 400},
      {"GUID with braces", withMember("\"0F8FAD5B-D9CB-469F-A165-70867728950E\"",
                                      "\"{0F8FAD5B-D9CB-469F-A165-70867728950E}\""), json, 400},
      {"no version", withMember("\"tarvoVersion\":\"1.2.3\",", ""), json, 400},
      {"version as number", withMember("\"1.2.3\"", "123"), json, 400},
      {"long version", withMember("1.2.3", std::string(65, '1').c_str()), json, 400},
      {"form data", "protocolVersion=1", "application/x-www-form-urlencoded", 415},
      {"over 16 KiB", withMember("\"publicIPv4\"", padding.c_str()), json, 413},
      {"over the payload limit", std::string(1100 * 1024, ' '), json, 413},
  };
  for (const auto &c : posts) {
    SCOPED_TRACE(c.What);
    const httplib::Result answer = PostJson(server, info, c.Body, c.Type);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, c.Status);
  }

  httplib::Client client = Client(server);
  EXPECT_EQ(client.Get(info.c_str())->status, 405);
  EXPECT_EQ(client.Get(info.c_str())->get_header_value("Allow"), "POST");
  EXPECT_EQ(client.Post("/Tarvo/settings.html", "{}", "application/json")->status, 405);
  // Dividing by 100 accepts the whole 4xx class, for example 404 / 100 = 4 and 405 / 100 = 4. The
  // exact code is left open here and in the two oversized raw requests below.
  EXPECT_EQ(client.Delete("/Tarvo/settings.html")->status / 100, 4);
  // The body is valid, so the 400 can only come from the "/" and "?" in the host name.
  const httplib::Headers badHost{{"Host", "evil.example/x?"}};
  EXPECT_EQ(client.Post(info.c_str(), badHost, ValidRequest.toStdString(), "application/json")->status, 400);
  // 101 digits are too long for a version, and the page refuses them instead of showing them as an
  // unknown runtime.
  EXPECT_EQ(client.Get(("/Tarvo/runtime-errors.php?ver=" + std::string(101, '9')).c_str())->status, 400);

  EXPECT_EQ(RawStatus(server, "GARBAGE\r\n\r\n"), 400);
  EXPECT_EQ(RawStatus(server, "GET /Tarvo/" + QByteArray(10000, 'a') + " HTTP/1.1\r\nHost: x\r\n\r\n") / 100,
            4);
  // 9000 characters without a colon are not a proper header line, and they are very long as well.
  EXPECT_EQ(RawStatus(server, "GET /Tarvo/settings.html HTTP/1.1\r\nHost: x\r\n" + QByteArray(9000, 'h') +
                                  "\r\n\r\n") /
                100,
            4);

  // The same process has to answer ordinary requests after all the refusals, so this must stay at
  // the end of the test.
  EXPECT_EQ(PostJson(server, info, ValidRequest.toStdString())->status, 200);
  EXPECT_EQ(client.Get("/Tarvo/settings.html")->status, 200);
}

TEST_F(MakerServer, FeedbackIsKeptOneFilePerMessage)
{
  TMakerServerProcess server(Arguments());
  ASSERT_TRUE(server.Started());
  const std::string path = "/Tarvo/SendFeedback.php";
  // The blanks around the message are deliberate; the stored record below must have lost them.
  const std::string message = R"({"category":"chyba","rating":4,"message":"  Tlačítko nereaguje  ",)"
                              R"("name":"Jana","email":"j@x.cz"})";
  const httplib::Result stored = PostJson(server, path, message);
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->status, 200);
  // The id in the answer is also part of the stored file's name, which is how the check further
  // down finds the record.
  const QString id =
      QJsonDocument::fromJson(QByteArray::fromStdString(stored->body)).object().value(u"id").toString();
  ASSERT_FALSE(id.isEmpty());

  // Apart from the rows that are not JSON, each body has one fault. Blanks alone count as no
  // message, and "5" as text is refused although its value would be fine as a number.
  const struct {
    const char *What;
    std::string Body;
    const char *Type;
    int Status;
  } refused[] = {
      {"no message", R"({"message":"   "})", "application/json", 400},
      {"message too long", "{\"message\":\"" + std::string(5001, 'x') + "\"}", "application/json", 400},
      {"rating out of range", R"({"message":"x","rating":7})", "application/json", 400},
      {"rating as text", R"({"message":"x","rating":"5"})", "application/json", 400},
      {"unknown category", R"({"message":"x","category":"spam"})", "application/json", 400},
      {"name as number", R"({"message":"x","name":5})", "application/json", 400},
      {"not JSON", "message=x", "application/json", 400},
      {"form post", "message=x", "application/x-www-form-urlencoded", 415},
      {"over 64 KiB", "{\"message\":\"x\",\"pad\":\"" + std::string(70000, 'x') + "\"}", "application/json",
       413},
  };
  for (const auto &c : refused) {
    SCOPED_TRACE(c.What);
    const httplib::Result answer = PostJson(server, path, c.Body, c.Type);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, c.Status);
  }

  // Read after the refused posts on purpose: exactly one file means that none of them left a
  // record behind.
  const QStringList files = QDir(DataFolder() + u"/feedback").entryList(QDir::Files);
  ASSERT_EQ(files, QStringList{u"feedback-" + id + u".json"});
  const QJsonObject record =
      QJsonDocument::fromJson(ReadFileBytes(DataFolder() + u"/feedback/" + files.first())).object();
  EXPECT_EQ(record.value(u"message").toString(), QStringLiteral("Tlačítko nereaguje"));
  EXPECT_EQ(record.value(u"category").toString(), QStringLiteral("chyba"));
  EXPECT_EQ(record.value(u"rating").toInt(), 4);
  EXPECT_EQ(record.value(u"name").toString(), QStringLiteral("Jana"));
  EXPECT_EQ(record.value(u"email").toString(), QStringLiteral("j@x.cz"));
  // The message has no such member; the server adds the address the request came from.
  EXPECT_EQ(record.value(u"remoteAddress").toString(), QStringLiteral("127.0.0.1"));
}

TEST_F(MakerServer, ServesHttpsWithACertificateAndStopsCleanlyOnTerm)
{
  const QString cert = FEnvironment.Root() + u"/cert.pem";
  const QString key = FEnvironment.Root() + u"/key.pem";
  // Needs the openssl program; execute() returns a negative value when it cannot be started, and
  // the test stops here. "-nodes" leaves the key without a passphrase, so nothing has to be typed
  // when the server loads it.
  ASSERT_EQ(QProcess::execute(QStringLiteral("openssl"),
                              {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                               QStringLiteral("rsa:2048"), QStringLiteral("-nodes"), QStringLiteral("-days"),
                               QStringLiteral("1"), QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"),
                               QStringLiteral("-keyout"), key, QStringLiteral("-out"), cert}),
            0);
  TMakerServerProcess server(Arguments() +
                             QStringList{QStringLiteral("--cert"), cert, QStringLiteral("--key"), key});
  ASSERT_TRUE(server.Started());
  EXPECT_TRUE(server.BaseURL().startsWith(u"https://127.0.0.1:"));
  httplib::SSLClient client("127.0.0.1", server.Port());
  // The certificate is signed by itself and not by an authority the client knows, so verification
  // would end the connection before any request.
  client.enable_server_certificate_verification(false);
  const httplib::Result page = client.Get("/Tarvo/settings.html");
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 200);
  const httplib::Result info =
      client.Post("/Tarvo/GetServerInfo.php", ValidRequest.toStdString(), "application/json");
  ASSERT_TRUE(info);
  // BaseURL() begins with https here, so the package links must use the scheme the server runs
  // with. The search is on raw text and expects no space after the colon.
  EXPECT_NE(info->body.find("\"url\":\"" + server.BaseURL().toStdString() + "packages/"), std::string::npos);
  // Comes last, since the requests above need a running server. The value returned is what is
  // checked, so leaving the stop to the end of the scope would lose it.
  EXPECT_EQ(server.Stop(), 0);
}

TEST_F(MakerServer, BadOptionsAndUnusableCertificatesEndTheProgram)
{
  const QString program = TMakerServerProcess::Program();
  const QString junk = FEnvironment.Root() + u"/junk.pem";
  WriteFileBytes(junk, "not a certificate");
  // Port 0 lets the system pick a free port, so the rows that use it cannot fail because some port
  // is taken.
  const QString port = QStringLiteral("--port"), any = QStringLiteral("0");
  const QString cert = QStringLiteral("--cert"), key = QStringLiteral("--key");
  // Code 2 stands for options that are wrong in themselves: a port that is no number, one above
  // 65535, or a certificate without its key. Code 1 stands for well-formed options whose file or
  // folder cannot be used.
  const struct {
    QStringList Arguments;
    int ExitCode;
  } cases[] = {
      {{port, QStringLiteral("http")}, 2},
      {{port, QStringLiteral("70000")}, 2},
      {{port, any, cert, junk}, 2},
      {{port, any, cert, junk, key, junk}, 1},
      {{port, any, QStringLiteral("--root"), FEnvironment.Root() + u"/none"}, 1},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Arguments.join(u' ').toStdString());
    // The program is started directly and not through TMakerServerProcess, because here it is
    // expected to end without serving anything.
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start(program, c.Arguments);
    // A program that accepted the options and went on serving would not finish within 30 seconds,
    // and the test would fail here. The exit code has a meaning only once the process has ended.
    ASSERT_TRUE(process.waitForFinished(30000));
    EXPECT_EQ(process.exitCode(), c.ExitCode);
  }
}
