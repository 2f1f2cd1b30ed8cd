#pragma once
// The source manager over the platform's scanner access (SANE): every scanner device stands in
// for a data source. There is no source window: enabling a source starts its frame and queues
// the transfer-ready message; an automatic feeder out of paper, or the end of a flatbed image,
// queues the close request. The data follow the protocol's conventions whatever the device
// delivers: black and white with 0 = black, RGB in red-green-blue order, resolutions in inches,
// and a frame of unknown length or in three passes is spooled and reported whole.

#include <functional>
#include <string>
#include <vector>

#include "platform/twain/Twain.h"

namespace twain {

TW_UINT16 SaneEntry(TW_IDENTITY* pOrigin, TW_IDENTITY* pDest, TW_UINT32 DG, TW_UINT16 DAT,
                    TW_UINT16 MSG, TW_MEMREF pData);

struct SourceChoice {
  std::string name;    // the device's name, the source's ProductName
  std::string vendor;  // its Manufacturer
  std::string model;   // its ProductFamily
};

// Answers the source selection (MSG_USERSELECT): the index of the chosen source, or -1 when the
// user cancelled. The program registers one over its dialogs; without one the default source is
// chosen.
using SourceSelector = std::function<int(const std::vector<SourceChoice>& sources, int current)>;
void SetSourceSelector(SourceSelector selector);

}  // namespace twain
