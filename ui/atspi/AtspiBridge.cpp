// The bridge's two sides: the user-interface thread publishes snapshots and
// events, the bridge thread owns every D-Bus connection (see AtspiBridge.h).
#include "ui/atspi/AtspiBridge.h"

#include <pthread.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "ui/atspi/AtspiImpl.h"
#include "ui/core/Application.h"
#include "ui/core/PlatformServices.h"
#include "ui/gio/ColorScheme.h"
#include "ui/gio/MotionPreference.h"
#include "ui/gio/SessionBus.h"

// ThreadSanitizer does not see GLib's locks (GLib is built without it):
// work handed to the bridge thread through its main context would read as
// unsynchronised. The hand-off is told to it: released where the work is
// made, acquired where it runs.
#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define LUMORA_TSAN_HAND_OFF 1
#endif
#endif
#if defined(__SANITIZE_THREAD__)
#define LUMORA_TSAN_HAND_OFF 1
#endif
#ifdef LUMORA_TSAN_HAND_OFF
#include <sanitizer/tsan_interface.h>
#define LUMORA_HAND_OFF_RELEASE(AAddress) __tsan_release(AAddress)
#define LUMORA_HAND_OFF_ACQUIRE(AAddress) __tsan_acquire(AAddress)
#else
#define LUMORA_HAND_OFF_RELEASE(AAddress) static_cast<void>(AAddress)
#define LUMORA_HAND_OFF_ACQUIRE(AAddress) static_cast<void>(AAddress)
#endif

