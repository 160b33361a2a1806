/*
 * The helpers that turn a page into a file are tested one by one: naming the file, decoding the
 * script result, adding a charset, choosing the extension and replacing the target. Most are plain
 * conversions checked against tables of input and expected output. The file tests work below a
 * temporary environment and also cover the failures, where the error tells whether writing or
 * moving went wrong.
 */
#include "mainwindow/uPageSource.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

TEST(PageSource, SourceFileNameIsTheAddressWithoutSchemeAndSeparators)
{
  const struct {
    QString URL;
    QString Expected;
  } cases[] = {
      {u"https://www.stanice.example.cz/a?b=c"_qs, u"Source_stanice_example_cz_a_b_c"_qs},
      {u"  HTTP://Host.CZ/  "_qs, u"Source_host_cz"_qs},
      {u"http://x.cz/a//b&c=d:e\\f"_qs, u"Source_x_cz_a_b_c_d_e_f"_qs},
      {u"https://www.www.cz/"_qs, u"Source_www_cz"_qs}, // one leading "www." only
      {u"file:///C:/x.html"_qs, u"Source_file_c_x_html"_qs},
      {u"a.cz/?q=https://b.cz"_qs, u"Source_a_cz_q_b_cz"_qs}, // the first "https://" wherever it is
      {u"https://h.cz//"_qs, u"Source_h_cz_"_qs},             // one trailing "/" only
      {QString(), u"Source_"_qs},
  };
  for (const auto &c : cases)
    EXPECT_EQ(PageSource::MakeSourceFileName(c.URL), c.Expected) << c.URL.toStdString();
}

TEST(PageSource, ScriptResultIsUnquotedAndPercentDecodedAsUtf8)
{
  // A plus sign stays a plus and is not read as a space. Quotes are removed only as a pair, and
  // "null" passes through unchanged, so a caller has to recognise a failed script itself.
  const struct {
    QString Result;
    QString Expected;
  } cases[] = {
      {u"\"%3Cp%3E%C5%BDlu%C5%A5ou%C4%8Dk%C3%BD%20k%C5%AF%C5%88%3C%2Fp%3E\""_qs, u"<p>Žluťoučký kůň</p>"_qs},
      {u"\"a+b%2B\""_qs, u"a+b+"_qs},
      {u"\"\""_qs, QString()},
      {u"\""_qs, u"\""_qs}, // a single character keeps it
      {u"null"_qs, u"null"_qs},
      {u"%41%42"_qs, u"AB"_qs},
  };
  for (const auto &c : cases)
    EXPECT_EQ(PageSource::DecodeScriptResult(c.Result), c.Expected) << c.Result.toStdString();
}

TEST(PageSource, SavedSourceDeclaresItsCharsetAndTakesTheFilterExtension)
{
  EXPECT_EQ(PageSource::WithCharset(u"<p>a</p>"_qs), u"<meta charset=\"utf-8\">\r\n<p>a</p>"_qs);
  // A page that already names a charset is left alone, whatever the letter case, so it never
  // declares two.
  EXPECT_EQ(PageSource::WithCharset(u"<META CHARSET=windows-1250>"_qs), u"<META CHARSET=windows-1250>"_qs);

  // Filter 0 gives .html, 1 gives .txt and 2 keeps the name. Only the last extension is replaced:
  // my.page.html becomes my.page.txt.
  const struct {
    QString Name;
    int Filter;
    QString Expected;
  } cases[] = {
      {u"/t/page.htm"_qs, 0, u"/t/page.html"_qs},
      {u"/t/page"_qs, 1, u"/t/page.txt"_qs},
      {u"/t/my.page.html"_qs, 1, u"/t/my.page.txt"_qs},
      {u"/t.d/page"_qs, 0, u"/t.d/page.html"_qs}, // a dot of the folder is no extension
      {u"/t/page.htm"_qs, 2, u"/t/page.htm"_qs},  // all files: as chosen
  };
  for (const auto &c : cases)
    EXPECT_EQ(PageSource::ApplyFilterExtension(c.Name, c.Filter), c.Expected) << c.Name.toStdString();
}

TEST(PageSource, ReplaceFilePutsTheWholeFileInPlaceOrReportsTheStep)
{
  TTestEnvironment environment;
  const QString target = environment.Root() + u"/out.txt";
  WriteFileBytes(target, "old and longer");
  PageSource::ReplaceFile(target, "new");
  EXPECT_EQ(ReadFileBytes(target), QByteArray("new"));
  EXPECT_FALSE(QFileInfo::exists(target + u".tmp"));
  // The finished file can be read and written by its owner only.
  EXPECT_EQ(FileMode(target), 0600);

  // A link put where the temporary file goes: what it points to stays as it was.
  const QString victim = environment.Root() + u"/victim.txt";
  WriteFileBytes(victim, "mine");
  ASSERT_TRUE(QFile::link(victim, target + u".tmp"));
  PageSource::ReplaceFile(target, "newer");
  EXPECT_EQ(ReadFileBytes(victim), QByteArray("mine"));
  EXPECT_EQ(ReadFileBytes(target), QByteArray("newer"));

  // The target is a folder: written, but not moved.
  const QString folder = environment.Root() + u"/taken";
  // The inner folder keeps the target from being empty, so that a rename cannot simply replace it.
  QDir().mkpath(folder + u"/inside");
  try {
    PageSource::ReplaceFile(folder, "x");
    // Reached only if nothing was thrown, which would otherwise pass unnoticed.
    ADD_FAILURE() << "no error";
  } catch (const PageSource::TReplaceFileError &error) {
    EXPECT_TRUE(error.MoveFailed());
  }
  EXPECT_FALSE(QFileInfo::exists(folder + u".tmp"));

  // No folder to write in: the writing fails.
  try {
    // ReplaceFile does not create the parent folder, so it fails before there is anything to move.
    PageSource::ReplaceFile(environment.Root() + u"/missing/out.txt", "x");
    ADD_FAILURE() << "no error";
  } catch (const PageSource::TReplaceFileError &error) {
    EXPECT_FALSE(error.MoveFailed());
  }
}

TEST(PageSource, ReceiptsFileLiesInProgramyUnderItsRoot)
{
  TTestEnvironment environment;
  EXPECT_EQ(PageSource::ReceiptsFileName(), environment.Home() + u"/Programy/Web.txt");
  // The variable is read at each call, so the change takes effect at once. The trailing slash must
  // not be doubled in the result.
  environment.Set("TARVO_PROGRAMY_ROOT", QFile::encodeName(environment.Root() + u"/c/"));
  EXPECT_EQ(PageSource::ReceiptsFileName(), environment.Root() + u"/c/Programy/Web.txt");

  // The test creates no Programy folder first, so the file can appear only if the folder is made
  // on the way.
  PageSource::WriteReceiptsFile(u"<p>Řeřicha – čaj</p>\r\n"_qs);
  EXPECT_EQ(ReadFileBytes(environment.Root() + u"/c/Programy/Web.txt").toHex(),
            QByteArray::fromHex("3c703ed865f869636861209620e8616a3c2f703e0d0a").toHex());
}
