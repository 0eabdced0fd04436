#include "ui/gio/ColorScheme.h"

#include <gio/gio.h>

#include <cstring>
#include <memory>

#include "ui/core/PlatformServices.h"
#include "ui/gio/SessionBus.h"

namespace ui::gio {

namespace {

constexpr const char* kPortalName = "org.freedesktop.portal.Desktop";
constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";
constexpr const char* kPortalSettings = "org.freedesktop.portal.Settings";
constexpr const char* kAppearance = "org.freedesktop.appearance";
// A portal that runs answers at once; one that does not is not started.
constexpr int kPortalTimeoutMs = 500;

// The portal's "color-scheme": 1 prefers dark, 2 prefers light, 0 (or
// anything else) says nothing. Read returns it wrapped in one variant more
// than ReadOne, and older portals wrap it twice.
TColorScheme SchemeOfPortalValue(GVariant* AValue) {
  GVariant* value = g_variant_ref(AValue);
  while (g_variant_is_of_type(value, G_VARIANT_TYPE_VARIANT)) {
    GVariant* inner = g_variant_get_variant(value);
    g_variant_unref(value);
    value = inner;
  }
  TColorScheme scheme = TColorScheme::NoPreference;
  if (g_variant_is_of_type(value, G_VARIANT_TYPE_UINT32)) {
    const guint32 v = g_variant_get_uint32(value);
    scheme = v == 1 ? TColorScheme::Dark : v == 2 ? TColorScheme::Light : TColorScheme::NoPreference;
  }
  g_variant_unref(value);
  return scheme;
}

// Opened on first use, as the motion preference is: only programs whose
// dialogs follow the desktop's colours ever ask. The portal's changes and
// GSettings' notices land in a context of the service's own, let go each
// time the scheme is read; so the answer follows the desktop while the
// program runs.
class TDesktopColorScheme final : public IColorSchemeService {
 public:
  ~TDesktopColorScheme() override {
    if (FBus && FSubscription) g_dbus_connection_signal_unsubscribe(FBus, FSubscription);
    if (FBus) {
      g_dbus_connection_close_sync(FBus, nullptr, nullptr);
      g_object_unref(FBus);
    }
    if (FSettings) g_object_unref(FSettings);
    if (FContext) {
      while (g_main_context_iteration(FContext, FALSE)) {
      }
      g_main_context_unref(FContext);
    }
  }

  TColorScheme ColorScheme() override {
    if (!FOpened) Open();
    if (FContext)
      while (g_main_context_iteration(FContext, FALSE)) {
      }
    if (FPortal) return FPortalScheme;
    if (!FSettings) return TColorScheme::NoPreference;
    gchar* value = g_settings_get_string(FSettings, "color-scheme");
    const TColorScheme scheme = std::strcmp(value, "prefer-dark") == 0    ? TColorScheme::Dark
                                : std::strcmp(value, "prefer-light") == 0 ? TColorScheme::Light
                                                                          : TColorScheme::NoPreference;
    g_free(value);
    return scheme;
  }

 private:
  static void SettingChanged(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                             GVariant* AParameters, gpointer AData) {
    auto* self = static_cast<TDesktopColorScheme*>(AData);
    const gchar* ns = nullptr;
    const gchar* key = nullptr;
    GVariant* value = nullptr;
    if (!g_variant_is_of_type(AParameters, G_VARIANT_TYPE("(ssv)"))) return;
    g_variant_get(AParameters, "(&s&sv)", &ns, &key, &value);
    if (std::strcmp(ns, kAppearance) == 0 && std::strcmp(key, "color-scheme") == 0)
      self->FPortalScheme = SchemeOfPortalValue(value);
    g_variant_unref(value);
  }

  void Open() {
    FOpened = true;
    // Without a session bus there is neither a portal nor a settings
    // backend that hears of changes (GIO would try to launch a bus).
    const std::string address = SessionBusAddress();
    if (address.empty()) return;
    FContext = g_main_context_new();
    g_main_context_push_thread_default(FContext);
    OpenPortal(address);
    if (!FPortal) OpenSettings();
    g_main_context_pop_thread_default(FContext);
  }

  // 1. The portal, on a connection of the service's own: its changes are
  //    signals, subscribed to before the first read so that none is lost.
  void OpenPortal(const std::string& AAddress) {
    FBus = g_dbus_connection_new_for_address_sync(
        AAddress.c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, nullptr);
    if (!FBus) return;
    FSubscription = g_dbus_connection_signal_subscribe(
        FBus, kPortalName, kPortalSettings, "SettingChanged", kPortalPath, kAppearance,
        G_DBUS_SIGNAL_FLAGS_NONE, &SettingChanged, this, nullptr);
    GVariant* reply = g_dbus_connection_call_sync(
        FBus, kPortalName, kPortalPath, kPortalSettings, "Read",
        g_variant_new("(ss)", kAppearance, "color-scheme"), G_VARIANT_TYPE("(v)"),
        G_DBUS_CALL_FLAGS_NO_AUTO_START, kPortalTimeoutMs, nullptr, nullptr);
    if (!reply) return;  // no portal, or one without the appearance settings
    GVariant* value = g_variant_get_child_value(reply, 0);
    FPortalScheme = SchemeOfPortalValue(value);
    g_variant_unref(value);
    g_variant_unref(reply);
    FPortal = true;
  }

  // 2. Else GNOME's setting, where its schema has the key (GNOME 42 on).
  void OpenSettings() {
    GSettingsSchemaSource* source = g_settings_schema_source_get_default();
    GSettingsSchema* schema =
        source ? g_settings_schema_source_lookup(source, "org.gnome.desktop.interface", TRUE) : nullptr;
    if (!schema) return;
    if (g_settings_schema_has_key(schema, "color-scheme"))
      FSettings = g_settings_new_full(schema, nullptr, nullptr);
    g_settings_schema_unref(schema);
  }

  GMainContext* FContext = nullptr;
  GDBusConnection* FBus = nullptr;
  guint FSubscription = 0;
  bool FPortal = false;
  TColorScheme FPortalScheme = TColorScheme::NoPreference;
  GSettings* FSettings = nullptr;
  bool FOpened = false;
};

int GInstalled = 0;

}  // namespace

void InstallColorScheme() {
  if (GInstalled++ > 0) return;
  TPlatformServices::Current().AddPlatformService<IColorSchemeService>(
      std::make_shared<TDesktopColorScheme>());
}

void RemoveColorScheme() {
  if (GInstalled == 0 || --GInstalled > 0) return;
  TPlatformServices::Current().RemovePlatformService<IColorSchemeService>();
}

}  // namespace ui::gio
