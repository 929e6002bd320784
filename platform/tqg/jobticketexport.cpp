// Export of the dialog's settings as a JDF ticket file: the export container becomes ticket data
// laid out as a job's (ticket keys and values from the key table, scoped job keys, numbered
// media groups, special pages and custom papers), which the JDF writer turns into the file.
#include "platform/foundation/loghook.h"
#include "platform/tqg/itemnames.h"
#include "platform/tqg/job.h"
#include "platform/tqg/keywordconverter.h"
#include "platform/tqg/textconversion.h"
#include "platform/tqg/ticketlayout.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace job_ticket_generator {
namespace {

using quorvane_driver::KeywordConverter;
using quorvane_driver::toUtf8String;
using quorvane_driver::toWstringFromInt;
namespace psd = quorvane_driver::psd;

// Job-level media items and the ticket keys of their group numbers, in the job's order.
struct JobMediaRow {
    const wchar_t* item;
    // addMediaGroup's answer is stored under this key as decimal text; the attributes themselves
    // sit under _mc plus that number.
    const wchar_t* numberKey;
};
// The row order decides the numbering: build() walks the rows from the top and gives the next free
// number to each item that has a value. If just the second and fourth items are set, they get
// groups 1 and 2.
constexpr JobMediaRow kJobMediaRows[] = {
    {psd::standardpages_mediacatalog_name::itemname, L"_job_mediacatalog_name_number"},
    {psd::bookletcover_mediacatalog_name::itemname,
     L"_bookletcover_bookbinding_cover_input_mediacatalog_name_number"},
    {psd::insertjobseparationsheet_mediacatalog_name::itemname,
     L"_separation_separation_perjob_input_mediacatalog_name_number"},
    {psd::insertseparationsheet_mediacatalog_name::itemname,
     L"_separation_separation_percopy_input_mediacatalog_name_number"},
    {psd::psp_slipsheet_mediacatalog_name::itemname,
     L"_slipsheet1_slip_input_mediacatalog_name_number"},
    {psd::perfectbinding_coversheet_mediacatalog_name::itemname,
     L"perfectbinding_input_mediacatalog_name_number"},
};

// Special-page kinds of the ticket data: key prefix and counter key.
struct PageKind {
    // Stands at the front of the key, before the running index: the second exception record's
    // values go under _exception2_ plus the item's key.
    const wchar_t* suffix;
    const wchar_t* counterKey;
};
constexpr PageKind kPageKinds[] = {
    {L"_coversheet", L"coversheet_number"},
    {L"_backsheet", L"backsheet_number"},
    {L"_exception", L"exception_number"},
    {L"_chapter", L"chapter_number"},
    {L"_tabstockandinsert", L"tabstockandinsert_number"},
};
// Positions in kPageKinds. kindOfRecord answers one of these and addSpecialPages indexes the table
// with it, so the two must be reordered together.
constexpr std::size_t kCoversheet = 0, kBacksheet = 1, kException = 2, kChapter = 3,
                      kTabstockAndInsert = 4;

// Media items of a record and where their group numbers go.
struct PageMediaRow {
    const wchar_t* item;
    const wchar_t* kindSuffix;
    const wchar_t* numberKeySuffix;
};
// The items here are the dialog's own names, compared before any conversion to ticket keys. The
// running index goes between the two key parts, as in
// _exception1_exception_input_mediacatalog_name_number.
constexpr PageMediaRow kPageMediaRows[] = {
    {psd::psp_backcover_mediacatalog_name::itemname, L"_backsheet",
     L"_back_cover_input_mediacatalog_name_number"},
    {psd::psp_frontcover_mediacatalog_name::itemname, L"_coversheet",
     L"_front_cover_input_mediacatalog_name_number"},
    {psd::psp_exception_mediacatalog_name::itemname, L"_exception",
     L"_exception_input_mediacatalog_name_number"},
    {psd::psp_insert_mediacatalog_name::itemname, L"_tabstockandinsert",
     L"_insert_input_mediacatalog_name_number"},
};

// The catalog attribute that holds the media id; addMediaGroup compares it with the value of a
// media item.
constexpr const wchar_t* kMediaNameAttribute = L"name";

// Secret items travel blank in a ticket file.
bool isSecretName(const std::wstring& name) {
    std::wstring lower = name;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](wchar_t c) { return (c >= L'A' && c <= L'Z') ? c - L'A' + L'a' : c; });
    return lower.find(L"password") != std::wstring::npos;
}

