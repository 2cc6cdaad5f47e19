// AudioSystem: the output of one engine - an SDL2 audio device (stereo, 32-bit float,
// 48 kHz) whose callback thread pulls blocks from the mixer, or a null device that
// advances the mixer on the main thread by each frame's real (unscaled) time, so play
// positions and the end of one-shot clips behave the same with and without sound.
//
// Opening (Output::kDevice): SDL's default driver first (SDL_AUDIODRIVER chooses it when
// set). When that driver cannot open a device - on this kind of machine ALSA initialises
// but has no card - the system logs one warning line and runs the null device; it does not
// try other drivers by itself, because a device nobody hears (SDL's "dummy") adds a thread
// and nothing else. Output::kDeviceAfterFirstFrame opens the same way at the first Step (the
// first frame's EndFrame, after the renderer has shown that frame), so the driver's start-up
// never delays the first picture; voices played before then wait at their start.
// Output::kNull (headless runs, unit tests) never touches SDL.
//
// Each EndFrame (main thread, after LateUpdate): the listener's master volume and global
// pause (audio_listener.h) reach the mixer, the null device advances, finished voices are
// collected. Main thread only; the callback touches nothing but the mixer.
#pragma once

#include <cstdint>
#include <string>

#include "engine/audio/mixer.h"
#include "engine/core/engine.h"

namespace engine::audio {

class AudioSystem : public EngineSystem {
 public:
  enum class Output { kDevice, kDeviceAfterFirstFrame, kNull };

  // Opens the output at once (kDeviceAfterFirstFrame: at the first Step). With `engine`, the system adds itself to it and removes itself
  // again when destroyed (so sources destroyed later find no dangling system); without, the
  // caller adds and removes it.
  explicit AudioSystem(Output output, Engine* engine = nullptr);
  ~AudioSystem() override;
  AudioSystem(const AudioSystem&) = delete;
  AudioSystem& operator=(const AudioSystem&) = delete;

  // The AudioSystem added to `engine`; nullptr when it has none.
  static AudioSystem* Of(const Engine& engine) { return engine.GetSystem<AudioSystem>(); }

  Mixer& mixer() { return mixer_; }
  // A real device is open and its callback runs.
  bool has_device() const { return device_ != 0; }
  // The SDL driver in use ("pulseaudio", "disk", ...) or "null".
  const char* driver_name() const { return driver_; }

  void EndFrame(Engine& engine) override;

  // The per-frame work without an engine: opens a device left for the first frame, syncs the
  // listener state, advances the null device by `real_dt` seconds and collects finished
  // voices.
  void Step(double real_dt);

 private:
  // False with the reason in `why` when no device opened.
  bool OpenDevice(std::string& why);
  // OpenDevice, or the warning line and the null device.
  void OpenDeviceOrWarn();

  Mixer mixer_;
  Engine* engine_ = nullptr;
  uint32_t device_ = 0;  // SDL_AudioDeviceID
  bool sdl_audio_ = false;
  bool open_at_first_step_ = false;
  const char* driver_ = "null";
  double pending_frames_ = 0;  // fractional frames the null device still owes
};

}  // namespace engine::audio
