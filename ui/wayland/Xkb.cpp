/*
 * Turns a seat's key codes into key symbols, typed text and modifier flags, with libxkbcommon
 * opened through dlopen only when first needed. SetKeymap stores the compositor's keymap text and
 * drops any compiled tables. Ready, or Modifiers while a modifier is held or latched, compiles
 * that text and applies the modifiers recorded so far. Press and Keysym read only the compiled
 * state and give empty results until a compile has succeeded. Press sends a key through the
 * locale's compose state when a sequence is under way or this key starts one, and otherwise
 * returns the key's own text.
 */
#include "ui/wayland/Xkb.h"

#include <dlfcn.h>
#include <xkbcommon/xkbcommon-compose.h>
#include <xkbcommon/xkbcommon.h>

#include <cstdlib>
#include <type_traits>

#include "ui/core/Utf.h"

namespace ui::wayland {

namespace {

// The xkbcommon calls, from the library loaded when the first keymap comes.
struct TXkbLibrary {
  // Null while the library is not open; the function pointers can only be called while it is set,
  // and Unload puts every member back to null.
  void* Library = nullptr;
  decltype(&xkb_context_new) ContextNew = nullptr;
  decltype(&xkb_context_unref) ContextUnref = nullptr;
  decltype(&xkb_keymap_new_from_buffer) KeymapNew = nullptr;
  decltype(&xkb_keymap_unref) KeymapUnref = nullptr;
  decltype(&xkb_keymap_key_repeats) KeyRepeats = nullptr;
  decltype(&xkb_state_new) StateNew = nullptr;
  decltype(&xkb_state_unref) StateUnref = nullptr;
  decltype(&xkb_state_update_mask) UpdateMask = nullptr;
  decltype(&xkb_state_key_get_one_sym) KeyGetOneSym = nullptr;
  decltype(&xkb_state_key_get_utf8) KeyGetUtf8 = nullptr;
  decltype(&xkb_state_mod_name_is_active) ModNameIsActive = nullptr;
  decltype(&xkb_compose_table_new_from_locale) ComposeTableNew = nullptr;
  decltype(&xkb_compose_table_unref) ComposeTableUnref = nullptr;
  decltype(&xkb_compose_state_new) ComposeStateNew = nullptr;
  decltype(&xkb_compose_state_unref) ComposeStateUnref = nullptr;
  decltype(&xkb_compose_state_feed) ComposeFeed = nullptr;
  decltype(&xkb_compose_state_get_status) ComposeStatus = nullptr;
  decltype(&xkb_compose_state_get_utf8) ComposeUtf8 = nullptr;
  decltype(&xkb_compose_state_reset) ComposeReset = nullptr;

