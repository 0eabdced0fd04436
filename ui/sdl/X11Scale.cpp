#include "ui/sdl/X11Scale.h"

#include <SDL.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <type_traits>

#include "ui/core/DesktopScale.h"

#if defined(__unix__) && !defined(__APPLE__) && __has_include(<X11/Xlib.h>) && \
    defined(SDL_VIDEO_DRIVER_X11)
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <dlfcn.h>
#define LUMORA_X11_SCALE 1
#endif

namespace ui::sdl {

// ---------------------------------------------------------------- choosing

namespace {

constexpr double kBaseDpi = 96;

bool ReasonableDpi(double ADpi) { return std::isfinite(ADpi) && ADpi >= 24 && ADpi <= 768; }

}  // namespace

float ChooseX11Scale(const TX11ScaleSources& ASources) {
  if (ASources.Override) return *ASources.Override;
  if (ASources.GdkScale && *ASources.GdkScale >= 1 && *ASources.GdkScale <= kMaxDesktopScale &&
      *ASources.GdkScale == std::floor(*ASources.GdkScale))
    return *ASources.GdkScale;
  double scale = 1;
  if (ASources.WindowScalingFactor && *ASources.WindowScalingFactor >= 1 &&
      *ASources.WindowScalingFactor <= kMaxDesktopScale)
    scale = *ASources.WindowScalingFactor;
  // The manager's DPI speaks for the desktop where there is one; the
  // resource is what xrdb left for programs that read no manager.
  std::optional<double> dpi;
  if (ASources.XftDpi && ReasonableDpi(*ASources.XftDpi / 1024.0)) dpi = *ASources.XftDpi / 1024.0;
  else if (ASources.ResourceDpi && ReasonableDpi(*ASources.ResourceDpi)) dpi = ASources.ResourceDpi;
  if (dpi) scale = std::max(scale, *dpi / kBaseDpi);
  return static_cast<float>(std::clamp(scale, 1.0, static_cast<double>(kMaxDesktopScale)));
}

// ---------------------------------------------------------------- reading

namespace {

// Reads the property's numbers in the byte order its first byte names.
class TXSettingsReader {
 public:
  explicit TXSettingsReader(std::string_view ABytes) : FBytes(ABytes) {}

  bool Has(std::size_t ACount) const { return FBytes.size() - FAt >= ACount; }
  bool Skip(std::size_t ACount) {
    if (!Has(ACount)) return false;
    FAt += ACount;
    return true;
  }
  std::optional<std::uint32_t> Card(int ABytes) {
    if (!Has(static_cast<std::size_t>(ABytes))) return std::nullopt;
    std::uint32_t value = 0;
    for (int i = 0; i < ABytes; ++i) {
      const auto byte = static_cast<std::uint8_t>(FBytes[FAt + static_cast<std::size_t>(i)]);
      const int shift = 8 * (FMsbFirst ? ABytes - 1 - i : i);
      value |= static_cast<std::uint32_t>(byte) << shift;
    }
    FAt += static_cast<std::size_t>(ABytes);
    return value;
  }
  // A string of ALength bytes, then the padding to a multiple of four.
  std::optional<std::string> Text(std::size_t ALength) {
    if (!Has(ALength)) return std::nullopt;
    std::string text(FBytes.substr(FAt, ALength));
    FAt += ALength;
    if (!Skip((4 - ALength % 4) % 4)) return std::nullopt;
    return text;
  }
  void SetMsbFirst(bool AMsbFirst) { FMsbFirst = AMsbFirst; }

