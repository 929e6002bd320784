// The media catalog and the special pages in the job's ticket data: job-level media groups,
// numbered special-page entries with their own media groups, scaled values and the counters,
// read from the queue's "QZMedia" catalog and the job's special-pages file.
#include "filter/mediacatalogaccess.h"

#include "base/driverlog.h"
#include "filter/jobinfo.h"
#include "model/ppd/dynamicppdreader.h"
#include "model/ppd/mediacatalogentries.h"
#include "platform/tqg/itemnames.h"
#include "platform/tqg/keywordconverter.h"
#include "platform/tqg/mediacatalogvalueconverter.h"
#include "platform/tqg/textconversion.h"
#include "platform/tqg/ticketlayout.h"
#include "qz/vocabulary.h"

namespace qz {

namespace {

using job_ticket_generator::JTIMap;
using quorvane_driver::KeywordConverter;
using quorvane_driver::toUtf8String;
using quorvane_driver::toWideString;
using quorvane_driver::toWstringFromInt;
namespace psd = quorvane_driver::psd;

// Job-level media items and the ticket keys of their group numbers, in processing order.
struct JobMediaRow {
    const char* item;
    // Receives the group number N as text, which links the selection to the attributes stored
    // under the _mcN_ keys.
    const wchar_t* numberKey;
};
// The row order decides the numbering, because a number is taken only when a row has a non-empty
// selection. If just the first and the fifth row are selected, they get groups 1 and 2, not 1 and
// 5.
constexpr JobMediaRow kJobMediaRows[] = {
    {vocabulary::psd_standardpagesMediacatalogName, L"_job_mediacatalog_name_number"},
    {vocabulary::psd_bookletcoverMediacatalogName,
     L"_bookletcover_bookbinding_cover_input_mediacatalog_name_number"},
    {vocabulary::psd_insertjobseparationsheetMediacatalogName,
     L"_separation_separation_perjob_input_mediacatalog_name_number"},
    {vocabulary::psd_insertseparationsheetMediacatalogName,
     L"_separation_separation_percopy_input_mediacatalog_name_number"},
    {vocabulary::psd_pspSlipsheetMediacatalogName,
     L"_slipsheet1_slip_input_mediacatalog_name_number"},
    {vocabulary::psd_perfectbindingCoversheetMediacatalogName,
     L"perfectbinding_input_mediacatalog_name_number"},
};

constexpr const wchar_t* kMediaGroupCountKey = L"mediacatalog_name_number";

// Number 3 and name "x" give "_mc3_x". The underscore after the number keeps groups 1 and 11
// apart.
std::wstring mediaGroupKey(int number, const std::wstring& name) {
    return L"_mc" + toWstringFromInt(number) + L"_" + name;
}

// Text for the log: values of secret items never reach it.
std::string loggable(const std::wstring& key, const std::wstring& value) {
    return loggableValue(toUtf8String(key), toUtf8String(value).c_str());
}

} // namespace

DynamicPPDReaderWrapper::DynamicPPDReaderWrapper(ppd_file_t* ppdFile)
    : reader_(DynamicPPDReader::readerWithPPD(ppdFile)) {}

DynamicPPDReaderWrapper::~DynamicPPDReaderWrapper() = default;

std::vector<MediaEntry> readMediaEntries(const DynamicPPDReaderWrapper& reader) {
    std::vector<MediaEntry> entries;
    for (const MediaCatalogEntry& stored : readMediaCatalog(reader.reader())) {
        MediaEntry entry;
        // Each entry is filled from the fixed key list, so keys outside kMediaCatalogKeys do not
        // get past this point.
        for (const char* key : kMediaCatalogKeys) {
            entry.emplace(key, stored.value(key));
        }
        entries.push_back(std::move(entry));
    }
    return entries;
}

std::map<std::wstring, std::wstring> mediaAttributes(ppd_file_t* ppdFile,
                                                     const std::string& mediaId) {
    // A new reader is built for each call, so every selection reads the catalog again; nothing is
    // cached between lookups.
    const DynamicPPDReaderWrapper reader(ppdFile);
    for (const MediaEntry& entry : readMediaEntries(reader)) {
        const auto found = entry.find("media-id");
        if (found != entry.end() && found->second == mediaId) {
            return quorvane_driver::MediaCatalogValueConverter::convertAttribute(entry);
        }
    }
    return {};
}

// The order of kinds_ is fixed by kindIndex, which returns positions in this array; change both
// together. The suffixes are also repeated in the rows of setSpecialPageMediaCatalog and must stay
// equal to those.
MediaCatalogAccess::MediaCatalogAccess()
    : backcoverMediaItem_(psd::psp_backcover_mediacatalog_name::itemname),
      frontcoverMediaItem_(psd::psp_frontcover_mediacatalog_name::itemname),
      exceptionMediaItem_(psd::psp_exception_mediacatalog_name::itemname),
      insertMediaItem_(psd::psp_insert_mediacatalog_name::itemname),
      kinds_{{{L"_coversheet", L"coversheet_number", 0},
              {L"_backsheet", L"backsheet_number", 0},
              {L"_exception", L"exception_number", 0},
              {L"_chapter", L"chapter_number", 0},
              {L"_tabstockandinsert", L"tabstockandinsert_number", 0}}} {}

std::size_t MediaCatalogAccess::kindIndex(const std::wstring& type) {
    namespace rt = psd::qv_specialpage_recordtype;
    if (type == rt::frontcover) {
        return 0;
    }
    if (type == rt::backcover) {
        return 1;
    }
    if (type == rt::exception) {
        return 2;
    }
    if (type == rt::chapter) {
        return 3;
    }
    // Insertions and tab stocks share one kind and so one running count: an insertion followed by
    // a tab stock become _tabstockandinsert1_ and _tabstockandinsert2_.
    if (type == rt::insertion || type == rt::tabstock) {
        return 4;
    }
    // A type that matches none of the names above is numbered and counted with the front covers.
    return 0;
}

void MediaCatalogAccess::insertMediaGroup(int number,
                                          const std::map<std::wstring, std::wstring>& attributes) {
    for (const auto& [name, value] : attributes) {
        // emplace keeps a value that is already there. Groups cannot overwrite each other, since
        // each caller passes a number it has just taken from mediaGroupCounter_.
        workingMap_.emplace(mediaGroupKey(number, name), value);
    }
}

void MediaCatalogAccess::setMediaCatalogValueToJTIMap(const JobInfo& jobInfo,
                                                      const std::string& item,
                                                      const std::wstring& numberKey) {
    const char* signature = __PRETTY_FUNCTION__;
    writeLog(LogLevel::Light, "BEGIN: %s", signature);
    try {
        // Three cases follow: null means the job lacks the option and is logged, an empty string
        // is passed over silently, and other text is taken as a media id.
        const char* value = jobInfo.getCupsOption(item);
        if (value == nullptr) {
            writeLog(LogLevel::Light, "\tMedia Catalog is not selecteted in %s", item.c_str());
        } else if (*value != '\0') {
            // The lookup comes before the counter moves, so an exception in it uses up no group
            // number. An id that the catalog lacks gives an empty map but still takes a number and
            // gets its number key.
            const auto attributes = mediaAttributes(jobInfo.ppd(), value);
            const int number = ++mediaGroupCounter_;
            insertMediaGroup(number, attributes);
            workingMap_.emplace(numberKey, toWstringFromInt(number));
        }
    } catch (...) {
        // Catching here, inside the call for one row, lets createJTIMapWithMediaCatalog go on with
        // the remaining rows.
        writeLog(LogLevel::Light, "ERROR: Unknown error occured!");
    }
    writeLog(LogLevel::Light, "END: %s", signature);
}

JTIMap MediaCatalogAccess::createJTIMapWithMediaCatalog(const JobInfo& jobInfo) {
    const char* signature = __PRETTY_FUNCTION__;
    writeLog(LogLevel::Light, "BEGIN: %s", signature);
    for (const JobMediaRow& row : kJobMediaRows) {
        setMediaCatalogValueToJTIMap(jobInfo, row.item, row.numberKey);
    }
    writeLog(LogLevel::Light, "END: %s", signature);
    // Returns a copy; workingMap_ keeps its entries until createJTIMapWithSpecialPage clears it.
    return workingMap_;
}

JTIMap MediaCatalogAccess::createJTIMapWithSpecialPage(const JobInfo& jobInfo) {
    const char* signature = __PRETTY_FUNCTION__;
    writeLog(LogLevel::Light, "BEGIN: %s", signature);
    // Drops the job-level entries so that the result holds special-page data only.
    // mediaGroupCounter_ is deliberately left alone by this: after two job-level groups the first
    // special-page group is _mc3_, so the keys of both maps can be merged without a clash of group
    // numbers.
    workingMap_.clear();
    try {
        const std::wstring uuid = jobInfo.getCupsOption(toWideString(vocabulary::psd_pspUuid));
        if (uuid.empty()) {
            writeLog(LogLevel::Light, "Can't get the UUID of a special pages file.");
            writeLog(LogLevel::Light, "END: %s", signature);
            return workingMap_;
        }
        // Loading a complete file also removes it, so the records have to be used from this one
        // call.
        const SpecialPagesT records = SpecialPagesInfoReader::loadData(uuid);
        for (const SpecialPageInfo& record : records) {
            for (const auto& [key, value] : record) {
                // The level is tested first because the text conversions in the arguments would
                // otherwise run for every item, even when nothing is logged.
                if (isLogging(LogLevel::Light)) {
                    writeLog(LogLevel::Light, "\tSpecialPageFileData:  (%s, %s)",
                             toUtf8String(key).c_str(), loggable(key, value).c_str());
                }
            }
        }
        const std::wstring typeKey = psd::qv_specialpage_recordtype::itemname;
        for (const SpecialPageInfo& record : records) {
            const auto type = record.find(typeKey);
            // A record without a type ends the whole run instead of being skipped, and the return
            // bypasses the counter loop below.
            if (type == record.end()) {
                writeLog(LogLevel::Light, "Can't get a special page type");
                writeLog(LogLevel::Light, "END: %s", signature);
                return workingMap_;
            }
            // The call has two outputs: it returns the record's plain entries, and it writes the
            // media groups straight into workingMap_. As insert does not overwrite, a media key
            // written during the call wins over a returned entry of the same name.
            for (const auto& entry : setSpecialPagesInfo(jobInfo, record, type->second)) {
                workingMap_.insert(entry);
            }
        }
        // Runs only after all records are numbered, so the counts are final. A kind that had no
        // record is written too, with its count of 0.
        for (const Kind& kind : kinds_) {
            const std::wstring count = toWstringFromInt(kind.count);
            workingMap_.emplace(kind.counterKey, count);
            writeLog(LogLevel::Full, "%s = %s", toUtf8String(kind.counterKey).c_str(),
                     toUtf8String(count).c_str());
        }
    } catch (...) {
        writeLog(LogLevel::Light, "ERROR: Unknown error is occured!");
    }
    writeLog(LogLevel::Light, "END: %s", signature);
    return workingMap_;
}

JTIMap MediaCatalogAccess::setSpecialPagesInfo(const JobInfo& jobInfo,
                                               const SpecialPageInfo& record,
                                               const std::wstring& type) {
    const char* signature = __PRETTY_FUNCTION__;
    writeLog(LogLevel::Full, "BEGIN: %s", signature);
    // Must be a reference: the raised count has to stay in kinds_ for the next record of the kind
    // and for the counters written at the end.
    Kind& kind = kinds_[kindIndex(type)];
    const std::wstring index = toWstringFromInt(++kind.count);
    // The entries are collected locally, so an exception during conversion leaves none of this
    // record's entries in workingMap_, although its index is already used.
    JTIMap entries;
    for (const auto& [item, value] : record) {
        // An item or value that the converter does not know is kept under its own text. The value
        // is converted with the original item name, while scaling below goes by the converted key.
        const std::wstring key = KeywordConverter::toTqgItemname(item).value_or(item);
        const std::wstring converted = KeywordConverter::toTqgValue(item, value).value_or(value);
        // The second chapter record, for example, gets keys that start with "_chapter2_".
        entries.emplace(kind.suffix + index + L"_" + key,
                        quorvane_driver::scaleSpecialPageValue(key, converted));
    }
    // Passes the unconverted record, because the media rows are matched against the original item
    // names.
    setSpecialPageMediaCatalog(jobInfo, record, type, index);
    writeLog(LogLevel::Full, "END: %s", signature);
    return entries;
}

void MediaCatalogAccess::setSpecialPageMediaCatalog(const JobInfo& jobInfo,
                                                    const SpecialPageInfo& record,
                                                    const std::wstring& /*type*/,
                                                    const std::wstring& index) {
    const char* signature = __PRETTY_FUNCTION__;
    writeLog(LogLevel::Light, "%s(): BEGIN", signature);
    struct PageMediaRow {
        // Refers to the member strings without copying them, which is fine as the rows live only
        // during this call.
        const std::wstring& item;
        const wchar_t* kindSuffix;
        const wchar_t* numberKeySuffix;
    };
    // The item name, not the record type, selects the suffixes; the index comes from the caller
    // and was counted for the record's kind.
    const PageMediaRow rows[] = {
        {backcoverMediaItem_, L"_backsheet", L"_back_cover_input_mediacatalog_name_number"},
        {frontcoverMediaItem_, L"_coversheet", L"_front_cover_input_mediacatalog_name_number"},
        {exceptionMediaItem_, L"_exception", L"_exception_input_mediacatalog_name_number"},
        {insertMediaItem_, L"_tabstockandinsert", L"_insert_input_mediacatalog_name_number"},
    };
    for (const auto& [item, value] : record) {
        // An empty value means no media was chosen, so it must not use up a group number.
        if (value.empty()) {
            continue;
        }
        for (const PageMediaRow& row : rows) {
            if (item == row.item) {
                setMediaCatalogForSpecialPage(jobInfo, value, row.kindSuffix, row.numberKeySuffix,
                                              index);
            }
        }
    }
    workingMap_.emplace(kMediaGroupCountKey, toWstringFromInt(mediaGroupCounter_));
    writeLog(LogLevel::Light, "END: %s", signature);
}

void MediaCatalogAccess::setMediaCatalogForSpecialPage(const JobInfo& jobInfo,
                                                       const std::wstring& mediaId,
                                                       const std::wstring& kindSuffix,
                                                       const std::wstring& numberKeySuffix,
                                                       const std::wstring& index) {
    const char* signature = __PRETTY_FUNCTION__;
    writeLog(LogLevel::Full, "BEGIN: %s", signature);
    // The number is taken whether or not the catalog has the id. An exception from the lookup is
    // not caught here; it ends the run in createJTIMapWithSpecialPage.
    const int number = ++mediaGroupCounter_;
    insertMediaGroup(number, mediaAttributes(jobInfo.ppd(), toUtf8String(mediaId)));
    // With suffix "_exception", index "2" and the exception row's key this gives
    // "_exception2_exception_input_mediacatalog_name_number", the same "_exception2_" prefix as
    // the record's other entries.
    workingMap_.emplace(kindSuffix + index + numberKeySuffix, toWstringFromInt(number));
    writeLog(LogLevel::Full, "END: %s", signature);
}

} // namespace qz
