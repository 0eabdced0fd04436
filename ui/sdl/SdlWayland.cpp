/*
 * Answers whether the Wayland compositor advertises a wl_seat, using the client library loaded at
 * run time. It connects, creates a registry and adds a listener that flags a wl_seat global, then
 * does one roundtrip. Failure to load, connect, listen or round-trip yields nothing. Without the
 * client headers on Unix, the stub always yields nothing.
 */
#include "ui/sdl/SdlWayland.h"

#if defined(__unix__) && !defined(__APPLE__) && __has_include(<wayland-client-core.h>)
#include <dlfcn.h>
#include <wayland-client-core.h>

#include <cstdint>
#include <cstring>
#include <type_traits>
// Gates the probe below; without it, the stub that returns nullopt is compiled.
#define LUMORA_SDL_WAYLAND_PROBE 1
#endif

namespace ui::sdl {

#ifdef LUMORA_SDL_WAYLAND_PROBE

namespace {

// The client library's calls; the registry's requests and events by their
// numbers in the core protocol (wl_display.get_registry is request 1,
// wl_registry.global event 0 and global_remove event 1).
struct TWaylandClient {
  void* Library = nullptr;
  decltype(&wl_display_connect) Connect = nullptr;
  decltype(&wl_display_disconnect) Disconnect = nullptr;
  decltype(&wl_display_roundtrip) Roundtrip = nullptr;
  decltype(&wl_proxy_marshal_flags) MarshalFlags = nullptr;
  decltype(&wl_proxy_add_listener) AddListener = nullptr;
  decltype(&wl_proxy_destroy) Destroy = nullptr;
  const wl_interface* RegistryInterface = nullptr;

  bool Load() {
    Library = dlopen("libwayland-client.so.0", RTLD_LAZY);
    if (!Library) return false;
    auto get = [this](auto& ASymbol, const char* AName) {
      ASymbol = reinterpret_cast<std::remove_reference_t<decltype(ASymbol)>>(dlsym(Library, AName));
      return ASymbol != nullptr;
    };
    // The && chain stops at the first missing symbol and returns false; the library stays open
    // until the destructor closes it.
    return get(Connect, "wl_display_connect") && get(Disconnect, "wl_display_disconnect") &&
           get(Roundtrip, "wl_display_roundtrip") && get(MarshalFlags, "wl_proxy_marshal_flags") &&
           get(AddListener, "wl_proxy_add_listener") && get(Destroy, "wl_proxy_destroy") &&
           get(RegistryInterface, "wl_registry_interface");
  }
  ~TWaylandClient() {
    if (Library) dlclose(Library);
  }
};

// AData is the caller's bool; only a wl_seat global sets it, and nothing ever clears it.
void OnGlobal(void* AData, void*, std::uint32_t, const char* AInterface, std::uint32_t) {
  if (std::strcmp(AInterface, "wl_seat") == 0) *static_cast<bool*>(AData) = true;
}
void OnGlobalRemove(void*, void*, std::uint32_t) {}

}  // namespace

std::optional<bool> WaylandCompositorHasSeat() {
  TWaylandClient w;
  if (!w.Load()) return std::nullopt;
  wl_display* display = w.Connect(nullptr);
  if (!display) return std::nullopt;
  // Sends request 1 with the registry interface at version 1, no flags and a null placeholder for
  // the new id, which gives the registry proxy.
  auto* registry = w.MarshalFlags(reinterpret_cast<wl_proxy*>(display), 1, w.RegistryInterface, 1,
                                  0, nullptr);
  bool seat = false;
  // The listener is an array of the events' functions, in their order.
  static void (*const listener[])() = {reinterpret_cast<void (*)()>(&OnGlobal),
                                       reinterpret_cast<void (*)()>(&OnGlobalRemove)};
  // A roundtrip waits until the compositor has handled the request, so its initial globals have
  // reached OnGlobal before the answer is read.
  std::optional<bool> answer;
  if (registry && w.AddListener(registry, const_cast<void (**)(void)>(listener), &seat) == 0 &&
      w.Roundtrip(display) >= 0)
    answer = seat;
  // The registry proxy is destroyed before its display disconnects.
  if (registry) w.Destroy(registry);
  w.Disconnect(display);
  return answer;
}

#else

std::optional<bool> WaylandCompositorHasSeat() { return std::nullopt; }

#endif

}  // namespace ui::sdl
