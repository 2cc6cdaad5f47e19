// The memory floor of a windowed run: a bare SDL window with an OpenGL context, opened as the
// game's renderer opens its own (the same hints, attributes, flags and swap interval), a few
// cleared frames swapped, then the resident memory printed. Whatever the game holds beyond
// this is its own share; the rest belongs to SDL, the X client libraries and the GL driver.
//
//   gl_floor [--size WxH] [--frames N] [--gles] [--hold S]
// --hold keeps the window open S seconds after the frames (for bench/smaps.py to read).
// Prints one line: "floor: resident R MB, peak P MB (GL_VERSION on GL_RENDERER)".
#include <SDL.h>
#include <epoxy/gl.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// VmRSS or VmHWM of this process in KiB; 0 when /proc cannot be read.
long long StatusKib(const char* field) {
  std::FILE* f = std::fopen("/proc/self/status", "r");
  if (!f) return 0;
  char line[256];
  long long kib = 0;
  const size_t n = std::strlen(field);
  while (std::fgets(line, sizeof line, f))
    if (std::strncmp(line, field, n) == 0 && line[n] == ':') {
      std::sscanf(line + n + 1, "%lld", &kib);
      break;
    }
  std::fclose(f);
  return kib;
}

int Fail(const char* what) {
  std::fprintf(stderr, "gl_floor: %s: %s\n", what, SDL_GetError());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  int width = 1280, height = 720, frames = 10;
  bool gles = false;
  double hold_seconds = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--size" && i + 1 < argc && std::sscanf(argv[i + 1], "%dx%d", &width, &height) == 2)
      ++i;
    else if (arg == "--frames" && i + 1 < argc)
      frames = std::atoi(argv[++i]);
    else if (arg == "--gles")
      gles = true;
    else if (arg == "--hold" && i + 1 < argc)
      hold_seconds = std::atof(argv[++i]);
    else
      return std::fprintf(stderr,
                          "usage: gl_floor [--size WxH] [--frames N] [--gles] [--hold S]\n"),
             2;
  }

  SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
  SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
  if (!SDL_getenv("SDL_VIDEODRIVER"))
    SDL_SetHint(SDL_HINT_VIDEODRIVER, !SDL_getenv("WAYLAND_DISPLAY") ? "x11"
                                      : SDL_getenv("DISPLAY")        ? "wayland,x11"
                                                                     : "wayland");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return Fail("no display");
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK,
                      gles ? SDL_GL_CONTEXT_PROFILE_ES : SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, gles ? 0 : 3);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  SDL_Window* window = SDL_CreateWindow(
      "gl_floor", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
      SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (!window) return Fail("no window");
  SDL_GLContext context = SDL_GL_CreateContext(window);
  if (!context) return Fail("no GL context");
  SDL_GL_MakeCurrent(window, context);
  SDL_GL_SetSwapInterval(1);

  for (int i = 0; i < frames; ++i) {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
    }
    glClearColor(0.2f, 0.3f, 0.4f, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    SDL_GL_SwapWindow(window);
  }
  glFinish();
  SDL_Delay(static_cast<Uint32>(hold_seconds * 1000));

  std::printf("floor: resident %.1f MB, peak %.1f MB (%s on %s)\n", StatusKib("VmRSS") / 1024.0,
              StatusKib("VmHWM") / 1024.0, reinterpret_cast<const char*>(glGetString(GL_VERSION)),
              reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
  SDL_GL_DeleteContext(context);
  SDL_DestroyWindow(window);
  SDL_Quit();
  return 0;
}
