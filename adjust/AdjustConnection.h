// How the calibration program reaches its one scanner: the model list of its set-up, detection of
// the attached scanner through the scanner library's device list, and the scanner behind a
// network device server, connected to this computer around each procedure. The connection state
// is the process's one (scan/NetworkTarget.h). Every message goes out with the program's caption.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "platform/core/Types.h"
#include "scan/NetworkTarget.h"

namespace adjust {

inline constexpr int kAutoDetectModel = 999;

struct ModelListRow {
  int model;
  uint32_t stringId;
};
// The 23 rows of the set-up's model combo, automatic detection first.
std::span<const ModelListRow> ModelList();
// The display name of a row's model; empty for a code the list does not hold.
std::string ModelListName(int model);

// A model list row whose display name is `name`: its code and TRUE; else -1 and FALSE.
BOOL LookupModelByName(const std::string& name, int* model);
// The display name of a device server's product text (at most `bytes` characters, without a
// terminator when it fills them); empty when no name matches.
std::string GetModelNameFromProductId(const char* product, size_t bytes = 16);
// TRUE when the server at `address` answers; `model` then becomes its model when that is known.
BOOL FindServerModel(int* model, uint32_t address);
// The entries of an unfiltered device list; 0 when none can be made.
int CountScannerDevices();
// The one attached scanner: its model, interface and model name. FALSE (after its message with
// showErrors) when none, two or more, or an unknown one is attached.
BOOL DetectScanner(int* model, short* interfaceCode, std::string* name, BOOL showErrors);

using scan::SetNetworkTarget;
// Connects the device server's scanner for `model` (TRUE at once without the network way) and
// waits for it to appear; FALSE after one message, with the connect-failed flag set.
BOOL ConnectNetworkScanner(int model);
// Releases the scanner this program connected; a refused release keeps the state (message 319).
void DisconnectNetworkScanner();

// A message box with the program's caption.
int ShowAdjustMessage(uint32_t id, uint32_t type);
int ShowAdjustMessageText(const std::string& text, uint32_t type);

}  // namespace adjust
