/*
 * Inspects the files that make up one SQLite store and sets them aside, using plain POSIX calls.
 * To retire a store, a name from UnusedAsideName goes to KeepAside, which secures the main file
 * first, then moves the companions and syncs the folder. The remaining functions classify a path
 * or its folder, or build a URI, without changing anything on disk. No state is kept between
 * calls, so an answer holds only for the moment it was taken.
 */
#include "engine/prefs/pref_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <system_error>

#include "engine/prefs/pref_db.h"

namespace engine::prefs_internal {
namespace {

namespace fs = std::filesystem;

// A bare name such as "prefs.db" has an empty parent path, which the system calls would reject, so
// it becomes ".".
std::string ParentOf(const std::string& path) {
  fs::path parent = fs::path(path).parent_path();
  return parent.empty() ? std::string(".") : parent.string();
}

// Copies `from` to a new file `to` and syncs it; the new file is removed on failure.
bool CopyFile(const std::string& from, const std::string& to, std::string* why) {
  int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) {
    *why = std::strerror(errno);
    return false;
  }
  // O_EXCL refuses an existing `to`, so the unlink on failure below can only remove a file that
  // this call created.
  int out = open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (out < 0) {
    *why = std::strerror(errno);
    close(in);
    return false;
  }
  char buffer[1 << 16];
  bool ok = true;
  for (;;) {
    ssize_t n = read(in, buffer, sizeof(buffer));
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      ok = false;
      break;
    }
    // A write may take fewer bytes than asked: if 40000 of 65536 go out, the next turn starts at
    // buffer + 40000 with 25536 left.
    for (ssize_t done = 0; done < n && ok;) {
      ssize_t w = write(out, buffer + done, static_cast<size_t>(n - done));
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) ok = false;
      done += w > 0 ? w : 0;
    }
    if (!ok) break;
  }
  if (ok && fsync(out) != 0) ok = false;
  // Read errno before close and unlink, as either may overwrite it.
  if (!ok) *why = std::strerror(errno);
  close(in);
  close(out);
  if (!ok) unlink(to.c_str());
  return ok;
}

}  // namespace

// An empty result means no problem. stat follows links, so a symlink to a regular file passes.
std::string StorePathProblem(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return "";  // absent (or unreachable: opening will say)
  if (S_ISREG(st.st_mode)) return "";
  if (S_ISDIR(st.st_mode)) return "it is a directory";
  if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) return "it is a device";
  if (S_ISFIFO(st.st_mode)) return "it is a pipe";
  if (S_ISSOCK(st.st_mode)) return "it is a socket";
  return "it is not a regular file";
}

bool IsRegularFile(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// lstat does not follow links, so a dangling symlink still counts as existing.
bool Exists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

std::string UnusedAsideName(const std::string& path) {
  const std::string base = path + ".corrupt-" + std::to_string(std::time(nullptr));
  auto taken = [](const std::string& candidate) {
    if (Exists(candidate)) return true;
    for (const char* suffix : kCompanionSuffixes)
      if (Exists(candidate + suffix)) return true;
    return false;
  };
  // A rename silently replaces its target, so pick a name that nothing holds yet.
  std::string name = base;
  // If "prefs.db.corrupt-1700000000" or one of its companions is taken, the next candidate ends in
  // "-2", then "-3".
  for (int n = 2; taken(name); ++n) name = base + "-" + std::to_string(n);
  return name;
}

// A failure on the main file returns before any companion has moved; a later failure leaves the
// finished steps in place.
bool KeepAside(const std::string& path, const std::string& aside, std::string* why) {
  if (link(path.c_str(), aside.c_str()) != 0 && !CopyFile(path, aside, why)) {
    *why = "cannot keep a copy as " + aside + ": " + *why;
    return false;
  }
  for (const char* suffix : kCompanionSuffixes) {
    if (!Exists(path + suffix)) continue;
    if (std::rename((path + suffix).c_str(), (aside + suffix).c_str()) != 0) {
      *why = "cannot move " + path + suffix + " aside: " + std::strerror(errno);
      return false;
    }
  }
  SyncParentDirectory(path);
  return true;
}

// Best effort: a folder that cannot be opened or synced is not reported to the caller.
void SyncParentDirectory(const std::string& path) {
  int fd = open(ParentOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

bool IsReadOnlyLocation(const std::string& path) {
  const std::string parent = ParentOf(path);
  struct statvfs vfs;
  if (statvfs(parent.c_str(), &vfs) == 0 && (vfs.f_flag & ST_RDONLY)) return true;
  if (Exists(path) && access(path.c_str(), W_OK) != 0) return true;
  // SQLite needs to create its -wal and -shm files beside the store.
  return access(parent.c_str(), W_OK) != 0;
}

bool IsDiskFull(const std::string& path) {
  struct statvfs vfs;
  // f_bavail leaves out blocks reserved for privileged processes. A failed statvfs counts as not
  // full.
  return statvfs(ParentOf(path).c_str(), &vfs) == 0 && vfs.f_bavail == 0;
}

std::string ImmutableUri(const std::string& path) {
  std::string uri = "file:";
  for (unsigned char c : path) {
    // '?' and '#' would end the path part of the URI and '%' would start an escape, so "a#1"
    // becomes "a%231". The unsigned loop variable keeps bytes from 0x80 up at two hex digits,
    // which fits `hex` with its '%' and final NUL.
    if (c == '%' || c == '?' || c == '#' || c < 0x20 || c >= 0x7f) {
      char hex[4];
      std::snprintf(hex, sizeof(hex), "%%%02X", c);
      uri += hex;
    } else {
      uri += static_cast<char>(c);
    }
  }
  return uri + "?immutable=1";
}

}  // namespace engine::prefs_internal
