// GNOME's animation setting read through the motion-preference service,
// from a settings file of the test's own (GIO's keyfile backend), so that
// nothing of the machine's desktop settings is read or changed.
#include <gio/gio.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "ui/core/PlatformServices.h"
#include "ui/gio/MotionPreference.h"

namespace {

bool HasInterfaceSchema() {
  GSettingsSchemaSource* source = g_settings_schema_source_get_default();
  GSettingsSchema* schema =
      source ? g_settings_schema_source_lookup(source, "org.gnome.desktop.interface", TRUE)
             : nullptr;
  const bool has = schema && g_settings_schema_has_key(schema, "enable-animations");
  if (schema) g_settings_schema_unref(schema);
  return has;
}

}  // namespace

TEST(MotionPreference, FollowsTheDesktopsAnimationSetting) {
  if (!HasInterfaceSchema()) GTEST_SKIP() << "GNOME's desktop schemas are not installed";
  const std::filesystem::path home =
      std::filesystem::temp_directory_path() / ("lumora-motion-" + std::to_string(getpid()));
  std::filesystem::create_directories(home / "glib-2.0" / "settings");
  std::ofstream(home / "glib-2.0" / "settings" / "keyfile")
      << "[org/gnome/desktop/interface]\nenable-animations=false\n";
  setenv("GSETTINGS_BACKEND", "keyfile", 1);
  setenv("XDG_CONFIG_HOME", home.c_str(), 1);
  // The service asks only where there is a session bus (the usual backend
  // hears of changes through it); the keyfile backend never connects.
  setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent", 1);

  auto& services = ui::TPlatformServices::Current();
  EXPECT_EQ(services.GetPlatformService<ui::IMotionPreferenceService>(), nullptr);
  ui::gio::InstallMotionPreference();
  ui::gio::InstallMotionPreference();  // counted: one service, removed by the last
  auto service = services.GetPlatformService<ui::IMotionPreferenceService>();
  ASSERT_NE(service, nullptr);
  EXPECT_TRUE(service->ReducedMotion());
  EXPECT_TRUE(service->ReducedMotion());
  ui::gio::RemoveMotionPreference();
  EXPECT_NE(services.GetPlatformService<ui::IMotionPreferenceService>(), nullptr);
  ui::gio::RemoveMotionPreference();
  EXPECT_EQ(services.GetPlatformService<ui::IMotionPreferenceService>(), nullptr);
  service.reset();
  std::filesystem::remove_all(home);
}
