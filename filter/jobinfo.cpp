// The job context of the jobenvelope filter: argv, the environment's PPD, the job's options and
// the item-name conversions through which a settings item finds its value in the options.
#include "filter/jobinfo.h"

#include "base/driverlog.h"
#include "model/ppd/psdkeyconversion.h"
#include "platform/tqg/textconversion.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <unistd.h>
#include <utility>

// The PPD calls are libcups's PPD API, which libcups marks as deprecated; this driver is a PPD
// driver and keeps using it.
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

namespace qz {

namespace {

// A null pointer becomes "", because building a std::string from null is undefined behaviour; argv
// entries and the PPD's model name both come through here.
std::string textOrEmpty(const char* text) {
    return text != nullptr ? std::string(text) : std::string();
}

// A failed lookup gives "", the same text contentIDHost answers in debug mode, so a job goes on
// without a host name.
std::string localHostName() {
    char buffer[kMaxHostNameLength + 1] = {};
    if (gethostname(buffer, sizeof buffer) != 0) {
        return std::string();
    }
    // POSIX does not promise a terminating null when the name is cut to fit, so the last of the
    // 256 bytes is set by hand before the buffer is read as a string.
    buffer[kMaxHostNameLength] = '\0';
    return std::string(buffer);
}

} // namespace

PSDKeyConversionWrapper::PSDKeyConversionWrapper(ppd_file_t* ppdFile)
    : conversion_(PSDKeyConversion::converterWithPPDFile(ppdFile)) {}

PSDKeyConversionWrapper::~PSDKeyConversionWrapper() = default;

// A missing keyword is flattened to "", which getCupsOption tests with empty() to decide whether
// to try another key.
std::string PSDKeyConversionWrapper::ppdKeyForPsdKey(const std::string& itemName) const {
    return conversion_->ppdKeyForPsdKey(itemName).value_or(std::string());
}

std::string PSDKeyConversionWrapper::psdKeyForPpdKey(const std::string& keyword) const {
    return conversion_->psdKeyForPpdKey(keyword).value_or(std::string());
}

std::string
PSDKeyConversionWrapper::pmprintsettingsKeyForPsdKey(const std::string& itemName) const {
    return conversion_->pmprintsettingsKeyForPsdKey(itemName);
}

std::string PSDKeyConversionWrapper::psdKeyForPmprintsettingsKey(const std::string& key) const {
    return conversion_->psdKeyForPmprintsettingsKey(key);
}

bool PSDKeyConversionWrapper::isPPDKey(const std::string& keyword) const {
    return conversion_->isPPDKey(keyword);
}

bool PSDKeyConversionWrapper::isPmprintsettingsKey(const std::string& key) const {
    return conversion_->isPmprintsettingsKey(key);
}

// The whole word must match, so "none" is not off. Null is not off either: a caller must test for
// an absent option itself, as jobOrientation does.
bool isOffOptionValue(const char* value) {
    return value != nullptr && (strcasecmp(value, "no") == 0 || strcasecmp(value, "off") == 0 ||
                                strcasecmp(value, "false") == 0);
}

std::shared_ptr<JobInfo> JobInfo::createJobInfo(int argc, const char** argv) {
    const char* signature = __PRETTY_FUNCTION__;
    writeLog(LogLevel::Light, "%s: BEGIN", signature);
    if (argc < 6 || argv == nullptr) {
        writeLog(LogLevel::Light, "%s: ERROR: Argument parameters error", signature);
        writeLog(LogLevel::Light, "%s: END", signature);
        // This context is not null but holds no PPD, options or key conversion, so getCupsOption
        // on it looks only under the plain item name and finds nothing.
        return std::make_shared<JobInfo>();
    }

    const char* ppdPath = std::getenv("PPD");
    ppd_file_t* ppd = ppdPath != nullptr ? ppdOpenFile(ppdPath) : nullptr;
    if (ppd == nullptr) {
        writeLog(LogLevel::Full, "%s: ERROR: the PPD file (%s) cannot be opened", signature,
                 ppdPath != nullptr ? ppdPath : "PPD is not set");
        writeLog(LogLevel::Light, "%s: END", signature);
        return nullptr;
    }
    // Passing true hands the handle to the context, whose destructor closes it.
    auto info = fromArguments(argc, argv, ppd, true, signature);
    writeLog(LogLevel::Light, "%s: END", signature);
    return info;
}

std::shared_ptr<JobInfo> JobInfo::createJobInfoWithPPD(int argc, const char** argv,
                                                       ppd_file_t* ppd) {
    if (argc < 6 || argv == nullptr) {
        writeLog(LogLevel::Light, "%s: ERROR: Argument parameters error", __PRETTY_FUNCTION__);
        return std::make_shared<JobInfo>();
    }
    if (ppd == nullptr) {
        writeLog(LogLevel::Full, "%s: ERROR: no PPD", __PRETTY_FUNCTION__);
        return nullptr;
    }
    return fromArguments(argc, argv, ppd, false, __PRETTY_FUNCTION__);
}

// Both callers have already checked what this relies on: ppd is dereferenced without a test, and
// argv is read up to index 5, which needs an argc of at least 6.
std::shared_ptr<JobInfo> JobInfo::fromArguments(int argc, const char** argv, ppd_file_t* ppd,
                                                bool ownsPPD, const char* signature) {
    auto info = std::make_shared<JobInfo>();
    // The handle and its ownership are stored before the other steps, so if one of them throws,
    // the destructor still closes an owned PPD.
    info->ppd_ = ppd;
    info->ownsPPD_ = ownsPPD;
    info->queueName_ = textOrEmpty(argv[0]);
    info->jobId_ = textOrEmpty(argv[1]);
    info->modelName_ = textOrEmpty(info->ppd_->modelname);
    info->hostName_ = localHostName();
    info->user_ = textOrEmpty(argv[2]);
    info->title_ = textOrEmpty(argv[3]);
    ppd_attr_t* fileVersion = ppdFindAttr(info->ppd_, "FileVersion", nullptr);
    // A PPD without a usable version is only logged; driverVersion_ stays empty and the job
    // continues.
    if (fileVersion == nullptr || fileVersion->value == nullptr) {
        writeLog(LogLevel::Full, "FileVersion of the PPD file is invalid");
    } else {
        info->driverVersion_ = fileVersion->value;
    }
    info->copies_ = textOrEmpty(argv[4]);
    // CUPS allocates the array starting from a count of 0 and a null pointer; the destructor frees
    // it with the count kept here, so the two must stay in step.
    info->optionCount_ = cupsParseOptions(argv[5], 0, &info->options_);
    info->fileName_ = argc > 6 ? textOrEmpty(argv[6]) : std::string();

    // Defaults go first and the job's options over them; the other way round, the defaults would
    // replace the job's choices. On a handle shared between jobs this also drops the previous
    // job's marks.
    ppdMarkDefaults(info->ppd_);
    cupsMarkOptions(info->ppd_, info->optionCount_, info->options_);

    info->keyConversion_ = std::make_shared<PSDKeyConversionWrapper>(info->ppd_);
    // cupsGetOption ignores case, so an option under a print-settings key may be spelt in any.
    const std::string printSettingsPrefix = info->keyConversion_->pmprintsettingsKeyForPsdKey("");
    for (int i = 0; i < info->optionCount_; ++i) {
        // Only the prefix's length is compared, so one option with any ending after the prefix is
        // enough to turn on the second lookup in getCupsOption.
        if (strncasecmp(info->options_[i].name, printSettingsPrefix.c_str(),
                        printSettingsPrefix.size()) == 0) {
            info->hasPrintSettingsOptions_ = true;
        }
    }
    info->optionMap_ = OptionMap::mapWithPPD(info->ppd_);

    writeLog(LogLevel::Full, "%s: (key, value) ---------------->", signature);
    // The level is tested in the loop condition so that no option text is prepared when it would
    // not be logged.
    for (int i = 0; isLogging(LogLevel::Full) && i < info->optionCount_; ++i) {
        const cups_option_t& option = info->options_[i];
        writeLog(LogLevel::Full, "  cupsOptions:  (%s, %s)", option.name,
                 loggableValue(option.name, option.value).c_str());
    }
    writeLog(LogLevel::Full, "%s: ------------------------------", signature);
    return info;
}

JobInfo::~JobInfo() {
    // The ticket may carry secrets; it never outlives the job, whichever way the run ended.
    static_cast<void>(cleanEnvironment()); // logs its own failure
    if (options_ != nullptr) {
        cupsFreeOptions(optionCount_, options_);
    }
    // The conversion works on the PPD handle, which must outlive it. Members are destroyed only
    // after this body, so without the reset it would still be held when ppdClose runs.
    keyConversion_.reset();
    if (ppd_ != nullptr && ownsPPD_) {
        ppdClose(ppd_);
    }
}

// At most two lookups are made. An item with a PPD keyword is tried under that keyword and then
// its own name; its print-settings key is not tried, even if the job gives no value under the
// keyword.
const char* JobInfo::getCupsOption(const std::string& itemName) const {
    std::string key;
    if (keyConversion_) {
        key = keyConversion_->ppdKeyForPsdKey(itemName);
        if (key.empty() && hasPrintSettingsOptions_) {
            key = keyConversion_->pmprintsettingsKeyForPsdKey(itemName);
        }
    }
    const char* value = key.empty() ? nullptr : cupsGetOption(key.c_str(), optionCount_, options_);
    if (value == nullptr) {
        // The key is replaced as well as the value, so the log line below names the key that was
        // tried last.
        key = itemName;
        value = cupsGetOption(key.c_str(), optionCount_, options_);
    }
    // The item decides whether the value is a secret, whatever key the job gave it under.
    if (isLogging(LogLevel::Full)) {
        writeLog(LogLevel::Full, "\tgetCupsOption:\t(%s, %s)", key.c_str(),
                 loggableValue(isSecretItemName(itemName) ? itemName : key, value).c_str());
    }
    return value;
}

// Absent and empty values both come back as ""; a caller that must tell them apart needs the
// narrow overload, which answers nullptr for an absent one.
std::wstring JobInfo::getCupsOption(const std::wstring& itemName) const {
    const char* value = getCupsOption(quorvane_driver::toUtf8String(itemName));
    return value != nullptr ? quorvane_driver::toWideString(value) : std::wstring();
}

std::string JobInfo::contentIDHost() const {
    return isDebugMode() ? std::string() : hostName_;
}

// An off value for landscape does not settle on portrait, it only passes the decision on:
// "landscape=false orientation-requested=4" still gives "landscape".
std::string JobInfo::jobOrientation() const {
    const char* landscape = cupsGetOption("landscape", optionCount_, options_);
    if (landscape != nullptr && !isOffOptionValue(landscape)) {
        return "landscape";
    }
    const char* requested = cupsGetOption("orientation-requested", optionCount_, options_);
    // In IPP, 4 is landscape and 5 is reverse landscape; other values, such as 3 (portrait) and 6
    // (reverse portrait), fall through to "portrait".
    if (requested != nullptr &&
        (std::strcmp(requested, "4") == 0 || std::strcmp(requested, "5") == 0)) {
        return "landscape";
    }
    return "portrait";
}

bool JobInfo::cleanEnvironment() {
    const char* signature = __PRETTY_FUNCTION__;
    if (ticketFileName_.empty()) {
        return false;
    }
    // The name is emptied before the unlink, so repeated calls from convertToMime, its
    // TicketFileRemover and the destructor remove the file once. A failed unlink is not retried
    // either.
    const std::string fileName = std::exchange(ticketFileName_, std::string());
    if (::unlink(fileName.c_str()) != 0) {
        // errno is saved at once, since the calls that follow may change it.
        const int error = errno;
        writeLog(LogLevel::Full, "%s: %s: %s", signature, fileName.c_str(), std::strerror(error));
    } else {
        writeLog(LogLevel::Full, "%s: removed %s", signature, fileName.c_str());
    }
    return false;
}

} // namespace qz
