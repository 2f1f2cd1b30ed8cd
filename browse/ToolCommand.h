#pragma once
// The argument vector of a user's external tool. The tool's parameters are split into words first
// (at blanks, double quotes grouping, backslashes before a quote as the tool's own start-up code
// reads them), and only then are each word's placeholders expanded: "%F" becomes the first
// selected file's path as one unchanged argument, whatever characters the path holds.

#include <string>
#include <vector>

namespace browse {

// The words of a parameter line.
std::vector<std::string> SplitToolParameters(const std::string& params);

// One word with "%F" replaced by the path (nothing when there is none); a '%' before any other
// character, or at the end, stays as it is.
std::string ExpandToolWord(const std::string& word, const std::string& firstSelected);

// argv[0] is the command; the parameters' words follow expanded, empty words dropped.
std::vector<std::string> ToolArguments(const std::string& command, const std::string& params,
                                       const std::string& firstSelected);

}  // namespace browse
