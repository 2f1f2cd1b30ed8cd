/*
 * Answers for a host without windows: questions go to the message box, and documents live in a
 * list the host owns, so a pointer handed out stays valid until CloseDocument erases its entry.
 */
#include "scan/ScanHost.h"

#include <algorithm>

#include "app/QUILLARNDoc.h"
#include "platform/ui/Prompter.h"

namespace scan {

IScanHost::IScanHost() = default;
IScanHost::~IScanHost() = default;

int IScanHost::Prompt(int id, const std::string& text, unsigned style) {
  (void)id;
  return ui::MessageBox(text, style);
}

kelda::CQUILLARNDoc* IScanHost::CreateDocument() {
  documents_.push_back(std::make_unique<kelda::CQUILLARNDoc>());
  return documents_.back().get();
}

void IScanHost::CloseDocument(kelda::CQUILLARNDoc* doc) {
  std::erase_if(documents_, [doc](const auto& d) { return d.get() == doc; });
}

}  // namespace scan
