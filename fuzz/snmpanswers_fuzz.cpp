// Fuzz target of what the printer answers to the auto-configuration's SNMP walks: any OIDs and
// value bytes for the installed options and the generic function types. Whatever it reports,
// every status line printed is one well-formed line, an installed-option line names an option
// of the PPD with one of its choices, and a stored keyword reads back.
// fuzz-deps: qzdevquery
#include "devquery/autoconfigure.h"
#include "devquery/snmpoids.h"
#include "devquery/snmpwalker.h"
#include "fuzz/storedppdsupport.h"
#include "model/ppd/dynamicppdreader.h"
#include "model/ppd/ppd.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

const std::string kPPD = std::string(qzfuzz::kSmallPPD) +
                         "*OpenGroup: InstallableOptions/Installable Options\n"
                         "*OpenUI *A/A: PickOne\n*DefaultA: X\n*A X/X: \"\"\n*A Y/Y: \"\"\n"
                         "*CloseUI: *A\n*OpenUI *B/B: PickOne\n*DefaultB: P\n*B P/P: \"\"\n"
                         "*B Q/Q: \"\"\n*CloseUI: *B\n*CloseGroup: InstallableOptions\n"
                         "*QZOIDInstallableOptions UnitA: \"A=Y\"\n"
                         "*QZOIDInstallableOptions UnitB: \"B=Q\"\n"
                         "*QZOIDInstallableOptions Unit: \"B=P\"\n";

struct Answer {
    std::string oidSuffix;
    std::string value;
};

// The input as answers: per answer one byte for the OID suffix (0: the walked OID itself,
// 255: an OID outside the subtree, else ".<n>"), one length byte, then the value bytes. An
// answer with the high bit of its length byte set goes to the second walk.
void splitAnswers(const std::uint8_t* data, std::size_t size, std::vector<Answer>& first,
                  std::vector<Answer>& second) {
    std::size_t i = 0;
    while (i + 2 <= size) {
        const unsigned suffix = data[i];
        const unsigned lengthByte = data[i + 1];
        const std::size_t length = std::min<std::size_t>(lengthByte & 0x7F, size - i - 2);
        Answer answer;
        answer.oidSuffix = suffix == 0     ? std::string()
                           : suffix == 255 ? std::string("-outside")
                                           : "." + std::to_string(suffix);
        answer.value.assign(reinterpret_cast<const char*>(data + i + 2), length);
        ((lengthByte & 0x80) ? second : first).push_back(std::move(answer));
        i += 2 + length;
    }
}

class AnswersWalker : public qz::SNMPWalker {
public:
    AnswersWalker(std::vector<Answer> installed, std::vector<Answer> functions)
        : installed_(std::move(installed)), functions_(std::move(functions)) {}
    cups_sc_status_t walk(const std::string& oid, double, cups_sc_walk_func_t callback,
                          void* context) override {
        const auto& answers = oid == qz::installedOptionsOid() ? installed_ : functions_;
        for (const Answer& answer : answers) {
            const std::string reported = answer.oidSuffix == "-outside"
                                             ? std::string(".1.3.6.1.2.1.1.1.0")
                                             : oid + answer.oidSuffix;
            callback(reported.c_str(), answer.value.data(), static_cast<int>(answer.value.size()),
                     context);
        }
        return CUPS_SC_STATUS_OK;
    }

private:
    std::vector<Answer> installed_;
    std::vector<Answer> functions_;
};

void checkStatus(const std::string& status) {
    static const std::regex ppdLine(R"(^PPD: [A-Za-z0-9.]+=[\x21-\x7E]*$)");
    static const std::regex defaultLine(R"(^PPD: Default(A=(X|Y)|B=(P|Q))$)");
    std::istringstream in(status);
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("PPD: ", 0) != 0) {
            if (line.rfind("ERROR: ", 0) != 0 && line.rfind("DEBUG: ", 0) != 0 &&
                line.rfind("WARNING: ", 0) != 0 && line.rfind("INFO: ", 0) != 0) {
                __builtin_trap(); // a line the scheduler would not read as a status line
            }
            continue;
        }
        if (!std::regex_match(line, ppdLine)) {
            __builtin_trap();
        }
        if (line.rfind("PPD: Default", 0) == 0 && !std::regex_match(line, defaultLine)) {
            __builtin_trap();
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<Answer> installed;
    std::vector<Answer> functions;
    splitAnswers(data, size, installed, functions);
    ppd_file_t* ppd = qzfuzz::openPPD(kPPD, "");
    if (ppd == nullptr) {
        __builtin_trap();
    }
    std::ostringstream status;
    {
        qz::QVAutoConfigure configure(
            ppd, std::make_shared<AnswersWalker>(std::move(installed), std::move(functions)),
            status);
        configure.updateInstallableOptions();
        configure.updateGenericFunctionType();
    }
    ppdClose(ppd);
    checkStatus(status.str());

    // What was stored reads back as the nine function types.
    ppd_file_t* stored = qzfuzz::openPPD(kPPD, qzfuzz::ppdLinesOfStatusLines(status.str()));
    if (stored == nullptr) {
        __builtin_trap();
    }
    {
        qz::DynamicPPDReader reader(qz::PPD::ppdWithPPDStruct(stored));
        if (status.str().find("PPD: QZGenericFunctionType.0=") != std::string::npos) {
            const auto types = reader.arrayForPPDKey("QZGenericFunctionType");
            if (!types || types->array() == nullptr || types->array()->size() != 9) {
                __builtin_trap();
            }
        }
    }
    ppdClose(stored);
    return 0;
}
