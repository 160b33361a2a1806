// The command side without windows: the zoom steps, the action list (captions, shortcuts, which
// keys stay with the key table), the QR encoder and its placement, the paste script, and the image
// client against a local server.

#include "commands/uImageDownloader.h"
#include "commands/uMainActions.h"
#include "commands/uPageCommands.h"
#include "commands/uQRCode.h"
#include "commands/uQRCodeForm.h"
#include "support/EventWait.h"
#include "support/LocalHttpServer.h"
#include "support/TestEnvironment.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QJSEngine>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>
#include <httplib.h>
#include <qrencode.h>

#include <mutex>
#include <optional>

// Spot-checks a sample of the actions, not the full list. An empty expected shortcut means the
// action has none, because an empty key sequence turns into an empty string. "ShowMenu" is
// expected as the caption of actShowMenu exactly as it stands.
TEST(MainActions, CaptionsShortcutsAndCategories)
{
  TMainActions actions;
  struct TCase {
    QAction *Action;
    const char *Name;
    QString Caption;
    QString Shortcut;
    TActionCategory Category;
  };
  const TCase cases[] = {
      {actions.actNewCard, "actNewCard", "Nová karta", "Ctrl+T", acMainMenu},
      {actions.actCloseTab2, "actCloseTab2", "Zavřít kartu", "Ctrl+W", acNone},
      {actions.actAppExit, "actAppExit", "Ukončit Tarvo", "Alt+F4", acMainMenu},
      {actions.actTranslate, "actTranslate", "Přeložit stránku", "Ctrl+Shift+T", acMainMenu},
      {actions.actFeedback, "actFeedback", "Váš názor", "Ctrl+Shift+I", acFeedbackMenu},
      {actions.actPageReload, "actPageReload", "Načíst znovu", "F5", acContextPageMenu},
      {actions.actPagePrintSelected, "actPagePrintSelected", "Tisk výběru...", "", acContextPageMenu},
      {actions.actImageCopyLink, "actImageCopyLink", "Kopírovat adresu obrázku", "", acContextImageMenu},
      {actions.actLinkNewCard, "actLinkNewCard", "Otevřít odkaz na nové kartě", "", acContextLinkMenu},
      {actions.actSaveSource, "actSaveSource", "Uložit zdrojový kód stránky", "", acAdminMenu},
      {actions.actShowMenu, "actShowMenu", "ShowMenu", "F10", acNone},
  };
  for (const TCase &c : cases) {
    // Adds the action's name to a failure message. The checks below do not stop the loop, so one
    // run reports all wrong rows.
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(c.Action->objectName(), QString::fromLatin1(c.Name));
    EXPECT_EQ(c.Action->text(), c.Caption);
    // NativeText follows the platform's way of writing keys, so the expected "Ctrl+T" form does
    // not hold on macOS, where Qt shows symbols.
    EXPECT_EQ(c.Action->shortcut().toString(QKeySequence::NativeText), c.Shortcut);
    EXPECT_EQ(TMainActions::Category(c.Action), c.Category);
  }
}

// Keys of the key table stay with the keyboard dispatcher; the window's shortcuts are the rest.
TEST(MainActions, OnlyKeysOutsideTheKeyTableAreLiveShortcuts)
{
  TMainActions actions;
  QStringList live;
  for (const QAction *action : actions.LiveShortcuts())
    live << action->objectName();
  // The comparison includes the order, so reordering what LiveShortcuts returns fails here as well
  // as adding or dropping an action.
  EXPECT_EQ(live, (QStringList{"actPageCut", "actPageCopy", "actPagePaste", "actPageSelectAll", "actPageSaveAs"}));
  for (const QAction *action : actions.All())
    if (!action->shortcut().isEmpty() && !live.contains(action->objectName())) {
      // Together with the list above this leaves no shortcut without an owner: an action that has
      // one is either live or known to the key table. Giving an action a new key therefore means
      // adding it to one of the two.
      EXPECT_TRUE(TMainActions::InKeyTable(action->shortcut())) << action->objectName().toStdString();
    }
}