// The record type text decides first; the container's type code counts only when the text is empty
// or unknown. Insertions and tab stock answer the same kind and therefore share one running index.
std::size_t kindOfRecord(const std::wstring& type, int typeCode) {
    namespace rt = psd::qv_specialpage_recordtype;
    if (type == rt::frontcover) {
        return kCoversheet;
    }
    if (type == rt::backcover) {
        return kBacksheet;
    }
    if (type == rt::exception) {
        return kException;
    }
    if (type == rt::chapter) {
        return kChapter;
    }
    if (type == rt::insertion || type == rt::tabstock) {
        return kTabstockAndInsert;
    }
    switch (typeCode) {
    case SPECIAL_PAGES_TYPE_EXCEPTION:
        return kException;
    case SPECIAL_PAGES_TYPE_CHAPTER:
        return kChapter;
    case SPECIAL_PAGES_TYPE_BACKCOVER:
        return kBacksheet;
    case SPECIAL_PAGES_TYPE_INSERTION:
        return kTabstockAndInsert;
    // Front covers come here, and so do the reserved codes, so each record gets a valid index into
    // kPageKinds.
    default:
        return kCoversheet;
    }
}

// The whole text must be one decimal number: "12" gives 12, while "12x", " 12", an empty text or a
// number too large for long long gives the fallback.
long long decimalOr(const std::wstring& text, long long fallback) {
    const std::string utf8 = toUtf8String(text);
    long long number = 0;
    const auto [end, error] = std::from_chars(utf8.data(), utf8.data() + utf8.size(), number);
    return utf8.empty() || error != std::errc() || end != utf8.data() + utf8.size() ? fallback
                                                                                    : number;
}

// The ticket data of an export container.
class ExportTicketData : public JobTicketInfoIF {
public:
    // Keeps a reference to the container, which must outlive this object. The ticket data is built
    // here once, so later changes to the container do not show in it.
    ExportTicketData(const JobTicketImportSetting& container, std::wstring driverName,
                     std::wstring driverVersion)
        : container_(container), model_(std::move(driverName)),
          driverVersion_(std::move(driverVersion)) {
        build();
    }

    // Drops the ticket values only; the model name, driver version and unit stay.
    int clear() override {
        map_.clear();
        return 0;
    }
    const wchar_t* getModelName() override { return model_.c_str(); }
    // An export has no printer, host, job or user to name. These slots answer an empty text rather
    // than null, because createJobTicket fails with kJobTicketMissingText on a null one.
    const wchar_t* getPrinterName() override { return L""; }
    const wchar_t* getDriverVersion() override { return driverVersion_.c_str(); }
    const wchar_t* getTempDirectory() override { return L""; }
    const wchar_t* getHostName() override { return L""; }
    const wchar_t* getJobName() override { return L""; }
    const wchar_t* getUserName() override { return L""; }
    const wchar_t* getMeasurementUnit() override { return unit_.c_str(); }
    int getValue(const wchar_t* key, wchar_t* value, std::size_t capacity) override {
        return copyTicketValue(map_, key, value, capacity);
    }
    // Looks in an empty map, since an export carries no extra values.
    int getExtraValue(const wchar_t* key, wchar_t* value, std::size_t capacity) override {
        return copyTicketValue(JTIMap{}, key, value, capacity);
    }

private:
    // The order matters twice. emplace keeps the first value of a key, so the dialog's items win
    // over derived entries with the same key. The job's media also take their group numbers before
    // those of the special pages.
    void build() {
        std::map<std::wstring, std::wstring> items;
        for (const auto& [name, value] : container_.exportItems()) {
            // Keeps the raw names and values, because the lookups below use the dialog's item
            // names and not the ticket keys.
            items.emplace(name, value);
            // An item without an entry in the key table travels under its own name.
            const std::wstring key = KeywordConverter::toTqgItemname(name).value_or(name);
            map_.emplace(quorvane_driver::scopedTicketKey(key), ticketValue(name, value));
        }
        const auto metric = items.find(psd::use_metric_system::itemname);
        // Inches need an explicit "no" to the metric system; a missing item or another value means
        // millimetres.
        unit_ =
            metric != items.end() && metric->second == psd::use_metric_system::no ? L"inch" : L"mm";
        addCustomPapers(items);
        for (const JobMediaRow& row : kJobMediaRows) {
            const auto found = items.find(row.item);
            if (found != items.end() && !found->second.empty()) {
                map_.emplace(row.numberKey, toWstringFromInt(addMediaGroup(found->second)));
            }
        }
        addSpecialPages();
        map_.emplace(L"slipsheet_number", L"1");
    }

