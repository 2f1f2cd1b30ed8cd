/*
 * Declares the C interface through which callers pick a transport, open a scanner, scan and
 * service it, with the result codes and records that cross it. Records with pointers follow the
 * platform's layout, while the packed ones have fixed offsets that the assertions at the end hold
 * in place. A device list works apart from a session: it is created, asked for its size and for
 * entries by index, then deleted, and creating one gives null while a session exists.
 */
#ifndef NORVIK32_H
#define NORVIK32_H
/* The scanner interface library: one scanner session per process, reached only through these
 * functions. Every function returns an integer result code (0 = success) unless noted; no function
 * raises an exception or shows a message. Records are owned by the caller. */

#include <stddef.h>
#include <stdint.h>

#if defined(__GNUC__)
/* Keeps the function visible to callers even when the library is built with hidden symbols as the
   default. */
#define NK_EXPORT __attribute__((visibility("default")))
#else
#define NK_EXPORT
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Result codes of the NK* functions. */
enum {
  /* The numbers are part of the interface and have gaps at 4, 5, 20 and 23, so each value is
     written out; a new code must not shift the others. The 201 and 202 of the adjustment commands
     lie outside this list. */
  NK_OK = 0,
  NK_ERR_ARGUMENT = 1,
  NK_ERR_NOT_OPEN = 2,
  NK_ERR_BUSY = 3,
  NK_ERR_NO_SCANNER = 6,
  NK_ERR_NO_ADAPTER = 7,
  NK_ERR_TRANSPORT = 8,
  NK_ERR_NOT_READY = 9,
  NK_ERR_MEMORY = 10,
  NK_ERR_BUFFER_SMALL = 11,
  NK_ERR_SCAN_RUNNING = 12,
  NK_ERR_COVER_OPEN = 13,
  NK_ERR_STOP_BUTTON = 14,
  NK_ERR_READ = 15,
  NK_ERR_NO_DATA_YET = 16,
  NK_ERR_END_OF_IMAGE = 17,
  NK_ERR_NOT_ALLOWED_NOW = 18,
  NK_ERR_BAND_ACTIVE = 19,
  NK_ERR_QUERY_FAILED = 21,
  NK_ERR_PAPER_JAM = 22,
  NK_ERR_WARMING_UP = 24,
  NK_ERR_SECOND_COVER_OPEN = 25,
  NK_ERR_SHARING_PACKAGE = 26,
  NK_ERR_CALIBRATION_HEADER = 27,
  NK_ERR_CALIBRATION_LOAD = 28,
  NK_ERR_DOCUMENT_LOAD = 29,
  NK_ERR_NOT_SUPPORTED = 30,
  NK_INQUIRY_OPEN = 128
};

/* Interface numbers for NKSelectInterface. */
enum {
  NK_INTERFACE_ASPI = 0,
  NK_INTERFACE_SPTI = 1,
  NK_INTERFACE_SHARING = 2,
  NK_INTERFACE_STI_SCSI = 3,
  /* NKCreateDeviceList builds its own transport with this number and takes no interface argument. */
  NK_INTERFACE_STI_USB = 4,
  NK_INTERFACE_STI_1394 = 5,
  NK_INTERFACE_STI_USB_NETWORK = 6
};

/* Records that carry pointers cross only in-process interfaces: they use the platform's natural
 * layout, and their size fields and checks are sizeof of the record. */

/* Server address and client name of the network scanner-sharing package (interface 2). */
typedef struct NKSelectInterfaceRecord {
  /* This is 24 with 8-byte pointers, where four bytes of padding follow the field, and 12 with
     4-byte pointers; a number written by hand would fit only one of them. */
  uint32_t size; /* sizeof(NKSelectInterfaceRecord) */
  const char* host;
  const char* name;
} NKSelectInterfaceRecord;

/* One scanner: filled by NKOpen, one per scanner found by NKEnumScanner. The texts live in the
 * library and stay valid until the next call that fills them. */
typedef struct NKScannerInfo {
  uint16_t id;
  const char* vendor;
  const char* model;
  /* Version 1.50 is 0x3201: 50 (0x32) in the high byte, 1 in the low byte. The words cannot be
     ranked as plain numbers, since 2.0 is 0x0002 and would come below 1.50. */
  uint16_t firmwareVersion; /* low byte major, high byte minor */
  uint16_t oemByte;
} NKScannerInfo;