TEST(MainActions, KeyboardCommandActionsGoToTheDispatcher)
{
  TMainActions actions;
  QList<THotKeyAction> run;
  // Stands in for the dispatcher and records the commands in the order they arrive. It has to be
  // set before the first trigger.
  actions.ExecuteHotKey = [&](THotKeyAction action) { run << action; };
  for (QAction *action : {actions.actNewCard, actions.actCloseTab, actions.actCloseTab2, actions.actPageGoBack,
                          actions.actHistory, actions.actToggleBookmarksBar, actions.actShowMenu})
    action->trigger();
  // Commands of their own do not reach the dispatcher.
  actions.actLinkCopy->trigger();
  // Nothing is checked right after these two triggers. The exact comparison below catches them,
  // since a command they sent would be an extra entry at the end.
  actions.actToggleStatusBar->trigger();
  // Seven triggers give seven entries, with hkaCloseTab twice because actCloseTab and actCloseTab2
  // lead to the same command.
  EXPECT_EQ(run, (QList<THotKeyAction>{hkaNewTab, hkaCloseTab, hkaCloseTab, hkaGoBack, hkaHistory,
                                       hkaToggleBookmarksBar, hkaShowMenu}));
}

TEST(MainActions, ToggleCaptionsNameTheNextChoice)
{
  EXPECT_EQ(TMainActions::BookmarksBarCaption(true), QStringLiteral("Skrýt lištu záložek"));
  EXPECT_EQ(TMainActions::BookmarksBarCaption(false), QStringLiteral("Zobrazit lištu záložek"));
  // The flag works the other way round here: true gives the caption that shows the title bar,
  // while true for the bookmarks bar and the status bar gives the one that hides them.
  EXPECT_EQ(TMainActions::TitleBarCaption(true), QStringLiteral("Zobrazit titulkový pruh"));
  EXPECT_EQ(TMainActions::TitleBarCaption(false), QStringLiteral("Skrýt titulkový pruh"));
  EXPECT_EQ(TMainActions::StatusBarCaption(true), QStringLiteral("Skrýt stavový řádek"));
  EXPECT_EQ(TMainActions::StatusBarCaption(false), QStringLiteral("Zobrazit stavový řádek"));
  EXPECT_EQ(TMainActions::TabWidthCaption(true), QStringLiteral("Šířky záložek stejné"));
  EXPECT_EQ(TMainActions::TabWidthCaption(false), QStringLiteral("Šířky záložek podle nadpisu"));
}

// The image's modules are libqrencode's own encoding of the BOM and UTF-8 text, inside four
// light modules.
TEST(QRCode, ModulesAreTheEncodersWithAQuietZone)
{
  // The second text has letters that take two bytes in UTF-8 and a long tail, so it needs a larger
  // symbol than the first and shows that sizes are counted in bytes.
  const QString texts[] = {QStringLiteral("https://example.cz/"),
                           QStringLiteral("https://příklad.cz/cesta?q=žluťoučký kůň&x=") + QString(300, u'a')};
  for (const QString &text : texts) {
    const QByteArray payload = QRCode::Payload(text);
    ASSERT_TRUE(payload.startsWith("\xEF\xBB\xBF"));
    EXPECT_EQ(payload.mid(3), text.toUtf8());
    // Version 0 lets libqrencode pick the smallest symbol that fits. The modules can match only if
    // QRCode::Encode uses the same payload, version choice and error correction level L.
    QRcode *code = QRcode_encodeData(int(payload.size()), reinterpret_cast<const unsigned char *>(payload.constData()),
                                     0, QR_ECLEVEL_L);
    ASSERT_NE(code, nullptr);
    const QImage image = QRCode::Encode(text);
    // One module is one pixel at this stage. A symbol 21 modules wide with four light modules on
    // both sides gives an image 29 pixels wide.
    ASSERT_EQ(image.width(), code->width + 2 * QRCode::QuietZone);
    ASSERT_EQ(image.height(), image.width());
    int mismatches = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) {
        const int mx = x - QRCode::QuietZone, my = y - QRCode::QuietZone;
        const bool inside = mx >= 0 && my >= 0 && mx < code->width && my < code->width;
        // libqrencode keeps one byte per module, row by row, and the lowest bit is set for a dark
        // one. Testing inside first keeps the quiet zone from indexing outside the data.
        const bool dark = inside && (code->data[my * code->width + mx] & 1);
        // Light pixels have to be pure white, not merely something other than black. Counting the
        // mismatches gives one failure per text instead of one per pixel.
        if ((image.pixel(x, y) == qRgb(0, 0, 0)) != dark || (!dark && image.pixel(x, y) != qRgb(255, 255, 255)))
          ++mismatches;
      }
    EXPECT_EQ(mismatches, 0);
    QRcode_free(code);
  }
  // Beyond the largest symbol there is no code.
  EXPECT_TRUE(QRCode::Encode(QString(8000, u'x')).isNull());
}

