/*
 * Reads integers from the preference store and forces them into range. ReadAsInteger converts
 * whatever type is stored and records why, then ReadSavedCount clamps the result and writes it
 * back if anything had to change, so the next read finds a valid integer.
 */
#include "endless/store/saved_values.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <sstream>
#include <string>

#include "endless/game/keys.h"
#include "engine/core/log.h"
#include "engine/prefs/pref_store.h"

namespace endless::store {

namespace {

// Reads `key` as an integer; `why` is filled when the stored form had to be converted.
int64_t ReadAsInteger(engine::PrefStore& prefs, std::string_view key, std::string& why) {
  // The type is dereferenced unchecked, so the key must exist; ReadSavedCount tests that first.
  switch (*prefs.TypeOf(key)) {
    case engine::PrefType::kInt:
      return prefs.GetInt(key);
    case engine::PrefType::kFloat: {
      const float f = prefs.GetFloat(key);
      std::ostringstream text;
      text << f;
      why = "a float (" + text.str() + ")";
      if (!std::isfinite(f)) return 0;
      // Bounded before the cast, because converting a value beyond the int64_t range is undefined.
      // The bound lies far above any int32_t limit, so the caller's clamp still decides; 2.9
      // becomes 2 and -2.9 becomes -2.
      return static_cast<int64_t>(std::clamp<double>(std::trunc(f), -1e12, 1e12));
    }
    case engine::PrefType::kString: {
      const std::string s = prefs.GetString(key);
      why = "a string (\"" + s + "\")";
      int64_t v = 0;
      auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
      // The whole string must parse: "42" gives 42, while "4.5" and numbers too large for int64_t
      // give 0.
      return ec == std::errc() && end == s.data() + s.size() ? v : 0;
    }
  }
  return 0;
}

}  // namespace

int32_t ReadSavedCount(engine::PrefStore& prefs, std::string_view key, int32_t max) {
  if (!prefs.HasKey(key)) return 0;
  std::string why;
  const int64_t raw = ReadAsInteger(prefs, key, why);
  // A negative max counts as 0, which keeps the clamp's bounds in order.
  const int64_t limit = std::max<int32_t>(max, 0);
  const int64_t value = std::clamp<int64_t>(raw, 0, limit);
  // A converted value is rewritten even when it is in range, so that it is stored as an integer
  // from then on.
  if (why.empty() && value == raw) return static_cast<int32_t>(value);
  if (why.empty())
    why =
        std::to_string(raw) + (raw < 0 ? " (negative)" : " (above " + std::to_string(limit) + ")");
  engine::log::Warning("Saved value of " + std::string(key) + " is " + why + "; using " +
                       std::to_string(value));
  prefs.SetInt(key, static_cast<int32_t>(value));
  return static_cast<int32_t>(value);
}

int32_t ReadCredits(engine::PrefStore& prefs) {
  return ReadSavedCount(prefs, kTotalCreditsKey, std::numeric_limits<int32_t>::max());
}

}  // namespace endless::store
