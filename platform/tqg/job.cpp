// The JDF writer of the job-ticket generator. It asks the ticket data for every key it knows (the
// key table's job keys, the numbered media groups, special pages and custom papers), places each
// value in its standard JDF home when the value has a standard form, and keeps every other value
// in the private extension.
#include "platform/tqg/job.h"

#include "platform/foundation/characterset.h"
#include "platform/tqg/keytable.h"
#include "platform/tqg/mediacatalogvalueconverter.h"
#include "platform/tqg/textconversion.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <ctime>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <uuid/uuid.h>
#include <vector>

namespace job_ticket_generator {
namespace {

using quorvane_driver::toUtf8String;
using quorvane_driver::toWideString;
using quorvane_driver::toWstringFromInt;
using quorvane_driver::detail::HomeForm;
using quorvane_driver::detail::HomeKind;
using quorvane_driver::detail::HomeValue;
using quorvane_driver::detail::JdfAttribute;
using quorvane_driver::detail::KeyRow;

// Bounds on what a ticket may ask us to write; larger counts are read as this many.
constexpr long long kMaxNumbered = 1000;
// Both bounds count wchar_t cells, not bytes. Puller grows by a factor of four, so six growths
// lead from 4096 to exactly 2^24 cells.
constexpr std::size_t kFirstBuffer = 4096;
constexpr std::size_t kMaxBuffer = std::size_t{1} << 24;

// Job-level ticket keys the ticket data stores behind a scope prefix.
constexpr std::pair<const wchar_t*, const wchar_t*> kScopePrefixes[] = {
    {L"mediacatalog", L"_job_"},
    {L"bookbinding", L"_bookletcover_"},
    {L"separation", L"_separation_"},
    {L"slip", L"_slipsheet1_"},
};

// Ticket keys that belong to no item: media group numbers and special-page counts.
constexpr const wchar_t* kJobNumberKeys[] = {
    L"_job_mediacatalog_name_number",
    L"_bookletcover_bookbinding_cover_input_mediacatalog_name_number",
    L"_separation_separation_perjob_input_mediacatalog_name_number",
    L"_separation_separation_percopy_input_mediacatalog_name_number",
    L"_slipsheet1_slip_input_mediacatalog_name_number",
    L"perfectbinding_input_mediacatalog_name_number",
    L"mediacatalog_name_number",
};
// Kept out of kJobNumberKeys because it counts sheets: passed to noteGroup, a count of 50 would
// make readTicket ask for 50 media groups.
constexpr const wchar_t* kSlipSheetCountKey = L"slipsheet_number";

// Special-page kinds: key suffix, counter key, and the insert sheet usage (none: not a sheet).
struct PageKind {
    // Followed by the page index, "_" and a ticket key: page 2 of the chapters is read under
    // "_chapter2_" plus the key.
    const wchar_t* suffix;
    const wchar_t* counterKey;
    const char* name;
    // Decides where writeDocument puts the page: nullptr makes it a SpecialPage element of the
    // private extension, a text makes it an InsertSheet resource with that SheetUsage.
    const char* sheetUsage;
};
constexpr PageKind kPageKinds[] = {
    {L"_coversheet", L"coversheet_number", "coversheet", "Header"},
    {L"_backsheet", L"backsheet_number", "backsheet", "Trailer"},
    {L"_exception", L"exception_number", "exception", nullptr},
    {L"_chapter", L"chapter_number", "chapter", nullptr},
    {L"_tabstockandinsert", L"tabstockandinsert_number", "tabstockandinsert", "Interleaved"},
};
// Appended straight to suffix and index, without another "_" between them, since each begins with
// its own.
constexpr const wchar_t* kPageMediaSuffixes[] = {
    L"_front_cover_input_mediacatalog_name_number",
    L"_back_cover_input_mediacatalog_name_number",
    L"_exception_input_mediacatalog_name_number",
    L"_insert_input_mediacatalog_name_number",
};

// Custom paper size keys.
constexpr const wchar_t* kCustomPaperUnits[] = {L"inch", L"mm", L"point"};

// The standard resources, in the order they are written, and their process names.
struct Resource {
    const char* element;
    const char* process; // nullptr: no process of its own
    const char* resourceClass;
    // True writes the resource even when no value was placed in it; the others need an entry in
    // Ticket::resources, which may be an empty list.
    bool always;
};
// This order also fixes the order of the process names in JDF/@Types and the numbering of the
// resource ids, so moving a row changes the ticket.
constexpr Resource kResources[] = {
    {"LayoutPreparationParams", "LayoutPreparation", "Parameter", true},
    {"DigitalPrintingParams", "DigitalPrinting", "Parameter", true},
    {"StitchingParams", "Stitching", "Parameter", false},
    {"HoleMakingParams", "HoleMaking", "Parameter", false},
    {"FoldingParams", "Folding", "Parameter", false},
    {"TrimmingParams", "Trimming", "Parameter", false},
    {"AdhesiveBindingParams", "AdhesiveBinding", "Parameter", false},
    {"RingBindingParams", "RingBinding", "Parameter", false},
    {"Media", nullptr, "Consumable", false}, // the job's own paper; catalog media follow
};

using Setting = std::pair<std::wstring, std::wstring>;

// Pulls values through getValue, growing the buffer for long values.
class Puller {
public:
    // One buffer serves all keys and keeps its size once grown, so a long value costs the repeated
    // calls only the first time.
    explicit Puller(JobTicketInfoIF& info) : info_(info), buffer_(kFirstBuffer) {}