 private:
  std::string_view FBytes;
  std::size_t FAt = 0;
  bool FMsbFirst = false;
};

}  // namespace

std::optional<std::vector<TXSetting>> ParseXSettings(std::string_view ABytes) {
  // 1. The header: byte order, 3 unused bytes, the serial, the count.
  TXSettingsReader in(ABytes);
  if (!in.Has(12)) return std::nullopt;
  const auto order = in.Card(1);
  if (*order > 1) return std::nullopt;
  in.SetMsbFirst(*order == 1);
  in.Skip(3);
  in.Card(4);  // the manager's serial
  const std::uint32_t count = *in.Card(4);
  // 2. The settings: type, an unused byte, the name, the serial of its last
  //    change, then the value of its type.
  std::vector<TXSetting> settings;
  for (std::uint32_t i = 0; i < count; ++i) {
    const auto type = in.Card(1);
    if (!type || !in.Skip(1)) return std::nullopt;
    const auto nameLength = in.Card(2);
    if (!nameLength) return std::nullopt;
    auto name = in.Text(*nameLength);
    if (!name || !in.Card(4)) return std::nullopt;
    TXSetting s;
    s.Name = std::move(*name);
    switch (*type) {
      case 0: {  // integer
        const auto value = in.Card(4);
        if (!value) return std::nullopt;
        s.Integer = static_cast<std::int32_t>(*value);
        break;
      }
      case 1: {  // string
        const auto length = in.Card(4);
        if (!length) return std::nullopt;
        s.Text = in.Text(*length);
        if (!s.Text) return std::nullopt;
        break;
      }
      case 2:  // colour: four 16-bit channels
        if (!in.Skip(8)) return std::nullopt;
        break;
      default:
        return std::nullopt;
    }
    settings.push_back(std::move(s));
  }
  return settings;
}

std::optional<double> XftDpiResource(std::string_view AResources) {
  constexpr std::string_view kName = "Xft.dpi";
  std::optional<double> dpi;
  while (!AResources.empty()) {
    const std::size_t end = std::min(AResources.find('\n'), AResources.size());
    std::string_view line = AResources.substr(0, end);
    AResources.remove_prefix(std::min(end + 1, AResources.size()));
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    if (line.substr(0, kName.size()) != kName) continue;
    line.remove_prefix(kName.size());
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    if (line.empty() || line.front() != ':') continue;
    line.remove_prefix(1);
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    double value = 0;
    const auto [next, error] = std::from_chars(line.data(), line.data() + line.size(), value);
    if (error == std::errc() && next != line.data()) dpi = value;  // the last one counts
  }
  return dpi;
}

// ---------------------------------------------------------------- watching

#ifdef LUMORA_X11_SCALE

namespace {

// The Xlib calls, from the library SDL loaded (SDL does not link it).
struct TXlib {
  void* Library = nullptr;
  Status (*InternAtoms)(Display*, char**, int, Bool, Atom*) = nullptr;
  Window (*GetSelectionOwner)(Display*, Atom) = nullptr;
  int (*GetWindowProperty)(Display*, Window, Atom, long, long, Bool, Atom, Atom*, int*,
                           unsigned long*, unsigned long*, unsigned char**) = nullptr;
  int (*SelectInput)(Display*, Window, long) = nullptr;
  int (*Free)(void*) = nullptr;
  int (*DefaultScreenNumber)(Display*) = nullptr;
  Window (*RootOf)(Display*, int) = nullptr;
  char* (*ResourceManagerString)(Display*) = nullptr;
  XErrorHandler (*SetErrorHandler)(XErrorHandler) = nullptr;

  bool Load() {
    Library = dlopen("libX11.so.6", RTLD_LAZY);
    if (!Library) return false;
    auto get = [this](auto& AFunction, const char* AName) {
      AFunction = reinterpret_cast<std::remove_reference_t<decltype(AFunction)>>(dlsym(Library, AName));
      return AFunction != nullptr;
    };
    const bool all = get(InternAtoms, "XInternAtoms") &&
                     get(GetSelectionOwner, "XGetSelectionOwner") &&
                     get(GetWindowProperty, "XGetWindowProperty") &&
                     get(SelectInput, "XSelectInput") && get(Free, "XFree") &&
                     get(DefaultScreenNumber, "XDefaultScreen") && get(RootOf, "XRootWindow") &&
                     get(ResourceManagerString, "XResourceManagerString") &&
                     get(SetErrorHandler, "XSetErrorHandler");
    if (!all) Unload();
    return all;
  }
  void Unload() {
    if (Library) dlclose(Library);
    *this = {};
  }
};

// Requests about the manager's window may meet a manager that just quit:
// that BadWindow is expected, not fatal. Every other error goes to the
// handler that was there before.
XErrorHandler GOuterHandler = nullptr;
int IgnoreBadWindow(Display* ADisplay, XErrorEvent* AError) {
  if (AError->error_code == BadWindow) return 0;
  return GOuterHandler ? GOuterHandler(ADisplay, AError) : 0;
}

// For its lifetime, a BadWindow is no error. An error comes with the reply
// of a later request, so the scope ends after one that has a reply.
class TBadWindowTolerated {
 public:
  explicit TBadWindowTolerated(const TXlib& AXlib) : FXlib(AXlib) {
    if (GDepth++ == 0) GOuterHandler = FXlib.SetErrorHandler(&IgnoreBadWindow);
  }
  ~TBadWindowTolerated() {
    if (--GDepth == 0) FXlib.SetErrorHandler(GOuterHandler);
  }
  TBadWindowTolerated(const TBadWindowTolerated&) = delete;
  TBadWindowTolerated& operator=(const TBadWindowTolerated&) = delete;

