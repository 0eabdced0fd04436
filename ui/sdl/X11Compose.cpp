#include "ui/sdl/X11Compose.h"

#include <SDL.h>

#include <cstdlib>
#include <string>
#include <type_traits>

#if defined(__unix__) && !defined(__APPLE__) && __has_include(<X11/Xlib.h>) && \
    defined(SDL_VIDEO_DRIVER_X11)
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <dlfcn.h>
#include <sys/mman.h>
#include <unistd.h>

#include <clocale>
#include <cstring>
#include <vector>
#define LUMORA_X11_COMPOSE 1
#endif

namespace ui::sdl {

#ifdef LUMORA_X11_COMPOSE

namespace {

// The compose table SDL's input method gets: one sequence no keyboard
// types. Not an empty one: Xlib's lookup of a composed result reads the
// table of every context it is given, and an empty table is none at all.
constexpr char kNoComposeTable[] = "<VoidSymbol> : \"\"\n";

// The first key of the sequences compose tables hold: the Compose key and
// the dead keys.
bool StartsSequence(KeySym AKey) {
  return AKey == XK_Multi_key || (AKey >= XK_dead_grave && AKey <= 0xfe9f);
}

// The Xlib calls, from the library SDL loaded (SDL does not link it).
struct TXlib {
  void* Library = nullptr;
  XIM (*OpenIM)(Display*, struct _XrmHashBucketRec*, char*, char*) = nullptr;
  Status (*CloseIM)(XIM) = nullptr;
  XIC (*CreateIC)(XIM, ...) = nullptr;
  void (*DestroyIC)(XIC) = nullptr;
  void (*SetICFocus)(XIC) = nullptr;
  void (*UnsetICFocus)(XIC) = nullptr;
  Bool (*FilterEvent)(XEvent*, Window) = nullptr;
  int (*Utf8LookupString)(XIC, XKeyPressedEvent*, char*, int, KeySym*, Status*) = nullptr;
  int (*LookupString)(XKeyEvent*, char*, int, KeySym*, XComposeStatus*) = nullptr;
  char* (*SetLocaleModifiers)(const char*) = nullptr;

  bool Load() {
    Library = dlopen("libX11.so.6", RTLD_LAZY);
    if (!Library) return false;
    auto get = [this](auto& AFunction, const char* AName) {
      AFunction = reinterpret_cast<std::remove_reference_t<decltype(AFunction)>>(dlsym(Library, AName));
      return AFunction != nullptr;
    };
    const bool all = get(OpenIM, "XOpenIM") && get(CloseIM, "XCloseIM") &&
                     get(CreateIC, "XCreateIC") && get(DestroyIC, "XDestroyIC") &&
                     get(SetICFocus, "XSetICFocus") && get(UnsetICFocus, "XUnsetICFocus") &&
                     get(FilterEvent, "XFilterEvent") &&
                     get(Utf8LookupString, "Xutf8LookupString") &&
                     get(LookupString, "XLookupString") &&
                     get(SetLocaleModifiers, "XSetLocaleModifiers");
    if (!all) Unload();
    return all;
  }
  void Unload() {
    if (Library) dlclose(Library);
    *this = {};
  }
};

}  // namespace

struct TX11Compose::TImpl {
  // The environment SDL started in.
  bool Deferred = false;
  int TableFile = -1;  // kNoComposeTable, in memory
  bool HadComposeFile = false;
  std::string ComposeFile;

  // Watching keys once SDL runs.
  bool Watching = false;
  bool PassSystemEvents = false;  // someone else wants SDL_SYSWMEVENT too
  SDL_EventFilter PreviousFilter = nullptr;
  void* PreviousData = nullptr;
  TXlib X;
  // SDL looks up the text of each key press itself, with its own context:
  // for the key press that loaded the table and for each composed result
  // that text is not the user's (SDL's table composes nothing), so it is
  // dropped until the next X event. Our own text passes.
  bool DropSdlText = false;
  bool Pushing = false;

