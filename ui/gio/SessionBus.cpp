/*
 * Finds the session bus address without letting GIO autolaunch one: the environment variable
 * first, where "disabled:" means none, else a socket named bus under XDG_RUNTIME_DIR.
 */
#include "ui/gio/SessionBus.h"

#include <gio/gio.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>

namespace ui::gio {

std::string SessionBusAddress() {
  const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  if (address && *address) return std::strcmp(address, "disabled:") == 0 ? std::string() : address;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (!runtime || !*runtime) return {};
  const std::string socket = std::string(runtime) + "/bus";
  struct stat st {};
  // A missing path or a non-socket file there means no bus.
  if (stat(socket.c_str(), &st) != 0 || !S_ISSOCK(st.st_mode)) return {};
  gchar* escaped = g_dbus_address_escape_value(socket.c_str());
  std::string result = std::string("unix:path=") + escaped;
  g_free(escaped);
  return result;
}

}  // namespace ui::gio
