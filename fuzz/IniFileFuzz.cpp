// Parses arbitrary bytes as an INI document and checks what callers rely on: rewriting is stable,
// every listed name is found, a value that was set reads back, also after a rewrite.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/core/IniFile.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  plat::IniFile ini = plat::IniFile::Parse(text);
  std::string once = ini.Serialize();
  Check(plat::IniFile::Parse(once).Serialize() == once);

  for (const std::string& section : ini.SectionNames()) {
    Check(ini.HasSection(section));
    for (const std::string& key : ini.KeyNames(section)) Check(ini.Find(section, key).has_value());
  }

  // The input's first two lines as a name and a value to store.
  std::string_view name = text.substr(0, text.find('\n'));
  std::string_view rest = name.size() < text.size() ? text.substr(name.size() + 1) : std::string_view{};
  std::string_view value = rest.substr(0, rest.find('\n'));
  for (const std::string& section : {std::string("Fuzz"), std::string(name)}) {
    if (!ini.Set(section, name, value)) continue;
    Check(ini.Find(section, name) == value);
    plat::IniFile again = plat::IniFile::Parse(ini.Serialize());
    Check(again.Find(section, name) == value);
    Check(again.RemoveKey(section, name) && !again.Find(section, name));
    Check(again.RemoveSection(section) && !again.HasSection(section));
  }
  return 0;
}