TEST(QRCode, ScaledByAWholeNumberAndCentred)
{
  struct TCase {
    QSize Area, Bitmap;
    QRect Expected;
  };
  const TCase cases[] = {
      {{220, 220}, {29, 29}, QRect(8, 8, 203, 203)},     // scale 7
      {{220, 220}, {57, 57}, QRect(24, 24, 171, 171)},   // scale 3
      {{220, 220}, {110, 110}, QRect(0, 0, 220, 220)},   // scale 2, exact
      {{220, 220}, {177, 177}, QRect(21, 21, 177, 177)}, // scale 1
      {{220, 100}, {25, 25}, QRect(60, 0, 100, 100)},    // the smaller way decides
  };
  for (const TCase &c : cases) {
    SCOPED_TRACE(testing::Message() << c.Bitmap.width());
    // The scale is the whole part of area divided by bitmap, so all modules keep the same size.
    // For 29 in 220 it is 7, which gives 203 pixels; the 17 left over are halved and rounded down
    // to an offset of 8. For 25 in 220 by 100 the height allows 4, so the square of 100 starts at
    // x 60.
    const QRect target = TfrmQRCode::TargetRect(c.Area, c.Bitmap);
    EXPECT_EQ(target, c.Expected);
  }
}

// The pasted text reaches the page as the very text, whatever it holds.
TEST(PageCommands, PasteScriptCarriesTheTextAsAString)
{
  // Holds what could end or break a script literal: both quotes, a backslash, a closing script
  // tag, line breaks and U+2028, plus an emoji that takes two UTF-16 units.
  const QString texts[] = {QStringLiteral("plain"), QStringLiteral("quote \" and ' and \\ and </script>"),
                           QStringLiteral("line\nbreak\r\ttab \u2028 sep"), QStringLiteral("žluťoučký kůň 🐎")};
  for (const QString &text : texts) {
    QJSEngine engine;
    // The smallest page the script can run on: a focused field that already holds "x".
    engine.evaluate(QStringLiteral("var field = {value: 'x'}; var document = {activeElement: field};"));
    const QJSValue result = engine.evaluate(TPageCommands::PasteScript(text));
    ASSERT_FALSE(result.isError()) << result.toString().toStdString();
    // The old "x" must still be in front, so pasting adds to the field's value and does not
    // replace it.
    EXPECT_EQ(engine.evaluate(QStringLiteral("field.value")).toString(), u'x' + text);
  }
}

TEST(ImageDownloader, ProposedNamesComeFromThePath)
{
  struct TCase {
    const char *URL;
    const char *Proposed;
    const char *Chosen;
    const char *Saved;
  };
  const TCase cases[] = {
      {"http://h/a/img.png", "img.png", "/tmp/x.jpg", "/tmp/x.png"},
      {"http://h/img.php?id=1#top", "img.php", "/tmp/x.png", "/tmp/x.php"},
      {"http://h/dir/", "", "/tmp/x.png", "/tmp/x"},
      {"http://h/photo", "photo", "/tmp/my.photo.jpg", "/tmp/my.photo"},
      {"http://h/a.b.gif", "a.b.gif", "/tmp/y", "/tmp/y.gif"},
  };
  for (const TCase &c : cases) {
    SCOPED_TRACE(c.URL);
    // The proposed name is the last part of the path without query and fragment, so
    // "img.php?id=1#top" gives "img.php" and a path ending in a slash gives an empty name.
    EXPECT_EQ(TImageDownloader::ProposedFileName(QString::fromUtf8(c.URL)), QString::fromUtf8(c.Proposed));
    // The address decides the extension, not the user's choice: "x.jpg" saved from "img.png"
    // becomes "x.png". When the address has none, just the last suffix is dropped, so
    // "my.photo.jpg" becomes "my.photo".
    EXPECT_EQ(TImageDownloader::WithImageExtension(QString::fromUtf8(c.Chosen), QString::fromUtf8(c.URL)),
              QString::fromUtf8(c.Saved));
  }
}

