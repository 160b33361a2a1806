#pragma once
#include <QImage>
#include <QList>

class QPainter;

// A list of equally sized 32-bit images with straight alpha, drawn by index: the page icons of
// the main window. It only grows.
class TImageList {
public:
  explicit TImageList(int AWidth = 16, int AHeight = 16) : FWidth(AWidth), FHeight(AHeight) {}

  int Width() const { return FWidth; }
  int Height() const { return FHeight; }
  int Count() const { return int(FImages.size()); }

  // Appends an image of exactly the list's size; -1 for a null image or another size.
  int Add(const QImage &AImage);
  // A null image for an index outside the list.
  QImage Image(int AIndex) const { return FImages.value(AIndex); }
  void Draw(QPainter &APainter, int AX, int AY, int AIndex) const;

private:
  int FWidth;
  int FHeight;
  QList<QImage> FImages;
};
