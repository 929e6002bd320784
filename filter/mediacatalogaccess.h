// The media catalog and the special pages in the job's ticket data: the media the job selects
// (for the whole job, booklet covers, separation and slip sheets, perfect-binding covers) and
// the job's special-page records become numbered groups of ticket keys with their media.
#pragma once

#include "filter/specialpagesinforeader.h"
#include "platform/tqg/jobticketinfo.h"

#include <array>
#include <cups/ppd.h>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace qz {

class DynamicPPDReader;
class JobInfo;

// Holds one reader of the private PPD keywords of the job's PPD.
class DynamicPPDReaderWrapper {
public:
    // A reader over the PPD handle (which must outlive it).
    explicit DynamicPPDReaderWrapper(ppd_file_t* ppdFile);
    ~DynamicPPDReaderWrapper();
    DynamicPPDReaderWrapper(const DynamicPPDReaderWrapper&) = delete;
    DynamicPPDReaderWrapper& operator=(const DynamicPPDReaderWrapper&) = delete;

    const DynamicPPDReader& reader() const { return *reader_; }

private:
    std::shared_ptr<DynamicPPDReader> reader_;
};

// One media catalog entry: catalog key to value text.
using MediaEntry = std::map<std::string, std::string>;

// The media catalog entries stored under "QZMedia", in stored order; empty when there is none.
// Entries of a bad shape (no "media-id", non-string or over-long values) are left out, logged.
std::vector<MediaEntry> readMediaEntries(const DynamicPPDReaderWrapper& reader);

// The ticket attributes (name to value) of the first catalog entry whose "media-id" is the
// media id; empty when no entry has it.
std::map<std::wstring, std::wstring> mediaAttributes(ppd_file_t* ppdFile,
                                                     const std::string& mediaId);

// The media and special-page part of one job's ticket data. Its media group counter and the
// kinds' counts only grow during the job.
class MediaCatalogAccess {
public:
    MediaCatalogAccess();

    // The ticket entries of the job-level media selections; never throws.
    job_ticket_generator::JTIMap createJTIMapWithMediaCatalog(const JobInfo& jobInfo);
    // The ticket entries of the job's special pages (read, then removed, from the file named
    // by the job's psp_uuid) with their media and the kinds' counters; entries made before a
    // failure are kept (without counters). Never throws.
    job_ticket_generator::JTIMap createJTIMapWithSpecialPage(const JobInfo& jobInfo);

    // The media groups counted so far.
    int mediaGroupCount() const { return mediaGroupCounter_; }

private:
    struct Kind {
        const wchar_t* suffix;
        const wchar_t* counterKey;
        int count;
    };

    void setMediaCatalogValueToJTIMap(const JobInfo& jobInfo, const std::string& item,
                                      const std::wstring& numberKey);
    job_ticket_generator::JTIMap setSpecialPagesInfo(const JobInfo& jobInfo,
                                                     const SpecialPageInfo& record,
                                                     const std::wstring& type);
    void setSpecialPageMediaCatalog(const JobInfo& jobInfo, const SpecialPageInfo& record,
                                    const std::wstring& type, const std::wstring& index);
    void setMediaCatalogForSpecialPage(const JobInfo& jobInfo, const std::wstring& mediaId,
                                       const std::wstring& kindSuffix,
                                       const std::wstring& numberKeySuffix,
                                       const std::wstring& index);
    void insertMediaGroup(int number, const std::map<std::wstring, std::wstring>& attributes);
    static std::size_t kindIndex(const std::wstring& type);

    std::wstring backcoverMediaItem_;
    std::wstring frontcoverMediaItem_;
    std::wstring exceptionMediaItem_;
    std::wstring insertMediaItem_;
    job_ticket_generator::JTIMap workingMap_;
    int mediaGroupCounter_ = 0;
    std::array<Kind, 5> kinds_;
};

} // namespace qz