/* One shared scanner of NKEnumScannerEx kind 2. */
typedef struct NKEnumRecordEx {
  /* CollectSharedScanners points both texts into the tables that also hold the records, each cut
     to 127 characters and a terminator; they change when those tables are filled again. */
  char* name;
  char* secondText;
  uint32_t value;
  uint32_t flags;
} NKEnumRecordEx;

/* Progress of the adjustment-data transfers; `user` is the caller's value passed through. */
typedef int32_t (*NKAdjustProgressProc)(int32_t event, intptr_t user, intptr_t a, int32_t b);

/* Records without pointers keep their exact bytes: packed, little-endian. */
#pragma pack(push, 1)

#define NK_DEVICE_FILTER_SIGNATURE 0x564C5820u /* 'VLX ' */

typedef struct NKDeviceFilter {
  uint32_t size; /* 256 */
  /* With any value but NK_DEVICE_FILTER_SIGNATURE, NKCreateDeviceList leaves the filter out and
     reports nothing about it. */
  uint32_t signature;
  uint32_t brandMask;
  /* Fills the record up: 3 * 4 + 244 = 256. A new field has to take its bytes from here. */
  uint8_t reserved[244];
} NKDeviceFilter;

typedef struct NKDeviceInfo {
  uint32_t valid;
  uint16_t interfaceNumber;
  char vendor[32];
  char model[32];
  char localName[64];
  /* The fields before this end at 4 + 2 + 32 + 32 + 64 = 134, and 890 more make 1024. */
  uint8_t reserved[890];
} NKDeviceInfo;

/* The scan parameter block of NKScanStart. Lengths in 1/1200 inch. Callers zero the block before
 * they set fields; blocks of 138 to 141 bytes are read without the stitch corrections. */
typedef struct NKScanParams {
  /* A size of 138 ends the block exactly before stitchA and 142 exactly after stitchB; a value in
     between covers the pair only in part. */
  uint32_t size; /* at least 138; 142 enables stitchA and stitchB */
  int16_t resolution;
  /* Sits at offset 6, where natural alignment would move it to 8. Because of the packing a plain
     uint32_t pointer to this field can be misaligned, so read and write it through the struct. */
  uint32_t dynamicThreshold;
  int16_t threshold;
  int16_t edgeSharpening;
  uint32_t partnerOption;
  int16_t contrast;
  int16_t variability;
  int16_t brightness;
  uint32_t dynamicOption;
  uint32_t reverseImage;
  /* Can hold a negative offset, unlike offsetY, which is unsigned and would turn -1 into
     4294967295. */
  int32_t offsetX;
  uint32_t offsetY;
  /* A width of 210 mm is 210 / 25.4 * 1200 = 9921 units. */
  int32_t width;
  int32_t length;
  uint16_t scanFlags;
  int16_t imageType;
  int16_t halftonePattern;
  uint32_t draftMode;
  uint32_t optionFour;
  int16_t quality;
  /* Named after its offset: quality ends at 64 and gamma has to start at 68. reserved70 and
     reserved92 follow the same pattern. */
  uint8_t reserved64[4];
  int16_t gamma;
  uint8_t reserved70[14];
  int16_t whiteLevel;
  int16_t blackLevel;
  int16_t colorOption;
  int16_t colorMatchingOption;
  uint8_t reserved92[20];
  int16_t speed;
  int32_t measuredDistance;
  int32_t expectedDistance;
  int32_t tiltWidth;
  int32_t tiltLines;
  int32_t rewindFirst;
  int16_t sensorMode;
  int16_t partnerResolution;
  int16_t stitchA;
  int16_t stitchB;
} NKScanParams;

/* Equals the offset of stitchA, so a field inserted before that one would make this number wrong. */
#define NK_SCAN_PARAMS_MIN_SIZE 138
#define NK_SCAN_PARAMS_SIZE 142

#pragma pack(pop)

/* Opaque device list handle. */
typedef struct NKDeviceList* NKDeviceListHandle;

/* Session and frame. */
NK_EXPORT int32_t NKSelectInterface(int32_t type, const NKSelectInterfaceRecord* record, int32_t size);
/* The texts of the NKScannerInfo records are pointers into the library, so a saved copy of the
   buffer does not preserve the names. */
