// Checked reads of recipe JSON: an absent key keeps the default, a value of the wrong type or
// an unknown key is an error naming its place ("MenuMusic.json/tracks/2/gain").
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace engine::audio::synth {

// Only the names on this one level are compared, so a nested object needs its own call. Pass an
// object: calling key() on the elements of an array throws.
inline bool CheckKeys(const nlohmann::json& j, const std::string& where,
                      std::initializer_list<std::string_view> known, std::string& error) {
  for (auto it = j.begin(); it != j.end(); ++it) {
    bool found = false;
    for (std::string_view k : known) found = found || k == it.key();
    if (!found) {
      error = where + ": unknown key \"" + it.key() + "\"";
      return false;
    }
  }
  return true;
}

// True means "no type error", not "key present". `out` is written only when a value is read, so
// callers preload it with the default. find() on a non-object reports nothing found, which reads
// as an absent key.
inline bool ReadFloat(const nlohmann::json& j, const char* key, const std::string& where,
                      float& out, std::string& error) {
  auto it = j.find(key);
  if (it == j.end()) return true;
  // The comma operator sets the message first and then yields false as the return value. Integers
  // pass too, since is_number covers both.
  if (!it->is_number()) return error = where + "/" + key + ": expected a number", false;
  out = it->get<float>();
  return true;
}

inline bool ReadInt(const nlohmann::json& j, const char* key, const std::string& where, int& out,
                    std::string& error) {
  auto it = j.find(key);
  if (it == j.end()) return true;
  // Stricter than ReadFloat: 4 passes, but 4.0 is stored as floating point and is refused rather
  // than truncated.
  if (!it->is_number_integer()) return error = where + "/" + key + ": expected an integer", false;
  out = it->get<int>();
  return true;
}

inline bool ReadBool(const nlohmann::json& j, const char* key, const std::string& where, bool& out,
                     std::string& error) {
  auto it = j.find(key);
  if (it == j.end()) return true;
  if (!it->is_boolean()) return error = where + "/" + key + ": expected true or false", false;
  out = it->get<bool>();
  return true;
}

inline bool ReadString(const nlohmann::json& j, const char* key, const std::string& where,
                       std::string& out, std::string& error) {
  auto it = j.find(key);
  if (it == j.end()) return true;
  if (!it->is_string()) return error = where + "/" + key + ": expected a string", false;
  out = it->get<std::string>();
  return true;
}

}  // namespace engine::audio::synth
