#pragma once
// What the scanner measures of a sheet before a scan, turned into sizes: the paper set asked of
// the size sensors, the paper codes they answer, and the two edge readings from which the sheet's
// width and skew follow.

#include <cstdint>

#include "platform/core/Types.h"

namespace scan {

class CScanSettings;

inline constexpr int kEdgeInfoBytes = 20;
inline constexpr int kSensorControlBytes = 30;
// The result of a measurement that gives no usable size or edges.
inline constexpr int kDetectFailed = 15;

// The paper set that NKAutoDetectDocSize is asked for, by the automatic entry's series code.
int PaperSetOfSeries(int series);

// The string id of the paper name a scanner paper code stands for; 0 for an unknown code.
int PaperCodeNameId(int code);

// Looks the paper code up in the record's paper list by name: its size in 1/600 inch.
BOOL PaperCodeToSize(const CScanSettings& s, int code, int* width, int* length);

// The width and skew of the sheet from the edge reading (20 bytes) and the sensor geometry
// (30 bytes) of `model`: 0, or kDetectFailed. Writes m_nDetectDistance, m_nDetectedWidth,
// m_nDetectedWidth2 and m_dSkewAngle as it goes (a reading that fails half-way keeps what was
// written). With `sensedWidth` the widths are the size sensors' width w (1/600 inch), not the
// edges'.
int MeasurePaperEdges(CScanSettings& s, int model, const BYTE* edge, const BYTE* sensor, bool sensedWidth, int w);

}  // namespace scan