    // Asks again with a larger buffer for as long as the source answers that the value is too
    // long. A missing key and a failure both give nullopt; only failed() tells them apart, and it
    // stays true once set, so a caller may read many keys and check once at the end.
    std::optional<std::wstring> get(const std::wstring& key) {
        for (;;) {
            const int rc = info_.getValue(key.c_str(), buffer_.data(), buffer_.size());
            if (rc == kTicketValueFound) {
                // Ends the text within the buffer even if the source filled every cell, since the
                // string constructor on the next line reads up to a terminator.
                buffer_.back() = L'\0';
                return std::wstring(buffer_.data());
            }
            if (rc == kTicketValueMissing) {
                return std::nullopt;
            }
            if (rc == kTicketValueTooLong && buffer_.size() < kMaxBuffer) {
                buffer_.resize(buffer_.size() * 4);
                continue;
            }
            // Reached by any other answer of the source and by a value that is still too long for
            // a buffer of kMaxBuffer cells.
            failed_ = true;
            return std::nullopt;
        }
    }
    bool failed() const { return failed_; }

private:
    JobTicketInfoIF& info_;
    std::vector<wchar_t> buffer_;
    bool failed_ = false;
};

// XML 1.0 allows neither most control characters nor U+FFFE/U+FFFF; they become U+FFFD.
std::string xmlText(const std::wstring& text) {
    std::string out;
    out.reserve(text.size());
    for (const wchar_t c : text) {
        const auto cp = static_cast<std::uint32_t>(c);
        // The gap between D800 and DFFF leaves out the surrogates, which are no characters of
        // their own. Replacement is one for one: a tab (0x9) stays, a vertical tab (0xB) becomes
        // U+FFFD.
        const bool allowed = cp == 0x9 || cp == 0xA || cp == 0xD || (cp >= 0x20 && cp < 0xD800) ||
                             (cp >= 0xE000 && cp < 0xFFFE) || (cp >= 0x10000 && cp <= 0x10FFFF);
        platform::appendUtf8(out, allowed ? static_cast<char32_t>(cp) : char32_t{0xFFFD});
    }
    return out;
}

// The whole text must be one decimal number: "12" and "-3" pass, while "", " 12", "+12", "12a" and
// a number too large for long long give nullopt.
std::optional<long long> integerValue(const std::wstring& text) {
    const std::string utf8 = toUtf8String(text);
    long long number = 0;
    const auto [end, error] = std::from_chars(utf8.data(), utf8.data() + utf8.size(), number);
    if (utf8.empty() || error != std::errc() || end != utf8.data() + utf8.size()) {
        return std::nullopt;
    }
    return number;
}

// from_chars reads "inf" and "nan" as numbers too, hence the isfinite test. It ignores the locale,
// so the decimal sign is a point everywhere: "1.5" passes, "1,5" does not.
bool isRealNumber(const std::wstring& text) {
    const std::string utf8 = toUtf8String(text);
    double number = 0;
    const auto [end, error] = std::from_chars(utf8.data(), utf8.data() + utf8.size(), number);
    return !utf8.empty() && error == std::errc() && end == utf8.data() + utf8.size() &&
           std::isfinite(number);
}

// Narrower than the NMTOKEN of XML: only ASCII letters, digits, ".", "-" and "_" pass, so a value
// with a colon or an accented letter is kept private.
bool isNmToken(const std::wstring& text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](wchar_t c) {
        return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9') ||
               c == L'.' || c == L'-' || c == L'_';
    });
}

