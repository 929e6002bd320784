// The ticket data of one job: the job's settings database loaded with its options, a few items
// adjusted from the command line, then the ticket map filled from the two access key lists,
// the custom paper table, the media catalog and the special pages, and masked.
#include "filter/jobticketinfo.h"

#include "base/driverlog.h"
#include "filter/capsdbwrapper.h"
#include "filter/jobinfo.h"
#include "filter/mediacatalogaccess.h"
#include "model/loaders/genericfunctiontypeloader.h"
#include "model/ppd/ppd.h"
#include "platform/foundation/bundle.h"
#include "platform/foundation/plist.h"
#include "platform/tqg/itemnames.h"
#include "platform/tqg/keywordconverter.h"
#include "platform/tqg/textconversion.h"
#include "platform/tqg/ticketlayout.h"
#include "qz/vocabulary.h"

#include <charconv>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

#ifndef QZ_FILTER_BUNDLE_DIR
// Used only when the build does not define the macro itself, so an installation can point the
// filter at another folder at compile time.
#define QZ_FILTER_BUNDLE_DIR "/usr/local/share/quorvane-driver/filter"
#endif

namespace qz {
std::string defaultFilterBundlePath() {
    return QZ_FILTER_BUNDLE_DIR;
}

// Prefers a folder next to the PPD's definition folder over the installed one. With QZPsdDirectory
// set to "/data/q/psd", parent_path gives "/data/q" and the candidate is "/data/q/filter". A null
// PPD, a missing attribute or an empty value goes straight to the default folder.
std::string filterBundlePathForPPD(ppd_file_t* ppdFile) {
    const ppd_attr_t* directory =
        ppdFile != nullptr ? ppdFindAttr(ppdFile, "QZPsdDirectory", nullptr) : nullptr;
    if (directory != nullptr && directory->value != nullptr && directory->value[0] != '\0') {
        const std::filesystem::path beside =
            std::filesystem::path(directory->value).parent_path() / "filter";
        // The error_code overload reports a missing or unreachable path as false instead of
        // throwing, so such a path simply falls through to the default. Only the CapsDB list is
        // probed; a folder holding that list is accepted even if JsonAccessKeyList.plist is
        // absent.
        std::error_code error;
        if (std::filesystem::is_regular_file(beside / "CapsDBAccessKeyList.plist", error)) {
            return beside.string();
        }
    }
    return defaultFilterBundlePath();
}
} // namespace qz