NK_EXPORT int32_t NKEnumScanner(void* buffer, uint32_t bufferBytes, int32_t* bytesNeeded, uint32_t* count);
NK_EXPORT int32_t NKEnumScannerEx(int32_t kind, void* buffer, int32_t bufferBytes, int32_t* bytesNeeded,
                                  uint32_t* count);
NK_EXPORT int32_t NKOpen(const char* modelName, int32_t id, NKScannerInfo* info);
/* The library also calls this from its destructor function at unload, whatever the caller did
   before, so it has to cope with a session that is already closed or was never opened. */
NK_EXPORT void NKClose(void);
NK_EXPORT int32_t NKInquiryOption(void);
NK_EXPORT void NKSetLoggingMode(int32_t mode);

/* Scanning. */
NK_EXPORT int32_t NKScanStart(const NKScanParams* params, int32_t mode, int32_t bandLines);
NK_EXPORT void NKScanStop(void);
/* No byte count is passed for the buffer, only maxLines, so the caller has to provide room for
   that many lines. */
NK_EXPORT int32_t NKGetImage(uint8_t* buffer, int32_t maxLines, int32_t* linesRead, int32_t* linesPending);

/* Status, live settings and device control. */
NK_EXPORT int32_t NKGetScannerStatus(void);
NK_EXPORT int32_t NKGetScannerStatusEx(uint32_t* detail);
NK_EXPORT int32_t NKSetThreshold(int16_t value);
NK_EXPORT int32_t NKSetContrast(int16_t value);
NK_EXPORT int32_t NKSetVariability(int16_t value);
NK_EXPORT int32_t NKSetBrightness(int16_t value);
NK_EXPORT int32_t NKSetWhiteLevel(int16_t value);
NK_EXPORT int32_t NKSetBlackLevel(int16_t value);
NK_EXPORT int32_t NKSetEdgeSharpening(int32_t value);
NK_EXPORT int32_t NKSetPreScanPosition(int32_t position);
NK_EXPORT int32_t NKSetRockerModeEnh(int32_t on, int32_t position, int32_t lines);
NK_EXPORT int32_t NKSetRockerMode(void);
NK_EXPORT int32_t NKSetLoadMedium(int16_t action);
NK_EXPORT int32_t NKSetStageMode(int16_t mode);
NK_EXPORT int32_t NKGetMediumEdgeInfo(void* buffer, int32_t bytes);
NK_EXPORT int32_t NKGetPaperType(int32_t* type);
NK_EXPORT int32_t NKAutoDetectDocSize(int16_t paperSet, int16_t* sizeIndex);
NK_EXPORT int32_t NKSetEnableSleepMode(int32_t enable, int32_t reserved);
NK_EXPORT int32_t NKGetEnableSleepMode(int32_t* enabled, int32_t* reserved);
NK_EXPORT int32_t NKEnterSleepMode(void);
NK_EXPORT int32_t NKExitSleepMode(void);
NK_EXPORT int32_t NKSetSleepTimer(int16_t seconds);
NK_EXPORT int32_t NKGetSleepTimer(int16_t* seconds);
NK_EXPORT int32_t NKBeginDiagnostics(int32_t reserved, int32_t reserved2);
NK_EXPORT void NKEndDiagnostics(void);
NK_EXPORT int32_t DiagTestControlSensor(int32_t sensor, int32_t* state);
NK_EXPORT int32_t DiagStartMotor(int32_t direction, int32_t reserved);
NK_EXPORT int32_t DiagStopMotor(void);
NK_EXPORT int32_t DiagSetMotorSpeed(int32_t speed);
NK_EXPORT int32_t DiagTestImageSensor(int32_t reserved, int32_t reserved2);
NK_EXPORT int32_t DiagTestCisAFE(int32_t reserved, uint8_t* result, int32_t resultBytes);

/* Device lists: need no open scanner. */
NK_EXPORT NKDeviceListHandle NKCreateDeviceList(const NKDeviceFilter* filter);
/* The count is set to 0 before the handle is checked, so a refused handle leaves 0 there and not
   an old value. */
