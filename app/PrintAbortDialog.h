#pragma once
// The modeless dialog a print job shows while it runs (template 30722): document, printer,
// destination and page. Its Cancel (the button or Escape) raises the user-abort flag, which the
// job reads between pages and rows.

#include "platform/ui/Dialog.h"

namespace kelda {

class CPrintAbortDialog : public ui::Dialog {
 public:
  enum : uint32_t { IDD = 30722, kDocument = 201, kPrinter = 202, kDestination = 203, kPage = 204 };
  static const ui::DialogTemplate& Template();

  // Makes the dialog (shown by the caller) and clears the user-abort flag.
  explicit CPrintAbortDialog(ui::Window* parent);

  bool OnInitDialog() override;
  void OnCancel() override;
};

}  // namespace kelda
