// The kill test: a child process plays a career on the store (race results, truck purchases,
// settings) and is killed with SIGKILL at random moments, again and again on the same file.
// After every kill the parent opens the file and checks that nothing flushed was lost and
// that no group of sets was committed in part.
//
//   prefs_kill [KILLS] [SEED]     (CI runs 200 kills; the full figure is 1000)
//
// Each group carries its number in "seq"; its keys take values that depend only on the seed
// and the group numbers, so the whole store after group K is known exactly: replaying
// groups 1..K must give the file's contents key for key. A torn group shows as a difference.
// Bursts are aimed at the writer's due time: after a group, the child waits about the
// writer's delay, so the next group's sets straddle the moment the writer wakes.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <variant>

#include "engine/core/log.h"
#include "engine/prefs/pref_store.h"

namespace {

using engine::PrefStore;
using Value = std::variant<int32_t, float, std::string>;
using State = std::map<std::string, Value>;

uint64_t Mix(uint64_t seed, uint64_t n) {
  uint64_t z = seed * 0x9e3779b97f4a7c15ull + n;
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
  return z ^ (z >> 31);
}

int32_t IntOf(const State& s, const std::string& key) {
  auto it = s.find(key);
  return it == s.end() ? 0 : std::get<int32_t>(it->second);
}

// The sets of group `g`, as (key, value) in the order they are made; `frames_apart` marks
// the set after which a purchase closes its first frame.
struct Group {
  std::vector<std::pair<std::string, Value>> sets;
  size_t frame_split = 0;  // 0: one frame; else an explicit group over two frames
};

Group MakeGroup(uint64_t seed, int32_t g, const State& before) {
  Group group;
  const uint64_t h = Mix(seed, static_cast<uint64_t>(g));
  auto set = [&](const std::string& key, Value v) { group.sets.emplace_back(key, std::move(v)); };
  const int kind = static_cast<int>(h % 10);
  if (kind < 6) {  // a race result: the seed group and the totals
    const int race = 1 + static_cast<int>((h >> 8) % 20);
    const std::string r = "race_no" + std::to_string(race);
    const int32_t money = static_cast<int32_t>(100 + (h >> 16) % 1500);
    const int32_t xp = static_cast<int32_t>(10 + (h >> 28) % 1000);
    set(r, int32_t{race});
    set(r + "unlockxp", int32_t{race * 100});
    set(r + "currentmedalid", int32_t{1 + static_cast<int32_t>((h >> 40) % 5)});
    set(r + "currentmedal", std::string("GOLD"));
    set(r + "besttime", static_cast<float>(60 + (h >> 44) % 120) + 0.5f);
    set("race_time", static_cast<float>(g) + 0.25f);
    set("money_earned", money);
    set("driver_xp", xp);
    set("total_money", IntOf(before, "total_money") + money);
    set("total_driverxp", IntOf(before, "total_driverxp") + xp);
  } else if (kind < 8) {  // a purchase: the money taken, the truck granted, in two frames
    const int truck = 1 + static_cast<int>((h >> 8) % 8);
    const int32_t price = static_cast<int32_t>(500 + (h >> 16) % 5000);
    set("total_money", IntOf(before, "total_money") - price);
    set("purchases", IntOf(before, "purchases") + 1);
    group.frame_split = group.sets.size();
    set("truck_no" + std::to_string(truck) + "available", std::string("true"));
    set("selectedtruckid", int32_t{truck});
  } else {  // settings
    set("soundvolume", static_cast<float>((h >> 8) % 101) / 100.0f);
    set("speedometer_type", std::string(h & 0x100 ? "km/h" : "mile/h"));
  }
  set("seq", g);
  return group;
}

void Apply(const Group& group, State* state) {
  for (const auto& [key, value] : group.sets) (*state)[key] = value;
}

State Replay(uint64_t seed, int32_t groups) {
  State state;
  for (int32_t g = 1; g <= groups; ++g) Apply(MakeGroup(seed, g, state), &state);
  return state;
}

State Read(const PrefStore& store) {
  State state;
  for (const engine::PrefEntry& e : store.Entries()) {
    switch (e.type) {
      case engine::PrefType::kInt:
        state[e.key] = e.i;
        break;
      case engine::PrefType::kFloat:
        state[e.key] = e.f;
        break;
      case engine::PrefType::kString:
        state[e.key] = e.s;
        break;
    }
  }
  return state;
}

// The child: continues the career from what the file holds, until it is killed.
[[noreturn]] void PlayCareer(const std::string& path, uint64_t seed, int report_fd) {
  PrefStore store(path);
  if (store.Persistence() != engine::PrefPersistence::kWritable) _exit(3);
  State state = Read(store);
  std::mt19937 random(static_cast<unsigned>(Mix(seed, getpid())));
  auto sleep_ms = [](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); };
  for (int32_t g = IntOf(state, "seq") + 1;; ++g) {
    Group group = MakeGroup(seed, g, state);
    if (group.frame_split) store.BeginGroup();
    for (size_t i = 0; i < group.sets.size(); ++i) {
      if (group.frame_split && i == group.frame_split) store.CloseGroup();  // a frame ends
      const auto& [key, value] = group.sets[i];
      if (const int32_t* v = std::get_if<int32_t>(&value)) store.SetInt(key, *v);
      if (const float* v = std::get_if<float>(&value)) store.SetFloat(key, *v);
      if (const std::string* v = std::get_if<std::string>(&value)) store.SetString(key, *v);
      sleep_ms(1);  // a burst that takes time, so the writer can wake inside it
    }
    if (group.frame_split) store.EndGroup();
    store.CloseGroup();
    Apply(group, &state);
    if (random() % 6 == 0 && store.Flush()) {
      if (write(report_fd, &g, sizeof(g)) != sizeof(g)) _exit(4);
    }
    // Aim the next burst at the writer's due time (about 0.25 s after this hand-over).
    const int pause = random() % 3;
    sleep_ms(pause == 0 ? 0 : pause == 1 ? 238 + static_cast<int>(random() % 12) : 5);
  }
}

}  // namespace

