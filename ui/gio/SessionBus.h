// The session bus as GIO would reach it, for code that must not make GIO
// start one.
#pragma once

#include <string>

namespace ui::gio {

// The session bus's address, or empty when there is none. Never the
// "autolaunch:" GIO falls back to, which would start a bus for nothing.
std::string SessionBusAddress();

}  // namespace ui::gio
