// The job context of the jobenvelope filter: what one CUPS print job gives on its command line,
// in its environment and in the queue's PPD, and which value the job gives for a settings item.
#pragma once

#include "model/ppd/optionmap.h"

#include <cups/cups.h>
#include <cups/ppd.h>
#include <map>
#include <memory>
#include <string>

namespace qz {

class PSDKeyConversion;

// The item-name conversions of the queue's PPD on plain UTF-8 texts.
class PSDKeyConversionWrapper {
public:
    // A converter of the PPD handle (which must outlive it).
    explicit PSDKeyConversionWrapper(ppd_file_t* ppdFile);
    ~PSDKeyConversionWrapper();
    PSDKeyConversionWrapper(const PSDKeyConversionWrapper&) = delete;
    PSDKeyConversionWrapper& operator=(const PSDKeyConversionWrapper&) = delete;

    // The PPD option keyword of an item; "" when it has none.
    std::string ppdKeyForPsdKey(const std::string& itemName) const;
    // The item of a PPD option keyword; "" when none.
    std::string psdKeyForPpdKey(const std::string& keyword) const;
    // The print-settings key of an item (never fails).
    std::string pmprintsettingsKeyForPsdKey(const std::string& itemName) const;
    // The item of a print-settings key ("" for a key shorter than the prefix).
    std::string psdKeyForPmprintsettingsKey(const std::string& key) const;
    // Whether the keyword is one of the driver's private PPD keywords.
    [[nodiscard]] bool isPPDKey(const std::string& keyword) const;
    // Whether the key begins with the print-settings prefix.
    [[nodiscard]] bool isPmprintsettingsKey(const std::string& key) const;

private:
    std::shared_ptr<PSDKeyConversion> conversion_;
};

// Everything the filter's later steps need of one job; one per run.
class JobInfo {
public:
    // The job context of argv (queue job-id user title copies options [file]) and the PPD named
    // by the environment variable PPD; an empty context (no PPD) when argc is below 6; nullptr
    // when the PPD is unset or cannot be opened.
    static std::shared_ptr<JobInfo> createJobInfo(int argc, const char** argv);
    // The same on a PPD handle the caller opened and keeps (for a caller that runs many jobs on
    // one PPD): its marks are reset to the defaults and the job's options marked on it, and the
    // context leaves it open. nullptr when the handle is null.
    static std::shared_ptr<JobInfo> createJobInfoWithPPD(int argc, const char** argv,
                                                         ppd_file_t* ppd);

    JobInfo() = default;
    // Removes the ticket file when it is still there, frees the options and closes the PPD it
    // opened.
    ~JobInfo();
    JobInfo(const JobInfo&) = delete;
    JobInfo& operator=(const JobInfo&) = delete;

    std::string jobId() const { return jobId_; }
    std::string user() const { return user_; }
    std::string title() const { return title_; }
    std::string driverVersion() const { return driverVersion_; }
    std::string modelName() const { return modelName_; }
    std::string queueName() const { return queueName_; }
    std::string hostName() const { return hostName_; }
    std::string fileName() const { return fileName_; }
    std::string ticketFileName() const { return ticketFileName_; }
    void setTicketFileName(const std::string& fileName) { ticketFileName_ = fileName; }
    std::string copies() const { return copies_; }
    int optionCount() const { return optionCount_; }
    cups_option_t* options() const { return options_; }
    ppd_file_t* ppd() const { return ppd_; }
    // The key conversion of the PPD; nullptr in an empty context.
    const std::shared_ptr<PSDKeyConversionWrapper>& keyConversion() const { return keyConversion_; }
    // The queue's option map (standard options to settings items), read with the PPD.
    const OptionMap& optionMap() const { return optionMap_; }
    // The options with the PPD they are marked in, as the option map reads them.
    JobOptions jobOptions() const { return JobOptions{optionCount_, options_, ppd_}; }
    // The values the job's settings database settled on for the option map's items; set by the
    // JDF step, empty until then (the PostScript step then reads the options alone).
    const std::map<std::string, std::string>& settledItems() const { return settledItems_; }
    void setSettledItems(std::map<std::string, std::string> items) {
        settledItems_ = std::move(items);
    }

    // The job's value for a settings item: under its PPD keyword (or, for items without one, its
    // print-settings key), then under the item name; nullptr when the job gives none. The text
    // points into the option array and lives as long as this object.
    const char* getCupsOption(const std::string& itemName) const;
    // The same with wide texts; "" when the job gives none.
    std::wstring getCupsOption(const std::wstring& itemName) const;

    // Host part of the Content-IDs and the JMF job reference: "" in debug mode, else the host
    // name; evaluated at every call.
    std::string contentIDHost() const;

    // "landscape" or "portrait" as the job's options ask.
    std::string jobOrientation() const;

    // Removes the ticket file once (later calls, and calls before there is one, do nothing); a
    // failure is logged. Answers false (success) in every case.
    [[nodiscard]] bool cleanEnvironment();

private:
    // Fills the context from argv on the open PPD (argc of at least 6); signature names the
    // caller in the log.
    static std::shared_ptr<JobInfo> fromArguments(int argc, const char** argv, ppd_file_t* ppd,
                                                  bool ownsPPD, const char* signature);

    std::string jobId_;
    std::string user_;
    std::string title_;
    std::string driverVersion_;
    std::string modelName_;
    std::string queueName_;
    std::string hostName_;
    std::string fileName_;
    std::string ticketFileName_;
    std::string copies_;
    int optionCount_ = 0;
    cups_option_t* options_ = nullptr;
    ppd_file_t* ppd_ = nullptr;
    bool ownsPPD_ = true;
    std::shared_ptr<PSDKeyConversionWrapper> keyConversion_;
    // Whether an option's name begins with the print-settings prefix; without one, item lookups
    // skip that key.
    bool hasPrintSettingsOptions_ = false;
    OptionMap optionMap_;
    std::map<std::string, std::string> settledItems_;
};

// Longest host name kept, in bytes.
inline constexpr std::size_t kMaxHostNameLength = 255;

// Whether an option value switches a boolean option off ("no", "off", "false", any case), as
// CUPS reads the "no" prefix form ("nolandscape" is "landscape" = "false").
[[nodiscard]] bool isOffOptionValue(const char* value);

} // namespace qz
