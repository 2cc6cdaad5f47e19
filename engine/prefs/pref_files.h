// File operations around the store's SQLite file (internal to engine/prefs).
#pragma once

#include <string>

namespace engine::prefs_internal {

// Companion files SQLite keeps next to the database; they belong to it when it moves.
constexpr const char* kCompanionSuffixes[] = {"-wal", "-shm", "-journal"};

bool IsRegularFile(const std::string& path);
// True when a file (not a directory) of that name exists, as a link or otherwise.
bool Exists(const std::string& path);

// An unused PATH.corrupt-<unix time>[-N]: neither it nor any of its companions exist.
std::string UnusedAsideName(const std::string& path);

// Keeps the file at `path` and its companions under `aside` without changing a byte: the
// main file is linked (or copied where links fail) so `path` never stops existing, and the
// companions are renamed, so none of them can be replayed into a file that replaces `path`.
bool KeepAside(const std::string& path, const std::string& aside, std::string* why);

// Makes a rename or a new file in `path`'s folder durable.
void SyncParentDirectory(const std::string& path);

// True when `path` (or, if absent, its folder) cannot be written because of its mode or a
// read-only mount, as opposed to a full disk or a failing device.
bool IsReadOnlyLocation(const std::string& path);
// True when the file system holding `path` has no free block left for this process.
bool IsDiskFull(const std::string& path);

// A SQLite URI for `path` that opens it read-only and never touches any file beside it.
std::string ImmutableUri(const std::string& path);

}  // namespace engine::prefs_internal