namespace job_ticket_generator {

namespace {

using quorvane_driver::KeywordConverter;
using quorvane_driver::toUtf8String;
using quorvane_driver::toWideString;
using quorvane_driver::toWstringFromInt;

// Items the job's options may give beside those of the keyword conversion.
constexpr const char* kExtraOptionItems[] = {
    qz::vocabulary::psd_adjustimgposLeftrightmarginMmNegate,
    qz::vocabulary::psd_adjustimgposLeftrightmarginInchNegate,
    qz::vocabulary::psd_adjustimgposLeftrightmarginPointNegate,
    qz::vocabulary::psd_adjustimgposTopbottommarginMmNegate,
    qz::vocabulary::psd_adjustimgposTopbottommarginInchNegate,
    qz::vocabulary::psd_adjustimgposTopbottommarginPointNegate,
    qz::vocabulary::psd_spExceptionAdjustimgposLeftrightmarginMmNegate,
    qz::vocabulary::psd_spExceptionAdjustimgposLeftrightmarginInchNegate,
    qz::vocabulary::psd_spExceptionAdjustimgposLeftrightmarginPointNegate,
    qz::vocabulary::psd_spExceptionAdjustimgposTopbottommarginMmNegate,
    qz::vocabulary::psd_spExceptionAdjustimgposTopbottommarginInchNegate,
    qz::vocabulary::psd_spExceptionAdjustimgposTopbottommarginPointNegate,
};

// Option values that the PPD spells differently from the item.
struct OptionValueRow {
    // A row applies only when both the item name and the PPD spelling match exactly; the value is
    // then replaced by itemValue.
    const char* item;
    const char* itemValue;
    const char* ppdValue;
};
// Consulted for values that come from the job's options, not for those read from PPD attributes.
// For example, the resolution item given as "1200x1200dpi" becomes "1200", while a spelling
// without a row passes unchanged.
constexpr OptionValueRow kOptionValueTable[] = {
    {qz::vocabulary::psd_duplex, qz::vocabulary::psd_duplex_off, "None"},
    {qz::vocabulary::psd_resolution, "1200", "1200x1200dpi"},
};

// Counted in UTF-8 bytes, not characters: a title made of three-byte characters keeps at most 85
// of them.
constexpr std::size_t kMaxJobText = 255;

// How the log names the making of the ticket data, whichever constructor runs.
constexpr const char* kConstructionLogName =
    "job_ticket_generator::JobTicketInfo::JobTicketInfo(const qz::JobInfo&, const std::string&, "
    "std::shared_ptr<qz::CapsDB>)";

// This name serves both as the plist's base name and as the selector in accessKeyList, where every
// other name selects the JSON list.
constexpr const char* kCapsDBAccessKeyList = "CapsDBAccessKeyList";
constexpr const char* kJsonAccessKeyList = "JsonAccessKeyList";

// Text for the log: values of secret items never reach it.
std::string loggableItemValue(const std::string& name, const std::string& value) {
    return qz::loggableValue(name, value.c_str());
}

// Secrecy is decided by name, and a ticket key may be spelled differently from its item. The key
// is therefore translated back to the item name before the value is judged; a key that is itself a
// secret name is used as it stands, and so is a key with no item.
std::string loggableTicketValue(const std::wstring& key, const std::wstring& value) {
    const std::wstring item = KeywordConverter::toPsdItemname(key).value_or(key);
    const std::string name = toUtf8String(qz::isSecretItemName(toUtf8String(key)) ? key : item);
    return qz::loggableValue(name, toUtf8String(value).c_str());
}

// The item names of the ticket key table in UTF-8, in name order, converted once.
const std::vector<std::string>& keyTableItemNames() {
    // The initialiser of a function-local static runs once even if several threads arrive
    // together, and the returned reference stays valid for later calls.
    static const std::vector<std::string> names = [] {
        std::vector<std::string> out;
        out.reserve(KeywordConverter::mapItemnamePsd2Tqg().size());
        for (const auto& entry : KeywordConverter::mapItemnamePsd2Tqg()) {
            out.push_back(toUtf8String(entry.first));
        }
        return out;
    }();
    return names;
}

// Accepts the text only if the whole of it is one number: "20" gives 20 and "-5" gives -5, while
// "", "20 ", "+20" and "20mm" throw, as does a number too large for long long. The exception is
// what makes the ticket construction fail on a bad custom paper maximum.
long long decimalInteger(const std::string& text) {
    long long number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
        throw std::invalid_argument("custompapersize_maxentries is not an integer: " + text);
    }
    return number;
}

} // namespace

std::wstring JobTicketInfo::prefixTicketKey(const std::wstring& key) {
    return quorvane_driver::scopedTicketKey(key);
}

// Both failures, no such resource and a root that is not an array, are logged and give an empty
// list rather than an exception, so a ticket can still be made without the entries of that list.
std::vector<std::string> JobTicketInfo::loadAccessKeyList(const std::string& bundlePath,
                                                          const std::string& name) {
    std::vector<std::string> list;
    const platform::Bundle bundle(bundlePath);
    const std::string path = bundle.pathForResource(name, "plist");
    if (path.empty()) {
        qz::writeLog(qz::LogLevel::Full, "ERROR: the key list %s is missing in %s", name.c_str(),
                     bundlePath.c_str());
        return list;
    }
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    const auto plist = platform::propertyListFromData(text.str());
    if (!plist || plist->array() == nullptr) {
        qz::writeLog(qz::LogLevel::Full, "ERROR: the key list %s is not an array", path.c_str());
        return list;
    }
    for (const platform::PropertyList& element : *plist->array()) {
        if (const std::string* entry = element.string()) {
            list.push_back(*entry);
        }
    }
    return list;
}

