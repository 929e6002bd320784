// The driver log shared by every program of the package: the levelled "QuorvaneDrv.log", the
// "QuorvaneDrv.ini" file that sets its level and the filter's debug mode, and the helper that
// tells which settings items hold secrets and so must never reach a log.
#pragma once

#include "platform/foundation/loghook.h"

#include <string>
#include <string_view>

namespace qz {

// Level of a log message and of the loaded ini setting (Off, Light, Full).
using LogLevel = platform::LogLevel;

// Folder of the driver's caches on this system: the value of the environment variable
// QZ_DRIVER_CACHES_DIR when set and not empty, else /var/cache/quorvane-driver.
inline constexpr const char* kDriverCachesDirVariable = "QZ_DRIVER_CACHES_DIR";
inline constexpr const char* kDefaultDriverCachesDir = "/var/cache/quorvane-driver";

// Path of fileName inside the caches folder, computed anew at every call; never fails.
std::string driverCachesPath(const std::string& fileName);

// Reads "QuorvaneDrv.ini" and sets the log level once ("FULL" Full, "LIGHT" Light); a missing
// or unreadable file or an unknown level word leaves logging off, silently. Every program calls
// it at start-up; it also routes the platform libraries' messages (their log hook) to this log.
void loadLogLevel();

// The level the ini file's bytes set: Full for "FULL", Light for "LIGHT", Off for anything else,
// including bytes that do not decode as UTF-8 or UTF-16 text; touches no file and no state.
LogLevel logLevelFromIniText(const std::string& bytes);

// Appends one line "PID<pid>_<local time>: <message>" to "QuorvaneDrv.log" when level is at most
// the loaded level; the arguments are not formatted otherwise. Control characters of the
// message are written as escapes ("\n", "\r", "\xHH"; tabs stay), so one call is one line. The
// log is opened without following links and created 0600 (its folder 0700 when missing); a log
// that is not a regular file of the running user with one name, or that cannot be opened,
// drops the message silently; a write error is reported through reportLogWriteError.
void writeLog(LogLevel level, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Prints "ERROR: PX9 PX7 PZ2 - <path>: <system text>" on standard error when errorNumber is not 0.
void reportLogWriteError(const char* path, int errorNumber);

// True when "QuorvaneDrv.ini" exists and reads as text, whatever it says; evaluated at each call.
[[nodiscard]] bool isDebugMode();

// True for settings items that hold secrets ("loginpassword" and every name containing
// "password", in any letter case); callers never write their values to a log or an export.
[[nodiscard]] bool isSecretItemName(const std::string& itemName);

// What every log line, dump and status line shows in place of a secret item's value.
inline constexpr const char* kHiddenSecretText = "(secret)";

// The text a log line, dump or status line may carry for the value of the named item or
// option: kHiddenSecretText for a secret item, "(null)" for no value, else the value.
std::string loggableValue(std::string_view name, const char* value);

// A CUPS option string (as in the filters' fifth argument) as it may be logged: every option
// "name=value", blank-separated, with loggableValue for each value; "" for nullptr.
std::string loggableOptions(const char* options);

// The current log level: Off nothing is written, else Light or Full.
LogLevel currentLogLevel();

// True when writeLog writes messages of the level, so that callers make the texts of a log line
// (value lists, conversions) only when the line is written.
[[nodiscard]] bool isLogging(LogLevel level);

// Test seam: puts the log level back to its process start value (Off).
void resetLogLevelForTesting();

} // namespace qz
