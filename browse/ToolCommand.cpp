/*
 * Splits a parameter line into words and expands placeholders word by word afterwards, so blanks
 * or quotes in the selected path cannot create further arguments.
 */
#include "browse/ToolCommand.h"

namespace browse {

std::vector<std::string> SplitToolParameters(const std::string& params) {
  std::vector<std::string> words;
  std::string word;
  bool inWord = false;
  bool quoted = false;
  size_t i = 0;
  const size_t n = params.size();
  while (i < n) {
    const char c = params[i];
    if (!quoted && (c == ' ' || c == '\t')) {
      if (inWord) words.push_back(word);
      word.clear();
      inWord = false;
      ++i;
      continue;
    }
    // Set even for a bare pair of quotes, which therefore yields an empty word.
    inWord = true;
    if (c == '\\') {
      size_t slashes = 0;
      while (i < n && params[i] == '\\') {
        ++slashes;
        ++i;
      }
      if (i < n && params[i] == '"') {
        // Before a quote, two backslashes give one and the quote still groups; three give one and
        // a literal quote.
        word.append(slashes / 2, '\\');
        if (slashes % 2 == 1) {
          word += '"';
          ++i;
        }
      } else {
        word.append(slashes, '\\');
      }
      continue;
    }
    if (c == '"') {
      // Inside quotes a doubled quote adds one quote and the grouping goes on.
      if (quoted && i + 1 < n && params[i + 1] == '"') {
        word += '"';
        i += 2;
        continue;
      }
      quoted = !quoted;
      ++i;
      continue;
    }
    word += c;
    ++i;
  }
  if (inWord) words.push_back(word);
  return words;
}

std::string ExpandToolWord(const std::string& word, const std::string& firstSelected) {
  std::string out;
  for (size_t i = 0; i < word.size(); ++i) {
    if (word[i] != '%') {
      out += word[i];
      continue;
    }
    if (i + 1 < word.size() && word[i + 1] == 'F') {
      out += firstSelected;
      ++i;
      continue;
    }
    out += '%';
    // The character after the percent sign is taken along, so "%%F" stays "%%F" and its second
    // percent sign starts no placeholder.
    if (i + 1 < word.size()) out += word[++i];
  }
  return out;
}

std::vector<std::string> ToolArguments(const std::string& command, const std::string& params,
                                       const std::string& firstSelected) {
  std::vector<std::string> argv{command};
  for (const std::string& word : SplitToolParameters(params)) {
    std::string expanded = ExpandToolWord(word, firstSelected);
    if (!expanded.empty()) argv.push_back(std::move(expanded));
  }
  return argv;
}

}  // namespace browse
