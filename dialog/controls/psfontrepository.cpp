// The table of printer font value names behind the previews' bold and italic traits. A name's
// traits follow from its spelling: "bold" anywhere makes it bold; "italic", "oblique" or
// "slanted" anywhere makes it italic.
#include "dialog/controls/psfontrepository.h"

#include <array>
#include <string_view>

namespace qz {

namespace {

// A fixed list of names is the only input. On first use it is turned into a map from name to two
// flags, and both queries go through one lookup in that map. The flags are worked out by substring
// search while the map is built, not when a query is made, so a name missing from this list has no
// traits even if its spelling contains "bold". The array size is written out: a name too many does
// not compile, while a name too few leaves an empty entry that would enter the map.
constexpr std::array<std::string_view, 141> kFontNames = {
    "albertus",
    "albertus-italic",
    "albertus-light",
    "antiqueolive-bold",
    "antiqueolive-compact",
    "antiqueolive-italic",
    "antiqueolive-roman",
    "apple-chancery",
    "arial-bold-italic",
    "arial-bold",
    "arial-italic",
    "arial",
    "itc-avantgarde-gothic-book",
    "itc-avantgarde-gothic-book-oblique",
    "itc-avantgarde-gothic-demi",
    "itc-avantgarde-gothic-demi-oblique",
    "bodoni",
    "bodoni-bold",
    "bodoni-bold-italic",
    "bodoni-italic",
    "bodoni-poster",
    "bodoni-poster-compressed",
    "itc-bookman-demi",
    "itc-bookman-demi-italic",
    "itc-bookman-light",
    "itc-bookman-light-italic",
    "carta",
    "chicago",
    "clarendon",
    "clarendon-bold",
    "clarendon-light",
    "cooperblack",
    "cooperblack-italic",
    "copperplate-gothic-33bc",
    "copperplate-gothic-32bc",
    "coronet",
    "courier",
    "courier-bold",
    "courier-bold-oblique",
    "courier-oblique",
    "eurostile",
    "eurostile-bold",
    "eurostile-bold-extended-two",
    "eurostile-extended-two",
    "geneva",
    "gillsans",
    "gillsans-bold",
    "gillsans-condensed-bold",
    "gillsans-bold-italic",
    "gillsans-condensed",
    "gillsans-extra-bold",
    "gillsans-italic",
    "gillsans-light",
    "gillsans-light-italic",
    "goudy-oldstyle",
    "goudy-bold",
    "goudy-bold-italic",
    "goudy-extrabold",
    "goudy-oldstyle-italic",
    "helvetica",
    "helvetica-bold",
    "helvetica-bold-oblique",
    "helvetica-condensed",
    "helvetica-condensed-bold",
    "helvetica-condensed-bold-oblique",
    "helvetica-condensed-oblique",
    "helvetica-narrow",
    "helvetica-narrow-bold",
    "helvetica-narrow-bold-oblique",
    "helvetica-narrow-oblique",
    "helvetica-oblique",
    "hoeflertext-black",
    "hoeflertext-black-italic",
    "hoeflertext-italic",
    "hoeflertext-ornaments",
    "hoeflertext",
    "joanna",
    "joanna-bold",
    "joanna-bold-italic",
    "joanna-italic",
    "lettergothic",
    "lettergothic-bold",
    "lettergothic-bold-slanted",
    "lettergothic-slanted",
    "itc-lubalin-graph-book",
    "itc-lubalin-graph-book-oblique",
    "itc-lubalin-graph-demi",
    "itc-lubalin-graph-demi-oblique",
    "marigold",
    "itc-mona-lisa-recut",
    "monaco",
    "new-century-schoolbook-bold",
    "new-century-schoolbook-bold-italic",
    "new-century-schoolbook-italic",
    "new-century-schoolbook-roman",
    "newyork",
    "optima",
    "optima-bold",
    "optima-bold-italic",
    "optima-italic",
    "oxford",
    "palatino-bold",
    "palatino-bold-italic",
    "palatino-italic",
    "palatino-roman",
    "stempel-garamond-bold",
    "stempel-garamond-bold-italic",
    "stempel-garamond-italic",
    "stempel-garamond-roman",
    "itc-symbol",
    "tekton",
    "times-bold",
    "times-bold-italic",
    "times-italic",
    "times-roman",
    "times-new-roman-bold-italic",
    "times-new-roman-bold",
    "times-new-roman-italic",
    "times-new-roman",
    "univers",
    "univers-bold",
    "universesextended-bold",
    "universesextended-bold-oblique",
    "univers-bold-oblique",
    "universcondensed",
    "universcondensed-bold",
    "universcondensed-bold-oblique",
    "universcondensed-oblique",
    "universesextended",
    "universesextended-oblique",
    "univers-light",
    "univers-light-oblique",
    "univers-oblique",
    "wingdings",
    "itc-zapfchancery-mediumitalic",
    "itc-zapfdingbats",
    "futogob101-bold-unijis-utf8-h",
    "futomina101-bold-unijis-utf8-h",
    "gothicbbb-medium-unijis-utf8-h",
    "jun101-light-unijis-utf8-h",
    "ryumin-light-unijis-utf8-h",
};

// A plain, case-sensitive search that ignores hyphens and word limits, so "goudy-extrabold" counts
// as bold and "itc-zapfchancery-mediumitalic" as italic. Heavy faces spelled another way, such as
// "hoeflertext-black" or "itc-bookman-demi", do not count as bold.
bool contains(std::string_view name, std::string_view part) {
    return name.find(part) != std::string_view::npos;
}

// Gives null for an unknown name. Otherwise the pointer leads into the static map, which is not
// changed after it is built, so it stays valid after the call.
const PsFontTraits* traitsOf(const std::string& fontName) {
    const auto& table = PsFontRepository::dictFontdata();
    const auto found = table.find(fontName);
    return found == table.end() ? nullptr : &found->second;
}

} // namespace

const std::map<std::string, PsFontTraits>& PsFontRepository::dictFontdata() {
    // A function-local static is initialised once, on the first call, even when several threads
    // arrive together. Later calls only return the finished map.
    static const std::map<std::string, PsFontTraits> table = [] {
        std::map<std::string, PsFontTraits> built;
        for (const std::string_view name : kFontNames) {
            // The map owns its keys, hence the copy into a string. A name listed twice would keep
            // its first entry, which does no harm because the flags depend on the spelling alone.
            // As an example, "lettergothic-bold-slanted" becomes bold and italic, and
            // "univers-light-oblique" italic only.
            built.emplace(std::string(name),
                          PsFontTraits{contains(name, "bold"), contains(name, "italic") ||
                                                                   contains(name, "oblique") ||
                                                                   contains(name, "slanted")});
        }
        return built;
    }();
    return table;
}

// The null test comes first, so an unknown name answers false without a dereference. "times-bold"
// gives true, while "Times-Bold" is not found and gives false.
bool PsFontRepository::isBold(const std::string& fontName) {
    const PsFontTraits* traits = traitsOf(fontName);
    return traits != nullptr && traits->bold;
}

// Oblique and slanted faces answer true as well, since the map folds the three spellings into one
// flag: "courier-oblique" gives true and "courier" false.
bool PsFontRepository::isItalic(const std::string& fontName) {
    const PsFontTraits* traits = traitsOf(fontName);
    return traits != nullptr && traits->italic;
}

} // namespace qz
