// Renders every glyph of assets/fonts/TarvoIcons.ttf with its code point into docs/icon-font.png:
// at 13 and 16 px centred in a button-sized frame (as the toolbar and menus draw them) and at 32 px.
// Run by hand after regenerating the font, from the repository root:
//   g++ -std=c++20 -fPIC scripts/icon-font-preview.cpp $(pkg-config --cflags --libs Qt6Gui) \
//     -o /tmp/icon-font-preview && QT_QPA_PLATFORM=offscreen /tmp/icon-font-preview
#include <QFontDatabase>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QRawFont>

#include <cstdio>

int main(int argc, char **argv)
{
  QGuiApplication app(argc, argv);
  const QString fontFile = QStringLiteral("assets/fonts/TarvoIcons.ttf");
  const QString output = QStringLiteral("docs/icon-font.png");
  const int id = QFontDatabase::addApplicationFont(fontFile);
  if (id < 0) {
    std::fprintf(stderr, "cannot load %s\n", qPrintable(fontFile));
    return 1;
  }
  const QString family = QFontDatabase::applicationFontFamilies(id).first();

  const QRawFont raw(fontFile, 16);
  QList<char32_t> codes;
  for (char32_t code = 0xE000; code <= 0xF8FF; ++code)
    if (raw.supportsCharacter(code))
      codes.append(code);

  constexpr int Columns = 5, CellW = 150, CellH = 60, Margin = 10;
  const int rows = (codes.size() + Columns - 1) / Columns;
  QImage image(Margin * 2 + Columns * CellW, Margin * 2 + rows * CellH, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::TextAntialiasing);
  QFont label(QStringLiteral("DejaVu Sans"));
  label.setPixelSize(11);

  auto drawGlyph = [&](const QRect &ABox, int APixelSize, char32_t ACode) {
    QFont font(family);
    font.setPixelSize(APixelSize);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(ABox, Qt::AlignCenter, QString::fromUcs4(&ACode, 1));
  };

  for (int i = 0; i < codes.size(); ++i) {
    const QPoint origin(Margin + (i % Columns) * CellW, Margin + (i / Columns) * CellH);
    painter.setPen(QColor(0xDD, 0xDD, 0xDD));
    painter.drawRect(QRect(origin, QSize(CellW - 4, CellH - 4)));
    painter.setFont(label);
    painter.setPen(Qt::darkGray);
    painter.drawText(QRect(origin + QPoint(4, 2), QSize(60, 14)), Qt::AlignLeft,
                     QStringLiteral("U+%1").arg(quint32(codes[i]), 4, 16, QLatin1Char('0')).toUpper());
    // Button-sized frames, like a 28 px toolbar button and a 16 px menu icon.
    const QRect button13(origin + QPoint(6, 20), QSize(28, 28));
    const QRect button16(origin + QPoint(40, 20), QSize(28, 28));
    painter.setPen(QColor(0xF0, 0xC0, 0xC0));
    painter.drawRect(button13.adjusted(0, 0, -1, -1));
    painter.drawRect(button16.adjusted(0, 0, -1, -1));
    drawGlyph(button13, 13, codes[i]);
    drawGlyph(button16, 16, codes[i]);
    drawGlyph(QRect(origin + QPoint(80, 6), QSize(56, 44)), 32, codes[i]);
  }
  painter.end();
  if (!image.save(output)) {
    std::fprintf(stderr, "cannot write %s\n", qPrintable(output));
    return 1;
  }
  std::printf("wrote %s (%lld glyphs)\n", qPrintable(output), static_cast<long long>(codes.size()));
  return 0;
}
