// The protocols' glue wayland-scanner generates (their interface tables),
// compiled here with C linkage: the project builds C++ only.
extern "C" {
#include <fractional-scale-v1-client-protocol.h>
#include <viewporter-client-protocol.h>
#include <xdg-decoration-unstable-v1-client-protocol.h>
#include <xdg-shell-client-protocol.h>

#include <fractional-scale-v1-protocol.c>
#include <viewporter-protocol.c>
#include <xdg-decoration-unstable-v1-protocol.c>
#include <xdg-shell-protocol.c>
}
