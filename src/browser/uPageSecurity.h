#pragma once
#include "engine/uWebBrowser.h"

#include <QString>

#include <functional>

enum TPageSecurityState : quint8 {
  pssUnknown,
  pssSecure,
  pssInsecure,
  pssMixedContent,
  pssInsecureForm,
  pssCertError
};

// The security state of one tab's page, from the outcome of its navigations, the requests it makes
// and the form guard's messages, with the flags that make each announcement happen once per page.
class TPageSecurity {
public:
  TPageSecurityState State() const { return FSecurityState; }
  bool HasMixedContent() const { return FHasMixedContent; }
  bool HttpFormInjected() const { return FHttpFormInjected; }
  bool HttpFormWarning() const { return FHttpFormWarning; }
  bool MixedContentBlocked() const { return FMixedContentBlocked; }
  // The main window's mark that it has shown the mixed-content notice for this page.
  bool MixedContentDialog() const { return FMixedContentDialog; }
  void SetMixedContentDialog(bool AValue) { FMixedContentDialog = AValue; }

  // Raised whenever a failure, a request or a form message sets the state.
  std::function<void()> OnChanged;

  // A failed navigation, whatever the cause: pssCertError; the flags stay with the page still shown.
  void NavigationFailed();
  // A completed navigation: clears the flags and sets the state from the address, without raising
  // OnChanged (the tab announces it after the address). True when the form guard is to be injected.
  bool NavigationCompleted(const QString &AURL);
  // A request of the page whose address is ACurrentURL; true when it is to be refused. The browser's
  // own next document is never refused: blocking would keep the user from every HTTP site.
  bool RequestSeen(const QString &ACurrentURL, const TWebResourceRequest &ARequest, bool ABlockMixedContent);
  // "http-form" or "http-form-input" from the page; false for any other message.
  bool FormMessage(const QString &AMessage);

  // An "http://" request of an "https://" page.
  static bool IsMixedRequest(const QString &APageURL, const QString &ARequestURL);
  // The kinds refused on HTTPS pages when mixed content is blocked.
  static bool IsActiveKind(TWebResourceKind AKind);
  // Posts "http-form-input" at the first input into a form field of the page.
  static QString FormGuardScript();

private:
  void SetState(TPageSecurityState AState);

  bool FHasMixedContent = false;
  bool FHttpFormInjected = false;
  bool FHttpFormWarning = false;
  bool FMixedContentBlocked = false;
  bool FMixedContentDialog = false;
  TPageSecurityState FSecurityState = pssUnknown;
};
