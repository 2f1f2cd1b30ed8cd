#pragma once
// The print system of the print scheduler (the server the user's client settings name, or
// CUPS_SERVER): its destinations as records, and raw jobs sent as they are.

#include "platform/print/PrintSystem.h"

namespace plat {

class CupsPrintSystem : public PrintSystem {
 public:
  std::vector<PrintDestination> Destinations() override;
  std::optional<PrintDestination> Find(std::string_view name) override;
  std::unique_ptr<RawPrintJob> StartJob(std::string_view destination, std::string_view title,
                                        std::string_view format, std::string* error = nullptr) override;
};

}  // namespace plat
