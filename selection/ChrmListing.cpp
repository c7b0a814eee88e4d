/*
 * Holds one folder scan's entries and answers the open dialog's questions about them. Add appends
 * each batch read and returns where it starts, and Passing lists the indices a Filter lets
 * through. When the scan ends, SortEntries reorders the entries and returns the old-to-new map
 * that ChrmListModel::Renumber applies to the rows. NewFilterValues feeds the three filter boxes
 * only the values they do not offer yet, tracked in filterValues_. FillFilters forgets these
 * values and then replays them to refill the boxes.
 */
#include "selection/ChrmListing.h"

#include "platform/Text.h"

#include <algorithm>
#include <iterator>

ChrmListing::Filter::Filter(std::array<std::string, kFilterLists> chosen,
                            const std::array<std::string, kFilterLists>& anyItems)
    : chosen_(std::move(chosen)) {
    // A list is open only when its chosen text equals its any-item exactly, letter case included.
    for (std::size_t f = 0; f < kFilterLists; ++f) open_[f] = chosen_[f] == anyItems[f];
}

bool ChrmListing::Filter::Passes(const Entry& e) const {
    for (std::size_t f = 0; f < kFilterLists; ++f)
        if (!open_[f] && !platform::EqualIgnoreCase(chosen_[f], e.*kFilterFields[f])) return false;
    return true;
}

void ChrmListing::Clear() {
    entries_.clear();
    ForgetFilterValues();
}

std::size_t ChrmListing::Add(std::vector<Entry> read) {
    const std::size_t first = entries_.size();
    // Appending keeps the earlier indices valid, so rows already shown still point at their
    // entries.
    std::move(read.begin(), read.end(), std::back_inserter(entries_));
    return first;
}

std::vector<std::size_t> ChrmListing::Passing(const Filter& filter, std::size_t first) const {
    std::vector<std::size_t> passing;
    for (std::size_t i = first; i < entries_.size(); ++i)
        if (filter.Passes(entries_[i])) passing.push_back(i);
    return passing;
}

std::vector<std::size_t> ChrmListing::SortEntries(const std::vector<std::size_t>& shown) {
    const auto before = [this](std::size_t a, std::size_t b) { return Before(a, b); };
    // std::merge needs both ranges in `before` order, so `shown` must already be sorted. For
    // example, with shown {4, 1} and hidden {0, 2, 3} sorted, the merge yields all five entries,
    // and newIndex[order[k]] = k maps each old index to its new one.
    std::vector<bool> isShown(entries_.size());
    for (std::size_t i : shown) isShown[i] = true;
    std::vector<std::size_t> hidden;
    for (std::size_t i = 0; i < entries_.size(); ++i)
        if (!isShown[i]) hidden.push_back(i);
    std::sort(hidden.begin(), hidden.end(), before);
    std::vector<std::size_t> order(entries_.size());
    std::merge(shown.begin(), shown.end(), hidden.begin(), hidden.end(), order.begin(), before);
    std::vector<Entry> sorted;
    sorted.reserve(entries_.size());
    std::vector<std::size_t> newIndex(entries_.size());
    for (std::size_t k = 0; k < order.size(); ++k) {
        newIndex[order[k]] = k;
        sorted.push_back(std::move(entries_[order[k]]));
    }
    entries_ = std::move(sorted);
    return newIndex;
}

std::vector<std::pair<ChrmListing::FilterList, std::string>> ChrmListing::NewFilterValues(std::size_t firstEntry,
                                                                                         std::size_t enough) {
    std::vector<std::pair<FilterList, std::string>> added;
    for (std::size_t i = firstEntry; i < entries_.size(); ++i) {
        for (std::size_t f = 0; f < kFilterLists; ++f) {
            const std::string& value = entries_[i].*kFilterFields[f];
            FilterValues& values = filterValues_[f];
            // `seen` holds exact spellings, so each spelling is folded only once. A new spelling
            // whose folding is already offered is remembered but not returned. For example, after
            // "Метод1" has been offered, "МЕТОД1" adds nothing.
            if (value.empty() || !values.seen.insert(value).second) continue;
            if (values.folded.insert(platform::FoldCase(value)).second) added.emplace_back(static_cast<FilterList>(f), value);
        }
        // The count is checked only after each whole entry, and 0 disables the stop.
        if (enough > 0 && FilterValueCount() == enough) break;
    }
    return added;
}

std::size_t ChrmListing::FilterValueCount() const {
    std::size_t count = 0;
    // Counts foldings, which are what the lists offer, not the spellings seen.
    for (const FilterValues& values : filterValues_) count += values.folded.size();
    return count;
}

void ChrmListing::ForgetFilterValues() {
    for (FilterValues& values : filterValues_) values = {};
}
