#include "engine/audio/audio_system.h"

#include <SDL.h>

#include <cmath>
#include <string>

#include "engine/audio/audio_listener.h"
#include "engine/core/log.h"

namespace engine::audio {
namespace {

constexpr int kDeviceBlockFrames = 512;  // about 10.7 ms at 48 kHz

void FillBlock(void* user, Uint8* stream, int bytes) {
  static_cast<Mixer*>(user)->Render(reinterpret_cast<float*>(stream),
                                    bytes / static_cast<int>(2 * sizeof(float)));
}

}  // namespace

AudioSystem::AudioSystem(Output output, Engine* engine) : mixer_(kSampleRate), engine_(engine) {
  if (output == Output::kDevice) OpenDeviceOrWarn();
  open_at_first_step_ = output == Output::kDeviceAfterFirstFrame;
  if (engine_) engine_->AddSystem(this);
}

void AudioSystem::OpenDeviceOrWarn() {
  std::string why;
  if (!OpenDevice(why)) log::Warning("audio: " + why + "; running without sound (null device)");
}

AudioSystem::~AudioSystem() {
  if (engine_) engine_->RemoveSystem(this);
  if (device_) SDL_CloseAudioDevice(device_);
  if (sdl_audio_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool AudioSystem::OpenDevice(std::string& why) {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    why = std::string("no audio driver could start (") + SDL_GetError() + ")";
    return false;
  }
  sdl_audio_ = true;
  SDL_AudioSpec want{};
  want.freq = kSampleRate;
  want.format = AUDIO_F32SYS;
  want.channels = 2;
  want.samples = kDeviceBlockFrames;
  want.callback = &FillBlock;
  want.userdata = &mixer_;
  SDL_AudioSpec have{};
  // No allowed changes: SDL converts to whatever the hardware takes, the mixer always sees
  // 48 kHz stereo float.
  device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (device_ == 0) {
    const char* driver = SDL_GetCurrentAudioDriver();
    why = std::string("cannot open an output device with driver \"") + (driver ? driver : "none") +
          "\" (" + SDL_GetError() + ")";
    // The subsystem stays up until this system goes: shutting it down here waits on the
    // driver's hotplug thread for up to a tenth of a second of start-up time.
    return false;
  }
  const char* driver = SDL_GetCurrentAudioDriver();
  driver_ = driver ? driver : "sdl";
  SDL_PauseAudioDevice(device_, 0);
  return true;
}

void AudioSystem::Step(double real_dt) {
  if (open_at_first_step_) {
    open_at_first_step_ = false;
    OpenDeviceOrWarn();
  }
  mixer_.set_master_volume(AudioListener::volume);
  mixer_.set_paused(AudioListener::pause);
  if (!device_ && real_dt > 0) {
    pending_frames_ += real_dt * mixer_.output_rate();
    const double whole = std::floor(pending_frames_);
    pending_frames_ -= whole;
    mixer_.Advance(static_cast<int>(whole));
  }
  mixer_.Collect();
}

void AudioSystem::EndFrame(Engine& engine) {
  Step(engine.time().unscaled_delta_time());
}

}  // namespace engine::audio
