// System services: open an address, quit, keep the screen awake, phone or tablet, screen size.
//
// The store page ("market://details?id=" + the package identifier) and the privacy-policy
// address are build settings (CMake TRUCK_PACKAGE_ID, TRUCK_PRIVACY_URL). On desktop a store
// address is turned into the store's web page. Runs under --script or --headless log the
// address instead of opening it. Main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "engine/core/math.h"

namespace engine {
class Engine;
}

namespace engine::platform {

// "market://details?id=<package>".
std::string StorePageAddress();
std::string PrivacyPolicyAddress();
std::string PackageId();

// What OpenAddress does with an address.
enum class OpenMode { kOpen, kLogOnly };
void SetOpenMode(OpenMode mode);
// Opens `address` in the store app or browser (SDL_OpenURL: no shell), or logs
// "open address: ADDRESS" in log-only mode. Returns false when the system refused.
bool OpenAddress(const std::string& address);
// The address a desktop opens for `address` (store addresses become the store's web page).
std::string DesktopAddress(const std::string& address);

// Ends the app after the current frame.
void Quit(Engine& engine);
// Stops the screen from dimming while `awake` (races); no-op without a display.
void KeepScreenAwake(bool awake);
bool IsMobile(const Engine& engine);
Vec2 ScreenSize(const Engine& engine);
// The most memory the process has held resident so far, in bytes (Linux and Android read
// /proc/self/status); 0 where the system does not say.
int64_t PeakResidentBytes();

}  // namespace engine::platform