  // Opening again is skipped once it has succeeded; the && chain stops at the first symbol dlsym
  // cannot find.
  bool Load() {
    if (Library) return true;
    Library = dlopen("libxkbcommon.so.0", RTLD_LAZY);
    if (!Library) return false;
    auto get = [this](auto& AFunction, const char* AName) {
      AFunction = reinterpret_cast<std::remove_reference_t<decltype(AFunction)>>(dlsym(Library, AName));
      return AFunction != nullptr;
    };
    const bool all =
        get(ContextNew, "xkb_context_new") && get(ContextUnref, "xkb_context_unref") &&
        get(KeymapNew, "xkb_keymap_new_from_buffer") && get(KeymapUnref, "xkb_keymap_unref") &&
        get(KeyRepeats, "xkb_keymap_key_repeats") && get(StateNew, "xkb_state_new") &&
        get(StateUnref, "xkb_state_unref") && get(UpdateMask, "xkb_state_update_mask") &&
        get(KeyGetOneSym, "xkb_state_key_get_one_sym") &&
        get(KeyGetUtf8, "xkb_state_key_get_utf8") &&
        get(ModNameIsActive, "xkb_state_mod_name_is_active") &&
        get(ComposeTableNew, "xkb_compose_table_new_from_locale") &&
        get(ComposeTableUnref, "xkb_compose_table_unref") &&
        get(ComposeStateNew, "xkb_compose_state_new") &&
        get(ComposeStateUnref, "xkb_compose_state_unref") &&
        get(ComposeFeed, "xkb_compose_state_feed") &&
        get(ComposeStatus, "xkb_compose_state_get_status") &&
        get(ComposeUtf8, "xkb_compose_state_get_utf8") &&
        get(ComposeReset, "xkb_compose_state_reset");
    // A partly filled table is not kept; Unload closes the library and resets every member, so a
    // later Load tries dlopen again.
    if (!all) Unload();
    return all;
  }
  void Unload() {
    if (Library) dlclose(Library);
    *this = {};
  }
};

// The locale compose tables are named by: the user's character type.
const char* ComposeLocale() {
  // LC_ALL is checked before LC_CTYPE and LC_CTYPE before LANG; unset or empty variables are
  // skipped, and "C" is used when none has a value.
  for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"})
    if (const char* value = std::getenv(name); value && *value) return value;
  return "C";
}

// A key's text as the layer takes it, control characters left out.
std::u16string TypedText(const char* AUtf8) {
  std::u16string text;
  for (char16_t c : Utf8ToUtf16(AUtf8))
    if (IsTypedCharacter(c)) text.push_back(c);
  return text;
}

}  // namespace

struct TXkbKeyboard::TImpl {
  TXkbLibrary X;
  xkb_context* Context = nullptr;
  xkb_keymap* Keymap = nullptr;
  xkb_state* State = nullptr;
  xkb_compose_table* ComposeTable = nullptr;
  xkb_compose_state* Compose = nullptr;
  // Set before the compose table is tried, so a locale without one is not parsed again on every
  // dead key.
  bool ComposeFailed = false;
  // The compositor's keymap as it came, made into XKB's tables when a key
  // first needs them; and the modifiers it reported meanwhile.
  std::string PendingKeymap;
  // The last values from SetModifiers, applied to State when Compile creates it.
  std::uint32_t Depressed = 0, Latched = 0, Locked = 0, Group = 0;

  bool Compile();

