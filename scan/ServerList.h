#pragma once
// The rows of a list of the device servers found on the network, as both programs' selection
// lists show them: registered name, dotted address and the status text the program gives each
// device status; rows in numeric address order, each row's data its index in the server table.

#include <string>

#include "netclient/include/movnet.h"
#include "platform/ui/ReportList.h"

namespace scan {

// Runs a new discovery and fills the list; the server at `preferred` (dotted), else the first,
// is selected. False, the list empty, when the discovery fails.
bool FillServerList(ui::ReportList& list, const std::string& preferred, std::string (*statusText)(int status));
// The server record of a row's data; null for none.
const TovnetServerInfo* ServerOfRow(const ui::ReportList& list, int row);

}  // namespace scan
