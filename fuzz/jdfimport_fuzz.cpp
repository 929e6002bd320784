// Fuzz target of the ticket file importer: any text must be refused with JobTicketImportError
// or read into the container, whose records and skipped list are JSON texts of ours; what was
// read exports again into a ticket that reads back. The importer's fixed state (range
// exponents, the queue's media names and accessories) is set once.
// fuzz-deps: qztqg
#include "platform/foundation/plist.h"
#include "platform/tqg/job.h"
#include "platform/tqg/jobticketimport.h"
#include "platform/tqg/textconversion.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using job_ticket_generator::JobTicketImporter;
using job_ticket_generator::JobTicketImportError;
using job_ticket_generator::JobTicketImportSetting;

struct FixedState {
    FixedState() {
        job_ticket_generator::MagnificationMap::getInstance(
            L"copies:0;booklet_creepoffset_mm:1;sp_exception_adjustimgpos_leftrightmargin_mm:1;");
    }
    JobTicketImporter importer;
    job_ticket_generator::Job job{[] { return std::chrono::system_clock::time_point(); },
                                  [] { return std::string("fuzz"); }};
    const std::wstring customPapers = L"1:mm:210:297;";
    const std::wstring devices = L"{\"acc_a3_traykit\":\"off\",\"punchunit\":\"none\"}";
    const std::wstring media = L"[\"plain-a4\",\"tab-a4\"]";
};

// Our own JSON texts must read back.
void checkJson(const std::wstring& text) {
    if (!platform::propertyListFromJSON(quorvane_driver::toUtf8String(text))) {
        __builtin_trap();
    }
}

std::wstring twoCall(const JobTicketImportSetting& container, int code, int index) {
    const std::size_t length =
        code < 0 ? container.getErrorPsdItemString(nullptr, 0)
                 : container.getImportSpecialPagesSetting(code, index, nullptr, 0);
    std::vector<wchar_t> buffer(length + 1, L'\0');
    const std::size_t again =
        code < 0
            ? container.getErrorPsdItemString(buffer.data(), buffer.size())
            : container.getImportSpecialPagesSetting(code, index, buffer.data(), buffer.size());
    if (again != length) {
        __builtin_trap();
    }
    return std::wstring(buffer.data(), length);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static FixedState state;
    const std::string text(reinterpret_cast<const char*>(data), size);
    JobTicketImportSetting container;
    try {
        (void)state.importer.importJdfText(text, &container, state.customPapers, state.devices,
                                           state.media);
    } catch (const JobTicketImportError&) {
        if (!container.importItemSettings().empty()) {
            __builtin_trap(); // a refused file leaves the container as it was
        }
        return 0;
    }
    checkJson(twoCall(container, -1, 0));
    JobTicketImportSetting again;
    for (const auto& [name, value] : container.importItemSettings()) {
        wchar_t shown[job_ticket_generator::kImportItemBufferLength];
        if (!container.getImportItemSetting(name, shown)) {
            __builtin_trap();
        }
        again.setExportItemSetting(name, value);
    }
    for (int code = 0; code < job_ticket_generator::kSpecialPagesTypeCount; ++code) {
        for (int index = 0; index < container.getAmountOfSpecialPagesSettings(code); ++index) {
            const std::wstring record = twoCall(container, code, index);
            checkJson(record);
            const auto parsed =
                platform::propertyListFromJSON(quorvane_driver::toUtf8String(record));
            for (const auto& [key, value] : *parsed->dictionary()) {
                if (value.string() != nullptr && key != "type") {
                    again.setExportSpecialPageItemSetting(
                        code, index + 1, quorvane_driver::toWideString(key),
                        quorvane_driver::toWideString(*value.string()));
                }
            }
        }
    }
    std::string exported;
    if (state.job.exportJobTicketText(again, L"fuzz", L"1.0", false, exported) !=
        job_ticket_generator::kJobTicketOk) {
        __builtin_trap();
    }
    JobTicketImportSetting reread;
    try {
        (void)state.importer.importJdfText(exported, &reread, state.customPapers, state.devices,
                                           state.media);
    } catch (const JobTicketImportError&) {
        __builtin_trap(); // what we write we read
    }
    return 0;
}