  // The full input method, and a context for each window typed in since.
  XIM Method = nullptr;
  bool OpenFailed = false;
  struct TContext {
    Window For;
    XIC Context;
  };
  std::vector<TContext> Contexts;

  static int SDLCALL Filter(void* AData, SDL_Event* AEvent);
  XIC ContextOf(Window AWindow) const {
    for (const TContext& c : Contexts)
      if (c.For == AWindow) return c.Context;
    return nullptr;
  }
  void Event(XEvent& AEvent);
  void Key(XEvent& AEvent);
  bool Open(Display* ADisplay);
  void Close();
};

int SDLCALL TX11Compose::TImpl::Filter(void* AData, SDL_Event* AEvent) {
  auto* self = static_cast<TImpl*>(AData);
  if (AEvent->type == SDL_SYSWMEVENT && AEvent->syswm.msg &&
      AEvent->syswm.msg->subsystem == SDL_SYSWM_X11) {
    self->DropSdlText = false;
    self->Event(AEvent->syswm.msg->msg.x11.event);
    if (!self->PassSystemEvents) return 0;
  }
  if (AEvent->type == SDL_TEXTINPUT && self->DropSdlText && !self->Pushing) return 0;
  return self->PreviousFilter ? self->PreviousFilter(self->PreviousData, AEvent) : 1;
}

void TX11Compose::TImpl::Event(XEvent& AEvent) {
  switch (AEvent.type) {
    case KeyPress:
      Key(AEvent);
      break;
    case FocusIn:
    case FocusOut:
      if (XIC c = ContextOf(AEvent.xfocus.window))
        (AEvent.type == FocusIn ? X.SetICFocus : X.UnsetICFocus)(c);
      break;
    case DestroyNotify:
      for (auto it = Contexts.begin(); it != Contexts.end(); ++it)
        if (it->For == AEvent.xdestroywindow.window) {
          X.DestroyIC(it->Context);
          Contexts.erase(it);
          break;
        }
      break;
    default:
      break;
  }
}

void TX11Compose::TImpl::Key(XEvent& AEvent) {
  XKeyEvent& key = AEvent.xkey;
  // 1. A sequence a context of ours finished: Xlib sends its result back
  //    as a key press without a key code; it becomes text as SDL's would.
  if (key.keycode == 0) {
    XIC context = ContextOf(key.window);
    if (!context) return;
    DropSdlText = true;
    if (!SDL_IsTextInputActive()) return;
    char text[SDL_TEXTINPUTEVENT_TEXT_SIZE] = {};
    KeySym symbol = NoSymbol;
    Status status = 0;
    const int n = X.Utf8LookupString(context, &key, text, sizeof(text) - 1, &symbol, &status);
    if (n <= 0 || (status != XLookupChars && status != XLookupBoth)) return;
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    SDL_Window* focus = SDL_GetKeyboardFocus();
    e.text.windowID = focus ? SDL_GetWindowID(focus) : 0;
    std::memcpy(e.text.text, text, static_cast<std::size_t>(n));
    Pushing = true;
    SDL_PushEvent(&e);
    Pushing = false;
    return;
  }
  if (ContextOf(key.window)) return;  // Xlib filtered it through ours already
  // 2. The first key that starts a sequence loads the table.
  if (!Method) {
    KeySym symbol = NoSymbol;
    char ignored[8];
    X.LookupString(&key, ignored, sizeof(ignored), &symbol, nullptr);
    if (!StartsSequence(symbol)) return;
    DropSdlText = true;  // SDL's lookup of a dead key is no character
    if (OpenFailed || !Open(key.display)) return;
  }
  // 3. A context for this window, focused (the key came to it), and the
  //    key goes through it, so that the sequence starts with this key.
  XIC context = X.CreateIC(Method, XNInputStyle, XIMPreeditNothing | XIMStatusNothing,
                           XNClientWindow, key.window, XNFocusWindow, key.window, nullptr);
  if (!context) return;
  Contexts.push_back({key.window, context});
  X.SetICFocus(context);
  XEvent copy = AEvent;
  if (X.FilterEvent(&copy, None)) DropSdlText = true;
}

bool TX11Compose::TImpl::Open(Display* ADisplay) {
  // As SDL opens its own: in the user's locale and with the user's
  // modifiers, both put back afterwards. Only the character type, which is
  // all Xlib reads: other threads may be parsing numbers meanwhile (font
  // work), and the number format stays as it is.
  const char* locale = std::setlocale(LC_CTYPE, nullptr);
  const std::string previousLocale = locale ? locale : "C";
  const char* modifiers = X.SetLocaleModifiers(nullptr);
  const std::string previousModifiers = modifiers ? modifiers : "";
  std::setlocale(LC_CTYPE, "");
  X.SetLocaleModifiers("");
  Method = X.OpenIM(ADisplay, nullptr, nullptr, nullptr);
  std::setlocale(LC_CTYPE, previousLocale.c_str());
  X.SetLocaleModifiers(previousModifiers.c_str());
  OpenFailed = Method == nullptr;
  return Method != nullptr;
}

void TX11Compose::TImpl::Close() {
  for (const TContext& c : Contexts) X.DestroyIC(c.Context);
  Contexts.clear();
  if (Method) X.CloseIM(Method);
  Method = nullptr;
}

TX11Compose::TX11Compose() : FImpl(std::make_unique<TImpl>()) {
  // Only the plain set-up: no input method named, no other driver asked for.
  const char* modifiers = std::getenv("XMODIFIERS");
  const char* driver = std::getenv("SDL_VIDEODRIVER");
  if ((modifiers && *modifiers) || (driver && *driver && std::string(driver) != "x11")) return;
  TImpl& p = *FImpl;
  p.TableFile = memfd_create("compose", MFD_CLOEXEC);
  if (p.TableFile < 0) return;
  const auto size = static_cast<ssize_t>(sizeof(kNoComposeTable) - 1);
  const std::string path = "/proc/self/fd/" + std::to_string(p.TableFile);
  if (write(p.TableFile, kNoComposeTable, sizeof(kNoComposeTable) - 1) != size ||
      access(path.c_str(), R_OK) != 0) {
    close(p.TableFile);
    p.TableFile = -1;
    return;
  }
  if (const char* file = std::getenv("XCOMPOSEFILE")) {
    p.HadComposeFile = true;
    p.ComposeFile = file;
  }
  p.Deferred = setenv("XCOMPOSEFILE", path.c_str(), 1) == 0;
}

void TX11Compose::Started(bool AX11Driver) {
  TImpl& p = *FImpl;
  if (p.TableFile >= 0) close(p.TableFile);
  p.TableFile = -1;
  if (!p.Deferred) return;
  if (p.HadComposeFile) setenv("XCOMPOSEFILE", p.ComposeFile.c_str(), 1);
  else unsetenv("XCOMPOSEFILE");
  if (!AX11Driver || !p.X.Load()) {
    p.Deferred = false;
    return;
  }
  // Key presses reach the filter as X events, before SDL handles them.
  SDL_GetEventFilter(&p.PreviousFilter, &p.PreviousData);
  p.PassSystemEvents = SDL_EventState(SDL_SYSWMEVENT, SDL_QUERY) == SDL_ENABLE;
  SDL_SetEventFilter(&TImpl::Filter, &p);
  SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
  p.Watching = true;
}

TX11Compose::~TX11Compose() {
  TImpl& p = *FImpl;
  if (!p.Watching) return;
  if (!p.PassSystemEvents) SDL_EventState(SDL_SYSWMEVENT, SDL_DISABLE);
  SDL_SetEventFilter(p.PreviousFilter, p.PreviousData);
  p.Close();
  p.X.Unload();
}

bool TX11Compose::Loaded() const { return FImpl->Method != nullptr; }

#else

struct TX11Compose::TImpl {};
TX11Compose::TX11Compose() = default;
TX11Compose::~TX11Compose() = default;
void TX11Compose::Started(bool) {}
bool TX11Compose::Loaded() const { return false; }

#endif

}  // namespace ui::sdl
