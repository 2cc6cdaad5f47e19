/*
 * Wraps SDL, build settings and the engine's screen data in free functions. An address goes
 * through DesktopAddress first, then OpenAddress logs it or hands it to SDL, depending on a
 * process-wide mode. SetOpenMode therefore has to run before the first open it should affect.
 */
#include "engine/platform/system_services.h"

#include <SDL.h>

#include <cstdio>
#include <cstring>

#include "engine/core/engine.h"
#include "engine/core/log.h"

#ifndef TRUCK_PACKAGE_ID
#define TRUCK_PACKAGE_ID "com.truckrace.career"
#endif
#ifndef TRUCK_PRIVACY_URL
#define TRUCK_PRIVACY_URL "https://truckrace.example/privacy"
#endif

namespace engine::platform {
namespace {
OpenMode g_open_mode = OpenMode::kOpen;
constexpr const char kMarketPrefix[] = "market://details?id=";
}  // namespace

std::string PackageId() { return TRUCK_PACKAGE_ID; }
std::string StorePageAddress() { return kMarketPrefix + PackageId(); }
std::string PrivacyPolicyAddress() { return TRUCK_PRIVACY_URL; }

void SetOpenMode(OpenMode mode) { g_open_mode = mode; }

std::string DesktopAddress(const std::string& address) {
#ifdef __ANDROID__
  return address;
#else
  // rfind from position 0 can match only at the start, which makes this a prefix test. sizeof
  // counts the terminating NUL, so 21 - 1 = 20 characters are cut and the package identifier
  // remains.
  if (address.rfind(kMarketPrefix, 0) == 0)
    return "https://play.google.com/store/apps/details?id=" +
           address.substr(sizeof(kMarketPrefix) - 1);
  return address;
#endif
}

bool OpenAddress(const std::string& address) {
  std::string target = DesktopAddress(address);
  if (g_open_mode == OpenMode::kLogOnly) {
    log::Info("open address: " + target);
    return true;
  }
  // SDL hands the address to the system's opener directly, never through a shell.
  if (SDL_OpenURL(target.c_str()) != 0) {
    log::Warning("cannot open address " + target + ": " + SDL_GetError());
    return false;
  }
  return true;
}

void Quit(Engine& engine) { engine.RequestQuit(0); }

void KeepScreenAwake(bool awake) {
  // Without the video subsystem SDL has no display driver to take the request.
  if (!SDL_WasInit(SDL_INIT_VIDEO)) return;
  if (awake)
    SDL_DisableScreenSaver();
  else
    SDL_EnableScreenSaver();
}

bool IsMobile(const Engine& engine) {
#ifdef __ANDROID__
  (void)engine;
  return true;
#else
  return engine.screen().mobile;
#endif
}

Vec2 ScreenSize(const Engine& engine) {
  return {static_cast<float>(engine.screen().width), static_cast<float>(engine.screen().height)};
}

int64_t PeakResidentBytes() {
  std::FILE* f = std::fopen("/proc/self/status", "r");
  if (!f) return 0;
  char line[256];
  long long kib = 0;
  while (std::fgets(line, sizeof line, f))
    if (std::strncmp(line, "VmHWM:", 6) == 0) {
      std::sscanf(line + 6, "%lld", &kib);
      break;
    }
  std::fclose(f);
  // The kernel reports units of 1024 bytes, so 2048 gives 2097152. If no line matched, kib is
  // still 0 and so is the result.
  return static_cast<int64_t>(kib) * 1024;
}

}  // namespace engine::platform
