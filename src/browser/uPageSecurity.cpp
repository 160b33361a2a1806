/*
 * Tracks how secure a tab's page is from navigation results, resource requests and messages posted
 * by the page. NavigationCompleted resets the flags for the new page; RequestSeen and FormMessage
 * then set their flags, and each flag lets its announcement through once until the next
 * completion. The state is just the last one set, so a later event replaces an earlier one
 * whatever its severity.
 */
#include "browser/uPageSecurity.h"

void TPageSecurity::SetState(TPageSecurityState AState)
{
  FSecurityState = AState;
  if (OnChanged)
    OnChanged();
}

void TPageSecurity::NavigationFailed() { SetState(pssCertError); }

bool TPageSecurity::NavigationCompleted(const QString &AURL)
{
  FHasMixedContent = false;
  FHttpFormInjected = false;
  FHttpFormWarning = false;
  FMixedContentBlocked = false;
  FMixedContentDialog = false;
  if (AURL.startsWith(u"https://", Qt::CaseInsensitive)) {
    FSecurityState = pssSecure;
    return false;
  }
  FSecurityState = pssInsecure;
  // The flags were just cleared, so every completed HTTP page gets the guard.
  FHttpFormInjected = AURL.startsWith(u"http://", Qt::CaseInsensitive);
  return FHttpFormInjected;
}

bool TPageSecurity::IsMixedRequest(const QString &APageURL, const QString &ARequestURL)
{
  return APageURL.startsWith(u"https://", Qt::CaseInsensitive) &&
         ARequestURL.startsWith(u"http://", Qt::CaseInsensitive);
}

bool TPageSecurity::IsActiveKind(TWebResourceKind AKind)
{
  switch (AKind) {
  case wrkDocument:
  case wrkStylesheet:
  case wrkScript:
  case wrkXmlHttpRequest:
  case wrkFetch:
  case wrkEventSource:
  case wrkWebSocket:
    return true;
  default:
    return false;
  }
}

bool TPageSecurity::RequestSeen(const QString &ACurrentURL, const TWebResourceRequest &ARequest,
                                bool ABlockMixedContent)
{
  if (!IsMixedRequest(ACurrentURL, ARequest.URL))
    return false;
  if (!FHasMixedContent) {
    FHasMixedContent = true;
    SetState(pssMixedContent);
  }
  if (!ABlockMixedContent || !IsActiveKind(ARequest.Kind) || ARequest.TopLevelNavigation)
    return false;
  // A refused script as the page's first mixed request raises OnChanged twice: above for the mixed
  // content, and here with MixedContentBlocked already true.
  if (!FMixedContentBlocked) {
    FMixedContentBlocked = true;
    SetState(pssMixedContent);
  }
  return true;
}

bool TPageSecurity::FormMessage(const QString &AMessage)
{
  const bool form = AMessage == u"http-form";
  if (!form && AMessage != u"http-form-input")
    return false;
  // The first form message decides the state: after "http-form-input" gave pssInsecureForm, a
  // later "http-form" still returns true but changes nothing.
  if (!FHttpFormWarning) {
    FHttpFormWarning = true;
    SetState(form ? pssInsecure : pssInsecureForm);
  }
  return true;
}

QString TPageSecurity::FormGuardScript()
{
  // The listener runs in the capture phase, so a page handler that stops bubbling does not hide
  // the input from it.
  return QStringLiteral(
      "(function(){  let warned = false;  function notify(){    if (warned) return;    warned = true;    "
      "chrome.webview.postMessage(\"http-form-input\");  }  document.addEventListener(\"input\", "
      "function(e){    "
      "const t = e.target;    if (!t) return;    const tag = t.tagName;    if (tag === \"INPUT\" || tag === "
      "\"TEXTAREA\" || tag === \"SELECT\") {      notify();    }  }, true);})();");
}