NK_EXPORT int32_t NKGetDeviceListSize(NKDeviceListHandle list, int32_t* count);
NK_EXPORT int32_t NKGetDeviceInfo(NKDeviceListHandle list, uint32_t index, NKDeviceInfo* info);
/* Waits 100 ms before it checks the handle, so a call with an unknown one takes just as long.
   After success the handle must not be used again. */
NK_EXPORT int32_t NKDeleteDeviceList(NKDeviceListHandle list);

/* Adjustment, calibration and service commands: 201 when no scanner is open, 202 while a scan
 * runs or the diagnostics session is active. */
NK_EXPORT int32_t AdjustGetDetailInfo(char* buffer, int32_t bytes);
NK_EXPORT int32_t AdjustGetDetailFpgaInfo(char* buffer, int32_t bytes);
/* An int16_t byte count ends at 32767: a caller's 40000 would arrive as -25536. Commands that move
   larger blocks, such as AdjustGetShadingData, take int32_t. */
NK_EXPORT int32_t AdjustGetVerticalPrecision(int16_t selector, void* buffer, int16_t bytes);
NK_EXPORT int32_t AdjustSetVerticalPrecision(int16_t selector, const void* data, int16_t bytes);
NK_EXPORT int32_t AdjustGetSensorControl(void* buffer, int16_t bytes);
NK_EXPORT int32_t AdjustSetSensorControl(const void* data, int16_t bytes);
NK_EXPORT int32_t AdjustSetGammaTable(const void* data, int16_t bytes);
NK_EXPORT int32_t AdjustGetDensityLevel(void* buffer, int16_t bytes);
NK_EXPORT int32_t AdjustSetDensityLevel(const void* data, int16_t bytes);
NK_EXPORT int32_t AdjustNormalize(int16_t mode);
NK_EXPORT int32_t AdjustNormalizeEx(int16_t mode, const uint8_t* mask, int16_t maskBytes);
NK_EXPORT int32_t AdjustSetChartCheckData(void);
NK_EXPORT int32_t AdjustResetChartCheckData(void);
NK_EXPORT int32_t AdjustGetSensorData(void* buffer, int16_t bytes);
NK_EXPORT int32_t AdjustSetSensorData(const void* data, int16_t bytes);
NK_EXPORT int32_t AdjustDownloadFirmware(int16_t kind, uint8_t* block, int32_t bytes, int16_t blockNo,
                                         int16_t blockCount);
NK_EXPORT int32_t AdjustGetShadingData(int16_t kind, uint8_t* buffer, int32_t bytes);
NK_EXPORT int32_t AdjustWriteShadingData(int16_t kind, const void* data, int32_t bytes);
NK_EXPORT int32_t AdjustGetScannerStatus(int16_t reserved, int32_t* progress);
NK_EXPORT int32_t AdjustGetUserMemory(int32_t page, void* buffer, int32_t bytes);
NK_EXPORT int32_t AdjustSetUserMemory(int32_t page, const void* data, int32_t bytes);
NK_EXPORT int32_t AdjustGetPixelData(int32_t first, int32_t second, void* buffer, int32_t bytes);
NK_EXPORT int32_t AdjustSetWhiteBlackLevel(int16_t white, int16_t black);
NK_EXPORT int32_t AdjustAutoAdjustment(int16_t mode);
NK_EXPORT int32_t AdjustGetAutoVerticalPrecision(int16_t selector, void* buffer, int16_t bytes);
NK_EXPORT int32_t AdjustSetAutoVerticalPrecision(int16_t selector, const void* data, int16_t bytes);
NK_EXPORT int32_t AdjustGetMotorSpeed(int16_t* speed);
NK_EXPORT int32_t AdjustFullSystemTest(void);
NK_EXPORT int32_t AdjustFullSystemTestEx(int16_t mode);
NK_EXPORT int32_t AdjustCalibration(void);
NK_EXPORT int32_t AdjustMotorCalibration(int16_t* constant);
NK_EXPORT int32_t AdjustFrontBackStitch(int16_t mode, int16_t* offset);
/* The text buffer of AdjustLeftRightStitch: at most 230 characters and the terminator. */
#define NK_STITCH_TEXT_BYTES 231
/* There is no size argument, so the library cannot detect a shorter buffer; the caller has to
   provide NK_STITCH_TEXT_BYTES. */
