// The page-position texts from which insertion, index and exception records are made: the
// manual input, a chapter's page list, or all chapters of the special-pages model.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace qz {

class CapsDB;
class SPModel;

class SPUserRange {
public:
    // The position text the pick-one item currently asks for: all chapters of the model (nullopt
    // when sheets go after the pages and the only chapter is "1-"), the manual input item's text
    // unchanged, or the chosen page list without blanks and commas at its ends. nullopt when the
    // database lacks the pick-one item or its value has no text.
    static std::optional<std::string> rangeStringForCapsDB(const CapsDB& capsDB,
                                                           const SPModel& spModel,
                                                           const std::string& pickoneName,
                                                           const std::string& pickoneElmManual,
                                                           const std::string& pickoneElmAllChapters,
                                                           const std::string& manualInputName);
    // The text before its last ","; "" when it has none.
    static std::string rangeStringByTrimmingLastOne(std::string_view text);
    // "1-4,5-11,12-": every chapter of the model in order; "" when it holds no chapter.
    static std::string QV_rangeStringForAllChaptersInSPModel(const SPModel& spModel);
};

} // namespace qz
