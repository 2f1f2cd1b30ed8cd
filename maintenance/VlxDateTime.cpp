/*
 * Captures the local time at construction and formats that kept moment on request, so repeated
 * Format calls on one object give the same text.
 */
#include "maintenance/VlxDateTime.h"

#include <cstdio>

namespace maint {

CVlxDateTime::CVlxDateTime() : m_time(plat::LocalNow()) {}

CVlxDateTime::~CVlxDateTime() = default;

void CVlxDateTime::Format(char* pszBuffer, UINT nSize) const {
  if (!pszBuffer || nSize < kMinBuffer) return;
  std::snprintf(pszBuffer, nSize, "%04d.%02d.%02d %02d:%02d:%02d", m_time.year, m_time.month, m_time.day, m_time.hour,
                m_time.minute, m_time.second);
}

}  // namespace maint
