// Every named message and operation the shipped game uses must exist on a registered
// component: a message nobody handles, or a delayed call of a misspelt name, silently does
// nothing. The names come from the bindings of every shipped scene and prefab and from the
// string names game code passes to SendMessage, SendMessageTo, Invoke, InvokeRepeating and
// CancelInvoke.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/register_components.h"
#include "engine/core/registry.h"

namespace {

namespace fs = std::filesystem;

struct NameUse {
  std::string where;      // file:line, or file and JSON pointer
  std::string name;       // message or operation
  std::string component;  // the type a binding names; "" = any registered type
};

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

bool IsIdentifierChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

// Calls `visit(start, end)` for every identifier of `text` (a maximal run of word characters
// that starts with a letter or '_').
template <class Visit>
void ForEachIdentifier(const std::string& text, Visit visit) {
  for (size_t i = 0; i < text.size();) {
    if (!IsIdentifierChar(text[i])) {
      ++i;
      continue;
    }
    size_t end = i;
    while (end < text.size() && IsIdentifierChar(text[end])) ++end;
    if (!std::isdigit(static_cast<unsigned char>(text[i]))) visit(i, end);
    i = end;
  }
}

size_t SkipSpaces(const std::string& text, size_t i) {
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  return i;
}

// The string constants a file defines (`kName = "text"`), for calls that name one.
std::map<std::string, std::string> StringConstants(const std::string& text) {
  std::map<std::string, std::string> out;
  ForEachIdentifier(text, [&](size_t start, size_t end) {
    if (text[start] != 'k') return;
    size_t i = SkipSpaces(text, end);
    if (i >= text.size() || text[i] != '=') return;
    i = SkipSpaces(text, i + 1);
    if (i >= text.size() || text[i] != '"') return;
    const size_t close = text.find('"', i + 1);
    if (close != std::string::npos)
      out[text.substr(start, end - start)] = text.substr(i + 1, close - i - 1);
  });
  return out;
}

// The comma-separated arguments of the call whose '(' is at `open`, trimmed.
std::vector<std::string> CallArguments(const std::string& text, size_t open) {
  std::vector<std::string> args;
  std::string current;
  int depth = 0;
  bool in_string = false;
  for (size_t i = open + 1; i < text.size(); ++i) {
    char c = text[i];
    if (in_string) {
      current += c;
      if (c == '\\' && i + 1 < text.size())
        current += text[++i];
      else if (c == '"')
        in_string = false;
      continue;
    }
    if (c == '"') in_string = true;
    if (c == '(' || c == '[' || c == '{') ++depth;
    if ((c == ')' || c == ']' || c == '}') && depth-- == 0) break;
    if (c == ',' && depth == 0) {
      args.push_back(current);
      current.clear();
      continue;
    }
    current += c;
  }
  args.push_back(current);
  for (std::string& a : args) {
    a.erase(0, a.find_first_not_of(" \t\n"));
    a.erase(a.find_last_not_of(" \t\n") + 1);
  }
  return args;
}

// The name an argument gives: a string literal, or a constant of the file or its header.
bool NameOf(const std::string& arg, const std::map<std::string, std::string>& constants,
            std::string& name) {
  if (arg.size() >= 2 && arg.front() == '"' && arg.back() == '"') {
    name = arg.substr(1, arg.size() - 2);
    return true;
  }
  std::string id = arg.substr(arg.rfind(':') == std::string::npos ? 0 : arg.rfind(':') + 1);
  auto it = constants.find(id);
  if (it == constants.end()) return false;
  name = it->second;
  return true;
}

// Message and operation names passed by name in C++ source `text`.
std::vector<NameUse> SourceUses(const std::string& text, const std::string& file,
                                const std::map<std::string, std::string>& constants) {
  std::vector<NameUse> out;
  static const std::set<std::string> kCalls = {"SendMessageTo", "SendMessage", "InvokeRepeating",
                                               "Invoke", "CancelInvoke"};
  ForEachIdentifier(text, [&](size_t start, size_t end) {
    const std::string fn = text.substr(start, end - start);
    const size_t open = SkipSpaces(text, end);
    if (!kCalls.count(fn) || open >= text.size() || text[open] != '(') return;
    const size_t line_start = text.rfind('\n', start) + 1;
    if (text.compare(line_start, std::string::npos, "//", 0) == 0 ||
        text.substr(line_start, start - line_start).find("//") != std::string::npos)
      return;  // a comment
    std::vector<std::string> args = CallArguments(text, open);
    // SendMessage(target, name, ...), SendMessageTo(object name, name, ...); the Invoke
    // family takes the name first on a component, second on the engine (component, name).
    std::vector<size_t> candidates;
    if (fn.rfind("SendMessage", 0) == 0)
      candidates = {1};
    else
      candidates = {0, 1};
    for (size_t i : candidates) {
      std::string name;
      if (i < args.size() && NameOf(args[i], constants, name)) {
        int line = static_cast<int>(std::count(text.begin(), text.begin() + start, '\n')) + 1;
        out.push_back({file + ":" + std::to_string(line), name, ""});
        break;
      }
    }
  });
  return out;
}

// Operation names bound in a scene or prefab: every object with an "operation".
void BindingUses(const nlohmann::json& j, const std::string& file, const std::string& pointer,
                 std::vector<NameUse>& out) {
  if (j.is_object()) {
    auto op = j.find("operation");
    if (op != j.end() && op->is_string()) {
      auto component = j.find("component");
      out.push_back(
          {file + " at " + (pointer.empty() ? "/" : pointer), op->get<std::string>(),
           component != j.end() && component->is_string() ? component->get<std::string>() : ""});
    }
    for (auto it = j.begin(); it != j.end(); ++it)
      BindingUses(*it, file, pointer + "/" + it.key(), out);
  } else if (j.is_array()) {
    for (size_t i = 0; i < j.size(); ++i)
      BindingUses(j[i], file, pointer + "/" + std::to_string(i), out);
  }
}

// The uses whose name no registered component type (or not the one named) handles.
std::vector<std::string> Unhandled(const std::vector<NameUse>& uses) {
  const engine::Registry& registry = engine::Registry::Global();
  const std::vector<std::string> types = registry.TypeNames();
  std::vector<std::string> out;
  for (const NameUse& use : uses) {
    bool handled = false;
    if (!use.component.empty()) {
      const engine::ComponentType* type = registry.Find(use.component);
      handled = type && type->FindOperation(use.name);
    } else {
      for (const std::string& t : types)
        if (registry.Find(t)->FindOperation(use.name)) handled = true;
    }
    if (!handled)
      out.push_back(use.where + ": \"" + use.name + "\"" +
                    (use.component.empty() ? "" : " on " + use.component));
  }
  return out;
}

class MessageNames : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { app::RegisterComponents(); }
};

