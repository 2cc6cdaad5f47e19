/*
 * Splits script text into commands, one per line, with the first word as the name and the rest as
 * arguments. Nothing is known here about which commands exist; the line number stored with each
 * one lets later checks point back into the script.
 */
#include "engine/automation/script_parser.h"

#include <sstream>

namespace engine::automation {

// Returns a reference, so the fallback has to be a static string that outlives the call.
const std::string& ScriptCommand::arg(size_t i) const {
  static const std::string kEmpty;
  return i < args.size() ? args[i].text : kEmpty;
}

bool SplitWords(const std::string& line, std::vector<ScriptArg>& out, std::string& error) {
  size_t i = 0;
  const size_t n = line.size();
  while (i < n) {
    while (i < n && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
    if (i >= n) break;
    // Tested only where a word begins, so a#b stays one word.
    if (line[i] == '#') break;  // comment to the end of the line
    ScriptArg arg;
    if (line[i] == '"') {
      arg.quoted = true;
      ++i;
      bool closed = false;
      while (i < n) {
        char c = line[i++];
        // A backslash escapes only a quote or another backslash; before other characters, as in
        // "\n", it is kept as text.
        if (c == '\\' && i < n && (line[i] == '"' || line[i] == '\\')) {
          arg.text += line[i++];
        } else if (c == '"') {
          closed = true;
          break;
        } else {
          arg.text += c;
        }
      }
      if (!closed) {
        error = "unterminated quote";
        return false;
      }
      // Refuses "a"b, which could otherwise be read as one word or two.
      if (i < n && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') {
        error = "a blank after the closing quote";
        return false;
      }
    } else {
      while (i < n && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') arg.text += line[i++];
    }
    out.push_back(std::move(arg));
  }
  return true;
}

bool ParseScript(const std::string& text, std::vector<ScriptCommand>& out,
                 ScriptParseError& error) {
  std::istringstream in(text);
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    // Counts blank and comment lines too, so the numbers match the script as an editor shows it.
    ++number;
    std::vector<ScriptArg> words;
    std::string message;
    if (!SplitWords(line, words, message)) {
      error = {number, message};
      return false;
    }
    if (words.empty()) continue;
    ScriptCommand cmd;
    cmd.line = number;
    cmd.name = words[0].text;
    cmd.args.assign(words.begin() + 1, words.end());
    out.push_back(std::move(cmd));
  }
  return true;
}

}  // namespace engine::automation
