#ifndef MOVNET_H
#define MOVNET_H
/* The network device-server client: finds device servers, reads whether the scanner behind one is
 * free, and connects it to this computer or releases it. Each function runs one exchange on the
 * caller's thread and keeps nothing between calls. IPv4 addresses are 32-bit values in network
 * order (first octet in the lowest-addressed byte). No function raises an exception or shows a
 * message.
 *
 * Where the traffic goes is a setting, read from the environment at every call:
 *   KELDA_MOVNET_BROADCAST        address of a discovery without a list (255.255.255.255)
 *   KELDA_MOVNET_PORT             UDP port of the device servers (19540)
 *   KELDA_MOVNET_WAIT_MS          wait for each answer of an exchange (1000)
 *   KELDA_MOVNET_DISCOVERY_WAIT_MS  discovery's first answer wait (1000)
 *   KELDA_MOVNET_DISCOVERY_STEP_MS  what each empty discovery pass adds to it (500) */

#include <stdint.h>

#if defined(__GNUC__)
#define MOVNET_EXPORT __attribute__((visibility("default")))
#else
#define MOVNET_EXPORT
#endif

#ifdef __cplusplus
extern "C" {
#endif

#pragma pack(push, 1)
/* One device server found by TovnetEnumPrintServers. */
typedef struct TovnetServerInfo {
  uint8_t mac[6];   /* the server's hardware address */
  uint8_t ipv4[4];  /* its IPv4 address, first octet first */
  char name[16];    /* the name it reports, zero-terminated when shorter than 16 characters */
} TovnetServerInfo;
#pragma pack(pop)

/* Scanner states of TovnetGetDeviceStatus. */
enum {
  TOVNET_STATUS_NO_ANSWER = -1,    /* the server does not answer */
  TOVNET_STATUS_NO_SCANNER = 0,    /* the server cannot communicate with the scanner */
  TOVNET_STATUS_FREE = 1,          /* the scanner is free and can be connected */
  TOVNET_STATUS_CONNECTED = 2,     /* the scanner is connected to this computer */
  TOVNET_STATUS_IN_USE = 3,        /* the scanner is in use by another computer */
  TOVNET_STATUS_NOT_SCANNER = 4    /* the device is not recognised as a scanner */
};

/* Finds device servers: asks each of `count` addresses, or broadcasts when `addresses` is NULL,
 * and fills `buffer` (`size` bytes) with one record per server, in the order they first answered.
 * Returns 1 when discovery ran, also when nothing answered; 0, leaving the outputs untouched, when
 * the buffer is NULL or smaller than one record. `bytesFilled` and `records` may be NULL. */
MOVNET_EXPORT int32_t TovnetEnumPrintServers(const uint32_t* addresses, int32_t count, TovnetServerInfo* buffer,
                                             uint32_t size, uint32_t* bytesFilled, uint32_t* records);

/* Connects the scanner behind the server (`mac`: its 6-byte hardware address) to this computer,
 * or releases it. 1 when the server accepted the command, 0 otherwise. */
MOVNET_EXPORT int32_t TovnetDeviceConnect(uint32_t ipv4, const uint8_t* mac);
MOVNET_EXPORT int32_t TovnetDeviceDisconnect(uint32_t ipv4, const uint8_t* mac);

/* One of the TOVNET_STATUS_ values. */
MOVNET_EXPORT int32_t TovnetGetDeviceStatus(uint32_t ipv4);

#ifdef __cplusplus
}
static_assert(sizeof(TovnetServerInfo) == 26, "TovnetServerInfo is 26 bytes");
#endif

#endif /* MOVNET_H */