TEST_F(MessageNames, AMisspeltNameInCodeOrSceneIsReported) {
  const std::string code = R"(
    engine().SendMessageTo("menuman", "PauseGame");
    engine().SendMessageTo("menuman", "PauseGmae");
    // engine().SendMessageTo("menuman", "InACommentNotCounted");
    engine().SendMessage(truck_panels[n - 1], "OnTruckbuy", engine::Value(Find("a", "b")));
    Invoke("StartRace", startdelaytime);
    Invoke("StartRaec", 1.0f);
    engine().Invoke(*this, "CallGameovermenu", 1.5f, 0);
    CancelInvoke(kWrong);
    SendMessageTo(kRewardTarget, kRewardMessage);
    CancelInvoke();
  )";
  std::vector<NameUse> uses = SourceUses(
      code, "fixture.cpp", {{"kWrong", "NoSuchOperation"}, {"kRewardMessage", "Watched_video"}});
  std::vector<std::string> names;
  for (const NameUse& u : uses) names.push_back(u.name);
  EXPECT_EQ(names, (std::vector<std::string>{"PauseGame", "PauseGmae", "OnTruckbuy", "StartRace",
                                             "StartRaec", "CallGameovermenu", "NoSuchOperation",
                                             "Watched_video"}));
  EXPECT_EQ(Unhandled(uses), (std::vector<std::string>{"fixture.cpp:3: \"PauseGmae\"",
                                                       "fixture.cpp:7: \"StartRaec\"",
                                                       "fixture.cpp:9: \"NoSuchOperation\""}));

  std::vector<NameUse> bound;
  BindingUses(nlohmann::json::parse(R"({"objects": [{"components": [{"type": "Button",
      "on_click": [{"target": "menuman", "component": "Menuman", "operation": "StartRacebut"},
                   {"target": "menuman", "component": "Menuman", "operation": "Resumegame"},
                   {"target": "game_man", "operation": "Resumegame"}]}]}]})"),
              "scene.json", "", bound);
  EXPECT_EQ(Unhandled(bound),
            (std::vector<std::string>{
                "scene.json at /objects/0/components/0/on_click/1: \"Resumegame\" on Menuman"}));
}

TEST_F(MessageNames, EveryNameTheShippedGameUsesIsHandled) {
  const fs::path root = TRUCK_SOURCE_ROOT;
  std::vector<NameUse> uses;
  size_t scenes = 0;
  for (const fs::path& dir : {root / "content/scenes", root / "content/prefabs"}) {
    for (const auto& entry : fs::recursive_directory_iterator(dir)) {
      if (entry.path().extension() != ".json") continue;
      ++scenes;
      const std::string rel = fs::relative(entry.path(), root).string();
      BindingUses(nlohmann::json::parse(ReadFile(entry.path())), rel, "", uses);
    }
  }
  const size_t bindings = uses.size();
  for (const char* folder : {"state", "tracks", "vehicles", "race", "menus", "ads", "endless"}) {
    if (!fs::exists(root / folder)) continue;
    for (const auto& entry : fs::recursive_directory_iterator(root / folder)) {
      if (entry.path().extension() != ".cpp" && entry.path().extension() != ".h") continue;
      fs::path header = entry.path();
      header.replace_extension(".h");
      std::map<std::string, std::string> constants = StringConstants(ReadFile(entry.path()));
      if (fs::exists(header)) constants.merge(StringConstants(ReadFile(header)));
      std::vector<NameUse> found =
          SourceUses(ReadFile(entry.path()), fs::relative(entry.path(), root).string(), constants);
      uses.insert(uses.end(), found.begin(), found.end());
    }
  }
  // The scan must see the game: the menus' bindings and the race's messages at least.
  EXPECT_GT(scenes, 5u);
  EXPECT_GT(bindings, 30u);
  EXPECT_GT(uses.size() - bindings, 15u);
  std::vector<std::string> unhandled = Unhandled(uses);
  EXPECT_TRUE(unhandled.empty()) << ::testing::PrintToString(unhandled);
}

}  // namespace
