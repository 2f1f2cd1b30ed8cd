// The clicks of the interactions whose commands are not in this program yet: the
// four-point and two-point corrections and the join. Each click is taken and nothing is done, so
// the state machine stays where it is until Escape ends it.

#include "app/QUILLARNView.h"

namespace kelda {

void CQUILLARNView::OnFourPointClick(uint32_t, int, int) {}
void CQUILLARNView::OnTwoPointClick(uint32_t, int, int) {}
void CQUILLARNView::OnJoinClick(uint32_t, int, int) {}
void CQUILLARNView::DrawJoinMarkers(plat::HDC, const POINT*, const RECT*, const double*) {}
BOOL CQUILLARNView::JoinUsesSecondPoint() const { return FALSE; }

}  // namespace kelda
