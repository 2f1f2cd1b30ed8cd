/*
 * Keeps the chosen form in one process-wide atomic, so threads may read it without a lock.
 */
#include "image/ProgramForm.h"

#include <atomic>

namespace img {

namespace {
std::atomic<ProgramForm> programForm{ProgramForm::Kelda};
}

void SetProgramForm(ProgramForm form) { programForm.store(form, std::memory_order_relaxed); }
ProgramForm GetProgramForm() { return programForm.load(std::memory_order_relaxed); }

}  // namespace img
