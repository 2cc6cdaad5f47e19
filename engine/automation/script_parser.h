// Script parser: the text of a --script file to a list of commands.
//
// One command a line; `#` at the start of a word begins a comment; an argument containing
// blanks stands in double quotes (\" and \\ inside quotes stand for " and \).
#pragma once

#include <string>
#include <vector>

namespace engine::automation {

struct ScriptArg {
  std::string text;
  bool quoted = false;
};

struct ScriptCommand {
  int line = 0;
  std::string name;
  std::vector<ScriptArg> args;
  // Argument i's text; "" when absent.
  const std::string& arg(size_t i) const;
};

struct ScriptParseError {
  int line = 0;
  std::string message;
};

// Splits `text` into commands; false with `error` on an unterminated quote.
bool ParseScript(const std::string& text, std::vector<ScriptCommand>& out, ScriptParseError& error);

// Splits one line into words (used for the command nested in wait-until too).
bool SplitWords(const std::string& line, std::vector<ScriptArg>& out, std::string& error);

}  // namespace engine::automation
