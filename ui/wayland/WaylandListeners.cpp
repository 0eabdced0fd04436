// The compositor's events: its globals as the registry announces them, the
// outputs' scales and refresh rates, and the seat: its pointer (with the
// cursor's arrow) and its keyboard (keys, their text and their repeat).
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>

#include "ui/wayland/WaylandHost.h"
#include "ui/wayland/WaylandInput.h"

namespace ui::wayland {

namespace {

using TImpl = TWaylandPlatform::TImpl;

// Each output's listener data is its own TOutput, not the platform.
const wl_output_listener kOutputListener = {
    .geometry = [](void*, wl_output*, int32_t, int32_t, int32_t, int32_t, int32_t, const char*,
                   const char*, int32_t) {},
    .mode = [](void* AData, wl_output*, uint32_t AFlags, int32_t, int32_t, int32_t ARefresh) {
      // Modes other than the current one are ignored. The refresh rate is kept in millihertz, so
      // 60 Hz is stored as 60000, the unit RefreshPeriod reads.
      if (AFlags & WL_OUTPUT_MODE_CURRENT) static_cast<TOutput*>(AData)->RefreshMilliHz = ARefresh;
    },
    // An output's new scale counts once its description is whole.
    .done = [](void* AData, wl_output*) { static_cast<TOutput*>(AData)->Platform->OutputsChanged(); },
    .scale = [](void* AData, wl_output*, int32_t AFactor) {
      // A zero or negative factor becomes 1, and anything above 8 becomes 8.
      static_cast<TOutput*>(AData)->Scale = std::clamp(AFactor, 1, 8);
    },
    .name = [](void*, wl_output*, const char*) {},
    .description = [](void*, wl_output*, const char*) {},
};

// Answering the ping keeps the compositor from treating the client as unresponsive.
const xdg_wm_base_listener kWmBaseListener = {
    .ping = [](void*, xdg_wm_base* ABase, uint32_t ASerial) { xdg_wm_base_pong(ABase, ASerial); },
};

// The pointer: positions come in surface coordinates, which are units.
const wl_pointer_listener kPointerListener = {
    .enter = [](void* AData, wl_pointer*, uint32_t ASerial, wl_surface* ASurface, wl_fixed_t AX,
                wl_fixed_t AY) {
      auto& p = *static_cast<TImpl*>(AData);
      // Surfaces that are not a form's (libdecor's frame) are left to
      // their owner.
      p.PointerFocus = p.HostOf(ASurface);
      // SetCursor must pass the serial of the latest enter to wl_pointer_set_cursor.
      p.PointerSerial = ASerial;
      p.PointerX = static_cast<float>(wl_fixed_to_double(AX));
      p.PointerY = static_cast<float>(wl_fixed_to_double(AY));
      if (p.PointerFocus) p.SetCursor();
    },
    .leave = [](void* AData, wl_pointer*, uint32_t, wl_surface*) {
      auto& p = *static_cast<TImpl*>(AData);
      // Focus and held buttons are cleared before MouseLeave runs, so a handler that frees the
      // form leaves no dangling focus.
      TWaylandFormHost* h = std::exchange(p.PointerFocus, nullptr);
      // Releases that happen over another surface never reach this client, so the held buttons are
      // forgotten here.
      p.Buttons = 0;
      if (h) h->Form().MouseLeave();
    },
    .motion = [](void* AData, wl_pointer*, uint32_t, wl_fixed_t AX, wl_fixed_t AY) {
      auto& p = *static_cast<TImpl*>(AData);
      p.PointerX = static_cast<float>(wl_fixed_to_double(AX));
      p.PointerY = static_cast<float>(wl_fixed_to_double(AY));
      // The position is recorded even without a form under the pointer, but only a form gets the
      // move.
      if (p.PointerFocus)
        p.PointerFocus->Form().MouseMove(ShiftFromWayland(p.Xkb.Modifiers(), p.Buttons), p.PointerX,
                                         p.PointerY);
    },
    .button = [](void* AData, wl_pointer*, uint32_t, uint32_t ATime, uint32_t AButton,
                 uint32_t AState) {
      auto& p = *static_cast<TImpl*>(AData);
      const auto button = ButtonFromLinux(AButton);
      // Extra buttons, and presses over surfaces that are not a form's, are ignored.
      if (!button || !p.PointerFocus) return;
      const auto bit = static_cast<std::uint8_t>(1u << static_cast<unsigned>(*button));
      TForm& form = p.PointerFocus->Form();  // a handler may free it: nothing after the call
      if (AState == WL_POINTER_BUTTON_STATE_PRESSED) {
        p.Buttons |= bit;
        TShiftState shift = ShiftFromWayland(p.Xkb.Modifiers(), p.Buttons);
        const TPointF at{p.PointerX, p.PointerY};
        // A double click is the same button again within 500 ms and 4 units on each axis. For
        // example, a press at (100,50) at 1000 ms and another at (103,52) at 1350 ms give Double.
        // A third press then finds LastPressButton at -1 and is recorded as a new first press.
        if (p.LastPressButton == static_cast<int>(*button) && ATime - p.LastPressTime <= 500 &&
            std::abs(at.X - p.LastPressAt.X) <= 4 && std::abs(at.Y - p.LastPressAt.Y) <= 4) {
          shift |= TShift::Double;
          p.LastPressButton = -1;  // a third press starts anew
        } else {
          p.LastPressButton = static_cast<int>(*button);
          p.LastPressTime = ATime;
          p.LastPressAt = at;
        }
        form.MouseDown(*button, shift, at.X, at.Y);
      } else {
        // The bit is cleared first, so MouseUp's shift no longer includes the button being
        // released.
        p.Buttons = static_cast<std::uint8_t>(p.Buttons & ~bit);
        form.MouseUp(*button, ShiftFromWayland(p.Xkb.Modifiers(), p.Buttons), p.PointerX, p.PointerY);
      }
    },
    .axis = [](void*, wl_pointer*, uint32_t, uint32_t, wl_fixed_t) {},
    .frame = [](void*, wl_pointer*) {},
    .axis_source = [](void*, wl_pointer*, uint32_t) {},
    .axis_stop = [](void*, wl_pointer*, uint32_t, uint32_t) {},
    .axis_discrete = [](void*, wl_pointer*, uint32_t, int32_t) {},
    .axis_value120 = [](void*, wl_pointer*, uint32_t, int32_t) {},
};

const wl_keyboard_listener kKeyboardListener = {
    .keymap = [](void* AData, wl_keyboard*, uint32_t AFormat, int32_t AFd, uint32_t ASize) {
      auto& p = *static_cast<TImpl*>(AData);
      // Other formats and an empty keymap are skipped.
      if (AFormat == WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1 && ASize > 0) {
        void* text = mmap(nullptr, ASize, PROT_READ, MAP_PRIVATE, AFd, 0);
        if (text != MAP_FAILED) {
          // The view is valid only until the munmap on the next line.
          p.Xkb.SetKeymap(std::string_view(static_cast<const char*>(text), ASize));
          munmap(text, ASize);
        }
      }
      // The descriptor belongs to the client, so it is closed whether or not the keymap was read.
      close(AFd);
    },
    .enter = [](void* AData, wl_keyboard*, uint32_t, wl_surface* ASurface, wl_array*) {
      auto& p = *static_cast<TImpl*>(AData);
      // A surface that is not a form's leaves the focus null, and KeyTarget then falls back to the
      // screen's active form.
      p.KeyboardFocus = p.HostOf(ASurface);
    },
    .leave = [](void* AData, wl_keyboard*, uint32_t, wl_surface*) {
      auto& p = *static_cast<TImpl*>(AData);
      p.KeyboardFocus = nullptr;
      // A held key and a half-typed compose sequence must not carry over to whatever gets focus
      // next.
      p.StopRepeat();
      p.Xkb.ResetCompose();
    },
    .key = [](void* AData, wl_keyboard*, uint32_t, uint32_t, uint32_t AKey, uint32_t AState) {
      // XKB's key codes are the Linux ones plus 8.
      static_cast<TImpl*>(AData)->KeyEvent(AKey + 8, AState == WL_KEYBOARD_KEY_STATE_PRESSED);
    },
    .modifiers = [](void* AData, wl_keyboard*, uint32_t, uint32_t ADepressed, uint32_t ALatched,
                    uint32_t ALocked, uint32_t AGroup) {
      // Xkb keeps this state, and Modifiers() reads it for later key and pointer events.
      static_cast<TImpl*>(AData)->Xkb.SetModifiers(ADepressed, ALatched, ALocked, AGroup);
    },
    .repeat_info = [](void* AData, wl_keyboard*, int32_t ARate, int32_t ADelay) {
      auto& p = *static_cast<TImpl*>(AData);
      // Negative values become 0. A rate of 0 means KeyEvent never arms repeat.
      p.RepeatRate = std::max(0, ARate);
      p.RepeatDelay = std::max(0, ADelay);
    },
};

// Capabilities can change at any time, and the devices are created or released to match them.
const wl_seat_listener kSeatListener = {
    .capabilities = [](void* AData, wl_seat* ASeat, uint32_t ACapabilities) {
      auto& p = *static_cast<TImpl*>(AData);
      const bool pointer = ACapabilities & WL_SEAT_CAPABILITY_POINTER;
      const bool keyboard = ACapabilities & WL_SEAT_CAPABILITY_KEYBOARD;
      if (pointer && !p.Pointer) {
        p.Pointer = wl_seat_get_pointer(ASeat);
        wl_pointer_add_listener(p.Pointer, &kPointerListener, &p);
      } else if (!pointer && p.Pointer) {
        wl_pointer_release(p.Pointer);
        p.Pointer = nullptr;
        // A released pointer takes its focus with it, so later events cannot reach a stale form.
        p.PointerFocus = nullptr;
      }
      if (keyboard && !p.Keyboard) {
        p.Keyboard = wl_seat_get_keyboard(ASeat);
        wl_keyboard_add_listener(p.Keyboard, &kKeyboardListener, &p);
      } else if (!keyboard && p.Keyboard) {
        wl_keyboard_release(p.Keyboard);
        p.Keyboard = nullptr;
        p.KeyboardFocus = nullptr;
        // Repeat stops with the keyboard, because no release will arrive for the held key.
        p.StopRepeat();
      }
      // The application has system focus whenever the seat has a keyboard.
      p.SystemFocus = p.Keyboard != nullptr;
    },
    .name = [](void*, wl_seat*, const char*) {},
};

const wl_registry_listener kRegistryListener = {
    .global = [](void* AData, wl_registry* ARegistry, uint32_t AName, const char* AInterface,
                 uint32_t AVersion) {
      auto& p = *static_cast<TImpl*>(AData);
      const std::string_view name = AInterface;
      auto bind = [&](const wl_interface* AKind, uint32_t AMost) {
        // Each global is bound at the lower of the offered version and the version supported here.
        // For example, a seat offered at version 9 is bound at 5, and one offered at 3 is bound at
        // 3.
        return wl_registry_bind(ARegistry, AName, AKind, std::min(AVersion, AMost));
      };
      // Each bound at the newest version whose events are all listened to.
      if (name == wl_compositor_interface.name && AVersion >= 4) {
        p.Compositor = static_cast<wl_compositor*>(bind(&wl_compositor_interface, 4));
      } else if (name == wl_shm_interface.name) {
        p.Shm = static_cast<wl_shm*>(bind(&wl_shm_interface, 1));
      } else if (name == xdg_wm_base_interface.name) {
        p.WmBase = static_cast<xdg_wm_base*>(bind(&xdg_wm_base_interface, 5));
        xdg_wm_base_add_listener(p.WmBase, &kWmBaseListener, &p);
      } else if (name == wp_viewporter_interface.name) {
        p.Viewporter = static_cast<wp_viewporter*>(bind(&wp_viewporter_interface, 1));
      } else if (name == wp_fractional_scale_manager_v1_interface.name) {
        p.FractionalScale = static_cast<wp_fractional_scale_manager_v1*>(
            bind(&wp_fractional_scale_manager_v1_interface, 1));
      } else if (name == zxdg_decoration_manager_v1_interface.name) {
        p.DecorationManager = static_cast<zxdg_decoration_manager_v1*>(
            bind(&zxdg_decoration_manager_v1_interface, 1));
      } else if (name == wl_seat_interface.name && !p.Seat) {
        p.Seat = static_cast<wl_seat*>(bind(&wl_seat_interface, 5));
        p.SeatName = AName;
        wl_seat_add_listener(p.Seat, &kSeatListener, &p);
      } else if (name == wl_output_interface.name && AVersion >= 2) {
        // Outputs owns each TOutput. Its heap address stays fixed while the vector grows, which
        // keeps the listener data valid.
        auto output = std::make_unique<TOutput>();
        output->Platform = &p;
        output->Name = AName;
        output->Output = static_cast<wl_output*>(bind(&wl_output_interface, 4));
        wl_output_add_listener(output->Output, &kOutputListener, output.get());
        p.Outputs.push_back(std::move(output));
      }
    },
    .global_remove = [](void* AData, wl_registry*, uint32_t AName) {
      auto& p = *static_cast<TImpl*>(AData);
      // A removed output is destroyed and dropped. Other removed globals are ignored here, except
      // the seat below.
      std::erase_if(p.Outputs, [AName](const std::unique_ptr<TOutput>& o) {
        if (o->Name != AName) return false;
        wl_output_destroy(o->Output);
        return true;
      });
      // Losing the seat releases its devices first, then clears every focus and any repeat.
      if (p.Seat && p.SeatName == AName) {
        if (p.Pointer) wl_pointer_release(p.Pointer);
        if (p.Keyboard) wl_keyboard_release(p.Keyboard);
        wl_seat_destroy(p.Seat);
        p.Pointer = nullptr;
        p.Keyboard = nullptr;
        p.Seat = nullptr;
        p.PointerFocus = nullptr;
        p.KeyboardFocus = nullptr;
        p.SystemFocus = false;
        p.StopRepeat();
      }
    },
};

}  // namespace

// The listener gets the platform as its data. Globals arrive during the constructor's round trips.
void TWaylandPlatform::TImpl::ListenToRegistry() {
  Registry = wl_display_get_registry(Display);
  wl_registry_add_listener(Registry, &kRegistryListener, this);
}

// ---------------------------------------------------------------- input

TForm* TWaylandPlatform::TImpl::KeyTarget() const {
  // A form that owns keyboard focus wins; otherwise the key goes to the screen's active form.
  if (KeyboardFocus) return &KeyboardFocus->Form();
  return Screen().ActiveForm();
}

void TWaylandPlatform::TImpl::SetCursor() {
  // Once the cursor library has failed to load, CursorFailed stops it being tried again on every
  // enter.
  if (!Pointer || CursorFailed) return;
  // The arrow at the window's scale, from the user's theme.
  const int scale = std::max(1, static_cast<int>(std::ceil(PointerFocus->Scale())));
  // The theme is loaded on first use and reloaded only when the scale changes.
  if (!CursorTheme || CursorThemeScale != scale) {
    if (!CursorLibrary.Library && !CursorLibrary.Load()) {
      CursorFailed = true;
      return;
    }
    if (CursorTheme) CursorLibrary.ThemeDestroy(CursorTheme);
    int size = 24;
    // A positive XCURSOR_SIZE replaces the default of 24. For example, "32" at scale 2 loads the
    // theme at 64 pixels.
    if (const char* text = std::getenv("XCURSOR_SIZE"); text && std::atoi(text) > 0) size = std::atoi(text);
    CursorTheme = CursorLibrary.ThemeLoad(std::getenv("XCURSOR_THEME"), size * scale, Shm);
    CursorThemeScale = scale;
  }
  wl_cursor* cursor = CursorTheme ? CursorLibrary.GetCursor(CursorTheme, "left_ptr") : nullptr;
  // Themes without left_ptr fall back to "default"; with neither, no cursor is set.
  if (!cursor && CursorTheme) cursor = CursorLibrary.GetCursor(CursorTheme, "default");
  // Only the first image is shown, so animated cursors stay still.
  if (!cursor || cursor->image_count == 0) return;
  wl_cursor_image* image = cursor->images[0];
  wl_buffer* buffer = CursorLibrary.ImageBuffer(image);
  if (!buffer) return;
  if (!CursorSurface) CursorSurface = wl_compositor_create_surface(Compositor);
  wl_surface_attach(CursorSurface, buffer, 0, 0);
  // The buffer scale shows a 64-pixel image at 32 units. The hotspot is divided by the scale to
  // put it in surface units.
  wl_surface_set_buffer_scale(CursorSurface, scale);
  wl_surface_damage_buffer(CursorSurface, 0, 0, static_cast<int32_t>(image->width),
                           static_cast<int32_t>(image->height));
  wl_surface_commit(CursorSurface);
  wl_pointer_set_cursor(Pointer, PointerSerial, CursorSurface,
                        static_cast<int32_t>(image->hotspot_x) / scale,
                        static_cast<int32_t>(image->hotspot_y) / scale);
}

void TWaylandPlatform::TImpl::KeyEvent(std::uint32_t AKeycode, bool ADown) {
  // Keys that arrive before a keymap has been read are dropped.
  if (!Xkb.Ready()) return;
  TForm* form = KeyTarget();
  const TShiftState shift = ShiftFromWayland(Xkb.Modifiers(), Buttons);
  if (!ADown) {
    // Only releasing the repeating key stops repeat; releasing another key leaves it going.
    if (AKeycode == RepeatKey) StopRepeat();
    Driver->KeyUp(form, KeyFromKeysym(Xkb.Keysym(AKeycode)), shift);
    return;
  }
  const TXkbKeyboard::TPress press = Xkb.Press(AKeycode);
  // The held key again (DispatchEvents, at the keyboard's rate): marked, so
  // that it answers no dialog.
  const bool repeat = AKeycode == RepeatKey;
  // A new key stops any earlier repeat and arms its own, if the keymap says it repeats and the
  // rate is positive.
  if (!repeat) {
    StopRepeat();
    if (press.Repeats && RepeatRate > 0) {
      RepeatKey = AKeycode;
      // The delay is in milliseconds. For example, 600 arms the first repeat at Now() + 0.6
      // seconds.
      RepeatAt = TWaylandPlatform::Now() + RepeatDelay / 1000.0;
    }
  }
  // The key, then its text, as the SDL host gets them.
  TWeakRef<TForm> target(form);  // the key's handlers may free the form
  Driver->KeyDown(form, KeyFromKeysym(press.Keysym),
                  repeat ? static_cast<TShiftState>(shift | TShift::Repeat) : shift);
  // The text goes through the weak reference, because KeyDown's handlers may have freed the form.
  // Its shift does not include Repeat.
  if (!press.Text.empty()) Driver->Text(target.Get(), press.Text, shift);
}

}  // namespace ui::wayland
