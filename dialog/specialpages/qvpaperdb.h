// The paper database of the imposition cell size: the printable areas of the named papers from
// the bundle's "papers" property list, plus the queue's ten custom paper sizes, in millimetres,
// inches or points.
#pragma once

#include "dialog/specialpages/sheetrect.h"
#include "platform/foundation/object.h"
#include "platform/foundation/plist.h"

#include <memory>
#include <string>

namespace qz {

// Top-level keys of the paper list and the name prefix of the queue's custom sizes.
inline constexpr const char* kStandardPapersKey = "standard_papers";
inline constexpr const char* kCustomPapersKey = "custom_papers";
inline constexpr const char* kCustomPaperNamePrefix = "custompapersize";

// The papers, fixed when the database is made.
class QVPaperDB : public platform::Object {
public:
    // The papers of the property list at the path, with the custom sizes of the shared
    // context's PPD added under "custom_papers" when the list has that dictionary; an
    // unreadable list (logged) gives a database without papers.
    static std::shared_ptr<QVPaperDB> paperDBWithURL(const std::string& path);
    // As paperDBWithURL.
    explicit QVPaperDB(const std::string& path);

    std::string className() const override { return "QZ52M7K4_CLS_QVPaperDB"; }

    // The unit dictionary of a paper (custom sizes under "custom_papers", the others under
    // "standard_papers"), looked up by its whole name, dots included; nullptr when missing.
    const platform::PropertyList::Dictionary* dictionaryByName(const std::string& name) const;
    // The printable area of the paper in the unit ("mm", "inch", "point"); the zero rectangle
    // (logged) when the paper or unit is missing, the unit unknown or an entry malformed.
    NSRect printableAreaByName(const std::string& name, const std::string& unit) const;
    // The "printsize" value of the shared context's database, or its "documentsize" when the
    // print size is "sameasoriginalsize"; "" without a database.
    static std::string currentPaperName();
    // printableAreaByName of currentPaperName.
    NSRect currentPrintableAreaWithUnit(const std::string& unit) const;

    // The whole list: "standard_papers" and "custom_papers" (empty when unreadable).
    const platform::PropertyList::Dictionary& papers() const { return papers_; }

private:
    platform::PropertyList::Dictionary papers_;
};

} // namespace qz