// "12" gives 12, "5000" gives 1000, "-3" gives 0; a missing value or one that is not a number
// gives 0 as well, so the loops built on it do not run.
long long boundedCount(const std::optional<std::wstring>& text) {
    const auto number = text ? integerValue(*text) : std::nullopt;
    return number ? std::clamp(*number, 0LL, kMaxNumbered) : 0;
}

// The first matching beginning wins, and a key that matches none is returned unchanged. A key that
// gains a prefix no longer equals its row's ticketKey, which is how placeJobValue and
// placeProcessValue know to keep its value private.
std::wstring scopedJobKey(const std::wstring& key) {
    for (const auto& [begins, prefix] : kScopePrefixes) {
        if (key.starts_with(begins)) {
            return prefix + key;
        }
    }
    return key;
}

// Freeing the document frees its whole tree, so the xmlNode pointers that TicketWriter hands out
// are borrowed: nobody frees them, and they end with the writer.
struct DocDeleter {
    void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};

// Builds the document; every libxml2 call that can fail is checked once, in ok().
class TicketWriter {
public:
    TicketWriter() : doc_(xmlNewDoc(BAD_CAST "1.0")) {}

    bool ok() const { return doc_ != nullptr && !failed_; }
    xmlDoc* doc() const { return doc_.get(); }

    // Has to come before the other element calls, because it creates the two namespaces that child
    // and attribute use.
    xmlNode* root(const char* name) {
        if (doc_ == nullptr) {
            failed_ = true;
            return nullptr;
        }
        xmlNode* node = xmlNewDocNode(doc_.get(), nullptr, BAD_CAST name, nullptr);
        if (node == nullptr) {
            failed_ = true;
            return nullptr;
        }
        xmlDocSetRootElement(doc_.get(), node);
        // Without a prefix this is the default namespace, so standard elements are written bare
        // while those of the extension carry "qz:".
        jdf_ = xmlNewNs(node, BAD_CAST kJdfNamespace, nullptr);
        qz_ = xmlNewNs(node, BAD_CAST kTicketExtensionNamespace, BAD_CAST "qz");
        if (jdf_ == nullptr || qz_ == nullptr) {
            failed_ = true;
        }
        // xmlNewNs only declares a namespace on the node; this call puts the root element itself
        // into it.
        xmlSetNs(node, jdf_);
        return node;
    }
    // A null parent only marks the writer as failed, so calls can be nested, as in
    // child(child(jdf, "AuditPool"), "Created"), and the result checked once through ok().
    xmlNode* child(xmlNode* parent, const char* name, bool privateElement = false) {
        if (parent == nullptr) {
            failed_ = true;
            return nullptr;
        }
        xmlNode* node = xmlNewChild(parent, privateElement ? qz_ : jdf_, BAD_CAST name, nullptr);
        failed_ = failed_ || node == nullptr;
        return node;
    }
    // Takes the value as plain text; libxml2 escapes "&", "<" and quotes when the document is
    // dumped. Neither call looks for an existing attribute of that name, so the caller must not
    // write one name twice on a node.
    void attribute(xmlNode* node, const char* name, const std::string& value,
                   bool privateAttribute = false) {
        if (node == nullptr) {
            failed_ = true;
            return;
        }
        xmlAttr* attr = privateAttribute
                            ? xmlNewNsProp(node, qz_, BAD_CAST name, BAD_CAST value.c_str())
                            : xmlNewProp(node, BAD_CAST name, BAD_CAST value.c_str());
        failed_ = failed_ || attr == nullptr;
    }
    // Key and Value stay without a prefix although the element itself belongs to the extension.
    // Both pass through xmlText here, so callers hand over the ticket's own text.
    void setting(xmlNode* parent, const Setting& entry) {
        xmlNode* node = child(parent, "Setting", true);
        attribute(node, "Key", xmlText(entry.first));
        attribute(node, "Value", xmlText(entry.second));
    }

private:
    std::unique_ptr<xmlDoc, DocDeleter> doc_;
    xmlNs* jdf_ = nullptr;
    xmlNs* qz_ = nullptr;
    bool failed_ = false;
};