  void DropKeymap() {
    if (State) X.StateUnref(State);
    if (Keymap) X.KeymapUnref(Keymap);
    State = nullptr;
    Keymap = nullptr;
  }
  bool OpenCompose() {
    if (Compose || ComposeFailed) return Compose != nullptr;
    ComposeFailed = true;
    ComposeTable = X.ComposeTableNew(Context, ComposeLocale(), XKB_COMPOSE_COMPILE_NO_FLAGS);
    if (!ComposeTable) return false;
    Compose = X.ComposeStateNew(ComposeTable, XKB_COMPOSE_STATE_NO_FLAGS);
    ComposeFailed = Compose == nullptr;
    return Compose != nullptr;
  }
};

TXkbKeyboard::TXkbKeyboard() : FImpl(std::make_unique<TImpl>()) {}

TXkbKeyboard::~TXkbKeyboard() {
  // When the library was never opened, every handle is null and there is nothing to release.
  TImpl& p = *FImpl;
  if (!p.X.Library) return;
  p.DropKeymap();
  if (p.Compose) p.X.ComposeStateUnref(p.Compose);
  if (p.ComposeTable) p.X.ComposeTableUnref(p.ComposeTable);
  if (p.Context) p.X.ContextUnref(p.Context);
  p.X.Unload();
}

bool TXkbKeyboard::TImpl::Compile() {
  // With no new text, the result is whether an earlier compile produced a state.
  if (PendingKeymap.empty()) return State != nullptr;
  // The text is taken before compiling, so a keymap that fails is not compiled again on each key;
  // Ready stays false until the next SetKeymap.
  const std::string text = std::move(PendingKeymap);
  PendingKeymap.clear();
  if (!X.Load()) return false;
  if (!Context) Context = X.ContextNew(XKB_CONTEXT_NO_FLAGS);
  if (!Context) return false;
  Keymap = X.KeymapNew(Context, text.data(), text.size(), XKB_KEYMAP_FORMAT_TEXT_V1,
                       XKB_KEYMAP_COMPILE_NO_FLAGS);
  if (Keymap) State = X.StateNew(Keymap);
  // Group is passed only as the locked layout; the depressed and latched layouts are 0.
  if (State) X.UpdateMask(State, Depressed, Latched, Locked, 0, 0, Group);
  return State != nullptr;
}

void TXkbKeyboard::SetKeymap(std::string_view AKeymap) {
  TImpl& p = *FImpl;
  // DropKeymap needs the library's functions, so it runs only when the library is open; Press
  // returns nothing until the new text is compiled.
  if (p.X.Library) p.DropKeymap();
  // The compositor's text may end with its terminating zero.
  while (!AKeymap.empty() && AKeymap.back() == '\0') AKeymap.remove_suffix(1);
  p.PendingKeymap = std::string(AKeymap);
}

bool TXkbKeyboard::Ready() { return FImpl->Compile(); }

void TXkbKeyboard::SetModifiers(std::uint32_t ADepressed, std::uint32_t ALatched,
                                std::uint32_t ALocked, std::uint32_t AGroup) {
  TImpl& p = *FImpl;
  p.Depressed = ADepressed;
  p.Latched = ALatched;
  p.Locked = ALocked;
  p.Group = AGroup;
  if (p.State) p.X.UpdateMask(p.State, ADepressed, ALatched, ALocked, 0, 0, AGroup);
}

TWaylandModifiers TXkbKeyboard::Modifiers() {
  TImpl& p = *FImpl;
  // Held or latched modifiers need the tables to be named; none need none.
  if (!p.State && (p.Depressed | p.Latched) == 0) return {};
  if (!p.Compile()) return {};
  auto active = [&p](const char* AName) {
    return p.X.ModNameIsActive(p.State, AName, XKB_STATE_MODS_EFFECTIVE) == 1;
  };
  return {active(XKB_MOD_NAME_SHIFT), active(XKB_MOD_NAME_CTRL), active(XKB_MOD_NAME_ALT)};
}

std::uint32_t TXkbKeyboard::Keysym(std::uint32_t AKeycode) const {
  const TImpl& p = *FImpl;
  return p.State ? p.X.KeyGetOneSym(p.State, AKeycode) : 0;
}

TXkbKeyboard::TPress TXkbKeyboard::Press(std::uint32_t AKeycode) {
  TImpl& p = *FImpl;
  TPress press;
  if (!p.State) return press;
  press.Keysym = p.X.KeyGetOneSym(p.State, AKeycode);
  press.Repeats = p.X.KeyRepeats(p.Keymap, AKeycode) == 1;
  // 1. A sequence under way (or one this key starts) takes the key.
  if (p.Compose || (StartsComposeSequence(press.Keysym) && p.OpenCompose())) {
    p.X.ComposeFeed(p.Compose, press.Keysym);
    switch (p.X.ComposeStatus(p.Compose)) {
      case XKB_COMPOSE_COMPOSING:
      case XKB_COMPOSE_CANCELLED:
        // A cancelled sequence is reset, so the next key starts a new one.
        if (p.X.ComposeStatus(p.Compose) == XKB_COMPOSE_CANCELLED) p.X.ComposeReset(p.Compose);
        return press;  // no text while composing, nor for a sequence that failed
      case XKB_COMPOSE_COMPOSED: {
        // The buffer is zeroed, so the text ends in a zero even when the call writes nothing.
        char text[64] = {};
        p.X.ComposeUtf8(p.Compose, text, sizeof(text));
        p.X.ComposeReset(p.Compose);
        press.Text = TypedText(text);
        return press;
      }
      // The key is not part of a sequence, so it falls through and gives its own text.
      case XKB_COMPOSE_NOTHING:
        break;
    }
  }
  // 2. The key's own text.
  char text[64] = {};
  // The text follows the modifier state last given to SetModifiers, so with Shift held a letter
  // key gives its capital.
  p.X.KeyGetUtf8(p.State, AKeycode, text, sizeof(text));
  press.Text = TypedText(text);
  return press;
}

void TXkbKeyboard::ResetCompose() {
  TImpl& p = *FImpl;
  // Nothing happens before the first compose key, when no compose state has been created.
  if (p.Compose) p.X.ComposeReset(p.Compose);
}

}  // namespace ui::wayland
