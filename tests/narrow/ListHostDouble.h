// Stands in for an invoice workspace: answers the narrow list's members from
// plain fields and records every action the layout asks for.
#pragma once

#include "narrow/PhoneListHost.h"
#include "widgets/Glyphs.h"

#include <QLineEdit>
#include <QStringList>
#include <memory>

class ListHostDouble final : public PhoneListHost {
  public:
    std::vector<PhoneListTab> tabs;
    int index = 0;
    QString mode = QStringLiteral("AccSell");
    bool receiveSide = true;
    bool takesMoney = true;
    std::shared_ptr<Json> records = std::make_shared<Json>(Json::array());
    QLineEdit search;
    // Sort: by date, newest first, at start; range "همه".
    int sortField = 0;
    bool ascending = false;
    int range = 0;
    PhoneTabScroll scroll;
    std::function<QWidget*()> note;

    std::vector<int> wentTo;
    std::vector<int> closed;
    QStringList opened;
    QStringList deleted;
    int backs = 0;
    int newFactors = 0;
    int sortAsks = 0;
    int rangeAsks = 0;

    std::vector<PhoneListTab> phoneTabs() const override { return tabs; }
    int phoneTabIndex() const override { return index; }
    void phoneGoToTab(int i) override { wentTo.push_back(i); }
    void phoneCloseTab(int position) override { closed.push_back(position); }
    QString phoneListName() const override { return QStringLiteral("فاکتورهای فروش"); }
    QString phoneNewTabTitle() const override { return QStringLiteral("فاکتور فروش جدید"); }
    void phoneNewFactor() override { ++newFactors; }
    void phoneBack() override { ++backs; }
    PhoneTabScroll& phoneTabScroll() override { return scroll; }
    PhoneRecordList phoneFilteredList() const override {
        std::vector<std::size_t> all(records->size());
        for (std::size_t i = 0; i < all.size(); ++i)
            all[i] = i;
        return {records, all};
    }
    void phoneOpenFactor(JsonView record) override {
        opened << QString::fromStdString(record.value("Tag", ""));
    }
    void phoneDeleteFactor(JsonView record) override {
        deleted << QString::fromStdString(record.value("Tag", ""));
    }
    std::vector<PhoneChoice> phoneSortChoices() override {
        ++sortAsks;
        std::vector<PhoneChoice> out;
        const QString labels[] = {QStringLiteral("تاریخ"), QStringLiteral("جمع فاکتور")};
        for (int f = 0; f < 2; ++f) {
            PhoneChoice choice{labels[f], f == sortField, [this, f] {
                                   ascending = f == sortField ? !ascending : false;
                                   sortField = f;
                               }};
            if (choice.selected) choice.icon = ascending ? Glyphs::arrowUpward : Glyphs::arrowDownward;
            out.push_back(choice);
        }
        return out;
    }
    std::vector<PhoneChoice> phoneRangeChoices() override {
        ++rangeAsks;
        std::vector<PhoneChoice> out;
        const QString labels[] = {QStringLiteral("همه"), QStringLiteral("هفته گذشته")};
        for (int r = 0; r < 2; ++r)
            out.push_back({labels[r], r == range, [this, r] { range = r; }});
        return out;
    }
    QString phoneListMode() const override { return mode; }
    bool phoneListReceiveSide() const override { return receiveSide; }
    bool phoneListTakesMoney() const override { return takesMoney; }
    QWidget* phoneListNote() override { return note ? note() : nullptr; }
    QLineEdit* phoneSearchCtrl() const override { return const_cast<QLineEdit*>(&search); }
    QString phoneSearchQuery() const override { return search.text().trimmed(); }
    bool phoneRangeIsAll() const override { return range == 0; }
    bool phoneSortIsDefault() const override { return sortField == 0 && !ascending; }
};
