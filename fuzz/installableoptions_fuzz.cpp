// Fuzz target of the installable-options table a queue's PPD keeps (QZOIDInstallableOptions:
// the value the printer reports as spec, "<option>=<choice>" as value): every input line
// "<spec>\t<value>" becomes one entry, and the printer reports every spec (and one it has no
// entry for). Whatever the table says, the status lines are well-formed, one keyword each, and
// a default line names the option and choice of an entry or of the group's first choices.
// fuzz-deps: qzdevquery
#include "devquery/autoconfigure.h"
#include "devquery/snmpoids.h"
#include "devquery/snmpwalker.h"
#include "fuzz/storedppdsupport.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

const std::string kGroup = "*OpenGroup: InstallableOptions/Installable Options\n"
                           "*OpenUI *A/A: PickOne\n*DefaultA: X\n*A X/X: \"\"\n*A Y/Y: \"\"\n"
                           "*CloseUI: *A\n*OpenUI *B/B: PickOne\n*DefaultB: P\n*B P/P: \"\"\n"
                           "*B Q/Q: \"\"\n*CloseUI: *B\n*CloseGroup: InstallableOptions\n";

class ReportingWalker : public qz::SNMPWalker {
public:
    explicit ReportingWalker(std::vector<std::string> values) : values_(std::move(values)) {}
    cups_sc_status_t walk(const std::string& oid, double, cups_sc_walk_func_t callback,
                          void* context) override {
        int index = 1;
        for (const std::string& value : values_) {
            const std::string reported = oid + "." + std::to_string(index++);
            callback(reported.c_str(), value.data(), static_cast<int>(value.size()), context);
        }
        return CUPS_SC_STATUS_OK;
    }

private:
    std::vector<std::string> values_;
};

// The parts of a value split at "=", empty parts left out (as the auto-configuration reads it).
std::vector<std::string> parts(const std::string& value) {
    std::vector<std::string> out;
    std::string part;
    for (char c : value + "=") {
        if (c == '=') {
            if (!part.empty()) {
                out.push_back(part);
            }
            part.clear();
        } else {
            part += c;
        }
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    std::string lines;
    std::vector<std::string> reported;
    std::istringstream in(input);
    for (std::string line; std::getline(in, line) && reported.size() < 32;) {
        const std::size_t tab = line.find('\t');
        const std::string spec = line.substr(0, tab);
        const std::string value = tab == std::string::npos ? std::string() : line.substr(tab + 1);
        lines += "*QZOIDInstallableOptions " + spec + ": \"" + value + "\"\n";
        reported.push_back(spec);
    }
    reported.push_back("NoSuchUnit");
    ppd_file_t* ppd = qzfuzz::openPPD(std::string(qzfuzz::kSmallPPD) + kGroup + lines, "");
    if (ppd == nullptr) {
        return 0; // not a PPD libcups reads
    }
    // What a default line may say: the group's first choices, or an entry as libcups read it.
    std::set<std::string> allowed = {"A=X", "B=P"};
    for (int i = 0; i < ppd->num_attrs; ++i) {
        const ppd_attr_t* attr = ppd->attrs[i];
        if (std::string(attr->name) == "QZOIDInstallableOptions" && attr->value != nullptr) {
            if (const auto split = parts(attr->value); split.size() >= 2) {
                allowed.insert(split[0] + "=" + split[1]);
            }
        }
    }
    std::ostringstream status;
    {
        qz::QVAutoConfigure configure(ppd, std::make_shared<ReportingWalker>(reported), status);
        (void)configure.updateInstallableOptions();
    }
    ppdClose(ppd);

    static const std::regex defaultLine(R"(^PPD: Default([\x21-\x3C\x3E-\x7E]+)=([\x21-\x7E]+)$)");
    std::istringstream out(status.str());
    for (std::string line; std::getline(out, line);) {
        if (line.rfind("ERROR: ", 0) == 0) {
            continue; // a refused entry, said on one line
        }
        std::smatch match;
        if (!std::regex_match(line, match, defaultLine) ||
            allowed.count(match[1].str() + "=" + match[2].str()) == 0) {
            __builtin_trap(); // not one keyword the scheduler can store, or not from the table
        }
    }
    return 0;
}