namespace ui::atspi {

namespace {

std::string ProgramName() {
  // glibc's name of the program, as the user started it.
  return program_invocation_short_name ? program_invocation_short_name : "";
}

// A GLib callback that runs a std::function once (handed over by
// HandOver), and frees it.
gboolean RunOnce(gpointer AData) {
  LUMORA_HAND_OFF_ACQUIRE(AData);
  (*static_cast<std::function<void()>*>(AData))();
  return G_SOURCE_REMOVE;
}
void DeleteFunction(gpointer AData) {
  LUMORA_HAND_OFF_ACQUIRE(AData);
  delete static_cast<std::function<void()>*>(AData);
}
gpointer HandOver(std::function<void()> AWork) {
  auto* work = new std::function<void()>(std::move(AWork));
  LUMORA_HAND_OFF_RELEASE(work);
  return work;
}

}  // namespace

// ---------------------------------------------------------------- paths

std::string ObjectPath(std::uint32_t ANode) {
  return ANode == kApplicationNode ? std::string(kRootPath)
                                   : std::string(kObjectPrefix) + "/" + std::to_string(ANode);
}

bool NodeOfPath(const char* APath, std::uint32_t& ANode) {
  if (!APath) return false;
  if (std::strcmp(APath, kRootPath) == 0) {
    ANode = kApplicationNode;
    return true;
  }
  const std::size_t prefix = std::strlen(kObjectPrefix);
  if (std::strncmp(APath, kObjectPrefix, prefix) != 0 || APath[prefix] != '/') return false;
  const char* digits = APath + prefix + 1;
  if (*digits < '1' || *digits > '9') return false;
  char* end = nullptr;
  errno = 0;
  const unsigned long value = std::strtoul(digits, &end, 10);
  if (errno != 0 || *end != '\0' || value > 0xFFFFFFFFul) return false;
  ANode = static_cast<std::uint32_t>(value);
  return true;
}

// ---------------------------------------------------------------- public face

TAtspiBridge::TAtspiBridge() : FImpl(std::make_shared<TImpl>()) {
  gio::InstallMotionPreference();
  gio::InstallColorScheme();
  std::string address = gio::SessionBusAddress();
  if (address.empty()) return;  // no session bus: nothing at all happens
  // The first frame goes out before the loop runs queued work.
  std::weak_ptr<TImpl> impl = FImpl;
  Application().Queue([impl, address = std::move(address)]() mutable {
    if (auto self = impl.lock()) self->Start(std::move(address));
  });
}

TAtspiBridge::~TAtspiBridge() {
  FImpl->Stop();
  gio::RemoveColorScheme();
  gio::RemoveMotionPreference();
}

bool TAtspiBridge::Registered() const { return FImpl->IsRegistered.load(); }

// ---------------------------------------------------------------- UI thread

TAtspiBridge::TImpl::~TImpl() { Stop(); }

void TAtspiBridge::TImpl::Start(std::string ASessionAddress) {
  if (ThreadRunning) return;
  ApplicationName = ProgramName();
  Context = g_main_context_new();
  Cancel = g_cancellable_new();
  auto empty = std::make_shared<const TAccessibleSnapshot>();
  Published = empty;
  SetCurrent(empty);
  ThreadRunning = true;
  Thread = std::thread(
      [this, address = std::move(ASessionAddress)]() mutable { Run(std::move(address)); });
}

void TAtspiBridge::TImpl::Stop() {
  StopListening();
  if (!ThreadRunning) return;
  ThreadRunning = false;
  // A blocking call under way returns at once; then the loop ends.
  g_cancellable_cancel(Cancel);
  g_main_context_invoke_full(Context, G_PRIORITY_HIGH, &RunOnce, HandOver([this] {
                               if (Loop) g_main_loop_quit(Loop);
                             }),
                             &DeleteFunction);
  Thread.join();
  g_main_context_unref(Context);
  Context = nullptr;
  g_object_unref(Cancel);
  Cancel = nullptr;
  Controls.clear();
  Published.reset();
  SetCurrent(nullptr);
}

void TAtspiBridge::TImpl::ToBridge(std::function<void()> AWork) {
  if (!ThreadRunning) return;
  g_main_context_invoke_full(Context, G_PRIORITY_DEFAULT, &RunOnce, HandOver(std::move(AWork)),
                             &DeleteFunction);
}

void TAtspiBridge::TImpl::StartListening() {
  if (Listening || !ThreadRunning) return;
  Listening = true;
  SetAccessibilityListener(this);
  Publish();
}

void TAtspiBridge::TImpl::StopListening() {
  if (!Listening) return;
  Listening = false;
  if (AccessibilityListener() == this) SetAccessibilityListener(nullptr);
}

void TAtspiBridge::TImpl::AccessibleChanged(TControl&, TAccessibleChange) {
  // Many changes come together (a dialog builds dozens of elements): one
  // snapshot for all of them, after the handler that made them.
  if (PublishQueued) return;
  PublishQueued = true;
  std::weak_ptr<TImpl> impl = weak_from_this();
  Application().Queue([impl] {
    if (auto self = impl.lock()) {
      self->PublishQueued = false;
      if (self->Listening) self->Publish();
    }
  });
}

void TAtspiBridge::TImpl::Publish() {
  auto next = std::make_shared<const TAccessibleSnapshot>(BuildSnapshot(ApplicationName, Controls));
  std::vector<TAccessibleEvent> events = DiffSnapshots(*Published, *next);
  Published = next;
  // The snapshot first: a client that hears an event finds what it names.
  SetCurrent(next);
  if (events.empty()) return;
  ToBridge([this, events = std::move(events), next] { Emit(events, *next); });
}

// ---------------------------------------------------------------- both

std::shared_ptr<const TAccessibleSnapshot> TAtspiBridge::TImpl::Current() const {
  std::lock_guard<std::mutex> lock(SnapshotLock);
  return Snapshot;
}

void TAtspiBridge::TImpl::SetCurrent(std::shared_ptr<const TAccessibleSnapshot> ASnapshot) {
  std::lock_guard<std::mutex> lock(SnapshotLock);
  Snapshot = std::move(ASnapshot);
}

// ---------------------------------------------------------------- bridge thread

void TAtspiBridge::TImpl::ToUserInterface(std::function<void(TImpl&)> AWork) {
  std::weak_ptr<TImpl> impl = weak_from_this();
  Application().Queue([impl, work = std::move(AWork)] {
    // Gone, or stopping: the work is dropped.
    if (auto self = impl.lock(); self && self->ThreadRunning) work(*self);
  });
}

void TAtspiBridge::TImpl::Run(std::string ASessionAddress) {
  pthread_setname_np(pthread_self(), "lumora-atspi");
  g_main_context_push_thread_default(Context);
  Loop = g_main_loop_new(Context, FALSE);
  Interfaces = std::make_unique<TInterfaces>();

  // 1. The session bus, where org.a11y.Bus says whether accessibility is on.
  GError* error = nullptr;
  Session = g_dbus_connection_new_for_address_sync(
      ASessionAddress.c_str(),
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, Cancel, &error);
  g_clear_error(&error);

  if (Session) {
    // 2. Follow the setting as it changes (Orca started later turns it on),
    //    and the bus launcher as it comes and goes; never start it.
    StatusSignal = g_dbus_connection_signal_subscribe(
        Session, "org.a11y.Bus", "org.freedesktop.DBus.Properties", "PropertiesChanged",
        "/org/a11y/bus", "org.a11y.Status", G_DBUS_SIGNAL_FLAGS_NONE,
        [](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant*,
           gpointer AData) { static_cast<TImpl*>(AData)->ReadStatus(); },
        this, nullptr);
    NameWatch = g_bus_watch_name_on_connection(
        Session, "org.a11y.Bus", G_BUS_NAME_WATCHER_FLAGS_NONE,
        [](GDBusConnection*, const gchar*, const gchar*, gpointer AData) {
          static_cast<TImpl*>(AData)->ReadStatus();
        },
        [](GDBusConnection*, const gchar*, gpointer AData) {
          static_cast<TImpl*>(AData)->StatusChanged(false);
        },
        this, nullptr);
    // 3. Everything else happens in answer to those, until Stop.
    if (!g_cancellable_is_cancelled(Cancel)) g_main_loop_run(Loop);
    Disconnect();
    g_bus_unwatch_name(NameWatch);
    g_dbus_connection_signal_unsubscribe(Session, StatusSignal);
    g_dbus_connection_close_sync(Session, nullptr, nullptr);
    g_clear_object(&Session);
  }
  // Sources still attached (late events, replies) are freed with the context.
  while (g_main_context_iteration(Context, FALSE)) {
  }
  Interfaces.reset();
  g_main_loop_unref(Loop);
  Loop = nullptr;
  g_main_context_pop_thread_default(Context);
}

void TAtspiBridge::TImpl::ReadStatus() {
  GError* error = nullptr;
  GVariant* reply = g_dbus_connection_call_sync(
      Session, "org.a11y.Bus", "/org/a11y/bus", "org.freedesktop.DBus.Properties", "GetAll",
      g_variant_new("(s)", "org.a11y.Status"), G_VARIANT_TYPE("(a{sv})"),
      G_DBUS_CALL_FLAGS_NO_AUTO_START, 2000, Cancel, &error);
  g_clear_error(&error);
  bool enabled = false;
  if (reply) {
    GVariant* properties = g_variant_get_child_value(reply, 0);
    gboolean on = FALSE;
    if (g_variant_lookup(properties, "IsEnabled", "b", &on) && on) enabled = true;
    if (g_variant_lookup(properties, "ScreenReaderEnabled", "b", &on) && on) enabled = true;
    g_variant_unref(properties);
    g_variant_unref(reply);
  }
  StatusChanged(enabled);
}

void TAtspiBridge::TImpl::StatusChanged(bool AEnabled) {
  if (AEnabled == Enabled) return;
  Enabled = AEnabled;
  if (AEnabled) Connect();
  else Disconnect();
}

void TAtspiBridge::TImpl::Connect() {
  // 1. The accessibility bus's address, from its launcher.
  GError* error = nullptr;
  GVariant* reply = g_dbus_connection_call_sync(
      Session, "org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress", nullptr,
      G_VARIANT_TYPE("(s)"), G_DBUS_CALL_FLAGS_NO_AUTO_START, 2000, Cancel, &error);
  g_clear_error(&error);
  if (!reply) return;
  const gchar* address = nullptr;
  g_variant_get(reply, "(&s)", &address);
  // 2. A private connection to it.
  if (address && *address)
    Bus = g_dbus_connection_new_for_address_sync(
        address,
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, Cancel, &error);
  g_clear_error(&error);
  g_variant_unref(reply);
  if (!Bus) return;
  UniqueName = g_dbus_connection_get_unique_name(Bus);

  // 3. Our objects: every accessible under one subtree, and the (empty)
  //    cache clients ask for first.
  Subtree = g_dbus_connection_register_subtree(Bus, kObjectPrefix, &kSubtreeVTable,
                                               G_DBUS_SUBTREE_FLAGS_DISPATCH_TO_UNENUMERATED_NODES,
                                               this, nullptr, nullptr);
  CacheObject = g_dbus_connection_register_object(Bus, kCachePath, Interfaces->Cache, &kCacheVTable,
                                                  this, nullptr, nullptr);

  // 4. The application joins the desktop; the registry answers with the
  //    desktop, our root's parent.
  reply = g_dbus_connection_call_sync(
      Bus, "org.a11y.atspi.Registry", kRootPath, "org.a11y.atspi.Socket", "Embed",
      g_variant_new("((so))", UniqueName.c_str(), kRootPath), G_VARIANT_TYPE("((so))"),
      G_DBUS_CALL_FLAGS_NONE, 5000, Cancel, &error);
  g_clear_error(&error);
  if (!reply) {
    Disconnect();
    return;
  }
  const gchar* desktopName = nullptr;
  const gchar* desktopPath = nullptr;
  g_variant_get(reply, "((&s&o))", &desktopName, &desktopPath);
  DesktopName = desktopName;
  DesktopPath = desktopPath;
  g_variant_unref(reply);
  IsRegistered = true;

  // 5. From now on the user-interface thread describes its forms.
  ToUserInterface([](TImpl& AImpl) { AImpl.StartListening(); });
}

void TAtspiBridge::TImpl::Disconnect() {
  if (!Bus) return;
  IsRegistered = false;
  ToUserInterface([](TImpl& AImpl) {
    AImpl.StopListening();
    // A client that comes back later starts from nothing.
    AImpl.Published = std::make_shared<const TAccessibleSnapshot>();
    AImpl.SetCurrent(AImpl.Published);
  });
  if (Subtree) g_dbus_connection_unregister_subtree(Bus, Subtree);
  if (CacheObject) g_dbus_connection_unregister_object(Bus, CacheObject);
  Subtree = CacheObject = 0;
  g_dbus_connection_close_sync(Bus, nullptr, nullptr);
  g_clear_object(&Bus);
}

GVariant* TAtspiBridge::TImpl::Reference(std::uint32_t ANode) const {
  return g_variant_new("(so)", UniqueName.c_str(), ObjectPath(ANode).c_str());
}

GVariant* TAtspiBridge::TImpl::NullReference() const {
  return g_variant_new("(so)", UniqueName.c_str(), kNullPath);
}

// ---------------------------------------------------------------- events

namespace {

const char* StateName(TAccessibleStates AState) {
  switch (AState) {
    case TAccessibleState::Showing: return "showing";
    case TAccessibleState::Visible: return "visible";
    case TAccessibleState::Enabled: return "enabled";
    case TAccessibleState::Focusable: return "focusable";
    case TAccessibleState::Focused: return "focused";
    case TAccessibleState::Modal: return "modal";
    case TAccessibleState::Default: return "is-default";
    case TAccessibleState::Active: return "active";
    default: return nullptr;
  }
}

}  // namespace

void TAtspiBridge::TImpl::Emit(const std::vector<TAccessibleEvent>& AEvents,
                               const TAccessibleSnapshot& ASnapshot) {
  if (!Bus) return;
  auto send = [this](std::uint32_t ASource, const char* AInterface, const char* AMember,
                     const char* ADetail, int ADetail1, GVariant* AData) {
    GVariantBuilder properties;
    g_variant_builder_init(&properties, G_VARIANT_TYPE("a{sv}"));
    g_dbus_connection_emit_signal(
        Bus, nullptr, ObjectPath(ASource).c_str(), AInterface, AMember,
        g_variant_new("(siiva{sv})", ADetail, ADetail1, 0, AData, &properties), nullptr);
  };
  const char* object = "org.a11y.atspi.Event.Object";
  const char* window = "org.a11y.atspi.Event.Window";
  for (const TAccessibleEvent& e : AEvents) {
    const TAccessibleNode* node = ASnapshot.Find(e.Source);
    using TKind = TAccessibleEvent::TKind;
    switch (e.Kind) {
      case TKind::ChildAdded:
      case TKind::ChildRemoved:
        send(e.Source, object, "ChildrenChanged", e.Kind == TKind::ChildAdded ? "add" : "remove",
             e.Index, Reference(e.Child));
        break;
      case TKind::NameChanged:
        send(e.Source, object, "PropertyChange", "accessible-name", 0,
             g_variant_new_string(node ? node->Name.c_str() : ""));
        break;
      case TKind::DescriptionChanged:
        send(e.Source, object, "PropertyChange", "accessible-description", 0,
             g_variant_new_string(node ? node->Description.c_str() : ""));
        break;
      case TKind::StateChanged:
        if (const char* name = StateName(e.State)) {
          send(e.Source, object, "StateChanged", name, e.On ? 1 : 0, g_variant_new_int32(0));
          // AT-SPI has two words for one thing here; clients read either.
          if (e.State == TAccessibleState::Enabled)
            send(e.Source, object, "StateChanged", "sensitive", e.On ? 1 : 0,
                 g_variant_new_int32(0));
        }
        break;
      case TKind::WindowActivated:
      case TKind::WindowDeactivated:
        send(e.Source, window, e.Kind == TKind::WindowActivated ? "Activate" : "Deactivate", "", 0,
             g_variant_new_string(node ? node->Name.c_str() : ""));
        break;
    }
  }
}

}  // namespace ui::atspi