// What the ticket data holds, sorted into JDF homes.
struct Ticket {
    // An entry counts even when its list is empty: it makes writeDocument write the resource and
    // name its process in JDF/@Types.
    std::map<std::string, std::vector<JdfAttribute>> resources; // by resource element
    // Apart from the resources because it belongs to the link of the output component, which is
    // written last.
    std::optional<std::string> amount;                          // ComponentLink/@Amount
    std::vector<Setting> privateSettings;
    struct MediaGroup {
        long long number = 0;
        // Names stand without the group's "_mcN_" prefix; writeDocument puts it back for those it
        // writes as settings.
        std::map<std::wstring, std::wstring> attributes; // by ticket attribute name
    };
    std::vector<MediaGroup> media;
    struct Page {
        // Points into kPageKinds, which lives as long as the program.
        const PageKind* kind = nullptr;
        long long index = 0;
        std::vector<Setting> settings;
    };
    std::vector<Page> pages;
};

bool hasAttribute(const std::vector<JdfAttribute>& list, const std::string& name) {
    return std::any_of(list.begin(), list.end(),
                       [&](const JdfAttribute& a) { return a.name == name; });
}

// The home value of a mapped row for a ticket value, or nullptr when the row lists none.
const HomeValue* mappedHome(const KeyRow& row, const std::wstring& value) {
    for (const HomeValue& home : row.homeValues) {
        if (home.value == value) {
            return &home;
        }
    }
    return nullptr;
}

// Places a value of a process home: when it names a process, that process runs with its
// parameter resource's defaults; the value stays private when it names none or shares one.
void placeProcessValue(Ticket& ticket, const KeyRow& row, const std::wstring& key,
                       const std::wstring& value) {
    const HomeValue* home = mappedHome(row, value);
    // A key with a scope prefix speaks for only one part of the job, so it never starts a process
    // for the whole job.
    const bool runs = key == row.ticketKey && home != nullptr && home->form == HomeForm::Standard;
    if (runs) {
        // The subscript is the point of this line: it creates an empty entry if there is none, and
        // that alone brings the resource and its process into the ticket.
        ticket.resources[home->resource];
    }
    if (!runs || home->shared) {
        ticket.privateSettings.emplace_back(key, value);
    }
}

// Places one job-level value: in its home when the value has a standard form, else private; a
// form that other values of the row share also keeps the exact value private.
void placeJobValue(Ticket& ticket, const KeyRow& row, const std::wstring& key,
                   const std::wstring& value) {
    if (row.home == HomeKind::Process) {
        placeProcessValue(ticket, row, key, value);
        return;
    }
    // Stays empty when the value has no standard form, which the test after the switch takes as
    // the sign to keep it private.
    std::vector<JdfAttribute> attributes;
    bool alsoPrivate = false;
    switch (row.home) {
    case HomeKind::Mapped:
        if (const HomeValue* home = mappedHome(row, value);
            home != nullptr && home->form == HomeForm::Standard) {
            attributes = home->attributes;
            alsoPrivate = home->shared;
        }
        break;
    case HomeKind::Integer:
        // Negative numbers have no place in these homes and stay private. The text is stored as
        // given, not rebuilt from the number, so "007" is written as "007".
        if (integerValue(value) && *integerValue(value) >= 0) {
            attributes.push_back({row.homeAttribute, toUtf8String(value)});
        }
        break;
    case HomeKind::Real:
        if (isRealNumber(value)) {
            attributes.push_back({row.homeAttribute, toUtf8String(value)});
        }
        break;
    case HomeKind::NmToken:
        if (isNmToken(value)) {
            attributes.push_back({row.homeAttribute, toUtf8String(value)});
        }
        break;
    case HomeKind::Private:
    // Handled before the switch; listed so that each kind has its case.
    case HomeKind::Process:
        break;
    }
    if (key != row.ticketKey || attributes.empty()) {
        ticket.privateSettings.emplace_back(key, value);
        return;
    }
    // ComponentLink is no resource of the pool, so its value goes to the output link instead. If
    // several rows lead here, the last one read decides.
    if (row.homeResource == "ComponentLink") {
        ticket.amount = attributes.front().text;
        return;
    }
    auto& home = ticket.resources[row.homeResource];
    for (const JdfAttribute& a : attributes) {
        // Checked for the whole list before anything is inserted. If a value brings two attributes
        // and one is already taken, neither is added and the value becomes a private setting; this
        // also keeps an attribute from being written twice on one element.
        if (hasAttribute(home, a.name)) { // two values for one attribute: keep both readable
            ticket.privateSettings.emplace_back(key, value);
            return;
        }
    }
    home.insert(home.end(), attributes.begin(), attributes.end());
    // Several values of the row lead to the same attributes, so these alone would not tell a
    // reader which one was chosen.
    if (alsoPrivate) {
        ticket.privateSettings.emplace_back(key, value);
    }
}

