// The open dialog's listing without its window: the entries put in the listing's order after a
// scan, the filters and the values the filter lists offer.
#include "selection/ChrmListing.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace {

using Entry = ChrmListing::Entry;

Entry File(const std::string& title, std::int64_t seconds, const std::string& method = "", const std::string& site = "",
           const std::string& point = "") {
    Entry e;
    e.fileTitle = title;
    e.fileName = title + ".stg";
    e.dateTime = chromatogram::Time(std::chrono::seconds(seconds));
    e.methodName = method;
    e.samplingSite = site;
    e.samplingPoint = point;
    return e;
}

std::vector<std::string> Titles(const ChrmListing& listing) {
    std::vector<std::string> titles;
    for (const Entry& e : listing.Entries()) titles.push_back(e.fileTitle);
    return titles;
}

const std::array<std::string, ChrmListing::kFilterLists> kAny = {"* (любой)", "* (любая)", "* (любая)"};

// Entries read out of order, some of them shown (already in the listing's order): afterwards
// every entry is in the listing's order, newest first, and the new indices tell where each went.
TEST(ChrmListing, SortsTheEntriesAfterAScanAndTellsWhereEachWent) {
    ChrmListing listing;
    EXPECT_EQ(listing.Add({File("c", 300), File("a", 100), File("e", 500)}), 0u);
    EXPECT_EQ(listing.Add({File("B", 200), File("d", 400), File("b", 200)}), 3u);
    const std::vector<Entry> read = listing.Entries();
    // Shown: e, d, a (indices 2, 4, 1), in the listing's order; hidden: c, B, b.
    const std::vector<std::size_t> newIndex = listing.SortEntries({2, 4, 1});
    // Of one second, by title ignoring case, then by name.
    EXPECT_EQ(Titles(listing), (std::vector<std::string>{"e", "d", "c", "B", "b", "a"}));
    ASSERT_EQ(newIndex.size(), read.size());
    for (std::size_t i = 0; i < read.size(); ++i)
        EXPECT_EQ(listing.Entries()[newIndex[i]].fileName, read[i].fileName) << i;
}

TEST(ChrmListing, AFilterLetsThroughItsValueInAnyCaseAndOnlyTheAnyItemLetsAllThrough) {
    ChrmListing listing;
    listing.Add({File("1", 1, "Этанол-М", "Цех 1"), File("2", 2, "ЭТАНОЛ-м", "цех 1", "выход"), File("3", 3, "Вода"),
                 File("4", 4, "* (ЛЮБОЙ)")});
    struct Case {
        std::array<std::string, ChrmListing::kFilterLists> chosen;
        std::vector<std::size_t> passing;
    };
    const Case cases[] = {
        {kAny, {0, 1, 2, 3}},
        {{"этанол-м", kAny[1], kAny[2]}, {0, 1}},
        {{"этанол-м", "ЦЕХ 1", "Выход"}, {1}},
        {{"* (ЛЮБОЙ)", kAny[1], kAny[2]}, {3}},  // spelt otherwise than the any-item: a value
        {{"Спирт", kAny[1], kAny[2]}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chosen[0] + " / " + c.chosen[1] + " / " + c.chosen[2]);
        EXPECT_EQ(listing.Passing(ChrmListing::Filter(c.chosen, kAny)), c.passing);
    }
    EXPECT_EQ(listing.Passing(ChrmListing::Filter(kAny, kAny), 2), (std::vector<std::size_t>{2, 3}));
}

// Each list offers one spelling of the values equal ignoring case, the one met first, and no
// empty value; offered once, a value is not offered again. Offering stops once enough are offered.
TEST(ChrmListing, OffersEachFilterValueOnceInTheSpellingMetFirst) {
    using Offer = std::pair<ChrmListing::FilterList, std::string>;
    ChrmListing listing;
    listing.Add({File("1", 1, "Этанол", "", "вход"), File("2", 2, "ЭТАНОЛ", "Цех"), File("3", 3, "Вода", "цех")});
    EXPECT_EQ(listing.NewFilterValues(0), (std::vector<Offer>{{ChrmListing::MethodList, "Этанол"},
                                                               {ChrmListing::PointList, "вход"},
                                                               {ChrmListing::SiteList, "Цех"},
                                                               {ChrmListing::MethodList, "Вода"}}));
    EXPECT_EQ(listing.FilterValueCount(), 4u);
    listing.Add({File("4", 4, "вода", "Склад")});
    EXPECT_EQ(listing.NewFilterValues(0), (std::vector<Offer>{{ChrmListing::SiteList, "Склад"}}));

    listing.ForgetFilterValues();
    EXPECT_EQ(listing.FilterValueCount(), 0u);
    EXPECT_EQ(listing.NewFilterValues(0, 2), (std::vector<Offer>{{ChrmListing::MethodList, "Этанол"},
                                                                  {ChrmListing::PointList, "вход"}}));
    EXPECT_EQ(listing.FilterValueCount(), 2u);
}

}  // namespace
