/*
 * Feeds tables of good and bad input to three PluginPackage functions and checks the verdict, with
 * the row's name printed on a mismatch. SafeRelativePath refuses a path by returning an empty
 * string, IsPlainFolderName answers true or false, and ParseManifest fills a manifest and an error
 * text passed to it. The manifest rows repeat some of the path and name cases, so they tie the
 * first two rule sets to what a whole manifest may contain.
 */
#include "plugins/uPluginPackage.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

TEST(PluginPackageRules, EntryPathsStayBelowTheirFolder)
{
  struct TCase {
    const char *Name;
    bool Safe;
  };
  // Whole segments decide, not characters: "a..b/c" passes because ".." is only part of a name,
  // while "a/.." fails although it climbs no higher than the start folder. A trailing slash is
  // accepted, an empty segment in the middle is not.
  const TCase cases[] = {
      {"a.plugin", true},      {"doc/CTIMNE.txt", true}, {"doc/", true},        {"a..b/c", true},
      {"..", false},           {"../x", false},          {"a/../../x", false},  {"a/..", false},
      {"/abs", false},         {"//abs", false},         {"a\\..\\..\\b", false}, {"\\abs", false},
      {"C:evil", false},       {"c:/evil", false},       {"a//b", false},       {"./a", false},
      {"a/./b", false},        {"", false},              {"/", false},          {"a/\nb", false},
  };
  for (const TCase &test : cases)
    EXPECT_EQ(!PluginPackage::SafeRelativePath(QString::fromUtf8(test.Name)).isEmpty(), test.Safe) << test.Name;
}

TEST(PluginPackageRules, APluginNameIsOnePlainFolderName)
{
  struct TCase {
    const char *Name;
    bool Plain;
  };
  const TCase cases[] = {
      {"ukazka", true}, {"Můj plugin 2", true}, {"a.b", true},  {"", false},         {".", false},
      {"..", false},    {".skryty", false},      {"a/b", false}, {"a\\b", false},     {"/", false},
      {"a\tb", false},
  };
  for (const TCase &test : cases)
    EXPECT_EQ(PluginPackage::IsPlainFolderName(QString::fromUtf8(test.Name)), test.Plain) << test.Name;
}

TEST(PluginPackageRules, ManifestNeedsItsMembersAndKeepsItsPathsInside)
{
  const QJsonObject good{{"pluginName", "ukazka"},      {"displayName", "Ukázka"}, {"version", "1.0.0"},
                         {"mainPlugin", "bin/u.plugin"}, {"author", "Dorvex"},      {"files", QJsonArray{"u.plugin"}}};
  // Works on a copy of the good manifest, so each row differs from it in one member. Undefined
  // means the member is left out; an empty string keeps it with empty text.
  auto with = [&good](const char *AKey, const QJsonValue &AValue) {
    QJsonObject manifest = good;
    if (AValue.isUndefined())
      manifest.remove(QLatin1String(AKey));
    else
      manifest.insert(QLatin1String(AKey), AValue);
    return QJsonDocument(manifest).toJson();
  };
  struct TCase {
    const char *Name;
    QByteArray Text;
    bool Valid;
  };
  // "bin/" fails as mainPlugin although a trailing slash is fine for SafeRelativePath, because the
  // main plugin has to be a file.
  const TCase cases[] = {
      {"good", QJsonDocument(good).toJson(), true},
      {"byte-order mark", "\xEF\xBB\xBF" + QJsonDocument(good).toJson(), true},
      {"version as a number", with("version", 2), true},
      {"later Tarvo required", with("requiredTarvoVersion", "99.0"), true},
      {"no JSON", "{", false},
      {"an array", "[]", false},
      {"no plugin name", with("pluginName", QJsonValue::Undefined), false},
      {"no display name", with("displayName", ""), false},
      {"no version", with("version", QJsonValue::Undefined), false},
      {"no main plugin", with("mainPlugin", QJsonValue::Undefined), false},
      {"files empty", with("files", QJsonArray()), false},
      {"files no array", with("files", "u.plugin"), false},
      {"name an object", with("pluginName", QJsonObject()), false},
      {"name ..", with("pluginName", ".."), false},
      {"name a path", with("pluginName", "../Plugins"), false},
      {"main plugin above", with("mainPlugin", "../x.plugin"), false},
      {"main plugin absolute", with("mainPlugin", "/usr/lib/x.plugin"), false},
      {"main plugin a folder", with("mainPlugin", "bin/"), false},
  };
  for (const TCase &test : cases) {
    // Both are new for each row, so an error text left by one row cannot spoil the next.
    TPluginManifest manifest;
    QString error;
    EXPECT_EQ(PluginPackage::ParseManifest(test.Text, manifest, error), test.Valid) << test.Name;
    EXPECT_EQ(error.isEmpty(), test.Valid) << test.Name;
  }
  TPluginManifest manifest;
  QString error;
  // The number 2 has to arrive as the text "2".
  ASSERT_TRUE(PluginPackage::ParseManifest(with("version", 2), manifest, error));
  EXPECT_EQ(manifest.Version, QStringLiteral("2"));
  EXPECT_EQ(manifest.MainPlugin, QStringLiteral("bin/u.plugin"));
  EXPECT_EQ(manifest.Author, QStringLiteral("Dorvex"));
  EXPECT_EQ(manifest.Files, QStringList{QStringLiteral("u.plugin")});
}
