#include "engine/prefs/pref_store.h"

#include <bit>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <utility>

#include "engine/core/log.h"
#include "engine/prefs/pref_db.h"

namespace engine {

using prefs_internal::PrefDb;
using prefs_internal::PrefMap;
using prefs_internal::PrefValue;
using Clock = std::chrono::steady_clock;

namespace {

using prefs_internal::DbAccess;
using prefs_internal::OpenResult;

// Batches a burst of frames (a settings screen, a race result) into one transaction while
// keeping every change well inside the one-second bound on reaching disk.
constexpr auto kWriteDelay = std::chrono::milliseconds(250);
// After a failed write, wait longer so a broken disk does not cost a retry every frame.
constexpr auto kRetryDelay = std::chrono::seconds(1);
// How often a store that cannot write tries to open its file for writing again.
constexpr auto kReopenDelay = std::chrono::seconds(2);

// Bitwise for floats, so -0.0 and NaN payloads count as changes like any other value.
bool SameValue(const PrefValue& a, const PrefValue& b) {
  if (a.index() != b.index()) return false;
  if (const float* fa = std::get_if<float>(&a))
    return std::bit_cast<uint32_t>(*fa) == std::bit_cast<uint32_t>(std::get<float>(b));
  return a == b;
}

PrefPersistence PersistenceOf(DbAccess access) {
  switch (access) {
    case DbAccess::kWritable:
      return PrefPersistence::kWritable;
    case DbAccess::kReadOnly:
      return PrefPersistence::kReadOnly;
    case DbAccess::kPaused:
      return PrefPersistence::kPaused;
    case DbAccess::kNone:
      break;
  }
  return PrefPersistence::kMemoryOnly;
}

void LogOpen(const OpenResult& result) {
  for (const std::string& line : result.errors) log::Error(line);
  if (!result.info.empty()) log::Info(result.info);
}

}  // namespace

struct PrefStore::Impl {
  std::string path;
  std::atomic<PrefPersistence> persistence{PrefPersistence::kMemoryOnly};

  mutable std::mutex state_mutex;  // guards everything up to `stop`
  std::condition_variable wake;    // writer waits here for changes, due times and stop
  PrefMap values;                  // what gets read: always the latest set
  PrefMap staged;                  // set since the last hand-over: the group being made
  int group_depth = 0;             // explicit groups open
  PrefMap pending;                 // whole groups handed over, not yet committed
  Clock::time_point write_due;     // when the writer should commit `pending`
  bool stop = false;

  // Serialises taking a batch and committing it, so an older batch can never be committed
  // after a newer one. Lock order: write_mutex, then state_mutex.
  std::mutex write_mutex;
  std::unique_ptr<PrefDb> db;  // guarded by write_mutex; null while the file takes no writes
  bool write_failing = false;  // guarded by write_mutex; one error line per failure streak

  std::thread writer;

  bool FileBound() const { return persistence.load() != PrefPersistence::kMemoryOnly; }

  template <typename T>
  T Get(std::string_view key) const {
    std::lock_guard lock(state_mutex);
    auto it = values.find(key);
    if (it == values.end()) return T{};
    if (const T* value = std::get_if<T>(&it->second)) return *value;
    return T{};
  }

  void Set(std::string_view key, PrefValue value) {
    std::lock_guard lock(state_mutex);
    auto it = values.find(key);
    if (it == values.end()) {
      values.emplace(std::string(key), value);
    } else {
      // Game code often re-applies the same setting every frame; that must not cost a write.
      if (SameValue(it->second, value)) return;
      it->second = value;
    }
    if (FileBound()) staged.insert_or_assign(std::string(key), std::move(value));
  }

  // Moves the group being made into `pending`. Caller holds state_mutex.
  void HandOver() {
    if (staged.empty()) return;
    const bool was_idle = pending.empty();
    for (auto& [key, value] : staged) pending.insert_or_assign(key, std::move(value));
    staged.clear();
    if (was_idle) {
      write_due = Clock::now() + kWriteDelay;
      wake.notify_one();
    }
  }

  // Opens the file for writing again after a read-only or paused start. Caller holds
  // write_mutex.
  bool Reopen() {
    PrefMap on_disk;  // the map in memory stays what counts; it holds everything loaded
    OpenResult result = PrefDb::Open(path, &on_disk);
    if (!result.db) return false;
    for (const std::string& line : result.errors) log::Error(line);
    log::Info("prefs: " + path + " takes writes again; saving the changes kept in memory");
    db = std::move(result.db);
    persistence.store(PrefPersistence::kWritable);
    return true;
  }

  // Commits everything pending; true when nothing is left unwritten.
  bool WritePending() {
    std::lock_guard write_lock(write_mutex);
    if (!db) {
      std::lock_guard lock(state_mutex);
      if (pending.empty()) return true;
    }
    if (!db && !Reopen()) {
      std::lock_guard lock(state_mutex);
      write_due = Clock::now() + kReopenDelay;
      return false;
    }
    PrefMap batch;
    {
      std::lock_guard lock(state_mutex);
      batch.swap(pending);
    }
    if (batch.empty()) return true;

    std::string error;
    if (db->Write(batch, &error)) {
      if (write_failing) log::Info("prefs: writing " + path + " works again");
      write_failing = false;
      return true;
    }
    {
      std::lock_guard lock(state_mutex);
      // merge() keeps keys already pending, so values set during the write stay newest.
      pending.merge(batch);
      // Back off even if newer changes were due sooner: the disk just refused a write.
      write_due = Clock::now() + kRetryDelay;
    }
    if (!write_failing) {
      log::Error("prefs: cannot write " + path + " (" + error +
                 "); changes stay in memory and will be retried");
    }
    write_failing = true;
    return false;
  }