    static std::wstring ticketValue(const std::wstring& name, const std::wstring& value) {
        // Tested before the conversion, so the key still travels but its value does not.
        // Special-page values pass through here too.
        if (isSecretName(name)) {
            return L"";
        }
        return KeywordConverter::toTqgValue(name, value).value_or(value);
    }

    void addCustomPapers(const std::map<std::wstring, std::wstring>& items) {
        const auto table = items.find(psd::custompapersize_setting::itemname);
        if (table == items.end() || table->second.empty()) {
            return;
        }
        const auto max = items.find(psd::custompapersize_maxentries::itemname);
        // A missing or unreadable maximum counts as 0 entries.
        const long long entries = max == items.end() ? 0 : decimalOr(max->second, 0);
        for (const auto& entry :
             quorvane_driver::customPaperTicketEntries(table->second, entries)) {
            map_.insert(entry);
        }
    }

    // A new media group with the attributes of the catalog entry of that media id (none when
    // the catalog lacks it, as in a job); answers its number.
    int addMediaGroup(const std::wstring& mediaId) {
        // The number is taken before the search, so a medium the catalog lacks still uses one up
        // and its number key points to a group without attributes. If two catalog entries share
        // the id, the first is used.
        const int number = ++mediaGroups_;
        for (const auto& entry : container_.exportMedia()) {
            const auto name = entry.find(kMediaNameAttribute);
            if (name != entry.end() && name->second == mediaId) {
                for (const auto& [attribute, value] : entry) {
                    map_.emplace(L"_mc" + toWstringFromInt(number) + L"_" + attribute, value);
                }
                break;
            }
        }
        return number;
    }

    // Records are numbered anew per kind in the order of exportPages; the container's own index is
    // not used. Exception records with indexes 3 and 5 become _exception1 and _exception2.
    void addSpecialPages() {
        int counts[std::size(kPageKinds)] = {};
        bool any = false;
        for (const JobTicketImportSetting::ExportPage& page : container_.exportPages()) {
            std::wstring type;
            // The record type may stand anywhere among the values, and the key prefix depends on
            // it, so it is found before anything is written.
            for (const auto& [key, value] : page.values) {
                if (key == psd::qv_specialpage_recordtype::itemname) {
                    type = value;
                }
            }
            const PageKind& kind = kPageKinds[kindOfRecord(type, page.typeCode)];
            // kind refers to an element of kPageKinds, so the pointer difference gives its
            // position back. Counting up first makes the indexes start at 1.
            const std::wstring index =
                toWstringFromInt(++counts[&kind - static_cast<const PageKind*>(kPageKinds)]);
            for (const auto& [item, value] : page.values) {
                const std::wstring key = KeywordConverter::toTqgItemname(item).value_or(item);
                std::wstring converted = ticketValue(item, value);
                // When the scaling throws, the assignment does not happen and the value travels
                // unscaled; one bad number does not stop the export.
                try {
                    converted = quorvane_driver::scaleSpecialPageValue(key, converted);
                } catch (const std::invalid_argument&) {
                    platform::logMessage(platform::LogLevel::Full,
                                         "export: %s of a special page is not a number",
                                         toUtf8String(item).c_str());
                }
                map_.emplace(kind.suffix + index + L"_" + key, converted);
            }
            // Group numbers run on from the job's: with two job media, the first insertion's
            // medium becomes group 3, and
            // _tabstockandinsert1_insert_input_mediacatalog_name_number is "3".
            for (const auto& [item, value] : page.values) {
                for (const PageMediaRow& row : kPageMediaRows) {
                    if (item == row.item && !value.empty()) {
                        map_.emplace(row.kindSuffix + index + row.numberKeySuffix,
                                     toWstringFromInt(addMediaGroup(value)));
                    }
                }
            }
            any = true;
        }
        // The total covers the job's media groups as well, but is written only when there is at
        // least one special page.
        if (any) {
            map_.emplace(L"mediacatalog_name_number", toWstringFromInt(mediaGroups_));
        }
        // Kinds without records are written too, with the count "0".
        for (std::size_t k = 0; k < std::size(kPageKinds); ++k) {
            map_.emplace(kPageKinds[k].counterKey, toWstringFromInt(counts[k]));
        }
    }

