#pragma once
#include <QByteArray>

// One page of the program's own "edge:" scheme.
struct TInternalPage {
  QByteArray MimeType = "text/html";
  QByteArray Body;
};
