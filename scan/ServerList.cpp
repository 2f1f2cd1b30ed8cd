/*
 * Fills a report list from a fresh network discovery, sorts it by address and selects the
 * preferred server. Each row's data is an index into the shared server table, through which
 * sorting and ServerOfRow find the record again, so rows are meaningful only until the next
 * discovery.
 */
#include "scan/ServerList.h"

#include <arpa/inet.h>

#include "platform/ui/Cursor.h"
#include "scan/NetworkConnection.h"

namespace scan {
namespace {

const TovnetServerInfo* Server(intptr_t index) {
  const auto table = NetworkServerTable();
  return index >= 0 && static_cast<size_t>(index) < table.size() ? &table[static_cast<size_t>(index)] : nullptr;
}

}  // namespace

bool FillServerList(ui::ReportList& list, const std::string& preferred, std::string (*statusText)(int status)) {
  list.DeleteAllItems();
  BOOL found;
  {
    ui::WaitCursor wait;
    found = EnumerateNetworkServers();
  }
  if (!found) return false;
  const auto table = NetworkServerTable();
  // The first server found is the fallback, which need not be the top row after sorting.
  intptr_t chosen = table.empty() ? -1 : 0;
  bool matched = false;
  for (size_t i = 0; i < table.size(); ++i) {
    const uint32_t address = ServerAddress(table[i]);
    const std::string dotted = DottedAddress(address);
    std::string name;
    GetRegisteredServerName(address, &name);
    const int item = list.InsertItem(static_cast<int>(i), name, static_cast<intptr_t>(i));
    list.SetItemText(item, 1, dotted);
    list.SetItemText(item, 2, statusText(TovnetGetDeviceStatus(address)));
    if (!matched && dotted == preferred) {
      chosen = static_cast<intptr_t>(i);
      matched = true;
    }
  }
  // Sorted before the selection is made: the sort keeps no selection.
  list.SortItems([](intptr_t a, intptr_t b) {
    const TovnetServerInfo* first = Server(a);
    const TovnetServerInfo* second = Server(b);
    if (!first || !second) return 0;
    const uint32_t x = ntohl(ServerAddress(*first)), y = ntohl(ServerAddress(*second));
    return x < y ? -1 : x > y ? 1 : 0;
  });
  for (int row = 0; row < list.GetItemCount(); ++row) {
    // Sorting moved the rows, so the chosen server is found by its data and not by its row number.
    if (list.GetItemData(row) != chosen) continue;
    list.SetSelected(row);
    list.EnsureVisible(row);
  }
  return true;
}

const TovnetServerInfo* ServerOfRow(const ui::ReportList& list, int row) {
  return row < 0 ? nullptr : Server(list.GetItemData(row));
}

}  // namespace scan
