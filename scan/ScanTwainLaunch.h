#pragma once
// The road from the main frame to the TWAIN acquisition (scanner model 900): the frame fills what
// the acquisition front end takes before it runs and reads the folder and file name it reached.
// The application installs the acquisition at start-up; without one, every acquisition fails
// after the TWAIN device error (1231), as it does when no source manager can be loaded; tests
// install a double.

#include <functional>
#include <string>

#include "platform/core/Types.h"

namespace kelda {
class CQUILLARNDoc;
}

namespace scan {

struct TwainAcquisition {
  // Keep acquiring until a transfer fails or the source closes ("Twain Continue Scan").
  BOOL m_bContinuous = 0;
  // The pages' file type: 15 (single-page TIFF) for new image windows, 17 (multi-page TIFF) into
  // a document.
  int m_nFileType = 15;
  // A new document's path; the file name advances with each single-page image.
  std::string m_strFolder;
  std::string m_strFileName;
  // Into this document at this page (null: one new document per image).
  kelda::CQUILLARNDoc* m_pTargetDoc = nullptr;
  int m_nInsertPage = 0;
};

// TRUE on success; the folder and the file name then hold the values reached. A failure has
// shown its message and leaves them as they were.
BOOL AcquireTwain(TwainAcquisition& acquisition);

using TwainAcquireFunction = std::function<BOOL(TwainAcquisition&)>;
// Installs the acquisition (an empty function restores the missing one).
void SetTwainAcquireFunction(TwainAcquireFunction function);
bool TwainAcquireFunctionInstalled();

}  // namespace scan
