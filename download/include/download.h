#ifndef DOWNLOAD_H
#define DOWNLOAD_H
/* The firmware download library: one call updates a scanner's firmware from a firmware file, in a
 * modal dialog of its own on the calling program's Qt application. Only a program that has made
 * its QApplication calls it, on that application's thread. */

#if defined(__GNUC__)
#define DL_EXPORT __attribute__((visibility("default")))
#else
#define DL_EXPORT
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* nModel: the scanner model code (18..64); nScsiId: the id for the scanner library's open, -1 to
 * let it search (-1..6). Returns when the dialog has ended. */
DL_EXPORT void UpdateFirmware(int nModel, int nScsiId);

#ifdef __cplusplus
}
#endif

#endif /* DOWNLOAD_H */