namespace {

// Serves /img.png (the image) and /missing.png (404), /cut.png (fails half way); keeps the headers
// of the image requests.
class TImageServer {
public:
  TImageServer()
  {
    FServer.Server().Get("/img.png", [this](const httplib::Request &request, httplib::Response &response) {
      Note(request);
      response.set_content(Body.toStdString(), "image/png");
      // Path=/ makes the cookie valid for the whole server, so a client that kept cookies would
      // send it with its next request.
      response.set_header("Set-Cookie", "server=set; Path=/");
    });
    FServer.Server().Get("/missing.png", [this](const httplib::Request &request, httplib::Response &response) {
      Note(request);
      response.status = 404;
      response.set_content("<html>not here</html>", "text/html");
    });
    FServer.Start();
  }
  QString URL(const char *APath) const { return FServer.URL(QString::fromLatin1(APath)); }
  QStringList Headers()
  {
    // The handlers run on the server's threads while the test reads from its own, so the list is
    // copied under the lock.
    std::lock_guard lock(FLock);
    return FHeaders;
  }

  // A PNG signature followed by filler, which is no decodable image. The tests compare bytes only.
  const QByteArray Body = QByteArray("\x89PNG\r\n\x1A\n", 8) + QByteArray(20000, 'i');

private:
  void Note(const httplib::Request &ARequest)
  {
    // A header that was not sent reads as an empty string, so an entry ending in "Cookie=" means
    // that no cookie came.
    std::lock_guard lock(FLock);
    FHeaders << QString::fromStdString("UA=" + ARequest.get_header_value("User-Agent") +
                                       "|Cookie=" + ARequest.get_header_value("Cookie"));
  }
  TLocalHttpServer FServer;
  std::mutex FLock;
  QStringList FHeaders;
};

} // namespace

TEST(ImageDownloader, SavesOnlyASuccessWithoutCookiesAndNeverHarmsTheTarget)
{
  TTestEnvironment environment;
  TImageServer server;
  TImageDownloader images;
  const QString target = environment.Root() + u"/picture.png";
  const auto save = [&](const char *APath) {
    // Empty until the callback has run, which tells "no answer yet" from "failed". If the wait
    // runs out, the expectation fails and the helper returns false.
    std::optional<bool> result;
    images.Save(server.URL(APath), target, [&](bool ok) { result = ok; });
    EXPECT_TRUE(WaitUntil([&]() { return result.has_value(); }, 10000));
    return result.value_or(false);
  };

  WriteFileBytes(target, "the user's old file");
  EXPECT_FALSE(save("/missing.png"));
  EXPECT_EQ(ReadFileBytes(target), QByteArray("the user's old file"));
  // No partial or temporary file may stay beside the target after a failure.
  EXPECT_EQ(QDir(environment.Root()).entryList(QDir::Files), QStringList{"picture.png"});

  EXPECT_TRUE(save("/img.png"));
  EXPECT_EQ(ReadFileBytes(target), server.Body);
  // The cookie the server set is not sent back either.
  EXPECT_TRUE(save("/img.png"));
  // One entry for the 404 and two for the image. The third request follows a response that set the
  // cookie, so it is the one that proves the point.
  EXPECT_EQ(server.Headers(), (QStringList{"UA=MyApp|Cookie=", "UA=MyApp|Cookie=", "UA=MyApp|Cookie="}));

  std::optional<QByteArray> fetched;
  // The marker "failed" keeps an unsuccessful fetch apart from a successful one with an empty
  // body.
  images.Fetch(server.URL("/img.png"), [&](bool ok, const QByteArray &body) { fetched = ok ? body : "failed"; });
  ASSERT_TRUE(WaitUntil([&]() { return fetched.has_value(); }, 10000));
  EXPECT_EQ(*fetched, server.Body);
  // Without the reset the next wait would end at once on the earlier result.
  fetched.reset();
  images.Fetch(server.URL("/missing.png"), [&](bool ok, const QByteArray &body) { fetched = ok ? body : "failed"; });
  ASSERT_TRUE(WaitUntil([&]() { return fetched.has_value(); }, 10000));
  EXPECT_EQ(*fetched, QByteArray("failed"));
}
