// Randomised lists of special pages (fixed seed, up to 50 records of every kind): after every
// addition no two closed exceptions overlap, the chapters still divide the document with the
// finishing items of the chapter each page belonged to, the list is sorted by an order that is
// antisymmetric and transitive, and adding the same records again gives the same list.
#include "tests/dialog/specialpages/sprecordnotation.h"

#include <gtest/gtest.h>
#include <random>

namespace {

using platform::ComparisonResult;
using sptest::describe;
using sptest::record;

// Bounds the page a record starts at, not the page it ends at: a closed exception of 10 pages from
// page 40 ends at page 49.
constexpr int kMaxPage = 40;

// A random record in the notation; chapters start open, as the registration makes them.
std::string randomNotation(std::mt19937& random, int serial) {
    // Ten equally likely numbers set the mix: three give closed exceptions, two give chapters, and
    // open exceptions, inserts, tab stock, front covers and back covers get one each.
    std::uniform_int_distribution<int> kindOf(0, 9);
    std::uniform_int_distribution<int> pageOf(1, kMaxPage);
    std::uniform_int_distribution<int> lengthOf(1, 10);
    // The serial makes each tag unique within a list, so a check can tell which record a page's
    // finishing items came from.
    const std::string tag = "#r" + std::to_string(serial);
    // Drawn for covers too, which do not use it. Adding, removing or moving a draw changes every
    // later record made from the same seed.
    const int page = pageOf(random);
    switch (kindOf(random)) {
    case 0:
    case 1:
    case 2:
        // Both ends are inclusive, hence the minus one: page 7 with length 3 gives E7-9, and
        // length 1 gives E7-7.
        return "E" + std::to_string(page) + "-" + std::to_string(page + lengthOf(random) - 1) + tag;
    case 3:
        return "E" + std::to_string(page) + "-" + tag;
    case 4:
    case 5:
        return "C" + std::to_string(page) + "-" + tag;
    case 6:
        return std::string("I") + (random() % 2 ? "<" : ">") + std::to_string(page) + tag;
    case 7:
        return std::string("T") + (random() % 2 ? "<" : ">") + std::to_string(page) + tag;
    case 8: {
        static const char* const modes[] = {"leaveblank", "frontside", "bothsides", "backside"};
        return std::string("F:") + modes[random() % 4] + tag;
    }
    default:
        return "B" + tag;
    }
}

std::string tagOf(const qz::SPRecord& r) {
    const qz::ValuePtr tag = r.objectForKey(sptest::kTag);
    return tag && tag->stringValue() ? *tag->stringValue() : "";
}

// The tag of the chapter holding each page 1..kMaxPage+10 ("" for none).
std::vector<std::string> chapterTagsByPage(const qz::SPRecordList& records) {
    // With kMaxPage at 40 this makes 51 entries, indexes 0 to 50. Index 0 is unused as pages count
    // from 1, and page 50 lies past the last page a closed exception can reach.
    std::vector<std::string> tags(kMaxPage + 11);
    for (const qz::ChapterRecordPtr& chapter : qz::chapterRecords(records)) {
        const platform::NSRange r = chapter->pageRange();
        // Length 0 marks an open range, which runs to the end of the vector. A closed range stops
        // before location plus length: location 5 with length 4 fills pages 5 to 8.
        for (std::uint64_t p = r.location;
             p < tags.size() && (r.length == 0 || p < r.location + r.length); ++p) {
            // Must come before the write below: an entry that is already filled shows that an
            // earlier chapter claimed the page.
            EXPECT_EQ(tags[p], "") << "page " << p << " in two chapters: " << describe(records);
            tags[p] = tagOf(*chapter);
        }
    }
    return tags;
}

// Collects the closed exception ranges and tests each pair once. Open exceptions, with length 0,
// are left out because the rule concerns closed ones only.
void expectClosedExceptionsApart(const qz::SPRecordList& records) {
    std::vector<platform::NSRange> closed;
    for (const qz::SPRecordPtr& r : records) {
        if (r->kind() == qz::SpecialPageKind::Exception) {
            // The cast relies on the kind test just above.
            const platform::NSRange range = static_cast<const qz::ExceptionRecord&>(*r).pageRange();
            if (range.length > 0) {
                closed.push_back(range);
            }
        }
    }
    for (std::size_t i = 0; i < closed.size(); ++i) {
        for (std::size_t j = i + 1; j < closed.size(); ++j) {
            EXPECT_FALSE(qz::pageRangesIntersect(closed[i], closed[j])) << describe(records);
        }
    }
}

// Compares neighbours only, which is enough for the whole list because the order is transitive, as
// the last test checks. Equal neighbours are accepted. Writing i + 1 on the left keeps the
// unsigned arithmetic from wrapping on an empty list.
void expectSorted(const qz::SPRecordList& records) {
    for (std::size_t i = 0; i + 1 < records.size(); ++i) {
        EXPECT_NE(records[i + 1]->compare(*records[i]), ComparisonResult::OrderedAscending)
            << describe(records);
    }
}

void expectOneCoverOfEachKind(const qz::SPRecordList& records) {
    int front = 0;
    int back = 0;
    for (const qz::SPRecordPtr& r : records) {
        // The comparison adds 1 when true and 0 when false.
        front += r->kind() == qz::SpecialPageKind::FrontCover;
        back += r->kind() == qz::SpecialPageKind::BackCover;
    }
    EXPECT_LE(front, 1) << describe(records);
    EXPECT_LE(back, 1) << describe(records);
    if (back == 1) {
        // A count of one also guarantees that the list is not empty, so back() is valid.
        EXPECT_EQ(records.back()->kind(), qz::SpecialPageKind::BackCover) << describe(records);
    }
}

TEST(SpecialPagesProperties, HoldAfterEveryAddition) {
    // The seed makes the engine's numbers the same on every run. The distributions are left to the
    // standard library, so another library may turn them into different lists.
    std::mt19937 random(20261226);
    for (int round = 0; round < 200; ++round) {
        auto model = qz::SPModel::model();
        // Every round begins with a chapter open from page 1, so each page belongs to a chapter
        // before anything else is added.
        std::vector<std::string> added{"C1-#r0"};
        model->addRecord(record(added.front()));
        // Between 1 and 50 records, counting the first chapter. With a count of 1 the loop below
        // does not run.
        const int count = 1 + static_cast<int>(random() % 50);
        for (int i = 1; i < count; ++i) {
            const std::string notation = randomNotation(random, i);
            // Has to be taken before the addition, as it is the state that the new record must
            // preserve.
            const std::vector<std::string> tagsBefore = chapterTagsByPage(model->recordList());
            model->addRecord(record(notation));
            added.push_back(notation);
            SCOPED_TRACE("round " + std::to_string(round) + " after " + notation);
            const qz::SPRecordList& list = model->recordList();
            expectClosedExceptionsApart(list);
            expectSorted(list);
            expectOneCoverOfEachKind(list);
            // Chapters only split: every page keeps the finishing items of its chapter.
            const std::vector<std::string> tagsAfter = chapterTagsByPage(list);
            // Both branches ask for unchanged tags; the chapter branch goes page by page so that a
            // failure names the page. After C1-#r0, adding C5-#r3 splits the chapter at page 5,
            // yet pages 5 and up must still show the first chapter's tag, not the new one.
            if (notation[0] != 'C') {
                EXPECT_EQ(tagsAfter, tagsBefore) << describe(list);
            } else {
                for (std::size_t p = 1; p < tagsAfter.size(); ++p) {
                    EXPECT_EQ(tagsAfter[p], tagsBefore[p])
                        << "page " << p << ": " << describe(list);
                }
            }
        }
        // Adding the same records again gives the same list.
        auto again = qz::SPModel::model();
        // Each notation is turned into a new record object, so the comparison shows whether the
        // result follows from the contents and the order of the additions.
        for (const std::string& notation : added) {
            again->addRecord(record(notation));
        }
        EXPECT_EQ(describe(again->recordList()), describe(model->recordList()));
    }
}

TEST(SpecialPagesProperties, OrderIsAntisymmetricAndTransitive) {
    std::mt19937 random(7100);
    for (int round = 0; round < 20; ++round) {
        qz::SPRecordList records;
        // The records do not pass through a model, so overlapping exceptions and repeated covers
        // stay in and the order is tested on them too.
        for (int i = 0; i < 30; ++i) {
            records.push_back(record(randomNotation(random, i)));
        }
        for (const auto& a : records) {
            for (const auto& b : records) {
                // The pair of a record with itself is included, and there the result must equal
                // its own inverse, which only "same" does.
                ASSERT_EQ(a->compare(*b), qz::inverseOrder(b->compare(*a)))
                    << describe(*a) << " vs " << describe(*b);
                for (const auto& c : records) {
                    const ComparisonResult ab = a->compare(*b);
                    const ComparisonResult bc = b->compare(*c);
                    // Covers all three results: ascending and descending must carry over from a to
                    // c, and so must equality. When the two results differ, nothing follows for a
                    // and c. With 30 records this looks at 27000 triples a round.
                    if (ab == bc) {
                        ASSERT_EQ(a->compare(*c), ab)
                            << describe(*a) << ", " << describe(*b) << ", " << describe(*c);
                    }
                }
            }
        }
    }
}

} // namespace