// The limit is in bytes. For "aé" (bytes 61 C3 A9) and limit 2, the byte at index 2 is a
// continuation byte, so the end moves back to 1, where C3 starts the character, and the result is
// "a". The result may thus be shorter than the limit but never ends in half a character.
std::string JobTicketInfo::cutText(const std::string& text, std::size_t limit) {
    if (text.size() <= limit) {
        return text;
    }
    // Reading text[end] is within bounds because the early return has left only texts longer than
    // the limit.
    std::size_t end = limit;
    // Step back over continuation bytes to the start of the character that the cut splits.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) {
        --end;
    }
    return text.substr(0, end);
}

std::shared_ptr<const AccessKeyLists>
JobTicketInfo::loadAccessKeyLists(const std::string& bundlePath) {
    // Returned as shared and const so that many tickets can hold the same lists without copying or
    // changing them.
    auto lists = std::make_shared<AccessKeyLists>();
    lists->capsDBAccessKeys = loadAccessKeyList(bundlePath, kCapsDBAccessKeyList);
    lists->jsonAccessKeys = loadAccessKeyList(bundlePath, kJsonAccessKeyList);
    return lists;
}

JobTicketInfo::JobTicketInfo(const qz::JobInfo& jobInfo, const std::string& bundlePath)
    : JobTicketInfo(jobInfo, bundlePath, nullptr) {}

JobTicketInfo::JobTicketInfo(const qz::JobInfo& jobInfo, const std::string& bundlePath,
                             std::shared_ptr<qz::CapsDB> capsDB)
    : JobTicketInfo(jobInfo, bundlePath, std::move(capsDB), nullptr) {}

// The order of the steps matters. The database must exist before anything reads an item, the user
// and job name defaults must be set before the ticket map is built, and the sources of the map are
// merged in order of precedence, because a key already present is kept.
JobTicketInfo::JobTicketInfo(const qz::JobInfo& jobInfo, const std::string& bundlePath,
                             std::shared_ptr<qz::CapsDB> capsDB,
                             std::shared_ptr<const AccessKeyLists> keyLists)
    : bundlePath_(bundlePath), keyLists_(std::move(keyLists)) {
    const char* signature = kConstructionLogName;
    qz::writeLog(qz::LogLevel::Light, "BEGIN: %s", signature);
    // The texts are stored as members because the getters hand out c_str() pointers; those stay
    // valid only as long as this object lives.
    modelName_ = toWideString(jobInfo.modelName());
    driverVersion_ = toWideString(jobInfo.driverVersion());
    queueName_ = toWideString(jobInfo.queueName());
    hostName_ = toWideString(jobInfo.contentIDHost());
    jobName_ = toWideString(jobInfo.title());
    userName_ = toWideString(jobInfo.user());
    tempDirectory_ = L"/tmp";

    mediaCatalogAccess_ = std::make_shared<qz::MediaCatalogAccess>();
    createCapsDB(jobInfo, std::move(capsDB));

    // The job's own option wins over the database value. Only the value psd_useMetricSystemNo
    // selects inches; anything else, an empty value included, gives millimetres.
    const char* metric = jobInfo.getCupsOption(std::string(qz::vocabulary::psd_useMetricSystem));
    const std::string metricValue =
        metric != nullptr ? std::string(metric)
                          : capsDB_->itemValueString(qz::vocabulary::psd_useMetricSystem);
    measurementUnit_ = metricValue == qz::vocabulary::psd_useMetricSystemNo ? L"inch" : L"mm";

    // The job's user fills this item only when neither the job nor the database gave a text. It is
    // set in the database rather than in the map, so that it goes through the same key lists and
    // value conversion as other items.
    if (capsDB_->itemValueString(qz::vocabulary::psd_pjpUseridText).empty()) {
        capsDB_->setItemValue(qz::vocabulary::psd_pjpUseridText,
                              cutText(jobInfo.user(), kMaxJobText));
    }
    if (capsDB_->itemValueString(qz::vocabulary::psd_pjpJobnameText).empty()) {
        capsDB_->setItemValue(qz::vocabulary::psd_pjpJobnameText,
                              cutText(jobInfo.title(), kMaxJobText));
    }
    // Read after the two text defaults are in place, so these are the values that the ticket is
    // built from, still in item spelling and not yet converted to ticket values.
    for (const std::string& item : jobInfo.optionMap().items()) {
        if (std::string value = capsDB_->itemValueString(item); !value.empty()) {
            settledItems_.emplace(item, std::move(value));
        }
    }

    // The settings database goes first, so its entries win over those of the media catalog, which
    // in turn win over the special pages.
    createJTIMapWithCapsDB();
    insertMap(mediaCatalogAccess_->createJTIMapWithMediaCatalog(jobInfo));
    insertMap(mediaCatalogAccess_->createJTIMapWithSpecialPage(jobInfo));
    // Runs after all the sources are merged, so that it works on the complete map; an entry
    // inserted after this call would miss the masking. Logging follows it and shows the final
    // values.
    quorvane_driver::TQGValueMasker::maskValueForUIExclusion(ticketMap_);
    logTicketMap();
    qz::writeLog(qz::LogLevel::Light, "END: %s", signature);
}

