// The driver log and its ini file: level loading, the one-line-per-message log writer and the
// debug-mode test that every program of the package links.
#include "base/driverlog.h"

#include "platform/foundation/characterset.h"
#include "platform/foundation/uniquefd.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <cups/cups.h>
#include <fcntl.h>
#include <iterator>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace qz {

namespace {

constexpr const char* kIniFileName = "QuorvaneDrv.ini";
constexpr const char* kLogFileName = "QuorvaneDrv.log";
constexpr const char* kWhiteSpace = " \t\n\r\f\v";
// Larger ini files are not a level setting; reading stops there rather than filling memory.
constexpr std::size_t kMaxIniBytes = 1 << 20;

std::atomic<LogLevel> gLogLevel{LogLevel::Off};

// UTF-16 text after its byte-order mark, as UTF-8; nothing when the units do not decode.
std::optional<std::string> decodeUtf16(const std::string& bytes, bool bigEndian) {
    if (bytes.size() % 2 != 0) {
        return std::nullopt;
    }
    auto unitAt = [&](std::size_t i) {
        const auto a = static_cast<unsigned char>(bytes[i]);
        const auto b = static_cast<unsigned char>(bytes[i + 1]);
        return static_cast<char16_t>(bigEndian ? (a << 8) | b : (b << 8) | a);
    };
    std::string out;
    for (std::size_t i = 2; i < bytes.size(); i += 2) {
        char32_t code = unitAt(i);
        if (code >= 0xDC00 && code <= 0xDFFF) {
            return std::nullopt;
        }
        if (code >= 0xD800 && code <= 0xDBFF) {
            if (i + 2 >= bytes.size()) {
                return std::nullopt;
            }
            const char32_t low = unitAt(i + 2);
            if (low < 0xDC00 || low > 0xDFFF) {
                return std::nullopt;
            }
            code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
            i += 2;
        }
        platform::appendUtf8(out, code);
    }
    return out;
}

// The ini file's text from its bytes: UTF-16 with a byte-order mark or UTF-8 (with or without
// its mark). Nothing when the bytes do not decode as text.
std::optional<std::string> decodeIniBytes(std::string bytes) {
    if (bytes.size() >= 2 && bytes[0] == '\xFF' && bytes[1] == '\xFE') {
        return decodeUtf16(bytes, false);
    }
    if (bytes.size() >= 2 && bytes[0] == '\xFE' && bytes[1] == '\xFF') {
        return decodeUtf16(bytes, true);
    }
    if (bytes.rfind("\xEF\xBB\xBF", 0) == 0) {
        bytes.erase(0, 3);
    }
    if (!platform::isValidUtf8(bytes) || bytes.find('\0') != std::string::npos) {
        return std::nullopt;
    }
    return bytes;
}

// The ini file's whole text; nothing when the file is missing, is a symbolic link (the caches
// folder may be shared, so a planted link is never followed), cannot be read, is too large or
// does not decode as text.
std::optional<std::string> readIniText() {
    const std::string path = driverCachesPath(kIniFileName);
    platform::UniqueFd in(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (in.get() < 0) {
        return std::nullopt;
    }
    std::optional<std::string> bytes = platform::readToEnd(in.get(), kMaxIniBytes);
    if (!bytes) {
        return std::nullopt;
    }
    return decodeIniBytes(std::move(*bytes));
}

// Opens the log for appending without following a link; creates it (and, when missing, the
// caches folder) readable by its owner only. A log that is not a regular file of the running
// user with a single name is refused: in a shared folder it may have been planted to make the
// driver write elsewhere. Answers -1 when refused or not openable.
int openLogForAppending(const char* path) {
    // Non-blocking, so that a FIFO planted under the name cannot hold the program.
    constexpr int kFlags = O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    int fd = ::open(path, kFlags, 0600);
    if (fd < 0 && errno == ENOENT) {
        // The open below tells whether the folder is usable; mkdir needs no answer of its own.
        static_cast<void>(::mkdir(driverCachesPath("").c_str(), 0700));
        fd = ::open(path, kFlags, 0600);
    }
    if (fd < 0) {
        return -1;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid() ||
        info.st_nlink != 1) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// The message with its control characters (line ends above all) written as escapes, so that no
// value can start a line of its own in the log; tabs stay.
std::string escapedControls(const std::string& message) {
    std::string out;
    out.reserve(message.size());
    for (const char c : message) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte == '\n') {
            out += "\\n";
        } else if (byte == '\r') {
            out += "\\r";
        } else if ((byte < 0x20 && byte != '\t') || byte == 0x7f) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\x%02X", byte);
            out += escape;
        } else {
            out += c;
        }
    }
    return out;
}

std::string trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(kWhiteSpace);
    if (first == std::string::npos) {
        return {};
    }
    const auto last = text.find_last_not_of(kWhiteSpace);
    return text.substr(first, last - first + 1);
}

std::string localTimeText() {
    const std::time_t now = std::time(nullptr);
    std::tm parts{};
    localtime_r(&now, &parts);
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d", parts.tm_year + 1900,
                  parts.tm_mon + 1, parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec);
    return text;
}

