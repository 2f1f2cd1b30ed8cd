#pragma once
// Which program the shared image and page classes serve. The calibration program runs a reduced
// form of them: fewer image capabilities, new pages of file type 0, no wheel in a split view.
// Chosen once at start-up, before the first image is made.

namespace img {

enum class ProgramForm { Kelda, Adjust };

void SetProgramForm(ProgramForm form);
ProgramForm GetProgramForm();
inline bool IsAdjustForm() { return GetProgramForm() == ProgramForm::Adjust; }

}  // namespace img
