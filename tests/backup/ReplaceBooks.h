// Two small books for the replacement's crash tests, written and read through
// a FileBackend, shared by the test and its child process.
#pragma once

#include "storage/FileBackend.h"
#include "storage/StorageService.h"
#include "support/Await.h"

#include <map>

namespace ReplaceBooks {

// section → key → year → value
using Plain = std::map<QString, std::map<std::string, std::map<int, Json>>>;

inline WholeBooks whole(const Plain& plain) {
    WholeBooks books;
    for (const auto& [section, keys] : plain)
        for (const auto& [key, years] : keys) {
            std::map<int, StoredSlice> slices;
            for (const auto& [year, value] : years) slices[year] = StoredSlice(value);
            books[section].set(key, std::move(slices));
        }
    return books;
}

inline Plain booksA() {
    Plain a;
    a["PersonsDB"]["PersonsList"][0] = Json::array({{{"Tag", "p1"}, {"Name", "علی"}}, {{"Tag", "p2"}}});
    a["ProductsDB"]["ProductsList"][0] = Json::array({{{"Tag", "k1"}, {"Name", "چای"}}});
    a["SellDB"]["AccSellFactorsList"][1402] = Json::array({{{"Tag", "s1"}, {"Total", 10.5}}});
    a["MainDB"]["jobSpec"][0] = {{"Title", "الف"}};
    return a;
}

inline Plain booksB() {
    Plain b;
    b["PersonsDB"]["PersonsList"][0] = Json::array({{{"Tag", "p3"}, {"Name", "رضا"}}});
    b["SellDB"]["AccSellFactorsList"][1403] = Json::array({{{"Tag", "s2"}, {"Total", 3.0}}});
    b["BanksDB"]["BanksList"][0] = Json::array({{{"Tag", "b1"}}});
    return b;
}

// Everything the phone's books hold, as a fresh backend reads it.
inline Plain read(FileBackend& backend) {
    Plain plain;
    for (const QString& section : StorageService::sectionNames()) {
        const SectionSlices slices = await(backend.load(section));
        for (const auto& [key, years] : slices)
            for (const auto& [year, slice] : years) plain[section][key][year] = slice.value;
    }
    return plain;
}

inline void write(FileBackend& backend, const Plain& plain) {
    for (const auto& [section, keys] : plain) {
        SliceMap changes;
        for (const auto& [key, years] : keys)
            for (const auto& [year, value] : years) {
                SliceChange change;
                change.slice = {QString::fromStdString(key), year};
                change.value = value;
                changes.push_back(change);
            }
        await(backend.writeSlices(section, std::move(changes)));
    }
    await(backend.flush());
}

} // namespace ReplaceBooks
