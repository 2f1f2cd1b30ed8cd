#pragma once
// The date and time stamp of the adjustment history: the local time taken once, when the object
// is made, in the fixed-width text form "2026.03.07 09:05:01".

#include "platform/core/Clock.h"
#include "platform/core/Types.h"

namespace maint {

class CVlxDateTime {
 public:
  // Bytes of the text form with its terminator; Format needs room for the record's whole field.
  static constexpr UINT kTextBytes = 20;
  static constexpr UINT kMinBuffer = 32;

  CVlxDateTime();
  virtual ~CVlxDateTime();

  // Writes the text form when the buffer is there and holds at least 32 bytes; else leaves it as
  // it is and reports nothing.
  void Format(char* pszBuffer, UINT nSize) const;
  const plat::LocalTime& Time() const { return m_time; }

 private:
  plat::LocalTime m_time;
};

}  // namespace maint
