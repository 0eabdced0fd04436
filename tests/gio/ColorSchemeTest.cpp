// The desktop's colour scheme read through the colour-scheme service on a
// private session bus (the test command starts one with dbus-run-session
// and sets LUMORA_PRIVATE_SESSION): GNOME's setting changed by another
// process through dconf, and a settings portal of the test's own.
#include <gio/gio.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "ui/gio/ColorScheme.h"
#include "ui/core/PlatformServices.h"

namespace {

// Only whether the variable exists counts, not its value; without it both tests skip rather than
// touch the user's own session bus.
bool PrivateSession() { return std::getenv("LUMORA_PRIVATE_SESSION") != nullptr; }

// After ui::gio::RemoveColorScheme this gives null, as the first test checks.
std::shared_ptr<ui::IColorSchemeService> Service() {
  return ui::TPlatformServices::Current().GetPlatformService<ui::IColorSchemeService>();
}

// Reads the scheme until it is AWanted, for at most two seconds: the change
// comes from another process, through the bus.
ui::TColorScheme Await(ui::IColorSchemeService& AService, ui::TColorScheme AWanted) {
  // Polls at most 200 times, 10 ms apart, so about two seconds; it returns the last value read, so
  // a failed expectation shows what the service still reported.
  ui::TColorScheme now = AService.ColorScheme();
  for (int i = 0; i < 200 && now != AWanted; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    now = AService.ColorScheme();
  }
  return now;
}

// Runs gsettings through the shell and counts only exit status 0 as success; AValue goes into the
// command unquoted, so it must be a single word such as prefer-dark.
bool SetGnomeScheme(const char* AValue) {
  const std::string command =
      std::string("gsettings set org.gnome.desktop.interface color-scheme ") + AValue;
  return std::system(command.c_str()) == 0;
}

// A freedesktop settings portal with one setting, on a thread and a
// connection of its own.
class TFakePortal {
 public:
  // Blocks until Run sets FReady, which happens after the object is registered and the name
  // requested, even when the connection failed, so Owned() is settled once construction returns.
  explicit TFakePortal(guint32 AScheme) : FScheme(AScheme) {
    FThread = std::thread([this] { Run(); });
    std::unique_lock lock(FLock);
    FReadyChanged.wait(lock, [this] { return FReady; });
  }
  // Quitting the loop lets Run fall through to close the connection and free its objects; join
  // waits for that before the members go.
  ~TFakePortal() {
    g_main_loop_quit(FLoop);
    FThread.join();
  }
  bool Owned() const { return FOwned; }
  // The new value is stored before the signal, so a Read prompted by it already answers the new
  // scheme; the flush sends the signal before Await starts polling.
  void Change(guint32 AScheme) {
    FScheme = AScheme;
    g_dbus_connection_emit_signal(FBus, nullptr, "/org/freedesktop/portal/desktop",
                                  "org.freedesktop.portal.Settings", "SettingChanged",
                                  g_variant_new("(ssv)", "org.freedesktop.appearance", "color-scheme",
                                                g_variant_new_uint32(AScheme)),
                                  nullptr);
    g_dbus_connection_flush_sync(FBus, nullptr, nullptr);
  }

 private:
  // Every call on the registered object lands here; the parameters are read as two strings, the
  // shape of Read, the one method the XML declares. Any other method, namespace or key gets a
  // NotFound error carrying the key.
  static void Call(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* AMethod,
                   GVariant* AParameters, GDBusMethodInvocation* AInvocation, gpointer AData) {
    auto* self = static_cast<TFakePortal*>(AData);
    const gchar* ns = nullptr;
    const gchar* key = nullptr;
    g_variant_get(AParameters, "(&s&s)", &ns, &key);
    if (std::string(AMethod) == "Read" && std::string(ns) == "org.freedesktop.appearance" &&
        std::string(key) == "color-scheme") {
      // Wrapped twice, as the first portals answered.
      g_dbus_method_invocation_return_value(
          AInvocation, g_variant_new("(v)", g_variant_new_variant(g_variant_new_uint32(self->FScheme))));
      return;
    }
    g_dbus_method_invocation_return_dbus_error(AInvocation, "org.freedesktop.portal.Error.NotFound", key);
  }

