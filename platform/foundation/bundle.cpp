// Bundle resources from a folder: the strings-file reader, the per-language table cache and the
// resource path lookup that refuses names leaving the bundle.
#include "platform/foundation/bundle.h"

#include "platform/foundation/characterset.h"
#include "platform/foundation/locale.h"
#include "platform/foundation/textnumbers.h"

#include <fstream>
#include <sstream>
#include <sys/stat.h>

namespace platform {
namespace {

// Reads strings files and finds resources below one folder. parseStringsText drives a
// StringsScanner over the text from left to right and gives either a whole table or nothing.
// localizedString walks the languages of preferredLocalizations and asks tableFor for each table,
// which reads a file on the first request and afterwards answers from a cache guarded by a mutex.
// pathForResource follows the same language order but looks at the disk on every call. Both refuse
// unsuitable names before they build a path.
bool isBareWordChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '.' || c == '$' || c == '-' || c == '/' || c == ':';
}

// A cursor over strings-file text.
class StringsScanner {
public:
    // Keeps a reference, so the text must outlive the scanner.
    explicit StringsScanner(const std::string& text) : text_(text) {}

    // Skips white space and comments; false on an unterminated block comment.
    bool skipBlanks() {
        while (pos_ < text_.size()) {
            char c = text_[pos_];
            if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v') {
                ++pos_;
            } else if (text_.compare(pos_, 2, "//") == 0) {
                std::size_t end = text_.find('\n', pos_);
                // A line comment may end with the text instead of a line feed.
                pos_ = end == std::string::npos ? text_.size() : end + 1;
            } else if (text_.compare(pos_, 2, "/*") == 0) {
                std::size_t end = text_.find("*/", pos_ + 2);
                if (end == std::string::npos) {
                    return false;
                }
                pos_ = end + 2;
            } else {
                break;
            }
        }
        return true;
    }

    bool atEnd() const { return pos_ >= text_.size(); }

    // Consumes the character only on a match; otherwise the position stays, and the caller can
    // test for something else.
    bool take(char c) {
        if (pos_ < text_.size() && text_[pos_] == c) {
            ++pos_;
            return true;
        }
        return false;
    }

    // A quoted string or a bare word; nothing when neither starts here or the quote is open.
    std::optional<std::string> token() {
        // An empty quoted string is a valid token and comes back as an empty text, unlike the
        // missing token reported by nullopt.
        if (take('"')) {
            return quoted();
        }
        std::size_t start = pos_;
        while (pos_ < text_.size() && isBareWordChar(text_[pos_])) {
            ++pos_;
        }
        if (pos_ == start) {
            return std::nullopt;
        }
        return text_.substr(start, pos_ - start);
    }

private:
    // Starts behind the opening quote and consumes the closing one. Line breaks inside the quotes
    // are kept as they are.
    std::optional<std::string> quoted() {
        std::string out;
        while (pos_ < text_.size()) {
            char c = text_[pos_++];
            if (c == '"') {
                return out;
            }
            if (c != '\\') {
                out += c;
                continue;
            }
            if (pos_ >= text_.size()) {
                return std::nullopt;
            }
            char e = text_[pos_++];
            switch (e) {
            case 'n':
                out += '\n';
                break;
            case 't':
                out += '\t';
                break;
            case 'r':
                out += '\r';
                break;
            case '0':
                out += '\0';
                break;
            case 'U':
            case 'u': {
                unsigned cp = 0;
                for (int i = 0; i < 4; ++i) {
                    int d = pos_ < text_.size() ? hexDigitValue(text_[pos_]) : -1;
                    if (d < 0) {
                        return std::nullopt;
                    }
                    cp = cp * 16 + static_cast<unsigned>(d);
                    ++pos_;
                }
                appendUtf8(out, cp);
                break;
            }
            default:
                out += e;
                break; // \" \\ and any other escaped character stand for themselves
            }
        }
        return std::nullopt;
    }

    const std::string& text_;
    std::size_t pos_ = 0;
};

// True for a file of any kind, folders included; stat follows symbolic links, so a dangling link
// counts as missing.
bool pathExists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

bool isDirectory(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Stricter than a check of whole path parts: a harmless name such as "a..b" is refused too.
bool leavesFolder(const std::string& part) {
    return part.find("..") != std::string::npos;
}

} // namespace

// One malformed entry discards the whole table, whereas a text with nothing but blanks and
// comments gives an empty table.
std::optional<StringsTable> parseStringsText(const std::string& rawText) {
    std::string text = rawText;
    // A UTF-8 byte order mark is not a blank to the scanner and would make the first token fail.
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) {
        text.erase(0, 3);
    }
    StringsTable table;
    StringsScanner scanner(text);
    while (true) {
        if (!scanner.skipBlanks()) {
            return std::nullopt;
        }
        if (scanner.atEnd()) {
            return table;
        }
        std::optional<std::string> key = scanner.token();
        if (!key || !scanner.skipBlanks()) {
            return std::nullopt;
        }
        std::string value = *key; // "key"; alone maps the key to itself
        if (scanner.take('=')) {
            if (!scanner.skipBlanks()) {
                return std::nullopt;
            }
            std::optional<std::string> v = scanner.token();
            if (!v || !scanner.skipBlanks()) {
                return std::nullopt;
            }
            value = *v;
        }
        if (!scanner.take(';')) {
            return std::nullopt;
        }
        // A key that occurs twice keeps its last value.
        table[*key] = value;
    }
}

