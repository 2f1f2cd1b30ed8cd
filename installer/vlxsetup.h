#ifndef VLXSETUP_H
#define VLXSETUP_H
/* The installer support library: registers a program to be started when a scanner's button is
 * pressed, removes that registration, and tells whether the process runs as a 32-bit process on
 * a 64-bit system. Each function returns 1 for yes or done, 0 otherwise; none shows a message. */

#if defined(__GNUC__)
#define VS_EXPORT __attribute__((visibility("default")))
#else
#define VS_EXPORT
#endif

#ifdef __cplusplus
extern "C" {
#endif

VS_EXPORT int VSIsWow64Process(void);
/* The application name and its command line, 8-bit text (UTF-8), stored as they are. */
VS_EXPORT int VSRegScanBtnApp(const char* appName, const char* commandLine);
VS_EXPORT int VSUnRegScanBtnApp(const char* appName);

#ifdef __cplusplus
}
#endif

#endif /* VLXSETUP_H */
