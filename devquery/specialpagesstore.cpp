// Writing the special-pages file of a StoreSpecialPages command: the uuid check, the path in
// TMPDIR, the size and form the job's filter accepts, and a copy of the property-list lines that
// appears under its name only when complete.
#include "devquery/specialpagesstore.h"

#include "base/driverlog.h"
#include "model/ppd/specialpagesplist.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <ostream>
#include <unistd.h>

namespace qz {

namespace {

constexpr const char* kWhat = "storeData";

// One line without its line end (LF, CR LF or CR, as cupsFileGets takes them), at most limit
// bytes of it (the rest stays for the next read); false at the end of the file when nothing
// was read.
bool readLine(cups_file_t* file, std::size_t limit, std::string& line) {
    line.clear();
    int c = cupsFileGetChar(file);
    if (c == -1) {
        return false;
    }
    while (c != -1 && c != '\n' && c != '\r') {
        line += static_cast<char>(c);
        if (line.size() >= limit) {
            return true;
        }
        c = cupsFileGetChar(file);
    }
    if (c == '\r' && cupsFilePeekChar(file) == '\n') {
        cupsFileGetChar(file);
    }
    return true;
}

// The rest of the file as the special-pages file holds it: every line ended by "\n"; false
// (reading stops) once that grows beyond limit bytes.
bool readLines(cups_file_t* file, std::size_t limit, std::string& text) {
    text.clear();
    bool lineOpen = false;
    for (int c; (c = cupsFileGetChar(file)) != -1;) {
        if (c == '\r') {
            if (cupsFilePeekChar(file) == '\n') {
                cupsFileGetChar(file);
            }
            c = '\n';
        }
        text += static_cast<char>(c);
        lineOpen = c != '\n';
        if (text.size() > limit) {
            return false;
        }
    }
    if (lineOpen) {
        text += '\n';
    }
    return text.size() <= limit;
}

} // namespace

QVSpecialPagesStore::QVSpecialPagesStore(std::ostream& statusOut) : statusOut_(statusOut) {}

int QVSpecialPagesStore::storeData(cups_file_t* file) {
    writeLog(LogLevel::Light, "QVSpecialPagesStore::%s(): BEGIN", kWhat);
    int result = 1;
    try {
        // The uuid line must fit the line buffer whole; a NUL byte in it makes it no uuid.
        std::string uuid;
        if (file == nullptr || !readLine(file, m_lineBufferSize, uuid) ||
            uuid.size() >= m_lineBufferSize || !isSpecialPagesUuid(uuid)) {
            writeLog(LogLevel::Full, "QVSpecialPagesStore::%s(): ERROR: Cant't get the uuid.",
                     kWhat);
            statusOut_ << "ERROR: The special pages command carries no valid uuid\n" << std::flush;
            return 1;
        }
        const char* tmpdir = std::getenv("TMPDIR");
        if (tmpdir == nullptr) {
            writeLog(LogLevel::Full,
                     "QVSpecialPagesStore::%s(): ERROR: Cant't get the tmp directory.", kWhat);
            statusOut_ << "ERROR: No temporary folder for the special pages\n" << std::flush;
            return 1;
        }
        const std::string path = std::string(tmpdir) + "/" + uuid + "." + m_extension;
        if (path.size() >= static_cast<std::size_t>(m_pathBufferSize)) {
            writeLog(LogLevel::Full, "QVSpecialPagesStore::%s(): ERROR: path too long: %s", kWhat,
                     path.c_str());
            statusOut_ << "ERROR: The special pages file name is too long\n" << std::flush;
            return 1;
        }
        writeLog(LogLevel::Full, "QVSpecialPagesStore::%s(): savefile = %s", kWhat, path.c_str());
        std::string text;
        if (!readLines(file, kMaxSpecialPagesFileSize, text)) {
            writeLog(LogLevel::Full, "QVSpecialPagesStore::%s(): ERROR: more than %zu bytes", kWhat,
                     kMaxSpecialPagesFileSize);
            statusOut_ << "ERROR: The special pages are larger than " << kMaxSpecialPagesFileSize
                       << " bytes\n"
                       << std::flush;
            return 1;
        }
        const std::optional<SpecialPagesContent> content = readSpecialPagesPropertyList(text);
        if (!content || !content->complete) {
            writeLog(LogLevel::Full,
                     "QVSpecialPagesStore::%s(): ERROR: not a special-pages property list", kWhat);
            statusOut_ << "ERROR: The special pages are not a special-pages property list\n"
                       << std::flush;
            return 1;
        }
        result = writeFile(text, path);
    } catch (...) {
        writeLog(LogLevel::Light, "QVSpecialPagesStore::%s(): ERROR: Unknow exception is occured.",
                 kWhat);
        statusOut_ << "ERROR: The special pages cannot be stored\n" << std::flush;
        result = 1;
    }
    writeLog(LogLevel::Light, "QVSpecialPagesStore::%s(): END", kWhat);
    return result;
}

int QVSpecialPagesStore::writeFile(const std::string& text, const std::string& path) {
    std::string partial = path + ".XXXXXX";
    const int fd = mkstemp(partial.data());
    if (fd < 0) {
        const int error = errno;
        writeLog(LogLevel::Full, "QVSpecialPagesStore::%s(): ERROR: cannot create %s: %s", kWhat,
                 partial.c_str(), std::strerror(error));
        statusOut_ << "ERROR: Cannot create the special pages file: " << std::strerror(error)
                   << "\n"
                   << std::flush;
        return 1;
    }
    std::FILE* out = fdopen(fd, "w");
    if (out == nullptr) {
        close(fd);
        unlink(partial.c_str());
        statusOut_ << "ERROR: Cannot write the special pages file\n" << std::flush;
        return 1;
    }
    bool written =
        std::fwrite(text.data(), 1, text.size(), out) == text.size() && std::fflush(out) == 0;
    int error = errno;
    written = std::fclose(out) == 0 && written;
    if (written && std::rename(partial.c_str(), path.c_str()) != 0) {
        error = errno;
        written = false;
    }
    if (!written) {
        writeLog(LogLevel::Full, "QVSpecialPagesStore::%s(): ERROR: cannot write %s: %s", kWhat,
                 path.c_str(), std::strerror(error));
        statusOut_ << "ERROR: Cannot write the special pages file\n" << std::flush;
        unlink(partial.c_str());
        return 1;
    }
    return 0;
}

} // namespace qz