JobTicketInfo::~JobTicketInfo() = default;

// Empties the ticket map alone. The texts, the extra map, the settled items and the database keep
// their contents, and the result is 0 in every case.
int JobTicketInfo::clear() {
    ticketMap_.clear();
    return 0;
}

// The key is passed on as given, without prefixTicketKey, whereas entries from the key lists are
// stored under their prefixed keys.
int JobTicketInfo::getValue(const wchar_t* key, wchar_t* value, std::size_t capacity) {
    return copyTicketValue(ticketMap_, key, value, capacity);
}

int JobTicketInfo::getExtraValue(const wchar_t* key, wchar_t* value, std::size_t capacity) {
    return copyTicketValue(extraMap_, key, value, capacity);
}

// insert leaves an existing key untouched, so the map merged first decides. If the database
// already gave a value for a key, the media catalog's value for that key is dropped.
void JobTicketInfo::insertMap(const JTIMap& map) {
    for (const auto& entry : map) {
        ticketMap_.insert(entry);
    }
}

void JobTicketInfo::logTicketMap() const {
    // Leaves early so that the text conversions for the whole map are not paid for when nothing
    // would be written.
    if (!qz::isLogging(qz::LogLevel::Full)) {
        return;
    }
    qz::writeLog(qz::LogLevel::Full, "  JTI_Map: (TQG_Key, TQG_Value) ---->");
    for (const auto& [key, value] : ticketMap_) {
        qz::writeLog(qz::LogLevel::Full, "  JTI_Map: (%s, %s)", toUtf8String(key).c_str(),
                     loggableTicketValue(key, value).c_str());
    }
}

// The index keys are views of the names inside the PPD's own attributes and the values point to
// those attributes, so the index must not outlive the open PPD. A null PPD gives an empty index,
// and every lookup then falls to the job's options.
JobTicketInfo::PPDAttributeIndex JobTicketInfo::indexPPDAttributes(ppd_file_t* ppd) {
    PPDAttributeIndex index;
    for (int i = 0; ppd != nullptr && i < ppd->num_attrs; ++i) {
        const ppd_attr_t* attr = ppd->attrs[i];
        if (attr != nullptr) {
            index.emplace(attr->name, attr); // the first attribute of a name is the one read
        }
    }
    return index;
}

std::shared_ptr<const std::vector<std::string>>
JobTicketInfo::accessKeyList(const std::string& name) const {
    if (keyLists_) {
        // Aliasing shared_ptr: it points at one vector but shares ownership of the whole
        // AccessKeyLists, so the list stays alive as long as the caller holds the result, and
        // nothing is copied.
        return {keyLists_, name == kCapsDBAccessKeyList ? &keyLists_->capsDBAccessKeys
                                                        : &keyLists_->jsonAccessKeys};
    }
    // Not kept in the object: without lists read beforehand, each call reads and parses the plist
    // again.
    return std::make_shared<const std::vector<std::string>>(loadAccessKeyList(bundlePath_, name));
}

