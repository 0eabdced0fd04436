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

#include <clocale>
#include <cstring>
#define LUMORA_X11_COMPOSE 1
#endif

namespace ui::sdl {

#ifdef LUMORA_X11_COMPOSE

namespace {

// SDL's input method gets an empty compose table.
constexpr const char* kNoComposeTable = "/dev/null";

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
  char* (*ResetIC)(XIC) = nullptr;
  Bool (*FilterEvent)(XEvent*, Window) = nullptr;
  int (*Utf8LookupString)(XIC, XKeyPressedEvent*, char*, int, KeySym*, Status*) = nullptr;
  int (*LookupString)(XKeyEvent*, char*, int, KeySym*, XComposeStatus*) = nullptr;
  char* (*SetLocaleModifiers)(const char*) = nullptr;
  Window (*DefaultRoot)(Display*) = nullptr;
  Window (*CreateSimpleWindow)(Display*, Window, int, int, unsigned, unsigned, unsigned,
                               unsigned long, unsigned long) = nullptr;
  int (*DestroyWindow)(Display*, Window) = nullptr;
  int (*Free)(void*) = nullptr;

  bool Load() {
    Library = dlopen("libX11.so.6", RTLD_LAZY);
    if (!Library) return false;
    auto get = [this](auto& AFunction, const char* AName) {
      AFunction = reinterpret_cast<std::remove_reference_t<decltype(AFunction)>>(dlsym(Library, AName));
      return AFunction != nullptr;
    };
    const bool all = get(OpenIM, "XOpenIM") && get(CloseIM, "XCloseIM") &&
                     get(CreateIC, "XCreateIC") && get(DestroyIC, "XDestroyIC") &&
                     get(SetICFocus, "XSetICFocus") && get(ResetIC, "Xutf8ResetIC") &&
                     get(FilterEvent, "XFilterEvent") &&
                     get(Utf8LookupString, "Xutf8LookupString") &&
                     get(LookupString, "XLookupString") &&
                     get(SetLocaleModifiers, "XSetLocaleModifiers") &&
                     get(DefaultRoot, "XDefaultRootWindow") &&
                     get(CreateSimpleWindow, "XCreateSimpleWindow") &&
                     get(DestroyWindow, "XDestroyWindow") && get(Free, "XFree");
    if (!all) Unload();
    return all;
  }
  void Unload() {
    if (Library) dlclose(Library);
    *this = {};
  }
};

}  // namespace

// The full input method composes on copies of the key events, addressed to
// a window of its own that is never shown: Xlib sends a finished sequence
// back as a key press without a key code to the window its context
// watches, and SDL's context must never see such a press (Xlib would read
// a composed result SDL's context never had).
struct TX11Compose::TImpl {
  // The environment SDL started in.
  bool Deferred = false;
  bool HadComposeFile = false;
  std::string ComposeFile;

  // Watching keys once SDL runs.
  bool Watching = false;
  bool PassSystemEvents = false;  // someone else wants SDL_SYSWMEVENT too
  SDL_EventFilter PreviousFilter = nullptr;
  void* PreviousData = nullptr;
  TXlib X;
  // SDL looks up the text of each key press itself, with its own context,
  // which composes nothing: for a key ours took into a sequence that text
  // is not the user's, so it is dropped until the next X event. Our own
  // text passes.
  bool DropSdlText = false;
  bool Pushing = false;

  // The full input method, its window and its one context.
  Display* On = nullptr;
  XIM Method = nullptr;
  Window Proxy = 0;
  XIC Context = nullptr;
  bool OpenFailed = false;

