// A short notation for special-page records in the tests, so that tables of lists read like the
// rules: "E3-8" exception, "E5-" open exception, "C1-4"/"C9-" chapters, "I<5"/"I>5" insertion
// before/after page 5, "T<2" tab stock, "F:bothsides" front cover, "B" back cover; "#a" after a
// record sets (and shows) the item "tag".
#pragma once

#include "dialog/specialpages/coverrecords.h"
#include "dialog/specialpages/pagerangerecords.h"
#include "dialog/specialpages/sheetrecords.h"
#include "dialog/specialpages/spmodel.h"

#include <cstdlib>
#include <sstream>
#include <stdexcept>
#include <string>

namespace sptest {

inline constexpr const char* kTag = "tag";

inline platform::NSRange rangeOf(const std::string& text) {
    const std::size_t dash = text.find('-');
    const std::uint64_t first = std::strtoull(text.c_str(), nullptr, 10);
    if (dash == std::string::npos) {
        return {first, 1};
    }
    if (dash + 1 == text.size()) {
        return {first, 0};
    }
    const std::uint64_t last = std::strtoull(text.c_str() + dash + 1, nullptr, 10);
    return {first, last - first + 1};
}

// One record of the notation; throws std::invalid_argument for an unknown one.
inline qz::SPRecordPtr record(const std::string& notation) {
    std::string text = notation;
    std::string tag;
    if (const std::size_t hash = text.find('#'); hash != std::string::npos) {
        tag = text.substr(hash + 1);
        text.erase(hash);
    }
    qz::SPRecordPtr made;
    const std::string rest = text.substr(1);
    switch (text.at(0)) {
    case 'E':
        made = qz::ExceptionRecord::recordWithPageRange(rangeOf(rest));
        break;
    case 'C':
        made = qz::ChapterRecord::recordWithRange(rangeOf(rest));
        break;
    case 'I':
        made = qz::InsertionRecord::recordWithPage(std::atoll(rest.c_str() + 1), rest.at(0) == '<');
        break;
    case 'T':
        made = qz::IndexRecord::recordWithPage(std::atoll(rest.c_str() + 1), rest.at(0) == '<');
        break;
    case 'F':
        made = qz::FrontcoverRecord::record();
        if (rest.size() > 1) {
            made->setObject(qz::Value::valueWithString(rest.substr(1)), "sp_frontcover_printmode");
        }
        break;
    case 'B':
        made = qz::BackcoverRecord::record();
        break;
    default:
        throw std::invalid_argument("unknown record notation " + notation);
    }
    if (!tag.empty()) {
        made->setObject(qz::Value::valueWithString(tag), kTag);
    }
    return made;
}

// The notation of one record.
inline std::string describe(const qz::SPRecord& record) {
    std::string text;
    switch (record.kind()) {
    case qz::SpecialPageKind::Exception: {
        const auto& e = static_cast<const qz::ExceptionRecord&>(record);
        text = "E" + qz::SPRecord::rangeStringWithRange(e.pageRange());
        break;
    }
    case qz::SpecialPageKind::Chapter:
        text = "C" + static_cast<const qz::ChapterRecord&>(record).localizedPageRange();
        break;
    case qz::SpecialPageKind::Insertion:
    case qz::SpecialPageKind::TabStock: {
        const auto& s = static_cast<const qz::SheetRecord&>(record);
        text = std::string(record.kind() == qz::SpecialPageKind::Insertion ? "I" : "T") +
               (s.beforePage() ? "<" : ">") + std::to_string(s.page());
        break;
    }
    case qz::SpecialPageKind::FrontCover: {
        const qz::ValuePtr mode = record.objectForKey("sp_frontcover_printmode");
        text = "F";
        if (mode && mode->stringValue()) {
            text += ":" + *mode->stringValue();
        }
        break;
    }
    case qz::SpecialPageKind::BackCover:
        text = "B";
        break;
    }
    if (const qz::ValuePtr tag = record.objectForKey(kTag); tag && tag->stringValue()) {
        text += "#" + *tag->stringValue();
    }
    return text;
}

// The notation of a list, records separated by blanks.
inline std::string describe(const qz::SPRecordList& records) {
    std::string text;
    for (const qz::SPRecordPtr& r : records) {
        text += (text.empty() ? "" : " ") + describe(*r);
    }
    return text;
}

// A model holding the records of a blank-separated notation, each added in turn.
inline std::shared_ptr<qz::SPModel> modelWith(const std::string& notations) {
    auto model = qz::SPModel::model();
    std::istringstream in(notations);
    std::string one;
    while (in >> one) {
        model->addRecord(record(one));
    }
    return model;
}

} // namespace sptest