// Looks up one item, first among the PPD attributes and then in the job's options, so an attribute
// hides an option of the same name. A true result with an empty text means that the item is
// present but empty; false means that it was not found and leaves result untouched.
bool JobTicketInfo::extractPSDItemFromCupsOption(const qz::JobInfo& jobInfo,
                                                 const PPDAttributeIndex& attributes,
                                                 const std::string& name,
                                                 std::string& result) const {
    if (const auto found = attributes.find(name); found != attributes.end()) {
        result = found->second->value != nullptr ? found->second->value : "";
        return true;
    }
    // These two items are taken from a PPD attribute or not at all; a job option of the same name
    // is ignored.
    if (name == qz::vocabulary::psd_padcNamelist || name == qz::vocabulary::psd_phlftnSet) {
        return false;
    }
    const char* value = jobInfo.getCupsOption(name);
    if (value == nullptr) {
        return false;
    }
    result = value;
    for (const OptionValueRow& row : kOptionValueTable) {
        if (name == row.item && result == row.ppdValue) {
            result = row.itemValue;
            break;
        }
    }
    return true;
}

// Gathers the job's item values in one map and writes them to the database in a single call.
// Precedence comes from how each source is inserted: attributes and options come first, the
// standard options overwrite them, and the generic function types only fill gaps. A database
// passed in by the caller is itself changed.
void JobTicketInfo::createCapsDB(const qz::JobInfo& jobInfo, std::shared_ptr<qz::CapsDB> capsDB) {
    const char* signature = __PRETTY_FUNCTION__;
    qz::writeLog(qz::LogLevel::Light, "BEGIN : %s", signature);
    qz::writeLog(qz::LogLevel::Full, "\tcreateCapsDB:\t(PSD_Key, PSD_Value) --------------> ");
    capsDB_ = capsDB ? std::make_shared<qz::CapsDBWrapper>(std::move(capsDB))
                     : qz::CapsDBWrapper::wrapperWithPPD(jobInfo.ppd());
    std::map<std::string, std::string> values;
    // An exception in here is logged and swallowed. If it comes before setPSDItemToCapsDB, none of
    // the gathered values is written and the construction goes on with what the database already
    // holds.
    try {
        const bool logging = qz::isLogging(qz::LogLevel::Full);
        const PPDAttributeIndex attributes = indexPPDAttributes(jobInfo.ppd());
        for (const std::string& name : keyTableItemNames()) {
            std::string value;
            if (extractPSDItemFromCupsOption(jobInfo, attributes, name, value)) {
                if (logging) {
                    qz::writeLog(qz::LogLevel::Full, "\textractPSDItemFromCupsOption:\t(%s, %s)",
                                 name.c_str(), loggableItemValue(name, value).c_str());
                }
                values.emplace(name, std::move(value));
            }
        }
        for (const char* name : kExtraOptionItems) {
            std::string value;
            if (extractPSDItemFromCupsOption(jobInfo, attributes, name, value)) {
                if (logging) {
                    qz::writeLog(qz::LogLevel::Full, "\textractPSDItemFromCupsOptionEx:\t(%s, %s)",
                                 name, loggableItemValue(name, value).c_str());
                }
                values.emplace(name, std::move(value));
            }
        }
        // Has to follow both loops, because it replaces values they collected and adds the copies
        // only if the item is still absent.
        insertStandardOptions(jobInfo, values);
        if (jobInfo.ppd() != nullptr) {
            const qz::PPD ppd(jobInfo.ppd());
            const qz::GenericFunctionTypeDict types =
                qz::GenericFunctionTypeLoader::loadGenericFunctionType(ppd);
            // emplace does not replace, so a function type from the PPD is used only for an item
            // that no earlier source has set.
            for (const std::string& name : types.keyEnumerator()) {
                values.emplace(name, types.objectForKey(name));
            }
        }
        capsDB_->setPSDItemToCapsDB(values);
    } catch (...) {
        qz::writeLog(qz::LogLevel::Light, "ERROR: %s: Unknown exception occurred.", signature);
    }
    qz::writeLog(qz::LogLevel::Light, "END: %s", signature);
}

