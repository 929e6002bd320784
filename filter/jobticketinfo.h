// The ticket data that jobenvelope hands to the job-ticket generator: the job's texts and one
// map from ticket keys to ticket values, filled from the job's own settings database, its
// options, the custom paper table, the media catalog and the special pages.
#pragma once

#include "platform/tqg/jobticketinfo.h"

#include <cups/ppd.h>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace qz {
class CapsDB;
class CapsDBWrapper;
class JobInfo;
class MediaCatalogAccess;

// Folder of the filter's bundle resources (the two access key lists) as installed.
std::string defaultFilterBundlePath();
// The bundle folder of the queue: the "filter" folder beside the PPD's definition folder
// (QZPsdDirectory) when it holds the key lists, as in the data folder and the source tree;
// else defaultFilterBundlePath().
std::string filterBundlePathForPPD(ppd_file_t* ppdFile);
} // namespace qz

namespace job_ticket_generator {

// The two access key lists of a bundle folder, read once by a caller that makes many tickets
// with one bundle.
struct AccessKeyLists {
    std::vector<std::string> capsDBAccessKeys; // CapsDBAccessKeyList
    std::vector<std::string> jsonAccessKeys;   // JsonAccessKeyList
};

// The ticket data of one job.
class JobTicketInfo : public JobTicketInfoIF {
public:
    // Builds the whole ticket map from the job context; the key lists are read from the
    // bundle folder. Throws when the construction fails (a custom paper maximum that is not
    // an integer).
    JobTicketInfo(const qz::JobInfo& jobInfo, const std::string& bundlePath);
    // The same on a settings database the caller built beforehand from the job's PPD (for a
    // caller that makes many tickets on one PPD); the job's values are set into that database.
    // A null database is built from the PPD as above.
    JobTicketInfo(const qz::JobInfo& jobInfo, const std::string& bundlePath,
                  std::shared_ptr<qz::CapsDB> capsDB);
    // The same with the key lists the caller read beforehand (loadAccessKeyLists); null lists
    // are read from the bundle folder as above.
    JobTicketInfo(const qz::JobInfo& jobInfo, const std::string& bundlePath,
                  std::shared_ptr<qz::CapsDB> capsDB,
                  std::shared_ptr<const AccessKeyLists> keyLists);
    ~JobTicketInfo() override;

    [[nodiscard]] int clear() override;
    const wchar_t* getModelName() override { return modelName_.c_str(); }
    const wchar_t* getPrinterName() override { return queueName_.c_str(); }
    const wchar_t* getDriverVersion() override { return driverVersion_.c_str(); }
    const wchar_t* getTempDirectory() override { return tempDirectory_.c_str(); }
    const wchar_t* getHostName() override { return hostName_.c_str(); }
    const wchar_t* getJobName() override { return jobName_.c_str(); }
    const wchar_t* getUserName() override { return userName_.c_str(); }
    const wchar_t* getMeasurementUnit() override { return measurementUnit_.c_str(); }
    [[nodiscard]] int getValue(const wchar_t* key, wchar_t* value, std::size_t capacity) override;
    [[nodiscard]] int getExtraValue(const wchar_t* key, wchar_t* value,
                                    std::size_t capacity) override;

    // The ticket map as built.
    const JTIMap& ticketMap() const { return ticketMap_; }
    // The job's settings database.
    const std::shared_ptr<qz::CapsDBWrapper>& capsDBWrapper() const { return capsDB_; }
    // The values the database settled on for the items of the queue's option map (items
    // without a value, as when there is no database, are left out).
    const std::map<std::string, std::string>& settledItems() const { return settledItems_; }

    // The ticket key with the prefix of the first prefix table row whose text begins it; the
    // key itself when none does.
    static std::wstring prefixTicketKey(const std::wstring& key);
    // The UTF-8 texts of the array in <bundlePath>/<name>.plist; empty when it is missing or
    // unreadable (non-text elements are skipped).
    static std::vector<std::string> loadAccessKeyList(const std::string& bundlePath,
                                                      const std::string& name);
    // Both key lists of the bundle folder, each read with loadAccessKeyList (a missing or
    // unreadable list is logged and empty); never null.
    static std::shared_ptr<const AccessKeyLists> loadAccessKeyLists(const std::string& bundlePath);
    // The first bytes of the text up to limit, cut back to a whole UTF-8 character.
    static std::string cutText(const std::string& text, std::size_t limit);

private:
    // The PPD's attributes by name, the first of each name (what a scan in file order finds).
    using PPDAttributeIndex = std::unordered_map<std::string_view, const ppd_attr_t*>;

    void createCapsDB(const qz::JobInfo& jobInfo, std::shared_ptr<qz::CapsDB> capsDB);
    static PPDAttributeIndex indexPPDAttributes(ppd_file_t* ppd);
    // The named key list: the one read beforehand, else read from the bundle folder now.
    std::shared_ptr<const std::vector<std::string>> accessKeyList(const std::string& name) const;
    [[nodiscard]] bool extractPSDItemFromCupsOption(const qz::JobInfo& jobInfo,
                                                    const PPDAttributeIndex& attributes,
                                                    const std::string& name,
                                                    std::string& result) const;
    void insertStandardOptions(const qz::JobInfo& jobInfo,
                               std::map<std::string, std::string>& values) const;
    void createJTIMapWithCapsDB();
    void setByCapsDBAccessKey();
    void setByJsonAccessKey();
    void setCustomPaperSizes();
    void insertMap(const JTIMap& map);
    void logTicketMap() const;

    JTIMap ticketMap_;
    JTIMap extraMap_;
    std::wstring modelName_;
    std::wstring driverVersion_;
    std::wstring queueName_;
    std::wstring tempDirectory_;
    std::wstring hostName_;
    std::wstring jobName_;
    std::wstring userName_;
    std::wstring measurementUnit_;
    std::shared_ptr<qz::MediaCatalogAccess> mediaCatalogAccess_;
    std::shared_ptr<qz::CapsDBWrapper> capsDB_;
    std::string bundlePath_;
    std::shared_ptr<const AccessKeyLists> keyLists_;
    std::map<std::string, std::string> settledItems_;
};

// The ticket data of the job with the key lists of the queue's bundle folder
// (filterBundlePathForPPD); nullptr when the construction failed (logged).
std::shared_ptr<JobTicketInfoIF> newJobTicketInfo(const qz::JobInfo& jobInfo);
// The same with the key lists of the given bundle folder.
std::shared_ptr<JobTicketInfoIF> newJobTicketInfo(const qz::JobInfo& jobInfo,
                                                  const std::string& bundlePath);
// The same on a settings database built beforehand from the job's PPD (see the constructor).
std::shared_ptr<JobTicketInfoIF> newJobTicketInfo(const qz::JobInfo& jobInfo,
                                                  const std::string& bundlePath,
                                                  std::shared_ptr<qz::CapsDB> capsDB);
// The same with the key lists read beforehand (JobTicketInfo::loadAccessKeyLists; null reads
// them from the bundle folder).
std::shared_ptr<JobTicketInfoIF> newJobTicketInfo(const qz::JobInfo& jobInfo,
                                                  const std::string& bundlePath,
                                                  std::shared_ptr<qz::CapsDB> capsDB,
                                                  std::shared_ptr<const AccessKeyLists> keyLists);

} // namespace job_ticket_generator
