#pragma once
// The models the set-up dialog offers: the model-name table (display name -> model code), the
// transports each model row can use, the three connection methods, and the lookups over them.

#include <span>
#include <string>

#include "platform/core/Types.h"

namespace scan {

// Model code of automatic recognition of the attached scanner.
inline constexpr int kAutoDetectModel = 999;

struct ModelNameRow {
  int nStringId;  // the display name's string
  int nModel;
};
// The 36 rows, automatic recognition first.
std::span<const ModelNameRow> ModelNameTable();
// The display name of a row's string (the scan strings' text; "自動認識" for 400).
std::string ModelNameText(int stringId);
// The display name of a model code of the table; empty for any other code.
std::string ModelDisplayName(int model);

struct InterfaceChoice {
  int nNameId;     // 945..951
  int nInterface;  // the scanner library's transport 0..6
};
struct ModelInterfaces {
  int nCount;
  InterfaceChoice aChoices[5];
};
// Row by model code 0..65; null for any other code.
const ModelInterfaces* ModelInterfaceList(int model);

struct ConnectionMethod {
  int nNameId;
  int nCode;  // 3 cabled, 4 network, 5 TWAIN
};
inline constexpr int kConnectCabled = 3;
inline constexpr int kConnectNetwork = 4;
inline constexpr int kConnectTwain = 5;
std::span<const ConnectionMethod> ConnectionMethodTable();

BOOL IsModelSupported(int model, BOOL factoryMode, BOOL noAutoDetect);
BOOL IsInterfaceSupported(int model, int interfaceCode);
// `model` becomes -1, then the code of the first row whose display name is `name` byte for byte;
// TRUE when that model is supported.
BOOL LookupModelByName(const std::string& name, int* model, BOOL factoryMode);

// The texts of this file's string ids (model names, interface and connection names).
std::string SetupText(int id);

}  // namespace scan
