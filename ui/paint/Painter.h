// The painter interface: what every painter of the layer offers its hosts,
// tests and tools. One painter is linked into a program (target ui_paint):
// ui/cairo on Cairo and Pango, ui/direct2d on Direct2D and DirectWrite.
// This header names no graphics library, so hosts and tests include it
// freely; ui/paint/Painter.cpp holds what needs none.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "ui/core/Form.h"
#include "ui/core/Geometry.h"
#include "ui/core/Text.h"

namespace ui::paint {

// Registers the painter's text-measuring service with the platform services
// (labels with AutoSize need it). Safe to call more than once.
void Install();
// Starts what the painter's fonts need before any text (the font library's
// configuration and caches), then prepares the fonts of AFirstWindowText
// (ui::TakeFirstWindowText), on a worker thread, so that a host can do its
// own start-up meanwhile; EndFontSetUp waits for it, and Install and the
// first text need not. The environment must not change in between. Does
// nothing in a painter without such work.
void BeginFontSetUp(std::vector<std::pair<TFont, std::u16string>> AFirstWindowText = {});
void EndFontSetUp();
// Releases the painter's font and layout caches and the font library's
// static data, so that leak checkers see a clean exit. Call last.
void Shutdown();
// Another library of the process draws with the painter's graphics and font
// libraries (libdecor's window frames do, with Cairo and Pango) and may keep
// their objects to the end: Shutdown then leaves those libraries' static
// data to the process's exit, since resetting it under such objects aborts.
void SharedWithOtherLibraries();

/// A 32-bit image: premultiplied ARGB, one std::uint32_t per pixel
/// (Cairo's ARGB32, WIC's 32bppPBGRA), rows of Width pixels.
struct TBitmap {
  int Width = 0;
  int Height = 0;
  float Scale = 1;  // device pixels per unit
  std::vector<std::uint32_t> Pixels;

  // Unpremultiplied colour of a device pixel, 0xAARRGGBB.
  TAlphaColor Pixel(int AX, int AY) const;
  // The pixel under a point given in units (scaled by Scale).
  TAlphaColor PixelAt(float AX, float AY) const {
    return Pixel(static_cast<int>(AX * Scale), static_cast<int>(AY * Scale));
  }
  bool SavePng(const std::string& APath) const;
};

// Paints the form into caller-owned 32-bit pixels (ARGB32 or RGB24 layout,
// AStride bytes a row) at AScale device pixels per unit. With AClip (in
// units) only that area is repainted. Reuses cached surfaces and layouts
// between calls.
void PaintForm(TForm& AForm, void* APixels, int AWidth, int AHeight, int AStride, float AScale,
               const TRectF* AClip = nullptr);

// Layout of caller-owned pixels. RGB24 is ARGB32 with the top byte unused
// (an SDL RGB888 window surface).
enum class TPixelFormat : std::uint8_t { ARGB32, RGB24 };
void PaintForm(TForm& AForm, void* APixels, int AWidth, int AHeight, int AStride, float AScale,
               TPixelFormat AFormat, const TRectF* AClip = nullptr);

/// Device pixels X0 <= x < X1, Y0 <= y < Y1 of a window.
struct TDeviceRect {
  int X0 = 0, Y0 = 0, X1 = 0, Y1 = 0;
};

// Paints the form's children from AFirst on (its background too when AFirst
// is 0, as TForm::PaintLayers) at AScale device pixels per unit into
// caller-owned premultiplied ARGB32 pixels that hold the window's device
// pixels AHeld, AStride bytes a row, the first one AHeld's top-left: those
// of APaint (within AHeld) are cleared to transparent and painted, no
// other pixel is touched. For a host that draws what lies beneath those
// children itself (the overlay host: the program's own picture beneath,
// and a translucent cover as one fill) and keeps only the part of the
// window that holds anything. Keeps no layer.
void PaintFormLayers(TForm& AForm, std::size_t AFirst, void* APixels, int AStride,
                     const TDeviceRect& AHeld, float AScale, const TDeviceRect& APaint);

// Whether AChild, one of the form's children, is shown, translucent and
// covers the whole window, as a dialog's backdrop does: what lies beneath
// it is then worth keeping (the layers below), and the overlay host hands
// it out as one fill.
bool CoversTranslucently(const TForm& AForm, const TElement* AChild);

// What lies beneath a translucent element that covers the whole window (a
// dialog's backdrop) is kept as a layer of pixels between frames, and a
// frame copies it instead of painting it again while the form's serials
// say it is unchanged. On by default; the frames are the same byte for
// byte either way. Switched off, frames neither use nor make layers, and
// the layers made before stay. The Cairo painter keeps such layers in
// PaintForm; the Direct2D painter keeps its own in its window painter, and
// these two are the Cairo painter's only.
void SetLayerCache(bool AEnabled);
/// How often the layers were made and used since the program started.
struct TLayerCacheStats {
  std::size_t Builds = 0;  ///< layers taken from a frame
  std::size_t Uses = 0;    ///< frames painted over a layer
};
TLayerCacheStats LayerCacheStats();

// Renders the whole form into a new image at the given scale.
TBitmap RenderForm(TForm& AForm, float AScale = 1);

// Family name of the font the painter actually uses for the text with these
// settings (the first one of the family list the system has, for example).
std::string UsedFontFamily(std::u16string_view AText, const TTextSettings& ASettings);

}  // namespace ui::paint
