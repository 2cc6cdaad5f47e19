// Clip library: clips synthesised from the recipes in <content>/audio/NAME.json (see
// synth/recipe.h), so the repository carries no binary sound files.
//
// The "clip" asset kind (RegisterClipAssets) makes a clip on first use and shares it. A music
// loop (over 256 KB of samples) lives only while something holds it: as long as the scene (or
// the object) that plays it; with a disk cache (clip_cache.h) it is streamed from its file
// there (the mixer reads a window ahead of the voice), else held whole. Smaller clips are
// kept once made. A clip is
// synthesised once per recipe version on a machine. Synthesis takes well under a millisecond
// for a UI sound and about 60-150 ms for a music loop; reading a cached loop a few ms. The
// app starts PrewarmClips() once the first frame is shown (the first scene's clips are loaded
// ahead of its build by the scene library's prefetch): a few background threads synthesise,
// into the disk cache, the clips it does not hold yet; a scene asking for a clip still being
// made waits for that one instead of making it again.
// <content> is $TRUCKRACE_CONTENT when set, else the source tree's content/.
// Every function here may be called from any thread.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/audio/clip.h"

namespace engine::audio {

// The folder the recipes are read from.
std::string RecipeDir();
// Names of every recipe there, sorted.
std::vector<std::string> RecipeNames();

// Reads and synthesises NAME's recipe, uncached; nullptr plus `error` (the file and the
// key at fault) when the name, the file or the recipe is bad.
std::shared_ptr<AudioClip> MakeClip(const std::string& name, std::string& error);

// MakeClip through the on-disk cache (clip_cache.h): the clip file of this recipe when there
// is a whole one, else synthesised and written there. `from_cache` (optional) tells which.
// Bit for bit the same samples as MakeClip.
std::shared_ptr<AudioClip> LoadClip(const std::string& name, std::string& error,
                                    bool* from_cache = nullptr);

// From now on clips are made WithoutSamples (clip.h): only their length, read from the disk
// cache's header (synthesised and cached first when missing). For a process that never mixes
// sound (headless runs); clips already held keep their samples.
void SetClipsWithoutSamples(bool without);

// Registers the "clip" asset kind with engine::Assets::Global(). Idempotent.
void RegisterClipAssets();
// The shared, cached clip NAME; nullptr after one error line when it cannot be made.
std::shared_ptr<AudioClip> GetClip(const std::string& name);

// Starts making, into the disk cache, those of `names` it does not hold whole (every recipe,
// largest first, when empty), in that order on up to four background threads, and returns at
// once; the clips are not kept in memory. Nothing to do without a cache folder. Errors surface
// when a clip is asked for.
void PrewarmClips(std::vector<std::string> names = {});
// Blocks until the prewarm threads are done (also run at exit).
void WaitForPrewarm();
// Skips the clips the prewarm has not started and waits for those in progress; call it
// before the process ends.
void StopPrewarm();

// Writes a 16-bit PCM WAV file; false plus `error` when the file cannot be written.
bool WriteWav(const AudioClip& clip, const std::string& path, std::string& error);
// For `truckrace --render-clip NAME FILE.wav`: 0 on success, else 1 after one error line.
int RenderClipToWav(const std::string& name, const std::string& path);

}  // namespace engine::audio
