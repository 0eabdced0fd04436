// libdecor and the cursor library, loaded when a window first needs them
// rather than linked: a compositor that draws decorations never needs
// libdecor, and a seat without a pointer never needs the cursor theme.
#include <dlfcn.h>

#include "ui/wayland/WaylandHost.h"

namespace ui::wayland {

namespace {

// Looks AName up in ALibrary into AFunction; whether it is there.
template <typename TFunction>
bool Resolve(void* ALibrary, TFunction& AFunction, const char* AName) {
  AFunction = reinterpret_cast<TFunction>(dlsym(ALibrary, AName));
  return AFunction != nullptr;
}

}  // namespace

bool TLibdecor::Load() {
  Library = dlopen("libdecor-0.so.0", RTLD_LAZY);
  if (!Library) return false;
  auto get = [this](auto& AFunction, const char* AName) { return Resolve(Library, AFunction, AName); };
  const bool all =
      get(New, "libdecor_new") && get(Unref, "libdecor_unref") &&
      get(Decorate, "libdecor_decorate") && get(FrameUnref, "libdecor_frame_unref") &&
      get(SetTitle, "libdecor_frame_set_title") && get(SetAppId, "libdecor_frame_set_app_id") &&
      get(UnsetCapabilities, "libdecor_frame_unset_capabilities") &&
      get(SetMinSize, "libdecor_frame_set_min_content_size") &&
      get(SetMaxSize, "libdecor_frame_set_max_content_size") &&
      get(Map, "libdecor_frame_map") && get(Commit, "libdecor_frame_commit") &&
      get(StateNew, "libdecor_state_new") && get(StateFree, "libdecor_state_free") &&
      get(ContentSize, "libdecor_configuration_get_content_size") &&
      get(WindowState, "libdecor_configuration_get_window_state");
  if (!all) Unload();
  return all;
}

void TLibdecor::Unload() {
  if (Library) dlclose(Library);
  *this = {};
}

bool TCursorLibrary::Load() {
  Library = dlopen("libwayland-cursor.so.0", RTLD_LAZY);
  if (!Library) return false;
  auto get = [this](auto& AFunction, const char* AName) { return Resolve(Library, AFunction, AName); };
  const bool all = get(ThemeLoad, "wl_cursor_theme_load") &&
                   get(ThemeDestroy, "wl_cursor_theme_destroy") &&
                   get(GetCursor, "wl_cursor_theme_get_cursor") &&
                   get(ImageBuffer, "wl_cursor_image_get_buffer");
  if (!all) Unload();
  return all;
}

void TCursorLibrary::Unload() {
  if (Library) dlclose(Library);
  *this = {};
}

}  // namespace ui::wayland