// Reads everything the ticket data holds for the keys we know.
void readTicket(Puller& puller, Ticket& ticket) {
    const auto& table = quorvane_driver::detail::keyTable();
    // The highest group number that any job or page key refers to; it sets how many groups are
    // read at the end.
    long long mediaGroups = 0;
    auto noteGroup = [&](const std::optional<std::wstring>& value) {
        mediaGroups = std::max(mediaGroups, boundedCount(value));
    };

    for (const KeyRow& row : table.rows) {
        // The prefixed key is used both for asking and for storing, so private settings carry the
        // name under which the ticket data holds the value.
        const std::wstring key = scopedJobKey(row.ticketKey);
        if (auto value = puller.get(key)) {
            placeJobValue(ticket, row, key, *value);
        }
    }
    for (const wchar_t* key : kJobNumberKeys) {
        if (auto value = puller.get(key)) {
            noteGroup(value);
            ticket.privateSettings.emplace_back(key, *value);
        }
    }
    if (auto value = puller.get(kSlipSheetCountKey)) {
        ticket.privateSettings.emplace_back(kSlipSheetCountKey, *value);
    }

    for (long long n = 1; n <= kMaxNumbered; ++n) {
        const std::wstring base = L"custompapersize" + toWstringFromInt(n);
        auto unit = puller.get(base + L"_unit");
        auto bare = puller.get(base);
        // The numbering must have no gaps: with sizes 1, 2 and 4 the loop ends at 3 and size 4 is
        // not read. Either the unit or the bare key is enough to go on.
        if (!unit && !bare) {
            break;
        }
        if (unit) {
            ticket.privateSettings.emplace_back(base + L"_unit", *unit);
        }
        if (bare) {
            ticket.privateSettings.emplace_back(base, *bare);
        }
        // Six keys for each size, for example "custompapersize1_width_mm", whichever unit the size
        // names.
        for (const wchar_t* u : kCustomPaperUnits) {
            for (const wchar_t* side : {L"_width_", L"_length_"}) {
                const std::wstring key = base + side + u;
                if (auto value = puller.get(key)) {
                    ticket.privateSettings.emplace_back(key, *value);
                }
            }
        }
    }

    for (const PageKind& kind : kPageKinds) {
        auto counter = puller.get(kind.counterKey);
        if (counter) {
            ticket.privateSettings.emplace_back(kind.counterKey, *counter);
        }
        // Only the loop is bounded: a counter of "5000" stays "5000" in the private settings,
        // while 1000 pages are read.
        const long long count = boundedCount(counter);
        for (long long i = 1; i <= count; ++i) {
            Ticket::Page page{&kind, i, {}};
            const std::wstring prefix = kind.suffix + toWstringFromInt(i);
            for (const KeyRow& row : table.rows) {
                // Page keys use the row's plain ticketKey, without a scope prefix, and do not go
                // through placeJobValue: a page's values all remain settings of that page, even
                // those with a standard home at job level.
                const std::wstring key = prefix + L"_" + row.ticketKey;
                if (auto value = puller.get(key)) {
                    page.settings.emplace_back(key, *value);
                }
            }
            for (const wchar_t* suffix : kPageMediaSuffixes) {
                if (auto value = puller.get(prefix + suffix)) {
                    noteGroup(value);
                    page.settings.emplace_back(prefix + suffix, *value);
                }
            }
            // A page is kept even if it has no settings, so the number of pages written matches
            // the bounded counter.
            ticket.pages.push_back(std::move(page));
        }
    }

    // Has to follow the pages, because their media keys can still raise mediaGroups. Every number
    // up to the highest is read: references to 2 and 5 give five groups, and one without
    // attributes is kept too.
    for (long long n = 1; n <= mediaGroups; ++n) {
        Ticket::MediaGroup group{n, {}};
        const std::wstring prefix = L"_mc" + toWstringFromInt(n) + L"_";
        for (const std::wstring& name :
             quorvane_driver::MediaCatalogValueConverter::ticketAttributeNames()) {
            if (auto value = puller.get(prefix + name)) {
                group.attributes.emplace(name, *value);
            }
        }
        ticket.media.push_back(std::move(group));
    }
}