 private:
  static inline int GDepth = 0;
  const TXlib& FXlib;
};

}  // namespace

struct TX11Scale::TImpl {
  TXlib X;
  Display* On = nullptr;
  Window Root = 0;
  Atom Selection = 0;  // _XSETTINGS_S<screen>
  Atom SettingsAtom = 0;
  Atom Manager = 0;
  Window Owner = 0;  // the manager's window, 0 while there is none
  TX11ScaleSources Sources;
  float Scale = 1;
  Uint32 ChangedEvent = 0;

  // The event filter before ours, and whether SDL_SYSWMEVENT was wanted.
  bool Watching = false;
  bool PassSystemEvents = false;
  SDL_EventFilter PreviousFilter = nullptr;
  void* PreviousData = nullptr;

  static int SDLCALL Filter(void* AData, SDL_Event* AEvent);
  void Event(const XEvent& AEvent);
  void FindManager();
  void ReadSettings();
  void ReadResources(bool AFromServer);
  void Update();
};

int SDLCALL TX11Scale::TImpl::Filter(void* AData, SDL_Event* AEvent) {
  auto* self = static_cast<TImpl*>(AData);
  if (AEvent->type == SDL_SYSWMEVENT && AEvent->syswm.msg &&
      AEvent->syswm.msg->subsystem == SDL_SYSWM_X11 &&
      AEvent->syswm.msg->msg.x11.event.xany.display == self->On) {
    self->Event(AEvent->syswm.msg->msg.x11.event);
    if (!self->PassSystemEvents) return 0;
  }
  return self->PreviousFilter ? self->PreviousFilter(self->PreviousData, AEvent) : 1;
}

void TX11Scale::TImpl::Event(const XEvent& AEvent) {
  switch (AEvent.type) {
    case PropertyNotify:
      if (Owner && AEvent.xproperty.window == Owner && AEvent.xproperty.atom == SettingsAtom) {
        ReadSettings();
        Update();
      } else if (AEvent.xproperty.window == Root && AEvent.xproperty.atom == XA_RESOURCE_MANAGER) {
        ReadResources(true);
        Update();
      }
      break;
    case DestroyNotify:  // the manager quit
      if (Owner && AEvent.xdestroywindow.window == Owner) {
        FindManager();
        Update();
      }
      break;
    case ClientMessage:  // a manager took the selection
      if (AEvent.xclient.window == Root && AEvent.xclient.message_type == Manager &&
          static_cast<Atom>(AEvent.xclient.data.l[1]) == Selection) {
        FindManager();
        Update();
      }
      break;
    default:
      break;
  }
}

void TX11Scale::TImpl::FindManager() {
  Owner = X.GetSelectionOwner(On, Selection);
  if (Owner) {
    // The manager's changes and its end reach us from now on; a manager that
    // quit meanwhile leaves a BadWindow, which ReadSettings' reply brings.
    TBadWindowTolerated tolerated(X);
    X.SelectInput(On, Owner, PropertyChangeMask | StructureNotifyMask);
    ReadSettings();
  } else {
    Sources.WindowScalingFactor.reset();
    Sources.XftDpi.reset();
  }
}

void TX11Scale::TImpl::ReadSettings() {
  Sources.WindowScalingFactor.reset();
  Sources.XftDpi.reset();
  if (!Owner) return;
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  int status = 0;
  {
    TBadWindowTolerated tolerated(X);
    status = X.GetWindowProperty(On, Owner, SettingsAtom, 0, 1 << 20, False, SettingsAtom, &type,
                                 &format, &count, &after, &data);
  }
  if (status == Success && data && format == 8) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), count);
    if (const auto settings = ParseXSettings(bytes))
      for (const TXSetting& s : *settings) {
        if (s.Name == "Gdk/WindowScalingFactor") Sources.WindowScalingFactor = s.Integer;
        else if (s.Name == "Xft/DPI") Sources.XftDpi = s.Integer;
      }
  }
  if (data) X.Free(data);
}