  void WriterLoop() {
    std::unique_lock lock(state_mutex);
    while (!stop) {
      if (pending.empty()) {
        wake.wait(lock);
      } else if (Clock::now() < write_due) {
        wake.wait_until(lock, write_due);
      } else {
        lock.unlock();
        WritePending();
        lock.lock();
      }
    }
  }
};

PrefStore::PrefStore() : impl_(std::make_unique<Impl>()) {}

PrefStore::PrefStore(const std::string& path) : impl_(std::make_unique<Impl>()) {
  impl_->path = path;
  OpenResult result = PrefDb::Open(path, &impl_->values);
  LogOpen(result);
  impl_->db = std::move(result.db);
  impl_->persistence.store(PersistenceOf(result.access));
  if (impl_->FileBound()) impl_->writer = std::thread([impl = impl_.get()] { impl->WriterLoop(); });
}

PrefStore::~PrefStore() {
  if (impl_->writer.joinable()) {
    {
      std::lock_guard lock(impl_->state_mutex);
      impl_->stop = true;
    }
    impl_->wake.notify_all();
    impl_->writer.join();
  }
  {
    // A group still open now will never be closed; its sets are saved like any other.
    std::lock_guard lock(impl_->state_mutex);
    impl_->group_depth = 0;
  }
  Flush();
}

bool PrefStore::HasKey(std::string_view key) const {
  return TypeOf(key).has_value();
}

std::optional<PrefType> PrefStore::TypeOf(std::string_view key) const {
  std::lock_guard lock(impl_->state_mutex);
  auto it = impl_->values.find(key);
  if (it == impl_->values.end()) return std::nullopt;
  return static_cast<PrefType>(it->second.index());
}

int32_t PrefStore::GetInt(std::string_view key) const {
  return impl_->Get<int32_t>(key);
}
float PrefStore::GetFloat(std::string_view key) const {
  return impl_->Get<float>(key);
}
std::string PrefStore::GetString(std::string_view key) const {
  return impl_->Get<std::string>(key);
}

void PrefStore::SetInt(std::string_view key, int32_t value) {
  impl_->Set(key, value);
}
void PrefStore::SetFloat(std::string_view key, float value) {
  impl_->Set(key, value);
}
void PrefStore::SetString(std::string_view key, std::string_view value) {
  impl_->Set(key, std::string(value));
}

void PrefStore::CloseGroup() {
  std::lock_guard lock(impl_->state_mutex);
  if (impl_->group_depth == 0) impl_->HandOver();
}

void PrefStore::BeginGroup() {
  std::lock_guard lock(impl_->state_mutex);
  ++impl_->group_depth;
}

void PrefStore::EndGroup() {
  std::lock_guard lock(impl_->state_mutex);
  if (impl_->group_depth > 0) --impl_->group_depth;
}

bool PrefStore::Flush() {
  if (!impl_->FileBound()) return false;
  {
    std::lock_guard lock(impl_->state_mutex);
    if (impl_->group_depth == 0) impl_->HandOver();
  }
  return impl_->WritePending() && impl_->persistence.load() == PrefPersistence::kWritable;
}

std::vector<PrefEntry> PrefStore::Entries() const {
  std::lock_guard lock(impl_->state_mutex);
  std::vector<PrefEntry> entries;
  entries.reserve(impl_->values.size());
  for (const auto& [key, value] : impl_->values) {
    PrefEntry& entry = entries.emplace_back();
    entry.key = key;
    entry.type = static_cast<PrefType>(value.index());
    if (const int32_t* i = std::get_if<int32_t>(&value)) entry.i = *i;
    if (const float* f = std::get_if<float>(&value)) entry.f = *f;
    if (const std::string* s = std::get_if<std::string>(&value)) entry.s = *s;
  }
  return entries;
}

bool PrefStore::IsPersistent() const {
  return impl_->FileBound();
}

PrefPersistence PrefStore::Persistence() const {
  return impl_->persistence.load();
}

const std::string& PrefStore::Path() const {
  return impl_->path;
}

std::string PrefsPathProblem(const std::string& path) {
  return prefs_internal::StorePathProblem(path);
}

std::string DefaultPrefsPath() {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  if (xdg && xdg[0] == '/') return std::string(xdg) + "/truckrace/prefs.db";
  const char* home = std::getenv("HOME");
  if (home && home[0] != '\0') return std::string(home) + "/.local/share/truckrace/prefs.db";
  return "./prefs.db";
}

PrefStore& PrefStore::Of(Engine& engine) {
  if (PrefStore* store = engine.GetSystem<PrefStore>()) return *store;
  return engine.Own<PrefStore>();
}

}  // namespace engine
