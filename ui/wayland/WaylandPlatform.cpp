#include "ui/wayland/WaylandPlatform.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "ui/core/FrameDriver.h"
#include "ui/core/Text.h"
#include "ui/wayland/WaylandHost.h"

namespace ui::wayland {

bool WaylandDemanded() {
  const char* backend = std::getenv("LUMORA_BACKEND");
  return backend && std::strcmp(backend, "wayland") == 0;
}

bool WaylandRequested() {
  const char* backend = std::getenv("LUMORA_BACKEND");
  if (backend && std::strcmp(backend, "x11") == 0) return false;
  if (WaylandDemanded()) return true;
  for (const char* name : {"WAYLAND_DISPLAY", "WAYLAND_SOCKET"})
    if (const char* value = std::getenv(name); value && *value) return true;
  return false;
}

namespace {

// SIGTERM and SIGINT end the program as a desktop's quit request does: the
// handler notes the signal and wakes the loop, which ends the application.
std::atomic<int> GSignalWakeFd{-1};
std::atomic<bool> GQuitSignalled{false};
void OnQuitSignal(int) {
  GQuitSignalled = true;
  const int fd = GSignalWakeFd.load();
  if (fd >= 0) {
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = write(fd, &one, sizeof(one));
  }
}

libdecor_interface kDecorInterface = {
    // The compositor cannot serve libdecor: windows go on without its frame.
    .error = [](libdecor*, libdecor_error, const char*) {},
    .reserved0 = nullptr, .reserved1 = nullptr, .reserved2 = nullptr, .reserved3 = nullptr,
    .reserved4 = nullptr, .reserved5 = nullptr, .reserved6 = nullptr, .reserved7 = nullptr,
    .reserved8 = nullptr, .reserved9 = nullptr,
};

std::string WaylandDisplayName() {
  const char* name = std::getenv("WAYLAND_DISPLAY");
  return name && *name ? name : "wayland-0";
}

}  // namespace

// ---------------------------------------------------------------- platform

TWaylandPlatform::TWaylandPlatform() : FImpl(std::make_unique<TImpl>()) {
  TImpl& p = *FImpl;
  // 1. Connect and learn the compositor's globals: two round trips (the
  //    globals, then what the bound ones say of themselves: the outputs'
  //    scales and modes, the seat's devices). The fonts' configuration and
  //    caches are read meanwhile, on a thread of the painter's.
  ui::paint::BeginFontSetUp(TakeFirstWindowText());
  std::string failure;
  p.Display = wl_display_connect(nullptr);
  if (!p.Display) {
    failure = "no Wayland compositor at " + WaylandDisplayName() + ": " + std::strerror(errno);
  } else {
    p.ListenToRegistry();
    if (wl_display_roundtrip(p.Display) < 0 || wl_display_roundtrip(p.Display) < 0)
      failure = "the Wayland compositor at " + WaylandDisplayName() + " closed the connection";
    else if (!p.Compositor)
      failure = "the Wayland compositor offers no wl_compositor of version 4 or later";
    else if (!p.Shm)
      failure = "the Wayland compositor offers no shared-memory buffers (wl_shm)";
    else if (!p.WmBase)
      failure = "the Wayland compositor offers no desktop windows (xdg_wm_base)";
  }
  ui::paint::EndFontSetUp();
  if (!failure.empty()) {
    FImpl.reset();  // its destructor disconnects
    throw ENoWaylandError(failure);
  }

  // 2. Waking the loop: from other threads, and from the quit signals.
  p.WakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  GSignalWakeFd = p.WakeFd;
  GQuitSignalled = false;
  struct sigaction quit {};
  quit.sa_handler = &OnQuitSignal;
  sigemptyset(&quit.sa_mask);
  quit.sa_flags = SA_RESTART;
  sigaction(SIGTERM, &quit, &p.PreviousTerm);
  sigaction(SIGINT, &quit, &p.PreviousInt);

  p.LoopThread = std::this_thread::get_id();
  p.Previous = Application().Platform();
  Application().SetPlatform(this);
  ui::paint::Install();
  p.Driver = std::make_unique<TFrameDriver>(
      TFrameDriver::THooks{[this] { return FImpl->RefreshPeriod(); }, [this] { WakeUp(); },
                           [this] {
                             if (OnFramePresented) OnFramePresented(Now());
                           }},
      Now());
}

TWaylandPlatform::~TWaylandPlatform() {
  if (!FImpl) return;
  TImpl& p = *FImpl;
  // First: no other thread's wake-up (Queue) reaches this platform from now.
  Application().RemovePlatform(this, p.Previous);
  p.Driver->Stop();
  Application().DestroyForms();
  // Forms the application does not own may outlive the platform; their
  // windows may not outlive the connection.
  for (TWaylandFormHost* host : p.Hosts()) host->Detach();
  sigaction(SIGTERM, &p.PreviousTerm, nullptr);
  sigaction(SIGINT, &p.PreviousInt, nullptr);
  GSignalWakeFd = -1;
  if (p.WakeFd >= 0) close(p.WakeFd);
  p.WakeFd = -1;
  FImpl.reset();
  ui::paint::Shutdown();
}

TWaylandPlatform::TImpl::~TImpl() {
  // What libdecor made goes first, while the connection it runs on lives.
  if (DecorContext) Decor.Unref(DecorContext);
  Decor.Unload();
  if (CursorSurface) wl_surface_destroy(CursorSurface);
  if (CursorTheme) CursorLibrary.ThemeDestroy(CursorTheme);
  CursorLibrary.Unload();
  if (Pointer) wl_pointer_release(Pointer);
  if (Keyboard) wl_keyboard_release(Keyboard);
  if (Seat) wl_seat_destroy(Seat);
  for (auto& o : Outputs) wl_output_destroy(o->Output);
  Outputs.clear();
  if (DecorationManager) zxdg_decoration_manager_v1_destroy(DecorationManager);
  if (FractionalScale) wp_fractional_scale_manager_v1_destroy(FractionalScale);
  if (Viewporter) wp_viewporter_destroy(Viewporter);
  if (WmBase) xdg_wm_base_destroy(WmBase);
  if (Shm) wl_shm_destroy(Shm);
  if (Compositor) wl_compositor_destroy(Compositor);
  if (Registry) wl_registry_destroy(Registry);
  if (Display) {
    wl_display_flush(Display);
    wl_display_disconnect(Display);
  }
}

double TWaylandPlatform::Now() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

double TWaylandPlatform::FrameRate() const { return 1.0 / FImpl->RefreshPeriod(); }

bool TWaylandPlatform::ReadPresentedFrame(const TForm& AForm, ui::paint::TBitmap& AFrame) const {
  for (TWaylandFormHost* h : FImpl->Hosts())
    if (&h->Form() == &AForm) return h->ReadPresented(AFrame);
  return false;
}

std::unique_ptr<IFormHost> TWaylandPlatform::CreateFormHost(TForm& AForm) {
  return std::make_unique<TWaylandFormHost>(*FImpl, AForm);
}

void TWaylandPlatform::WakeUp() {
  // On the loop's own thread the loop is not waiting: it looks at the
  // application and the timer again before it blocks.
  if (std::this_thread::get_id() == FImpl->LoopThread || FImpl->WakeFd < 0) return;
  const std::uint64_t one = 1;
  [[maybe_unused]] const ssize_t written = write(FImpl->WakeFd, &one, sizeof(one));
}

void TWaylandPlatform::RunLoop() {
  FImpl->Driver->Run(*FImpl);
  // A connection that failed ends the loop: the program cannot go on.
  if (const int error = wl_display_get_error(FImpl->Display))
    throw std::runtime_error("the Wayland connection failed: " + std::string(std::strerror(error)));
}

// ---------------------------------------------------------------- loop parts

std::vector<TWaylandFormHost*> TWaylandPlatform::TImpl::Hosts() const {
  std::vector<TWaylandFormHost*> hosts;
  if (Driver)
    for (IFrameWindow* w : Driver->Windows()) hosts.push_back(static_cast<TWaylandFormHost*>(w));
  return hosts;
}

TWaylandFormHost* TWaylandPlatform::TImpl::HostOf(wl_surface* ASurface) const {
  for (TWaylandFormHost* h : Hosts())
    if (h->Surface() == ASurface) return h;
  return nullptr;
}

double TWaylandPlatform::TImpl::RefreshPeriod() const {
  const std::vector<TWaylandFormHost*> hosts = Hosts();
  int milliHz = hosts.empty() ? 0 : hosts.front()->RefreshMilliHz();
  if (milliHz <= 0 && !Outputs.empty()) milliHz = Outputs.front()->RefreshMilliHz;
  if (milliHz >= 24000 && milliHz <= 500000) return 1000.0 / milliHz;
  return 1.0 / 60;
}

void TWaylandPlatform::TImpl::OutputsChanged() {
  for (TWaylandFormHost* h : Hosts()) h->ScaleMayHaveChanged();
}

bool TWaylandPlatform::TImpl::WaitForEvents(double ADeadline) {
  // A held key repeats on a deadline of its own.
  if (RepeatKey) ADeadline = std::min(ADeadline, RepeatAt);
  // Events already read but not dispatched come first.
  if (wl_display_prepare_read(Display) != 0) return true;
  wl_display_flush(Display);
  int timeout = -1;
  if (std::isfinite(ADeadline))
    timeout = static_cast<int>(std::clamp(std::ceil((ADeadline - TWaylandPlatform::Now()) * 1000),
                                          0.0, 86400000.0));
  pollfd fds[2] = {{wl_display_get_fd(Display), POLLIN, 0}, {WakeFd, POLLIN, 0}};
  const int ready = poll(fds, 2, timeout);
  if (ready > 0 && (fds[0].revents & POLLIN)) wl_display_read_events(Display);
  else wl_display_cancel_read(Display);
  if (ready > 0 && (fds[1].revents & POLLIN)) {
    std::uint64_t count = 0;
    [[maybe_unused]] const ssize_t got = read(WakeFd, &count, sizeof(count));
  }
  if (ready > 0 && (fds[0].revents & (POLLERR | POLLHUP)) && !(fds[0].revents & POLLIN))
    wl_display_dispatch_pending(Display);  // sets the display's error
  return ready > 0 || (RepeatKey && TWaylandPlatform::Now() >= RepeatAt);
}

void TWaylandPlatform::TImpl::DispatchEvents() {
  try {
    wl_display_dispatch_pending(Display);
    if (GQuitSignalled.exchange(false)) Application().Terminate();
    // The held key again, at the keyboard's rate.
    if (RepeatKey && RepeatRate > 0 && TWaylandPlatform::Now() >= RepeatAt) {
      const double period = 1.0 / RepeatRate;
      RepeatAt = std::max(RepeatAt + period, TWaylandPlatform::Now() - period);
      KeyEvent(RepeatKey, true);
    }
  } catch (...) {
    Application().HandleException(std::current_exception());
  }
}

bool TWaylandPlatform::TImpl::EnsureDecor() {
  if (DecorContext) return true;
  if (DecorFailed) return false;
  DecorFailed = true;
  if (!Decor.Load()) return false;
  // Its frames draw with Cairo and Pango, as the painter does.
  ui::paint::SharedWithOtherLibraries();
  DecorContext = Decor.New(Display, &kDecorInterface);
  DecorFailed = DecorContext == nullptr;
  return DecorContext != nullptr;
}

}  // namespace ui::wayland
