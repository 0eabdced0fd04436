// Inside the AT-SPI bridge: the state both threads share and the pieces of
// the protocol. Only the bridge's own sources include this.
#pragma once

#include <gio/gio.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>

#include "ui/access/AccessibleSnapshot.h"
#include "ui/atspi/AtspiBridge.h"
#include "ui/core/Accessibility.h"

namespace ui::atspi {

// The snapshot is shared with the other platforms' bridges.
using access::BuildSnapshot;
using access::DiffSnapshots;
using access::kApplicationNode;
using access::TAccessibleEvent;
using access::TAccessibleNode;
using access::TAccessibleSnapshot;

inline constexpr const char* kRootPath = "/org/a11y/atspi/accessible/root";
inline constexpr const char* kObjectPrefix = "/org/a11y/atspi/accessible";
inline constexpr const char* kNullPath = "/org/a11y/atspi/null";
inline constexpr const char* kCachePath = "/org/a11y/atspi/cache";

// "/org/a11y/atspi/accessible/17" for node 17, kRootPath for the application.
std::string ObjectPath(std::uint32_t ANode);
// The node a path names, or false when it names none of ours.
bool NodeOfPath(const char* APath, std::uint32_t& ANode);

// The parsed interface descriptions (Accessible, Application, Component,
// Action, Text, Cache), made once per bridge thread.
struct TInterfaces {
  GDBusNodeInfo* Info = nullptr;
  GDBusInterfaceInfo* Accessible = nullptr;
  GDBusInterfaceInfo* Application = nullptr;
  GDBusInterfaceInfo* Component = nullptr;
  GDBusInterfaceInfo* Action = nullptr;
  GDBusInterfaceInfo* Text = nullptr;
  GDBusInterfaceInfo* Cache = nullptr;
  TInterfaces();
  ~TInterfaces();
  TInterfaces(const TInterfaces&) = delete;
  TInterfaces& operator=(const TInterfaces&) = delete;
};

struct TAtspiBridge::TImpl final : IAccessibilityListener,
                                   std::enable_shared_from_this<TAtspiBridge::TImpl> {
  ~TImpl() override;

  // ---- user-interface thread
  void Start(std::string ASessionAddress);
  void Stop();
  void AccessibleChanged(TControl& ASource, TAccessibleChange AChange) override;
  void StartListening();
  void StopListening();
  void Publish();
  // Runs AWork on the bridge thread (from the user-interface thread).
  void ToBridge(std::function<void()> AWork);

  std::string ApplicationName;
  std::unordered_map<std::uint32_t, TWeakRef<TControl>> Controls;
  std::shared_ptr<const TAccessibleSnapshot> Published;  // the UI's own reference
  bool Listening = false;
  bool PublishQueued = false;
  bool ThreadRunning = false;

  // ---- both threads
  std::shared_ptr<const TAccessibleSnapshot> Current() const;
  void SetCurrent(std::shared_ptr<const TAccessibleSnapshot> ASnapshot);
  mutable std::mutex SnapshotLock;
  std::shared_ptr<const TAccessibleSnapshot> Snapshot;  // guarded by SnapshotLock
  std::atomic<bool> IsRegistered{false};
  GMainContext* Context = nullptr;  // made before the thread, freed after it
  GCancellable* Cancel = nullptr;

  // ---- bridge thread
  void Run(std::string ASessionAddress);
  void ReadStatus();
  void StatusChanged(bool AEnabled);
  void Connect();
  void Disconnect();
  void Emit(const std::vector<TAccessibleEvent>& AEvents, const TAccessibleSnapshot& ASnapshot);
  // Work for the user-interface thread, dropped if the bridge is gone by then.
  void ToUserInterface(std::function<void(TImpl&)> AWork);
  GVariant* Reference(std::uint32_t ANode) const;  // (so), floating
  GVariant* NullReference() const;

  std::thread Thread;
  GMainLoop* Loop = nullptr;
  GDBusConnection* Session = nullptr;
  GDBusConnection* Bus = nullptr;  // the accessibility bus, while registered
  std::unique_ptr<TInterfaces> Interfaces;
  guint StatusSignal = 0;
  guint NameWatch = 0;
  guint Subtree = 0;
  guint CacheObject = 0;
  std::string UniqueName;
  std::string DesktopName;
  std::string DesktopPath;
  bool Enabled = false;
  std::int32_t ApplicationId = 0;
};

// The protocol's answers, on the bridge thread.
extern const GDBusSubtreeVTable kSubtreeVTable;
extern const GDBusInterfaceVTable kCacheVTable;

}  // namespace ui::atspi