    const JobTicketImportSetting& container_;
    std::wstring model_;
    std::wstring driverVersion_;
    std::wstring unit_ = L"mm";
    JTIMap map_;
    int mediaGroups_ = 0;
};

// Writes the text to a new file beside path and renames it into place; false (logged, nothing
// left behind) on any failure.
bool writeFileWhole(const std::string& path, const std::string& text) {
    const std::filesystem::path target(path);
    // The new file lies in the target's own directory, because rename replaces a file in one step
    // only within a file system. For out/a.jdf the pattern is out/.a.jdf.XXXXXX.
    const std::string temporary =
        (target.parent_path() / ("." + target.filename().string() + ".XXXXXX")).string();
    std::string name = temporary;
    // mkstemp writes the chosen name over the X's in the buffer, so name is the real file from
    // here on.
    const int fd = ::mkstemp(name.data());
    if (fd < 0) {
        platform::logMessage(platform::LogLevel::Full, "export: cannot create a file beside %s: %s",
                             path.c_str(), std::strerror(errno));
        return false;
    }
    std::size_t done = 0;
    // write may take only part of the text, so the loop goes on from what is done. An interrupted
    // call is repeated; another error or a zero result ends the loop, and the size check below
    // then reports failure.
    while (done < text.size()) {
        const ssize_t wrote = ::write(fd, text.data() + done, text.size() - done);
        if (wrote < 0 && errno == EINTR) {
            continue;
        }
        if (wrote <= 0) {
            break;
        }
        done += static_cast<std::size_t>(wrote);
    }
    // mkstemp creates the file for its owner alone, so the mode is widened for other readers.
    // fsync comes before the rename so that a crash does not leave the target name on unwritten
    // data.
    const bool written = done == text.size() && ::fchmod(fd, 0644) == 0 && ::fsync(fd) == 0;
    // Closed on its own line so that the descriptor is released even when writing failed; a close
    // error also counts as a failure.
    const bool closed = ::close(fd) == 0;
    if (!written || !closed || ::rename(name.c_str(), path.c_str()) != 0) {
        platform::logMessage(platform::LogLevel::Full, "export: cannot write %s: %s", path.c_str(),
                             std::strerror(errno));
        ::unlink(name.c_str());
        return false;
    }
    return true;
}

} // namespace

// The driver name serves as the ticket's model name. On failure text keeps what it held before.
int Job::exportJobTicketText(const JobTicketImportSetting& container,
                             const std::wstring& driverName, const std::wstring& driverVersion,
                             bool debug, std::string& text) {
    ExportTicketData data(container, driverName, driverVersion);
    char* out = nullptr;
    const int status = createJobTicket(&out, &data, nullptr, nullptr, debug);
    if (status == kJobTicketOk) {
        // Copied because out points to text this Job owns, which the next createJobTicket call
        // replaces.
        text = out;
    }
    return status;
}

bool Job::generateJobTicket(JobTicketImportSetting* container, const std::wstring& path,
                            const std::wstring& /*reserved1*/, const std::wstring& driverName,
                            const std::wstring& driverVersion, const std::wstring& /*reserved2*/,
                            const std::wstring& /*reserved3*/, bool debug) {
    if (container == nullptr || path.empty()) {
        platform::logMessage(platform::LogLevel::Full, "export: no container or no file path");
        return false;
    }
    std::string text;
    const int status = exportJobTicketText(*container, driverName, driverVersion, debug, text);
    if (status != kJobTicketOk) {
        platform::logMessage(platform::LogLevel::Full, "export: the ticket failed with status %d",
                             status);
        return false;
    }
    // Reached only with a complete ticket, so a failed build leaves an existing file at path as it
    // was.
    return writeFileWhole(toUtf8String(path), text);
}

} // namespace job_ticket_generator
