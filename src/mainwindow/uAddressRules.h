#pragma once
#include <QList>
#include <QString>
#include <Qt>

#include <functional>

class TBrowserFrame;

// The pieces of an address as the coloured display draws them. Only the first three are made;
// query and fragment stay in the path.
enum TURLPart { upProtocol, upDomain, upPath, upQuery, upFragment };

struct TURLSegment {
  TURLPart Part = upProtocol;
  QString Text;
};

// Where a submitted address opens.
enum TAddressMode { amCurrentTab, amNewTab, amNewWindow };

// What a typed text turns into: the address to load and, when the rule says so, the text the
// address bar shows from then on (empty: the bar keeps what was typed).
struct TAddressTarget {
  QString URL;
  QString ShownText;
};

// What the address bar makes of a typed text: an internal page, an address with the scheme added,
// or a search; in the current tab, a new tab or a new window. No widgets: the owner supplies the
// tabs and the window launch.
class TAddressRules {
public:
  // The active tab's frame, or none.
  std::function<TBrowserFrame *()> GetActiveBrowser;
  // A new tab, made active (the main window's CreateNewTab).
  std::function<TBrowserFrame *(const QString &AURL, bool AAllowSearch, const QString &ANavigationSection)>
      CreateNewTab;
  // A new window process (bank 0) opening the address.
  std::function<void(const QString &AURL)> OpenNewWindow;
  // Replaces the address bar's text.
  std::function<void(const QString &AText)> SetAddressText;

  // Enter (and paste, and the omnibox's accept): Shift opens a new window, Alt a new tab, Ctrl
  // completes the domain first.
  void SubmitAddressText(const QString &AText, Qt::KeyboardModifiers AShift) const;
  void NavigateInput(const QString &AText, TBrowserFrame *AFrame, TAddressMode AMode) const;

  static TAddressMode ModeForShift(Qt::KeyboardModifiers AShift);
  // The first rule that matches a trimmed, non-empty text decides.
  static TAddressTarget ResolveInput(const QString &AText);
  // "https://" [+ "www."] + the text without its scheme and "www.", + the default TLD when the
  // text has no dot.
  static QString CompleteDomain(const QString &AText, bool AAddWWW);
  // Four dotted numbers 0-255, optionally followed by ":" and a port 1-65535.
  static bool IsIPv4Address(const QString &AText);
  // The settings' search address with the text percent-encoded as UTF-8.
  static QString SearchURL(const QString &AText);

  // Without scheme, leading "www." and one trailing "/"; "about:blank" and empty text unchanged.
  static QString ShortenURLForDisplay(const QString &AURL);
  // How the address bar shows an address: "tarvo://" addresses as they are, others shortened.
  static QString DisplayURL(const QString &AURL);
  static QList<TURLSegment> SplitURL(const QString &AText);
};