void TX11Scale::TImpl::ReadResources(bool AFromServer) {
  Sources.ResourceDpi.reset();
  if (!AFromServer) {
    // What Xlib read when it connected: no round trip at start-up.
    if (const char* text = X.ResourceManagerString(On)) Sources.ResourceDpi = XftDpiResource(text);
    return;
  }
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  if (X.GetWindowProperty(On, Root, XA_RESOURCE_MANAGER, 0, 1 << 20, False, XA_STRING, &type,
                          &format, &count, &after, &data) == Success &&
      data && format == 8)
    Sources.ResourceDpi =
        XftDpiResource(std::string_view(reinterpret_cast<const char*>(data), count));
  if (data) X.Free(data);
}

void TX11Scale::TImpl::Update() {
  const float scale = ChooseX11Scale(Sources);
  if (scale == Scale) return;
  Scale = scale;
  // The filter runs inside SDL's event pump: the loop hears of the change
  // as an event of its own and resizes its windows there.
  SDL_Event e{};
  e.type = ChangedEvent;
  SDL_PushEvent(&e);
}

TX11Scale::TX11Scale() : FImpl(std::make_unique<TImpl>()) {
  TImpl& p = *FImpl;
  p.Sources.Override = ScaleOverride();
  if (const char* gdk = std::getenv("GDK_SCALE")) p.Sources.GdkScale = ParseDesktopScale(gdk);
  p.Scale = ChooseX11Scale(p.Sources);
}

TX11Scale::~TX11Scale() {
  TImpl& p = *FImpl;
  if (p.Watching) {
    SDL_SetEventFilter(p.PreviousFilter, p.PreviousData);
    if (!p.PassSystemEvents) SDL_EventState(SDL_SYSWMEVENT, SDL_DISABLE);
  }
  p.X.Unload();
}

bool TX11Scale::Start(_XDisplay* ADisplay) {
  TImpl& p = *FImpl;
  if (p.On || !ADisplay || !p.X.Load()) return false;
  p.On = ADisplay;
  const int screen = p.X.DefaultScreenNumber(ADisplay);
  p.Root = p.X.RootOf(ADisplay, screen);
  std::string selection = "_XSETTINGS_S" + std::to_string(screen);
  char settingsName[] = "_XSETTINGS_SETTINGS";
  char managerName[] = "MANAGER";
  char* names[] = {selection.data(), settingsName, managerName};
  Atom atoms[3] = {};
  p.X.InternAtoms(ADisplay, names, 3, False, atoms);
  p.Selection = atoms[0];
  p.SettingsAtom = atoms[1];
  p.Manager = atoms[2];
  p.ChangedEvent = SDL_RegisterEvents(1);

  // 1. Watch first, then read, so that no change falls in between: the
  //    root's resources and a manager that starts (its MANAGER message).
  //    Events reach the filter as SDL's system events.
  SDL_GetEventFilter(&p.PreviousFilter, &p.PreviousData);
  p.PassSystemEvents = SDL_EventState(SDL_SYSWMEVENT, SDL_QUERY) == SDL_ENABLE;
  SDL_SetEventFilter(&TImpl::Filter, &p);
  SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
  p.Watching = true;
  WindowMade();
  // 2. The manager's settings, and the resources Xlib read at connection.
  p.FindManager();
  p.ReadResources(false);
  p.Scale = ChooseX11Scale(p.Sources);
  return true;
}

bool TX11Scale::Started() const { return FImpl->On != nullptr; }

float TX11Scale::Scale() const { return FImpl->Scale; }

std::uint32_t TX11Scale::ChangedEvent() const { return FImpl->ChangedEvent; }

void TX11Scale::WindowMade() {
  TImpl& p = *FImpl;
  // SDL asks for the root's property changes; the MANAGER message comes
  // to those who ask for its structure events too.
  if (p.On) p.X.SelectInput(p.On, p.Root, PropertyChangeMask | StructureNotifyMask);
}

#else

struct TX11Scale::TImpl {
  float Scale = 1;
};
TX11Scale::TX11Scale() : FImpl(std::make_unique<TImpl>()) {
  TX11ScaleSources sources;
  sources.Override = ScaleOverride();
  if (const char* gdk = std::getenv("GDK_SCALE")) sources.GdkScale = ParseDesktopScale(gdk);
  FImpl->Scale = ChooseX11Scale(sources);
}
TX11Scale::~TX11Scale() = default;
bool TX11Scale::Start(_XDisplay*) { return false; }
bool TX11Scale::Started() const { return false; }
float TX11Scale::Scale() const { return FImpl->Scale; }
std::uint32_t TX11Scale::ChangedEvent() const { return 0; }
void TX11Scale::WindowMade() {}

#endif

}  // namespace ui::sdl