// Broken down as UTC, which is why the offset can be a fixed "+00:00"; time zero gives
// "1970-01-01T00:00:00+00:00". Fractions of a second are dropped.
std::string timestamp(std::chrono::system_clock::time_point when) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(when);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char text[40];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S+00:00", &utc);
    return text;
}

std::string randomJobId() {
    uuid_t id;
    uuid_generate(id);
    // The text form of a UUID has 36 characters, and uuid_unparse_lower adds the terminator.
    char text[37];
    uuid_unparse_lower(id, text);
    return text;
}

// call_once makes a second thread wait until the first has finished the set-up, so no thread
// builds a document with a half-initialised library.
void ensureXmlLibrary() {
    static std::once_flag once;
    std::call_once(once, [] { xmlInitParser(); });
}

// Copies of the caller's texts, so writing the document no longer depends on the pointers the
// getters returned.
struct JobTexts {
    std::wstring model, printer, driverVersion, tempDirectory, host, jobName, userName, unit;
};

// Only a null pointer fails; an empty text is accepted. All eight getters are called before the
// first text is copied, so the pointers they return must stay valid side by side.
bool readTexts(JobTicketInfoIF& info, JobTexts& texts) {
    const std::pair<const wchar_t*, std::wstring*> slots[] = {
        {info.getModelName(), &texts.model},
        {info.getPrinterName(), &texts.printer},
        {info.getDriverVersion(), &texts.driverVersion},
        {info.getTempDirectory(), &texts.tempDirectory},
        {info.getHostName(), &texts.host},
        {info.getJobName(), &texts.jobName},
        {info.getUserName(), &texts.userName},
        {info.getMeasurementUnit(), &texts.unit},
    };
    for (const auto& [text, target] : slots) {
        if (text == nullptr) {
            return false;
        }
        *target = text;
    }
    return true;
}

