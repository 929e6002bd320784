// The host callbacks of the print dialog (the queue's own and the in-memory one of the tests),
// the re-entrancy guard of PPD choice changes, and the printers made from the running
// application's queue.
#include "platform/printing/hostcallback.h"

#include "platform/foundation/loghook.h"

#include <algorithm>
#include <mutex>

namespace platform {

// Answers requests to change a PPD option in a print dialog, and makes printers from queue names.
// CupsHostCallback::open fetches the queue's PPD through a command sender, marks its defaults and
// derives the starting paper. After that, willChangePPDOptionKeyValue checks a request, marks the
// choice in that same PPD handle and passes the change to PPDOptionObservers. MemoryHostCallback
// makes a smaller check and tells no panels. Apart from the hosts, the application delegate and
// the sender for printers made by name share one process-wide state behind a mutex.
MemoryHostCallback::MemoryHostCallback()
    : printSession_(std::make_shared<PMPrintSession>()),
      printSettings_(std::make_shared<PMPrintSettings>()),
      pageFormat_(std::make_shared<PMPageFormat>()) {}

bool MemoryHostCallback::willChangePPDOptionKeyValue(const std::string& key,
                                                     const std::string& choice) {
    // Recorded before any decision, so refused requests show up in ppdChoiceRequests() too.
    ppdChoiceRequests_.emplace_back(key, choice);
    if (refusesPPDChoices_) {
        return false;
    }
    if (ppdFile_ == nullptr) {
        return true;
    }
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    // ppdFindOption gives null for an unknown key and ppdFindChoice passes that null on, so this
    // one test covers a missing option and a missing choice.
    if (ppdFindChoice(ppdFindOption(ppdFile_, key.c_str()), choice.c_str()) == nullptr) {
        return false;
    }
    ppdMarkOption(ppdFile_, key.c_str(), choice.c_str());
#pragma GCC diagnostic pop
    return true;
}

PPDOptionObserver::~PPDOptionObserver() = default;

PPDOptionObservers::BusyScope::BusyScope(PPDOptionObservers& owner, const PPDOptionObserver* panel)
    : owner_(owner) {
    // busy_ works as a stack: scopes must end in reverse order of creation, because the destructor
    // pops the last entry without looking at it. A panel may be on it twice and stays busy until
    // its outermost scope ends.
    owner_.busy_.push_back(panel);
}

PPDOptionObservers::BusyScope::~BusyScope() {
    owner_.busy_.pop_back();
}

bool PPDOptionObservers::isBusy(const PPDOptionObserver* panel) const {
    return std::find(busy_.begin(), busy_.end(), panel) != busy_.end();
}

void PPDOptionObservers::tell(const std::string& key, const std::string& choice) {
    // A copy: a panel that is told may change the list of panels.
    const std::vector<std::weak_ptr<PPDOptionObserver>> observers = observers_;
    for (const auto& weak : observers) {
        // The locked pointer keeps the panel alive through its callback, even if the callback
        // drops the last other reference to it.
        const std::shared_ptr<PPDOptionObserver> observer = weak.lock();
        if (!observer || isBusy(observer.get())) {
            continue;
        }
        const std::vector<std::string> keys = observer->supportedPPDOptionKeys();
        if (std::find(keys.begin(), keys.end(), key) == keys.end()) {
            continue;
        }
        // Covers changes that the callback itself requests. With busy_ = [A] from A's own call,
        // telling B makes it [A, B]; a request made by B then reaches neither of them, and busy_
        // is [A] again once B returns.
        const BusyScope busy(*this, observer.get());
        observer->PPDOptionKeyValueDidChange(key, choice);
    }
}

namespace {

struct PPDClose {
    void operator()(ppd_file_t* ppd) const {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
        ppdClose(ppd);
#pragma GCC diagnostic pop
    }
};

// The paper of a page size choice of the PPD ("Custom.WxH" included); nullptr when it has none.
std::shared_ptr<PMPaper> paperOfChoice(ppd_file_t* ppd, const std::string& choice) {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    // For "Custom.WxH", libcups writes the parsed dimensions into the PPD's own size record:
    // "Custom.612x792" yields width 612 and length 792 in points. The numbers are passed on at
    // once, since a later custom lookup overwrites that record.
    const ppd_size_t* size = ppdPageSize(ppd, choice.c_str());
    if (size == nullptr) {
        return nullptr;
    }
    // A custom paper gets no PPD size name; the full choice text stands in for the display name,
    // which the PPD has only for its listed sizes.
    if (choice.rfind("Custom.", 0) == 0) {
        return std::make_shared<PMPaper>(size->width, size->length, std::nullopt, choice);
    }
    const ppd_choice_t* found = ppdFindChoice(ppdFindOption(ppd, "PageSize"), size->name);
    return std::make_shared<PMPaper>(size->width, size->length, std::string(size->name),
                                     found != nullptr ? found->text : size->name);
#pragma GCC diagnostic pop
}

} // namespace

std::shared_ptr<CupsHostCallback> CupsHostCallback::open(const std::string& queueName,
                                                         std::shared_ptr<CommandSender> sender,
                                                         std::string* error) {
    auto fail = [&](const std::string& why) -> std::shared_ptr<CupsHostCallback> {
        logMessage(LogLevel::Full, "print dialog host: %s", why.c_str());
        if (error != nullptr) {
            *error = why;
        }
        return nullptr;
    };
    if (!isUsableQueueName(queueName)) {
        return fail("\"" + queueName + "\" is not a usable queue name");
    }
    if (!sender) {
        sender = std::make_shared<CupsCommandSender>();
    }
    // The type is qualified because the member function PMPrinter() hides its name inside this
    // class.
    auto printer = std::make_shared<::platform::PMPrinter>(queueName, sender);
    std::string url;
    if (const PMStatus status =
            PMPrinterCopyDescriptionURL(printer.get(), kPMPPDDescriptionType, &url);
        status != kPMNoError) {
        // Only the CUPS sender has an error text to add; with another sender the message ends at
        // the status number.
        const auto* cups = dynamic_cast<const CupsCommandSender*>(sender.get());
        return fail(
            "cannot fetch the PPD of " + queueName + " (status " +
            std::to_string(statusNumber(status)) + ")" +
            (cups != nullptr && !cups->lastError().empty() ? ": " + cups->lastError() : ""));
    }
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    // The deleter runs even when ppdOpenFile returned null, which ppdClose accepts.
    std::shared_ptr<ppd_file_t> ppd(ppdOpenFile(printer->descriptionFile().c_str()), PPDClose());
    if (!ppd) {
        int line = 0;
        const ppd_status_t status = ppdLastError(&line);
        return fail("the PPD of " + queueName + " cannot be read: " + ppdErrorString(status) +
                    " on line " + std::to_string(line));
    }
    // Must come before the PageSize lookup below: ppdFindMarkedChoice finds nothing in a freshly
    // opened PPD with no marks, and the page format would get no paper from it.
    ppdMarkDefaults(ppd.get());
#pragma GCC diagnostic pop
    printer->setDialogPPD(ppd);

    // The constructor is private, so std::make_shared cannot reach it.
    std::shared_ptr<CupsHostCallback> host(new CupsHostCallback());
    host->ppd_ = ppd;
    host->printer_ = std::move(printer);
    host->printSession_ = std::make_shared<PMPrintSession>();
    host->printSettings_ = std::make_shared<PMPrintSettings>();
    host->pageFormat_ = std::make_shared<PMPageFormat>();
    host->papers_ = papersOfPPD(ppd.get());
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    if (const ppd_choice_t* marked = ppdFindMarkedChoice(ppd.get(), "PageSize")) {
        host->pageFormat_->setPaper(paperOfChoice(ppd.get(), marked->choice));
    }
#pragma GCC diagnostic pop
    return host;
}

bool CupsHostCallback::willChangePPDOptionKeyValue(const std::string& key,
                                                   const std::string& choice) {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    ppd_option_t* option = ppdFindOption(ppd_.get(), key.c_str());
    if (option == nullptr) {
        logMessage(LogLevel::Full, "print dialog host: refused %s=%s: no such option", key.c_str(),
                   choice.c_str());
        return false;
    }
    const bool custom = choice.rfind("Custom.", 0) == 0;
    // ppdFindChoice matches any "Custom.…" text to the option's plain "Custom" choice, so it
    // proves nothing about the dimensions. For PageSize, paperOfChoice must therefore also produce
    // a paper.
    if (ppdFindChoice(option, choice.c_str()) == nullptr ||
        (custom && key == "PageSize" && paperOfChoice(ppd_.get(), choice) == nullptr)) {
        logMessage(LogLevel::Full, "print dialog host: refused %s=%s: no such choice", key.c_str(),
                   choice.c_str());
        return false;
    }
    // Asked only about choices the PPD has already accepted, and before anything is marked, so a
    // refusal leaves no state to undo.
    if (refusalPolicy_ && refusalPolicy_(key, choice)) {
        logMessage(LogLevel::Full, "print dialog host: refused %s=%s by policy", key.c_str(),
                   choice.c_str());
        return false;
    }
    ppdMarkOption(ppd_.get(), key.c_str(), choice.c_str());
#pragma GCC diagnostic pop
    if (key == "PageSize") {
        if (auto paper = paperOfChoice(ppd_.get(), choice)) {
            pageFormat_->setPaper(std::move(paper));
        }
    }
    // Told last, so a panel that reads the PPD or the page format in its callback already sees the
    // new choice. The requesting panel is skipped only if its caller holds a BusyScope for it.
    observers_.tell(key, choice);
    return true;
}

ApplicationDelegate::~ApplicationDelegate() = default;

namespace {

struct ProcessPrinting {
    std::mutex mutex;
    std::shared_ptr<ApplicationDelegate> delegate;
    std::shared_ptr<CommandSender> sender;
};

ProcessPrinting& processPrinting() {
    // Never destroyed: printers may be made while static objects are being torn down.
    static auto* state = new ProcessPrinting();
    return *state;
}

} // namespace

void setApplicationDelegate(std::shared_ptr<ApplicationDelegate> delegate) {
    ProcessPrinting& state = processPrinting();
    std::lock_guard lock(state.mutex);
    state.delegate = std::move(delegate);
}

std::shared_ptr<ApplicationDelegate> applicationDelegate() {
    ProcessPrinting& state = processPrinting();
    std::lock_guard lock(state.mutex);
    // Returns a shared copy made under the lock, so the caller's delegate stays alive if another
    // thread replaces it.
    return state.delegate;
}

std::shared_ptr<::platform::PMPrinter> PMPrinterCreateFromPrinterID(const std::string& printerID) {
    if (!isUsableQueueName(printerID)) {
        return nullptr;
    }
    ProcessPrinting& state = processPrinting();
    std::lock_guard lock(state.mutex);
    // Created on first need and then shared by later printers; the lock keeps two threads from
    // each making one.
    if (!state.sender) {
        state.sender = std::make_shared<CupsCommandSender>();
    }
    return std::make_shared<::platform::PMPrinter>(printerID, state.sender);
}

void setCommandSenderForPrinters(std::shared_ptr<CommandSender> sender) {
    ProcessPrinting& state = processPrinting();
    std::lock_guard lock(state.mutex);
    // Affects printers created from now on. After nullptr, the next PMPrinterCreateFromPrinterID
    // call with a usable name builds a new CupsCommandSender.
    state.sender = std::move(sender);
}

} // namespace platform
