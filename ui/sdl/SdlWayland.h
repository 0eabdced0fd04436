// What the SDL host needs to know of a Wayland compositor before SDL's own
// Wayland driver meets it. SDL 2.26's driver dereferences its seat (input)
// state while it starts, and that state exists only once the compositor
// announces a wl_seat: on a compositor without one (Weston's headless
// backend, a kiosk without input devices) SDL_Init crashes. The host asks
// here first and refuses with an error instead. The client library is
// loaded for the question (SDL loads it too); nothing is linked.
#pragma once

#include <optional>

namespace ui::sdl {

// Whether the compositor SDL would connect to (WAYLAND_DISPLAY, else
// wayland-0) announces a seat; nothing where none can be reached.
std::optional<bool> WaylandCompositorHasSeat();

}  // namespace ui::sdl
