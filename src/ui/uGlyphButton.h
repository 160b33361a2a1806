#pragma once
#include <QAbstractButton>
#include <QColor>

// A flat round button that shows one character of the icon font: the toolbar and address-area
// buttons of the main window. Its text is the glyph; hover and press tint a rounded background.
class TGlyphButton : public QAbstractButton {
  Q_OBJECT
public:
  explicit TGlyphButton(QWidget *AParent = nullptr);

  void SetGlyph(char16_t AGlyph);
  char16_t Glyph() const;

  QColor GlyphColor() const { return FGlyphColor; }
  void SetGlyphColor(const QColor &AColor);
  // The resting background; transparent lets the parent show through.
  void SetNormalColor(const QColor &AColor);
  void SetHoverColor(const QColor &AColor);
  void SetDownColor(const QColor &AColor);
  // Corner radius of the background at 96 dots per inch; the button scales it with its height.
  void SetCornerRadius(int ARadius);

  QSize sizeHint() const override;

  // The cross that closes a bar or removes a row: ASize square, the glyph APixels high.
  static TGlyphButton *NewCross(QWidget *AParent, const QString &AObjectName, const QString &AToolTip, int ASize,
                                int APixels);

protected:
  void paintEvent(QPaintEvent *AEvent) override;
  void enterEvent(QEnterEvent *AEvent) override;
  void leaveEvent(QEvent *AEvent) override;
  void focusInEvent(QFocusEvent *AEvent) override;
  void focusOutEvent(QFocusEvent *AEvent) override;

private:
  QColor FGlyphColor = Qt::black;
  QColor FNormalColor = Qt::transparent;
  QColor FHoverColor;
  QColor FDownColor;
  int FCornerRadius = 15;
  bool FFocusVisible = false; // focus came from the keyboard: draw the ring
};
