/*
 * Reports zero adapters, so the inherited SelectDevice cannot reach OpenTarget.
 */
#include "scanner/transport/RelayDockToolKit.h"

namespace nk {

int32_t CRelayDockToolKit::CountDevices() {
  adapterCount_ = 0;
  return 0;
}

}  // namespace nk
