/*
 * Turns blank-separated hex text into bytes and bytes back into upper-case text, so that tests can
 * state and compare streams readably.
 */
#pragma once
// Byte strings written as hex in the tests: "07 F0 00".

#include <cstdint>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

namespace testhex {

inline std::vector<uint8_t> Bytes(const std::string& hex) {
  std::vector<uint8_t> out;
  std::istringstream in(hex);
  // stoul throws on a token that does not begin with a hex number.
  std::string tok;
  while (in >> tok) out.push_back(static_cast<uint8_t>(std::stoul(tok, nullptr, 16)));
  return out;
}

inline std::string Hex(const uint8_t* p, size_t n) {
  std::string s;
  // Room for a blank, two digits and the terminating zero.
  char buf[4];
  for (size_t i = 0; i < n; ++i) {
    std::snprintf(buf, sizeof buf, i ? " %02X" : "%02X", p[i]);
    s += buf;
  }
  return s;
}
inline std::string Hex(const std::vector<uint8_t>& v) { return Hex(v.data(), v.size()); }

}  // namespace testhex
