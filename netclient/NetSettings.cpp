/*
 * Builds the settings afresh on each call, starting from the struct's defaults and overwriting a
 * field only when its environment variable holds text that parses.
 */
#include "netclient/NetSettings.h"

#include <charconv>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace movnet {

namespace {

template <class T>
void ReadNumber(const char* name, T* value) {
  const char* text = std::getenv(name);
  if (!text || !*text) return;
  T parsed{};
  const char* end = text + std::strlen(text);
  const auto [stop, ec] = std::from_chars(text, end, parsed);
  // from_chars reports overflow and skips no blanks, and the whole text must be used: for the
  // 16-bit port "19541" is taken, while "70000", " 80" and "80x" leave the default.
  if (ec == std::errc() && stop == end) *value = parsed;
}

}  // namespace

NetSettings SettingsFromEnvironment() {
  NetSettings settings;
  if (const char* text = std::getenv("KELDA_MOVNET_BROADCAST"); text && *text) {
    if (const auto address = plat::ParseIPv4(text)) settings.broadcastAddress = *address;
  }
  ReadNumber("KELDA_MOVNET_PORT", &settings.port);
  ReadNumber("KELDA_MOVNET_WAIT_MS", &settings.answerWaitMs);
  ReadNumber("KELDA_MOVNET_DISCOVERY_WAIT_MS", &settings.discoveryWaitMs);
  ReadNumber("KELDA_MOVNET_DISCOVERY_STEP_MS", &settings.discoveryWaitStepMs);
  return settings;
}

}  // namespace movnet
