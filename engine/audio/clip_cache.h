// Clip cache: synthesised clips kept on disk, so a clip is made once per recipe version on a
// machine and read back afterwards (a 15 s stereo loop is ~2.9 MB, read in a few ms instead
// of ~150 ms of synthesis), or streamed from there as it plays (OpenClipFile).
//
// Folder: $TRUCKRACE_CLIP_CACHE when set (the empty string disables the cache), else
// $XDG_CACHE_HOME/truckrace/clips, else $HOME/.cache/truckrace/clips, else none.
// A clip lives in NAME-<16 hex digits>.clip, the digits being ClipKeyHash of its recipe, so a
// changed recipe (or synthesiser, or file format) gets a new file and stale ones are never
// read. A file holds a 40-byte little-endian header (magic, format version, sample rate,
// channels, flags, frame count, key hash) and the raw interleaved 16-bit samples.
// Files are written to a temporary name in the same folder and renamed, so no reader sees a
// half-written file. Every function may be called from any thread; two processes writing the
// same clip at once is harmless (the last rename wins, both files are whole).
// This module only stores and loads; clip_library.cpp decides when (see LoadClip there).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "engine/audio/clip.h"

namespace engine::audio {

// The cache folder per the rules above; "" when the cache is disabled. Read from the
// environment on every call (tests point it at a temporary folder).
std::string ClipCacheDir();

// The key of a clip: FNV-1a 64 over the file format version, the synthesiser's build
// fingerprint, the sample rate, the clip name and the recipe file's bytes.
uint64_t ClipKeyHash(std::string_view name, std::string_view recipe_bytes);

// `dir`/NAME-<hash as 16 lower-case hex digits>.clip.
std::string ClipCachePath(const std::string& dir, const std::string& name, uint64_t hash);

// Reads the clip at `path` with one read of its samples; nullptr when there is no file
// (`error` empty) or when it is unusable: short, a bad header, another key or the wrong
// size (`error` says why). With `samples` false only the header is read and checked, and the
// clip comes WithoutSamples.
std::shared_ptr<AudioClip> ReadClipFile(const std::string& path, const std::string& name,
                                        uint64_t hash, std::string& error, bool samples = true);

// The clip at `path` as a clip Streamed from the file, which stays open: checked as
// ReadClipFile checks it, nullptr likewise.
std::shared_ptr<AudioClip> OpenClipFile(const std::string& path, const std::string& name,
                                        uint64_t hash, std::string& error);

// Writes `clip` to `path` atomically (temporary file + rename), creating the folder; false
// plus `error` when it cannot. Other NAME-<hash>.clip files in the folder are removed.
bool WriteClipFile(const AudioClip& clip, const std::string& path, uint64_t hash,
                   std::string& error);

}  // namespace engine::audio
