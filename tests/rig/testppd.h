// PPD files for test queues: a copy of a given PPD with keyword lines replaced, added or
// removed and its *cupsFilter lines set, so that a queue runs the programs a test installed.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace qz::rig {

// One keyword change. key is the main keyword with its option, without the leading "*" and
// without translations ("QZPsdDirectory", "QZOIDInstallableOptions FINISHER-A"); value is
// the text after ": " as the PPD holds it, quotes included; no value removes the keyword.
struct PpdEdit {
    std::string key;
    std::optional<std::string> value = std::nullopt;
};

// What a test queue's PPD changes from its source.
struct TestPpdSpec {
    // Applied in order: the first line of a key is replaced in place and its further lines are
    // dropped (also a value's continuation lines); a key the PPD lacks is appended at the end.
    std::vector<PpdEdit> edits = {};
    // When set, every *cupsFilter and *cupsFilter2 line is removed and these take the place of
    // the first one: "source/type cost program" each.
    std::optional<std::vector<std::string>> cupsFilters = std::nullopt;
    // The same for *cupsFilter2 lines: "source/type destination/type cost program" each.
    std::optional<std::vector<std::string>> cupsFilter2s = std::nullopt;
};

// A PPD string value: text in double quotes; throws RigError when the text holds a quote.
std::string ppdQuoted(const std::string& text);
// The PPD text with the changes applied; throws RigError on a key or value that would break
// the PPD's line structure.
std::string editPpdText(const std::string& ppd, const TestPpdSpec& spec);
// Writes the edited copy of sourcePath to destPath (mode 0644); throws RigError on failure.
void writeTestPpd(const std::string& sourcePath, const std::string& destPath,
                  const TestPpdSpec& spec);

} // namespace qz::rig