// Writes the ticket document.
void writeDocument(TicketWriter& w, const JobTexts& texts, const Ticket& ticket,
                   const std::string& jobId, const std::string& when) {
    std::vector<const Resource*> present;
    for (const Resource& r : kResources) {
        if (r.always || ticket.resources.count(r.element) != 0) {
            present.push_back(&r);
        }
    }
    // Names separated by blanks, in table order: "LayoutPreparation DigitalPrinting" for a plain
    // job, with " Stitching" added when that resource has an entry. Media has no process and adds
    // nothing.
    std::string types;
    for (const Resource* r : present) {
        if (r->process != nullptr) {
            types += (types.empty() ? "" : " ") + std::string(r->process);
        }
    }

    xmlNode* jdf = w.root("JDF");
    w.attribute(jdf, "ID", "n0001");
    w.attribute(jdf, "Type", "Combined");
    w.attribute(jdf, "Types", types);
    w.attribute(jdf, "Status", "Waiting");
    w.attribute(jdf, "Version", "1.3");
    w.attribute(jdf, "JobID", jobId);
    w.attribute(jdf, "JobPartID", "1");
    w.attribute(jdf, "DescriptiveName", xmlText(texts.jobName));

    xmlNode* ext = w.child(jdf, "Ticket", true);
    w.attribute(ext, "Model", xmlText(texts.model));
    w.attribute(ext, "Printer", xmlText(texts.printer));
    w.attribute(ext, "DriverVersion", xmlText(texts.driverVersion));
    w.attribute(ext, "TempDirectory", xmlText(texts.tempDirectory));
    w.attribute(ext, "Host", xmlText(texts.host));
    w.attribute(ext, "JobName", xmlText(texts.jobName));
    w.attribute(ext, "UserName", xmlText(texts.userName));
    w.attribute(ext, "MeasurementUnit", xmlText(texts.unit));
    for (const Setting& s : ticket.privateSettings) {
        w.setting(ext, s);
    }
    for (const Ticket::Page& page : ticket.pages) {
        // Only the kinds that are not sheets, such as chapters and exceptions; the others follow
        // below as InsertSheet resources.
        if (page.kind->sheetUsage == nullptr) {
            xmlNode* node = w.child(ext, "SpecialPage", true);
            w.attribute(node, "Kind", page.kind->name);
            w.attribute(node, "Index", std::to_string(page.index));
            for (const Setting& s : page.settings) {
                w.setting(node, s);
            }
        }
    }

    xmlNode* audit = w.child(w.child(jdf, "AuditPool"), "Created");
    w.attribute(audit, "ID", "a0001");
    w.attribute(audit, "AgentName", xmlText(texts.model));
    w.attribute(audit, "AgentVersion", xmlText(texts.driverVersion));
    w.attribute(audit, "Author", xmlText(texts.userName));
    w.attribute(audit, "TimeStamp", when);

    xmlNode* pool = w.child(jdf, "ResourcePool");
    // Filled by the resource lambda in writing order and turned into the input links at the end,
    // so a resource made through it cannot miss its link.
    std::vector<std::pair<std::string, std::string>> links; // element, id (inputs)
    int ordinal = 0;
    // Creates one input resource: the element in the pool, the next id ("r1", "r2" and so on) and
    // the note for its link. The caller adds further attributes to the returned node.
    auto resource = [&](const char* element, const char* resourceClass, const char* status) {
        xmlNode* node = w.child(pool, element);
        const std::string id = "r" + std::to_string(++ordinal);
        w.attribute(node, "Class", resourceClass);
        w.attribute(node, "ID", id);
        w.attribute(node, "Status", status);
        links.emplace_back(std::string(element) + "Link", id);
        return node;
    };
    for (const Resource* r : present) {
        xmlNode* node = resource(r->element, r->resourceClass, "Available");
        const auto found = ticket.resources.find(r->element);
        // A resource that is always written may have no entry; it then carries just its class, id
        // and status.
        if (found != ticket.resources.end()) {
            for (const JdfAttribute& a : found->second) {
                w.attribute(node, a.name.c_str(), a.text);
            }
        }
    }
    for (const Ticket::MediaGroup& group : ticket.media) {
        xmlNode* node = resource("Media", "Consumable", "Available");
        w.attribute(node, "MediaGroup", std::to_string(group.number), true);
        // A working copy: each attribute that finds a standard home is erased from it, and what is
        // left becomes settings.
        std::map<std::wstring, std::wstring> rest = group.attributes;
        const auto name = rest.find(L"name");
        if (name != rest.end()) {
            w.attribute(node, "DescriptiveName", xmlText(name->second));
            rest.erase(name);
        }
        const auto width = rest.find(L"width");
        const auto length = rest.find(L"length");
        // Dimension needs both sides as numbers: "210" and "297" give "210 297". If one is missing
        // or not a number, both stay in rest and are written as settings.
        if (width != rest.end() && length != rest.end() && isRealNumber(width->second) &&
            isRealNumber(length->second)) {
            w.attribute(node, "Dimension",
                        toUtf8String(width->second) + " " + toUtf8String(length->second));
            rest.erase(width);
            rest.erase(length);
        }
        const auto weight = rest.find(L"weight");
        if (weight != rest.end() && isRealNumber(weight->second)) {
            w.attribute(node, "Weight", toUtf8String(weight->second));
            rest.erase(weight);
        }
        const std::wstring prefix = L"_mc" + toWstringFromInt(group.number) + L"_";
        // Restores the full ticket key: a weight of group 3 that is not a number is written under
        // "_mc3_weight".
        for (const auto& [attribute, value] : rest) {
            w.setting(node, {prefix + attribute, value});
        }
    }
    for (const Ticket::Page& page : ticket.pages) {
        // The second half of the pages, those left out of the private element above. Kind and
        // Index go into the extension namespace, as they tell apart sheets that share one
        // SheetUsage.
        if (page.kind->sheetUsage != nullptr) {
            xmlNode* node = resource("InsertSheet", "Parameter", "Available");
            w.attribute(node, "SheetType", "InsertSheet");
            w.attribute(node, "SheetUsage", page.kind->sheetUsage);
            w.attribute(node, "Kind", page.kind->name, true);
            w.attribute(node, "Index", std::to_string(page.index), true);
            for (const Setting& s : page.settings) {
                w.setting(node, s);
            }
        }
    }
    xmlNode* runList = resource("RunList", "Parameter", "Available");
    xmlNode* file = w.child(w.child(runList, "LayoutElement"), "FileSpec");
    w.attribute(file, "URL", "cid:DATA1@" + xmlText(texts.host) + ".com");
    w.attribute(file, "MimeType", "application/postscript");

    // Not made through the resource lambda, which would list it among the inputs: the component is
    // what the job produces. It still takes the next number, so its id is unique.
    xmlNode* component = w.child(pool, "Component");
    const std::string componentId = "r" + std::to_string(++ordinal);
    w.attribute(component, "Class", "Quantity");
    w.attribute(component, "ID", componentId);
    w.attribute(component, "Status", "Unavailable");
    w.attribute(component, "ComponentType", "FinalProduct");

    xmlNode* linkPool = w.child(jdf, "ResourceLinkPool");
    for (const auto& [element, id] : links) {
        // The link's element name is the resource's name plus "Link", as in "MediaLink", and rRef
        // must repeat the id of the resource it stands for.
        xmlNode* link = w.child(linkPool, element.c_str());
        w.attribute(link, "rRef", id);
        w.attribute(link, "Usage", "Input");
    }
    xmlNode* output = w.child(linkPool, "ComponentLink");
    w.attribute(output, "rRef", componentId);
    w.attribute(output, "Usage", "Output");
    if (ticket.amount) {
        w.attribute(output, "Amount", *ticket.amount);
    }
}

} // namespace