void JobTicketInfo::insertStandardOptions(const qz::JobInfo& jobInfo,
                                          std::map<std::string, std::string>& values) const {
    // The map answers only items the job does not name itself, so its answers replace what
    // the item-name reading took from a standard option of the same name in another spelling
    // ("Duplex=DuplexTumble", "collate=true").
    const bool logging = qz::isLogging(qz::LogLevel::Full);
    for (const auto& [name, value] : jobInfo.optionMap().itemValuesForJob(jobInfo.jobOptions())) {
        values[name] = value;
        if (logging) {
            qz::writeLog(qz::LogLevel::Full, "\tinsertStandardOptions:\t(%s, %s)", name.c_str(),
                         loggableItemValue(name, value).c_str());
        }
    }
    // The copies of the job's command line always reach the ticket, unless the job names the
    // item itself.
    if (!jobInfo.copies().empty() &&
        values.emplace(qz::vocabulary::psd_copies, jobInfo.copies()).second) {
        // Reached only when emplace really added the item, so the log does not show a copies value
        // that the job's own setting has displaced.
        qz::writeLog(qz::LogLevel::Full, "\tinsertStandardOptions:\t(%s, %s)",
                     qz::vocabulary::psd_copies, jobInfo.copies().c_str());
    }
}

// The order sets precedence within the database's part of the map: a key from the CapsDB list is
// not replaced by the JSON list, nor either of them by the custom paper entries.
void JobTicketInfo::createJTIMapWithCapsDB() {
    const char* signature = __PRETTY_FUNCTION__;
    qz::writeLog(qz::LogLevel::Full, "BEGIN: %s", signature);
    setByCapsDBAccessKey();
    setByJsonAccessKey();
    setCustomPaperSizes();
    qz::writeLog(qz::LogLevel::Full, "END: %s", signature);
}

// This list holds ticket keys, so each is translated back to its item name to find the value in
// the database. An exception ends the loop but keeps the entries made so far, and the construction
// continues.
void JobTicketInfo::setByCapsDBAccessKey() {
    const char* signature = __PRETTY_FUNCTION__;
    qz::writeLog(qz::LogLevel::Full, "BEGIN: %s", signature);
    const bool logging = qz::isLogging(qz::LogLevel::Full);
    try {
        const auto keys = accessKeyList(kCapsDBAccessKeyList);
        for (const std::string& ticketKey : *keys) {
            const std::wstring k = toWideString(ticketKey);
            const auto name = KeywordConverter::toPsdItemname(k);
            if (!name) {
                qz::writeLog(qz::LogLevel::Full, "\tsetByCapsDBAccessKey: no item travels under %s",
                             ticketKey.c_str());
                continue;
            }
            // An item without a value reads as empty and is still entered, so its key is present
            // in the ticket map.
            std::wstring value = toWideString(capsDB_->itemValueString(toUtf8String(*name)));
            // Without a conversion for this item and value, the database's own spelling goes into
            // the ticket unchanged.
            if (auto converted = KeywordConverter::toTqgValue(*name, value)) {
                value = *converted;
            }
            // The prefix is added only now because the lookup of the item name above takes the key
            // as it is written in the list.
            const std::wstring key = prefixTicketKey(k);
            if (logging) {
                qz::writeLog(qz::LogLevel::Full, "\tsetByCapsDBAccessKey: (%s, %s)",
                             toUtf8String(key).c_str(), loggableTicketValue(key, value).c_str());
            }
            ticketMap_.emplace(key, std::move(value));
        }
    } catch (...) {
        qz::writeLog(qz::LogLevel::Full, "ERROR: %s: Unknown exception occurred.", signature);
    }
    qz::writeLog(qz::LogLevel::Full, "END: %s", signature);
}