NK_EXPORT int32_t AdjustLeftRightStitch(char* text);
NK_EXPORT int32_t AdjustLampControl(int16_t on);
NK_EXPORT int32_t AdjustSendMonitorCommand(const char* command, void* reply, int16_t replyBytes);
NK_EXPORT int32_t AdjustSetScannerUniqueInfo(int16_t kind, const void* data, uint16_t bytes);
NK_EXPORT int32_t AdjustGetScannerUniqueInfo(int16_t kind, void* buffer, uint16_t bytes);
NK_EXPORT int32_t AdjustSetScannerAdjustmentInfo(const uint8_t* image, int32_t bytes, NKAdjustProgressProc progress,
                                                 intptr_t user);
NK_EXPORT int32_t AdjustGetScannerAdjustmentInfo(uint16_t id, NKAdjustProgressProc progress, intptr_t user);
NK_EXPORT int32_t AdjustDiagFirmwareSum(uint8_t* buffer, int16_t bytes);

#ifdef __cplusplus
}
#endif

#ifdef __cplusplus
/* These checks run only in C++ builds; a C caller gets the same declarations without them. */
static_assert(sizeof(NKDeviceFilter) == 256, "NKDeviceFilter is 256 bytes");
static_assert(sizeof(NKDeviceInfo) == 1024, "NKDeviceInfo is 1024 bytes");
static_assert(sizeof(NKScanParams) == NK_SCAN_PARAMS_SIZE, "NKScanParams is 142 bytes");
/* The offsets are sums of packed field sizes: dynamicThreshold at 4 + 2 = 6, threshold at 6 + 4 =
   10. Reordering or widening a field stops the build here instead of silently changing what
   existing callers pass. */
static_assert(offsetof(NKScanParams, resolution) == 4 && offsetof(NKScanParams, dynamicThreshold) == 6 &&
                  offsetof(NKScanParams, threshold) == 10 && offsetof(NKScanParams, edgeSharpening) == 12 &&
                  offsetof(NKScanParams, partnerOption) == 14 && offsetof(NKScanParams, contrast) == 18 &&
                  offsetof(NKScanParams, variability) == 20 && offsetof(NKScanParams, brightness) == 22 &&
                  offsetof(NKScanParams, dynamicOption) == 24 && offsetof(NKScanParams, reverseImage) == 28,
              "NKScanParams layout, image settings");
static_assert(offsetof(NKScanParams, offsetX) == 32 && offsetof(NKScanParams, offsetY) == 36 &&
                  offsetof(NKScanParams, width) == 40 && offsetof(NKScanParams, length) == 44 &&
                  offsetof(NKScanParams, scanFlags) == 48 && offsetof(NKScanParams, imageType) == 50 &&
                  offsetof(NKScanParams, halftonePattern) == 52 && offsetof(NKScanParams, draftMode) == 54 &&
                  offsetof(NKScanParams, optionFour) == 58 && offsetof(NKScanParams, quality) == 62 &&
                  offsetof(NKScanParams, gamma) == 68,
              "NKScanParams layout, window and image type");
/* The reserved runs count too: 68 + 2 + 14 = 84 for whiteLevel and 90 + 2 + 20 = 112 for speed. */
static_assert(offsetof(NKScanParams, whiteLevel) == 84 && offsetof(NKScanParams, blackLevel) == 86 &&
                  offsetof(NKScanParams, colorOption) == 88 && offsetof(NKScanParams, colorMatchingOption) == 90 &&
                  offsetof(NKScanParams, speed) == 112 && offsetof(NKScanParams, measuredDistance) == 114 &&
                  offsetof(NKScanParams, expectedDistance) == 118 && offsetof(NKScanParams, tiltWidth) == 122 &&
                  offsetof(NKScanParams, tiltLines) == 126 && offsetof(NKScanParams, rewindFirst) == 130 &&
                  offsetof(NKScanParams, sensorMode) == 134 && offsetof(NKScanParams, partnerResolution) == 136 &&
                  offsetof(NKScanParams, stitchA) == 138 && offsetof(NKScanParams, stitchB) == 140,
              "NKScanParams layout, levels, distances and stitching");
#endif

#endif /* NORVIK32_H */
