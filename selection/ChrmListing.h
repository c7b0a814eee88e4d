#pragma once

#include "chromatogram/FolderScan.h"

#include <array>
#include <cstddef>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

// The files of one folder's scan as the open dialog lists them, without its controls: the
// entries, the ones a filter lets through and the values the filter lists offer. Plain C++ so
// that the ordering and filtering can be tested without a window. Used from one thread.
//
// The entries are in the order they were read while the scan runs; SortEntries puts them in the
// listing's order (chromatogram::ListedBefore) once it has ended.
class ChrmListing {
public:
    using Entry = chromatogram::ScannedFile;

    // The three filter lists, in this order, each over one passport field.
    enum FilterList : std::size_t { MethodList, SiteList, PointList, kFilterLists };
    static constexpr std::array<std::string Entry::*, kFilterLists> kFilterFields = {
        &Entry::methodName, &Entry::samplingSite, &Entry::samplingPoint};

    // What the lists let through: a list standing at its any-item lets every value through, any
    // other item the values equal to it ignoring case. Only the any-item itself lifts a filter:
    // a method spelt like the any-item in other letter case is a value like any other.
    class Filter {
    public:
        // The item each list stands at, and each list's any-item.
        Filter(std::array<std::string, kFilterLists> chosen, const std::array<std::string, kFilterLists>& anyItems);
        bool Passes(const Entry& e) const;

    private:
        std::array<std::string, kFilterLists> chosen_;
        std::array<bool, kFilterLists> open_{};
    };

    const std::vector<Entry>& Entries() const { return entries_; }
    // Forgets the entries and the values offered.
    void Clear();
    // Appends the files read; returns the index of the first of them.
    std::size_t Add(std::vector<Entry> read);
    // Whether entry a comes before entry b in the listing's order.
    bool Before(std::size_t a, std::size_t b) const {
        return chromatogram::ListedBefore(entries_[a], entries_[b]);
    }
    // The indices of the entries from `first` on that `filter` lets through, in index order.
    std::vector<std::size_t> Passing(const Filter& filter, std::size_t first = 0) const;

    // Puts the entries in the listing's order. `shown` are the entries the list shows, already in
    // that order (the rows were merged in it as they came); only the others are sorted. Returns,
    // for every former index, the entry's new index.
    std::vector<std::size_t> SortEntries(const std::vector<std::size_t>& shown);

    // The values of the entries from `firstEntry` on that their lists do not offer yet, as
    // (list, value) in the order met: empty values are left out, and of values equal ignoring
    // case the spelling met first stands for all. Stops once the lists offer `enough` values
    // together (0: never). The values returned count as offered.
    std::vector<std::pair<FilterList, std::string>> NewFilterValues(std::size_t firstEntry, std::size_t enough = 0);
    // How many values the lists offer together.
    std::size_t FilterValueCount() const;
    // The lists offer nothing any more; the entries stay.
    void ForgetFilterValues();

private:
    // Per list, the values met so far as spelt and their case foldings (what it offers). A folder
    // repeats a few values thousands of times: each spelling is folded once.
    struct FilterValues {
        std::unordered_set<std::string> seen;
        std::unordered_set<std::string> folded;
    };

    std::vector<Entry> entries_;
    std::array<FilterValues, kFilterLists> filterValues_;
};