  // The context is pushed as this thread's default so the object's calls are dispatched by this
  // thread's loop, not the test's thread.
  void Run() {
    GMainContext* context = g_main_context_new();
    g_main_context_push_thread_default(context);
    FLoop = g_main_loop_new(context, FALSE);
    // A connection made from an address is not on the bus until asked: these flags authenticate
    // and register it with the bus so it can own a name.
    FBus = g_dbus_connection_new_for_address_sync(
        std::getenv("DBUS_SESSION_BUS_ADDRESS"),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, nullptr);
    GDBusNodeInfo* info = g_dbus_node_info_new_for_xml(
        "<node><interface name='org.freedesktop.portal.Settings'>"
        "<method name='Read'><arg direction='in' type='s'/><arg direction='in' type='s'/>"
        "<arg direction='out' type='v'/></method>"
        "<signal name='SettingChanged'><arg type='s'/><arg type='s'/><arg type='v'/></signal>"
        "</interface></node>",
        nullptr);
    // Static because the registration keeps the pointer; only method calls are handled, no
    // properties.
    static const GDBusInterfaceVTable vtable{&Call, nullptr, nullptr, {}};
    if (FBus) {
      g_dbus_connection_register_object(FBus, "/org/freedesktop/portal/desktop", info->interfaces[0],
                                        &vtable, this, nullptr, nullptr);
      // Flag 4 is D-Bus's do-not-queue, and reply 1 means primary owner, so FOwned holds only if
      // this connection really got the portal's name.
      GVariant* reply = g_dbus_connection_call_sync(
          FBus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
          g_variant_new("(su)", "org.freedesktop.portal.Desktop", 4u), G_VARIANT_TYPE("(u)"),
          G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
      if (reply) {
        guint32 result = 0;
        g_variant_get(reply, "(u)", &result);
        FOwned = result == 1;
        g_variant_unref(reply);
      }
    }
    {
      std::lock_guard lock(FLock);
      FReady = true;
    }
    FReadyChanged.notify_all();
    // Runs until the destructor quits it; cleanup then goes in reverse order of creation.
    g_main_loop_run(FLoop);
    if (FBus) {
      g_dbus_connection_close_sync(FBus, nullptr, nullptr);
      g_object_unref(FBus);
    }
    g_dbus_node_info_unref(info);
    g_main_loop_unref(FLoop);
    g_main_context_pop_thread_default(context);
    g_main_context_unref(context);
  }

  // Atomic because Change writes it on the test's thread while Call reads it on the portal's.
  std::atomic<guint32> FScheme;
  std::thread FThread;
  GMainLoop* FLoop = nullptr;
  GDBusConnection* FBus = nullptr;
  bool FOwned = false;
  std::mutex FLock;
  std::condition_variable FReadyChanged;
  bool FReady = false;
};

}  // namespace

// GNOME's setting, changed by gsettings in another process while the
// program runs: the service follows it.
TEST(ColorScheme, FollowsGnomesSettingChangedWhileRunning) {
  if (!PrivateSession()) GTEST_SKIP() << "needs the private session bus the test command starts";
  ASSERT_TRUE(SetGnomeScheme("default"));
  ui::gio::InstallColorScheme();
  auto service = Service();
  ASSERT_NE(service, nullptr);
  // GNOME's default maps to no preference.
  EXPECT_EQ(service->ColorScheme(), ui::TColorScheme::NoPreference);
  ASSERT_TRUE(SetGnomeScheme("prefer-dark"));
  EXPECT_EQ(Await(*service, ui::TColorScheme::Dark), ui::TColorScheme::Dark);
  ASSERT_TRUE(SetGnomeScheme("prefer-light"));
  EXPECT_EQ(Await(*service, ui::TColorScheme::Light), ui::TColorScheme::Light);
  ASSERT_TRUE(SetGnomeScheme("default"));
  EXPECT_EQ(Await(*service, ui::TColorScheme::NoPreference), ui::TColorScheme::NoPreference);
  ui::gio::RemoveColorScheme();
  EXPECT_EQ(Service(), nullptr);
}

// Where a portal answers, its scheme counts (GNOME's setting says
// otherwise here), and its SettingChanged signal is followed.
TEST(ColorScheme, ThePortalWhereOneAnswers) {
  if (!PrivateSession()) GTEST_SKIP() << "needs the private session bus the test command starts";
  ASSERT_TRUE(SetGnomeScheme("prefer-light"));
  // Made before InstallColorScheme so the portal is already there when the service is installed;
  // its 1 must win over GNOME's prefer-light and read as Dark.
  TFakePortal portal(1);
  ASSERT_TRUE(portal.Owned());
  ui::gio::InstallColorScheme();
  auto service = Service();
  ASSERT_NE(service, nullptr);
  EXPECT_EQ(service->ColorScheme(), ui::TColorScheme::Dark);
  portal.Change(2);
  EXPECT_EQ(Await(*service, ui::TColorScheme::Light), ui::TColorScheme::Light);
  portal.Change(0);
  EXPECT_EQ(Await(*service, ui::TColorScheme::NoPreference), ui::TColorScheme::NoPreference);
  ui::gio::RemoveColorScheme();
  // Restores GNOME's setting so the other test starts from default.
  ASSERT_TRUE(SetGnomeScheme("default"));
}