int main(int argc, char** argv) {
  const int kills = argc > 1 ? std::atoi(argv[1]) : 200;
  const uint64_t seed = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 1;
  engine::log::SetStderrEnabled(false);
  char dir_template[] = "/tmp/prefs_kill.XXXXXX";
  if (!mkdtemp(dir_template)) return 2;
  const std::string dir = dir_template;
  const std::string path = dir + "/prefs.db";
  std::mt19937 random(static_cast<unsigned>(seed));

  int losses = 0, torn = 0, bad_opens = 0;
  int32_t last_flushed = 0, committed = 0;
  for (int kill_no = 1; kill_no <= kills; ++kill_no) {
    int fds[2];
    if (pipe(fds) != 0) return 2;
    pid_t pid = fork();
    if (pid < 0) return 2;
    if (pid == 0) {
      close(fds[0]);
      PlayCareer(path, seed, fds[1]);
    }
    close(fds[1]);
    // Anywhere from the child's first instant (opening the file) to well into its play.
    std::this_thread::sleep_for(std::chrono::milliseconds(random() % 700));
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    int32_t report;
    while (read(fds[0], &report, sizeof(report)) == sizeof(report)) last_flushed = report;
    close(fds[0]);
    if (!WIFSIGNALED(status)) {
      std::printf("kill %d: the child ended by itself (status %d)\n", kill_no, status);
      ++bad_opens;
      continue;
    }

    engine::log::ClearCapture();
    PrefStore store(path);
    bool clean = store.Persistence() == engine::PrefPersistence::kWritable;
    for (const engine::LogLine& line : engine::log::CapturedLines())
      if (line.level == engine::LogLevel::kError) clean = false;
    if (!clean) {
      std::printf("kill %d: the store did not open cleanly\n", kill_no);
      ++bad_opens;
    }
    committed = store.GetInt("seq");
    if (committed < last_flushed) {
      std::printf("kill %d: group %d was flushed but the file holds only %d\n", kill_no,
                  last_flushed, committed);
      ++losses;
    }
    if (Read(store) != Replay(seed, committed)) {
      std::printf("kill %d: the file does not match groups 1..%d exactly: a group is torn\n",
                  kill_no, committed);
      ++torn;
    }
  }
  std::filesystem::remove_all(dir);
  std::printf(
      "prefs kill test: %d kills, %d groups committed, %d flushed groups lost, "
      "%d half-committed groups, %d unclean opens\n",
      kills, committed, losses, torn, bad_opens);
  return losses + torn + bad_opens == 0 ? 0 : 1;
}