std::optional<StringsTable> readStringsFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    std::ostringstream content;
    content << in.rdbuf();
    // Only the input stream is tested: an empty file makes the insertion above set the fail bit on
    // content, yet it is a readable file and gives an empty table.
    if (in.bad()) {
        return std::nullopt;
    }
    return parseStringsText(content.str());
}

Bundle::Bundle(std::string folderPath) : path_(std::move(folderPath)) {
    // Paths are built as path_ + "/", so "/res//" is stored as "/res". The size test keeps the
    // root folder "/" from becoming empty.
    while (path_.size() > 1 && path_.back() == '/') {
        path_.pop_back();
    }
}

std::shared_ptr<Bundle> Bundle::bundleWithPath(const std::string& folderPath) {
    if (folderPath.empty() || !isDirectory(folderPath)) {
        return nullptr;
    }
    return std::make_shared<Bundle>(folderPath);
}

std::string Bundle::description() const {
    return "NSBundle <" + path_ + ">";
}

std::vector<std::string> Bundle::preferredLocalizations() const {
    std::vector<std::string> languages;
    // Skips duplicates, so that no folder is tried twice, and the names C and POSIX, which stand
    // for no language.
    auto add = [&languages](const std::string& name) {
        if (name.empty() || name == "C" || name == "POSIX") {
            return;
        }
        for (const std::string& known : languages) {
            if (known == name) {
                return;
            }
        }
        languages.push_back(name);
    };
    std::string identifier = Locale::current().identifier;
    add(identifier);
    // Without an underscore find gives npos and substr the whole identifier, which add then drops
    // as known. "en_US" ends up as en_US, en, English, Base.
    add(identifier.substr(0, identifier.find('_')));
    add("en");
    add("English");
    add("Base");
    return languages;
}

// Gives nullptr for a file that is missing or malformed. The pointer may be used after the lock is
// released: map entries do not move, and cached tables are neither changed nor erased while the
// bundle lives.
const StringsTable* Bundle::tableFor(const std::string& language, const std::string& table) const {
    std::string file = path_ + "/" + language + ".lproj/" + table + ".strings";
    std::lock_guard<std::mutex> lock(cacheMutex_);
    auto found = cache_.find(file);
    if (found == cache_.end()) {
        // Failures are cached as well, so a missing file is not opened again; a file added or
        // edited later goes unnoticed by this bundle. Reading under the lock keeps two threads
        // from loading the same table.
        found = cache_.emplace(file, readStringsFile(file)).first;
    }
    return found->second ? &*found->second : nullptr;
}

std::string Bundle::localizedString(const std::string& key, const std::string& value,
                                    const std::string& table) const {
    std::string tableName = table.empty() ? std::string("Localizable") : table;
    // The table name becomes part of a file name, so a slash or ".." is answered like a missing
    // key.
    if (leavesFolder(tableName) || tableName.find('/') != std::string::npos) {
        return value.empty() ? key : value;
    }
    for (const std::string& language : preferredLocalizations()) {
        if (const StringsTable* strings = tableFor(language, tableName)) {
            auto entry = strings->find(key);
            if (entry != strings->end()) {
                return entry->second;
            }
            // The first language that has the table decides. With a German table lacking the key,
            // the English one is not consulted and the fallback below applies.
            break;
        }
    }
    return value.empty() ? key : value;
}

std::string Bundle::pathForResource(const std::string& name, const std::string& type,
                                    const std::string& subdirectory) const {
    // Unlike name and type, subdirectory may hold slashes, as it can be several levels deep.
    if (name.empty() || name.find('/') != std::string::npos || leavesFolder(name) ||
        type.find('/') != std::string::npos || leavesFolder(type) || leavesFolder(subdirectory)) {
        return std::string();
    }
    // The type may be given with or without its dot: "icon" with "png" or ".png" gives "icon.png".
    std::string file = type.empty() ? name : name + "." + (type[0] == '.' ? type.substr(1) : type);
    std::string sub = subdirectory.empty() ? std::string() : subdirectory + "/";
    std::string direct = path_ + "/" + sub + file;
    // An unlocalised resource wins over the language folders, so a file placed here hides its
    // translations.
    if (pathExists(direct)) {
        return direct;
    }
    for (const std::string& language : preferredLocalizations()) {
        // The subdirectory lies inside the language folder, as in "de.lproj/sub/icon.png".
        std::string localized = path_ + "/" + language + ".lproj/" + sub + file;
        if (pathExists(localized)) {
            return localized;
        }
    }
    return std::string();
}

} // namespace platform