// The mirror of setByCapsDBAccessKey: this list holds item names, so the database is read with the
// name directly and the ticket key is derived from it. Names without a ticket key are logged and
// skipped.
void JobTicketInfo::setByJsonAccessKey() {
    const char* signature = __PRETTY_FUNCTION__;
    qz::writeLog(qz::LogLevel::Full, "BEGIN: %s", signature);
    const bool logging = qz::isLogging(qz::LogLevel::Full);
    try {
        const auto names = accessKeyList(kJsonAccessKeyList);
        for (const std::string& name : *names) {
            const std::wstring n = toWideString(name);
            const auto k = KeywordConverter::toTqgItemname(n);
            if (!k) {
                qz::writeLog(qz::LogLevel::Full, "\tsetByJsonAccessKey: %s has no ticket key",
                             name.c_str());
                continue;
            }
            std::wstring value = toWideString(capsDB_->itemValueString(name));
            if (auto converted = KeywordConverter::toTqgValue(n, value)) {
                value = *converted;
            }
            const std::wstring key = prefixTicketKey(*k);
            if (logging) {
                qz::writeLog(qz::LogLevel::Full, "\tsetByJsonAccessKey: (%s, %s)",
                             toUtf8String(key).c_str(), loggableTicketValue(key, value).c_str());
            }
            // A key that setByCapsDBAccessKey has already entered keeps that value.
            ticketMap_.emplace(key, std::move(value));
        }
    } catch (...) {
        qz::writeLog(qz::LogLevel::Full, "ERROR: %s: Unknown exception occurred.", signature);
    }
    // Stands outside the try block, so it is reached even when the list could not be processed. It
    // is a default: a value already stored under this exact key, which is written here without
    // prefixing, stays.
    ticketMap_.emplace(L"slipsheet_number", L"1");
    qz::writeLog(qz::LogLevel::Full, "END: %s", signature);
}

// Expands the custom paper table into ticket entries, limited by the maximum that the database
// gives. It catches nothing itself, so a bad maximum ends the whole construction, unlike a failure
// in the two key list steps.
void JobTicketInfo::setCustomPaperSizes() {
    const std::wstring ticketKey = quorvane_driver::tqg::custompapersize_setting::itemname;
    const std::wstring name = KeywordConverter::toPsdItemname(ticketKey).value_or(ticketKey);
    const std::wstring table = toWideString(capsDB_->itemValueString(toUtf8String(name)));
    // Returning before the maximum is parsed means that a job without a custom paper table does
    // not need a valid maximum.
    if (table.empty()) {
        return;
    }
    const long long max =
        decimalInteger(capsDB_->itemValueString(qz::vocabulary::psd_custompapersizeMaxentries));
    insertMap(quorvane_driver::customPaperTicketEntries(table, max));
}

std::shared_ptr<JobTicketInfoIF> newJobTicketInfo(const qz::JobInfo& jobInfo) {
    // A job without a PPD ends up with the installed bundle folder here.
    return newJobTicketInfo(jobInfo, qz::filterBundlePathForPPD(jobInfo.ppd()));
}

std::shared_ptr<JobTicketInfoIF> newJobTicketInfo(const qz::JobInfo& jobInfo,
                                                  const std::string& bundlePath) {
    return newJobTicketInfo(jobInfo, bundlePath, nullptr);
}

std::shared_ptr<JobTicketInfoIF> newJobTicketInfo(const qz::JobInfo& jobInfo,
                                                  const std::string& bundlePath,
                                                  std::shared_ptr<qz::CapsDB> capsDB) {
    return newJobTicketInfo(jobInfo, bundlePath, std::move(capsDB), nullptr);
}

// The other overloads end here, so this is the one place where a failed construction becomes a
// logged nullptr. Callers must test the result; code that constructs JobTicketInfo directly gets
// the exception instead.
std::shared_ptr<JobTicketInfoIF> newJobTicketInfo(const qz::JobInfo& jobInfo,
                                                  const std::string& bundlePath,
                                                  std::shared_ptr<qz::CapsDB> capsDB,
                                                  std::shared_ptr<const AccessKeyLists> keyLists) {
    try {
        return std::make_shared<JobTicketInfo>(jobInfo, bundlePath, std::move(capsDB),
                                               std::move(keyLists));
    } catch (const std::exception& error) {
        qz::writeLog(qz::LogLevel::Full, "ERROR: the ticket data could not be made: %s",
                     error.what());
    } catch (...) {
        qz::writeLog(qz::LogLevel::Full, "ERROR: the ticket data could not be made");
    }
    return nullptr;
}

} // namespace job_ticket_generator
