#pragma once
// The transport of the network scanner-sharing package (interface 2). The package has no form on
// this platform: it is always missing, which the session reports as such.

#include "scanner/transport/AdaptecToolKit.h"

namespace nk {

class CRelayDockToolKit : public CAdaptecToolKit {
 public:
  int32_t CountDevices() override;
};

}  // namespace nk
