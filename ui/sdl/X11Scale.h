// The desktop's scale on X11, read the way GTK and Qt read it, and followed
// while the program runs.
//
// X11 has no scale of its own: a desktop publishes it to its programs
// through its XSETTINGS manager (GNOME's and Xfce's settings daemons,
// xsettingsd), as Gdk/WindowScalingFactor (whole device pixels per unit)
// and Xft/DPI (the fonts' dots per inch, 96 at 1x, which GNOME multiplies
// by the window factor and its text scaling), and through the Xft.dpi
// resource (xrdb) where no manager runs. The scale, in order:
//   1. LUMORA_SCALE, where it is set (ui/core/DesktopScale.h);
//   2. GDK_SCALE, a whole number, which GTK takes over the desktop's;
//   3. the larger of Gdk/WindowScalingFactor and Xft/DPI / 96 (the manager's
//      DPI, else the Xft.dpi resource's): 192 DPI is 2x, 144 DPI is 1.5x;
//   4. 1.
// SDL's X11 driver scales nothing (a window's points are its pixels), so the
// SDL host sizes, paints and reads the pointer at this scale itself.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct _XDisplay;

namespace ui::sdl {

/// What an X11 desktop and the environment say about the scale.
struct TX11ScaleSources {
  std::optional<float> Override;                    // LUMORA_SCALE
  std::optional<float> GdkScale;                    // GDK_SCALE
  std::optional<std::int32_t> WindowScalingFactor;  // XSETTINGS Gdk/WindowScalingFactor
  std::optional<std::int32_t> XftDpi;  // XSETTINGS Xft/DPI, in 1024ths of a dot per inch
  std::optional<double> ResourceDpi;   // the Xft.dpi resource
};

// Device pixels per unit from those sources, by the order in the file's
// description; values out of reason (a DPI below 24 or above 768, a factor
// outside 1 to 8) count as unset.
float ChooseX11Scale(const TX11ScaleSources& ASources);

/// One setting of an XSETTINGS manager: integers carry Integer, strings
/// Text; colours are read past and not kept.
struct TXSetting {
  std::string Name;
  std::optional<std::int32_t> Integer;
  std::optional<std::string> Text;
};

// The settings in an _XSETTINGS_SETTINGS property's bytes (freedesktop's
// XSETTINGS format, in either byte order); nothing where the bytes are not
// that format or end early.
std::optional<std::vector<TXSetting>> ParseXSettings(std::string_view ABytes);

// The Xft.dpi value in a resource database's text (the RESOURCE_MANAGER
// property that xrdb writes: "Xft.dpi:\t192" lines); nothing without one.
std::optional<double> XftDpiResource(std::string_view AResources);

/// The live scale of one X display: read when started, and read again when
/// the XSETTINGS manager changes its settings (or a manager comes or goes)
/// or the resources change. It sees the display's events through SDL's
/// X11 driver (SDL_SYSWMEVENT, by an event filter), so SDL must run that
/// driver on this display; it loads the Xlib SDL loaded.
class TX11Scale {
 public:
  TX11Scale();
  // Stops watching; before SDL_Quit, and before an event filter installed
  // earlier is taken away (the filters chain).
  ~TX11Scale();
  TX11Scale(const TX11Scale&) = delete;
  TX11Scale& operator=(const TX11Scale&) = delete;

  // Reads the scale of ADisplay's default screen and starts watching it.
  // Returns false (and the scale stays that of LUMORA_SCALE and GDK_SCALE,
  // else 1) where Xlib cannot be reached.
  bool Start(_XDisplay* ADisplay);
  bool Started() const;
  // Device pixels per unit now.
  float Scale() const;
  // SDL selects the root window's events anew for each window it makes;
  // the watch asks for its own again after that.
  void WindowMade();
  // The type of the SDL event queued when the scale changes (0 before
  // Start): the watch reads the change inside SDL's event pump, and the
  // loop resizes its windows when it meets that event.
  std::uint32_t ChangedEvent() const;

  struct TImpl;

 private:
  std::unique_ptr<TImpl> FImpl;
};

}  // namespace ui::sdl
