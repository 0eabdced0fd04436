#include "ui/gio/MotionPreference.h"

#include <gio/gio.h>

#include <memory>

#include "ui/core/PlatformServices.h"
#include "ui/gio/SessionBus.h"

namespace ui::gio {

namespace {

// Opened on first use: loading the settings backend costs a few
// milliseconds, and only programs that follow the desktop's motion
// preference ever ask.
class TGnomeMotionPreference final : public IMotionPreferenceService {
 public:
  ~TGnomeMotionPreference() override {
    if (FSettings) g_object_unref(FSettings);
    if (FContext) g_main_context_unref(FContext);
  }

  bool ReducedMotion() override {
    if (!FOpened) Open();
    if (!FSettings) return false;
    // Change notices land in the settings' own context; they are only
    // let go here, the value itself is read fresh.
    while (g_main_context_iteration(FContext, FALSE)) {
    }
    return !g_settings_get_boolean(FSettings, "enable-animations");
  }

 private:
  void Open() {
    FOpened = true;
    // The settings backend talks to the session bus to hear of changes;
    // without one GIO would try to launch a bus.
    if (SessionBusAddress().empty()) return;
    GSettingsSchemaSource* source = g_settings_schema_source_get_default();
    GSettingsSchema* schema =
        source ? g_settings_schema_source_lookup(source, "org.gnome.desktop.interface", TRUE)
               : nullptr;
    if (!schema) return;  // no GNOME schemas installed: no preference known
    if (g_settings_schema_has_key(schema, "enable-animations")) {
      FContext = g_main_context_new();
      g_main_context_push_thread_default(FContext);
      FSettings = g_settings_new_full(schema, nullptr, nullptr);
      g_main_context_pop_thread_default(FContext);
    }
    g_settings_schema_unref(schema);
  }

  GMainContext* FContext = nullptr;
  GSettings* FSettings = nullptr;
  bool FOpened = false;
};

int GInstalled = 0;

}  // namespace

void InstallMotionPreference() {
  if (GInstalled++ > 0) return;
  TPlatformServices::Current().AddPlatformService<IMotionPreferenceService>(
      std::make_shared<TGnomeMotionPreference>());
}

void RemoveMotionPreference() {
  if (GInstalled == 0 || --GInstalled > 0) return;
  TPlatformServices::Current().RemovePlatformService<IMotionPreferenceService>();
}

}  // namespace ui::gio