Job::Job() : Job(std::chrono::system_clock::now, randomJobId) {}

// With a fixed clock and id source, the same ticket data gives the same document each time.
Job::Job(Clock clock, IdSource ids) : clock_(std::move(clock)), ids_(std::move(ids)) {}

Job::~Job() = default;

// On success *out points into text_, so the Job keeps ownership: the caller must not free it, and
// it holds only until the next call or the end of the Job. Once both pointers are known to be set,
// *out is nulled, so later errors leave nullptr there. With debug the XML is written with line
// breaks and indentation.
int Job::createJobTicket(char** out, JobTicketInfoIF* info, void* /*reserved1*/,
                         void* /*reserved2*/, bool debug) {
    text_.clear();
    if (out == nullptr || info == nullptr) {
        return kJobTicketBadArguments;
    }
    *out = nullptr;
    JobTexts texts;
    if (!readTexts(*info, texts)) {
        return kJobTicketMissingText;
    }
    Ticket ticket;
    Puller puller(*info);
    readTicket(puller, ticket);
    // Tested after everything has been read and before any XML is built, so a value that could not
    // be fetched ends in an error, not in a ticket that silently lacks it.
    if (puller.failed()) {
        return kJobTicketValueError;
    }

    // Comes before the writer, whose constructor already calls libxml2.
    ensureXmlLibrary();
    TicketWriter writer;
    writeDocument(writer, texts, ticket, xmlText(toWideString(ids_())), timestamp(clock_()));
    if (!writer.ok()) {
        return kJobTicketXmlError;
    }
    xmlChar* memory = nullptr;
    int size = 0;
    xmlDocDumpFormatMemoryEnc(writer.doc(), &memory, &size, "UTF-8", debug ? 1 : 0);
    if (memory == nullptr || size <= 0) {
        // Covers both halves of the test: a null pointer is ignored, a buffer of no length is
        // released.
        xmlFree(memory);
        return kJobTicketXmlError;
    }
    // Copied so that the buffer of libxml2 can be released at once and the text lives with the
    // Job.
    text_.assign(reinterpret_cast<const char*>(memory), static_cast<std::size_t>(size));
    xmlFree(memory);
    // back() needs a text that is not empty, which the size test above ensures.
    if (text_.back() != '\n') {
        text_ += '\n';
    }
    *out = text_.data();
    return kJobTicketOk;
}

} // namespace job_ticket_generator