  static int SDLCALL Filter(void* AData, SDL_Event* AEvent);
  void Event(XEvent& AEvent);
  void Composed(XKeyEvent& AKey);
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
    case KeyRelease: {
      XKeyEvent& key = AEvent.xkey;
      // 1. A sequence ours finished: its text, queued as SDL's would be.
      if (Context && key.window == Proxy) {
        if (key.type == KeyPress && key.keycode == 0) Composed(key);
        return;
      }
      // 2. The first key that starts a sequence loads the table.
      if (!Context) {
        if (key.type != KeyPress) return;
        KeySym symbol = NoSymbol;
        char ignored[8];
        X.LookupString(&key, ignored, sizeof(ignored), &symbol, nullptr);
        if (!StartsSequence(symbol)) return;
        DropSdlText = true;  // SDL's lookup of a dead key is no character
        if (OpenFailed || !Open(key.display)) return;
      }
      // 3. Every key goes through our context as well; one it takes into a
      //    sequence gives no text of SDL's.
      XEvent copy = AEvent;
      copy.xkey.window = Proxy;
      if (X.FilterEvent(&copy, None) && key.type == KeyPress) DropSdlText = true;
      break;
    }
    case FocusOut:
      // A sequence does not go on in another window.
      if (Context)
        if (char* pending = X.ResetIC(Context)) X.Free(pending);
      break;
    default:
      break;
  }
}

void TX11Compose::TImpl::Composed(XKeyEvent& AKey) {
  if (!SDL_IsTextInputActive()) return;
  char text[SDL_TEXTINPUTEVENT_TEXT_SIZE] = {};
  KeySym symbol = NoSymbol;
  Status status = 0;
  const int n = X.Utf8LookupString(Context, &AKey, text, sizeof(text) - 1, &symbol, &status);
  if (n <= 0 || (status != XLookupChars && status != XLookupBoth)) return;
  SDL_Event e{};
  e.type = SDL_TEXTINPUT;
  SDL_Window* focus = SDL_GetKeyboardFocus();
  e.text.windowID = focus ? SDL_GetWindowID(focus) : 0;
  std::memcpy(e.text.text, text, static_cast<std::size_t>(n));
  Pushing = true;
  SDL_PushEvent(&e);
  Pushing = false;
}

bool TX11Compose::TImpl::Open(Display* ADisplay) {
  // As SDL opens its own: in the user's locale and with the user's
  // modifiers, both put back afterwards. Only the character type, which is
  // all Xlib reads: other threads may be parsing numbers meanwhile (font
  // work), and the number format stays as it is.
  OpenFailed = true;
  const char* locale = std::setlocale(LC_CTYPE, nullptr);
  const std::string previousLocale = locale ? locale : "C";
  const char* modifiers = X.SetLocaleModifiers(nullptr);
  const std::string previousModifiers = modifiers ? modifiers : "";
  std::setlocale(LC_CTYPE, "");
  X.SetLocaleModifiers("");
  Method = X.OpenIM(ADisplay, nullptr, nullptr, nullptr);
  std::setlocale(LC_CTYPE, previousLocale.c_str());
  X.SetLocaleModifiers(previousModifiers.c_str());
  if (!Method) return false;
  On = ADisplay;
  Proxy = X.CreateSimpleWindow(ADisplay, X.DefaultRoot(ADisplay), 0, 0, 1, 1, 0, 0, 0);
  if (Proxy)
    Context = X.CreateIC(Method, XNInputStyle, static_cast<long>(XIMPreeditNothing | XIMStatusNothing),
                         XNClientWindow, Proxy, XNFocusWindow, Proxy, nullptr);
  if (!Context) {
    Close();
    return false;
  }
  X.SetICFocus(Context);
  OpenFailed = false;
  return true;
}

void TX11Compose::TImpl::Close() {
  if (Context) X.DestroyIC(Context);
  Context = nullptr;
  if (Method) X.CloseIM(Method);
  Method = nullptr;
  if (Proxy) X.DestroyWindow(On, Proxy);
  Proxy = 0;
}

TX11Compose::TX11Compose() : FImpl(std::make_unique<TImpl>()) {
  // Only the plain set-up: no input method named, no other driver asked for.
  const char* modifiers = std::getenv("XMODIFIERS");
  const char* driver = std::getenv("SDL_VIDEODRIVER");
  if ((modifiers && *modifiers) || (driver && *driver && std::string(driver) != "x11")) return;
  TImpl& p = *FImpl;
  if (const char* file = std::getenv("XCOMPOSEFILE")) {
    p.HadComposeFile = true;
    p.ComposeFile = file;
  }
  p.Deferred = setenv("XCOMPOSEFILE", kNoComposeTable, 1) == 0;
}

void TX11Compose::Started(bool AX11Driver) {
  TImpl& p = *FImpl;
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
