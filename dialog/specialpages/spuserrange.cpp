// Page-position texts for the registration of sheets and exceptions: the manual input, one
// chapter's page list or all chapters.
#include "dialog/specialpages/spuserrange.h"

#include "dialog/specialpages/pagerangerecords.h"
#include "dialog/specialpages/spmodel.h"
#include "dialog/specialpages/sptext.h"
#include "model/database/capsdb.h"
#include "qz/vocabulary.h"

namespace qz {

namespace voc = vocabulary;

namespace {

// Turns the current choice in the settings database into a text of page positions.
// rangeStringForCapsDB reads the pick-one item and then takes one of three ways: it lists the
// model's chapters, passes on the manual input, or uses the chosen value itself as the page list.
// The typed or chosen text is not parsed here, so a caller may still receive bad page numbers.
std::optional<std::string> currentText(const CapsDB& capsDB, const std::string& itemName) {
    const PSDItemPtr item = capsDB.item(itemName);
    if (!item || !item->value()) {
        return std::nullopt;
    }
    return item->value()->stringValue();
}

} // namespace

std::optional<std::string> SPUserRange::rangeStringForCapsDB(
    const CapsDB& capsDB, const SPModel& spModel, const std::string& pickoneName,
    const std::string& pickoneElmManual, const std::string& pickoneElmAllChapters,
    const std::string& manualInputName) {
    const std::optional<std::string> choice = currentText(capsDB, pickoneName);
    if (!choice) {
        return std::nullopt;
    }
    if (*choice == pickoneElmAllChapters) {
        std::string chapters = QV_rangeStringForAllChaptersInSPModel(spModel);
        // The chapter "1-" is open and names no last page, so there is no page number to insert
        // after.
        if (currentText(capsDB, voc::psd_pspInsertPagepositionBeforeorafter) ==
                voc::psd_pspInsertPagepositionBeforeorafter_insert_afterpage &&
            chapters == "1-") {
            return std::nullopt;
        }
        return chapters;
    }
    if (*choice == pickoneElmManual) {
        return currentText(capsDB, manualInputName);
    }
    return trimmedCharacters(*choice, " ,");
}

std::string SPUserRange::rangeStringByTrimmingLastOne(std::string_view text) {
    // For "1-4,5-11,12-" the answer is "1-4,5-11"; a text with a single entry becomes empty.
    const std::size_t comma = text.rfind(',');
    return comma == std::string_view::npos ? std::string() : std::string(text.substr(0, comma));
}

std::string SPUserRange::QV_rangeStringForAllChaptersInSPModel(const SPModel& spModel) {
    std::string text;
    for (const ChapterRecordPtr& chapter : chapterRecords(spModel.recordList())) {
        // Length 0 marks a chapter open to the end. Location 7 with length 1 gives "7,", 5 with
        // length 7 gives "5-11,", and 12 with length 0 gives "12-,".
        const platform::NSRange range = chapter->pageRange();
        if (range.length == 1) {
            text += unsignedPageText(range.location) + ",";
        } else if (range.length > 1) {
            text += unsignedPageText(range.location) + "-" +
                    unsignedPageText(range.location + range.length - 1) + ",";
        } else {
            text += unsignedPageText(range.location) + "-,";
        }
    }
    // Drops the comma after the last chapter; pop_back must not be called on an empty string.
    if (!text.empty()) {
        text.pop_back();
    }
    return text;
}

} // namespace qz