std::string formatted(const char* format, va_list arguments) {
    va_list sizing;
    va_copy(sizing, arguments);
    const int length = std::vsnprintf(nullptr, 0, format, sizing);
    va_end(sizing);
    if (length <= 0) {
        return {};
    }
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    std::vsnprintf(text.data(), text.size(), format, arguments);
    text.resize(static_cast<std::size_t>(length));
    return text;
}

// The level word of an ini text: between the first and the second "=", trimmed.
LogLevel levelOfIniText(const std::string& text) {
    const auto firstEqual = text.find('=');
    if (firstEqual == std::string::npos) {
        return LogLevel::Off;
    }
    const auto secondEqual = text.find('=', firstEqual + 1);
    const std::string word = trimmed(text.substr(
        firstEqual + 1,
        secondEqual == std::string::npos ? std::string::npos : secondEqual - firstEqual - 1));
    if (word == "FULL") {
        return LogLevel::Full;
    }
    if (word == "LIGHT") {
        return LogLevel::Light;
    }
    return LogLevel::Off;
}

// The platform libraries' messages, written to the driver log like the programs' own.
void writePlatformMessage(LogLevel level, const char* message) {
    writeLog(level, "%s", message);
}

} // namespace

std::string driverCachesPath(const std::string& fileName) {
    const char* moved = std::getenv(kDriverCachesDirVariable);
    std::string folder = (moved != nullptr && *moved != '\0') ? moved : kDefaultDriverCachesDir;
    while (folder.size() > 1 && folder.back() == '/') {
        folder.pop_back();
    }
    const auto start = fileName.find_first_not_of('/');
    const std::string name = start == std::string::npos ? std::string() : fileName.substr(start);
    if (name.empty()) {
        return folder;
    }
    return folder == "/" ? folder + name : folder + "/" + name;
}

LogLevel logLevelFromIniText(const std::string& bytes) {
    if (bytes.size() > kMaxIniBytes) {
        return LogLevel::Off;
    }
    const auto text = decodeIniBytes(bytes);
    return text ? levelOfIniText(*text) : LogLevel::Off;
}

void loadLogLevel() {
    platform::setLogHook(&writePlatformMessage);
    if (gLogLevel.load() != LogLevel::Off) {
        return;
    }
    const auto text = readIniText();
    if (!text) {
        return;
    }
    const LogLevel level = levelOfIniText(*text);
    if (level != LogLevel::Off) {
        gLogLevel.store(level);
    }
}

void writeLog(LogLevel level, const char* format, ...) {
    if (!isLogging(level) || format == nullptr) {
        return;
    }
    va_list arguments;
    va_start(arguments, format);
    const std::string message = formatted(format, arguments);
    va_end(arguments);

    const std::string stamp = localTimeText();
    char path[1024];
    std::snprintf(path, sizeof path, "%s", driverCachesPath(kLogFileName).c_str());
    platform::UniqueFd log(openLogForAppending(path));
    if (log.get() < 0) {
        return;
    }
    const std::string line = "PID" + std::to_string(static_cast<int>(getpid())) + "_" + stamp +
                             ": " + escapedControls(message) + "\n";
    // One write per line, so that lines of processes appending at once do not interleave.
    std::size_t done = 0;
    while (done < line.size()) {
        const ssize_t written = ::write(log.get(), line.data() + done, line.size() - done);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            reportLogWriteError(path, written < 0 ? errno : EIO);
            return;
        }
        done += static_cast<std::size_t>(written);
    }
}

void reportLogWriteError(const char* path, int errorNumber) {
    if (errorNumber == 0) {
        return;
    }
    std::fprintf(stderr, "%s: %s - %s: %s\n", "ERROR", "PX9 PX7 PZ2", path != nullptr ? path : "",
                 std::strerror(errorNumber));
}

bool isDebugMode() {
    return readIniText().has_value();
}

bool isSecretItemName(const std::string& itemName) {
    std::string lower(itemName);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](char c) {
        return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    });
    return lower == "loginpassword" || lower.find("password") != std::string::npos;
}

std::string loggableValue(std::string_view name, const char* value) {
    if (isSecretItemName(std::string(name))) {
        return kHiddenSecretText;
    }
    return value != nullptr ? std::string(value) : std::string("(null)");
}

std::string loggableOptions(const char* options) {
    if (options == nullptr) {
        return std::string();
    }
    cups_option_t* parsed = nullptr;
    const int count = cupsParseOptions(options, 0, &parsed);
    std::string text;
    for (int i = 0; i < count; ++i) {
        text += (i == 0 ? "" : " ") + std::string(parsed[i].name) + "=" +
                loggableValue(parsed[i].name, parsed[i].value);
    }
    cupsFreeOptions(count, parsed);
    return text;
}

LogLevel currentLogLevel() {
    return gLogLevel.load();
}

bool isLogging(LogLevel level) {
    return static_cast<int>(level) <= static_cast<int>(gLogLevel.load());
}

void resetLogLevelForTesting() {
    gLogLevel.store(LogLevel::Off);
}

} // namespace qz
