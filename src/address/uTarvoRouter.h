#pragma once
#include <QList>
#include <QString>

struct TTarvoRoute {
  QString VirtualURL; // "tarvo://" + name, lower case
  QString RealURL;
};

// The table of internal addresses: "tarvo://name" to the page the browser loads, and back.
class TTarvoRouter {
public:
  // ABaseURL: the maker's pages, "https://" + host + "/Tarvo/".
  explicit TTarvoRouter(const QString &ABaseURL);

  QString Resolve(const QString &AURL) const;
  // The route whose page AURL lies on, the longest one when several match.
  QString ToVirtual(const QString &AURL) const;
  static bool IsInternal(const QString &AURL);
  // A "tarvo://" address.
  static bool IsVirtual(const QString &AURL);
  // True when AURL lies on one of the maker's real pages (not an "edge://" route): the pages
  // allowed to change settings or restart the program.
  bool IsMakerPage(const QString &AURL) const;

  const QList<TTarvoRoute> &Routes() const { return FRoutes; }

private:
  QString FBaseURL;
  QList<TTarvoRoute> FRoutes;
};

// The process-wide router, created at start-up from the maker's base address.
TTarvoRouter &TarvoRouter();
