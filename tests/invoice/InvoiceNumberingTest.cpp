#include "InvoiceFixture.h"
#include "support/ContainerFixture.h"

#include "invoice/InvoiceController.h"
#include "invoice/InvoiceManager.h"

#include <gtest/gtest.h>
#include <qcoro/qcorosignal.h>

namespace {

TEST(InvoiceNumbers, SavedIdsCountUpToTheirPoint) {
    const std::vector<std::pair<Json, std::optional<int>>> cases = {
        {12, 12}, {12.0, 12}, {"12", 12}, {"7.0", 7}, {0, std::nullopt}, {-3, std::nullopt}, {"x", std::nullopt},
        {nullptr, std::nullopt}};
    for (const auto& [id, expected] : cases)
        EXPECT_EQ(InvoiceManager::savedNumber(Json::object({{"ID", id}})), expected) << id.dump();
    EXPECT_EQ(InvoiceManager::savedNumber(Json::object()), std::nullopt);
}

TEST(InvoiceNumbers, ModesKeepTheirReservationsApart) {
    EXPECT_EQ(InvoiceManager::placeOf(QStringLiteral("AccBuyReturn")).reservationsKey,
              QStringLiteral("AccBuyReturnInvoices"));
    EXPECT_EQ(InvoiceManager::placeOf(QStringLiteral("Receipt")).section, QStringLiteral("TransferDB"));
    const InvoiceManager::Place other = InvoiceManager::placeOf(QStringLiteral("Cheque"));
    EXPECT_EQ(other.reservationsKey, QStringLiteral("----"));
    EXPECT_EQ(other.section, QStringLiteral("MainDB"));
    EXPECT_TRUE(other.listKey.isEmpty());
    EXPECT_EQ(tagCode(InvoiceManager(QStringLiteral("AccSell"), true).tagPrefix()), QStringLiteral("SEL"));
}

class Numbering : public InvoiceBooks {
  protected:
    Invoice reserve(bool fillGaps, const char* mode = "AccSell") {
        InvoiceManager manager(QString::fromLatin1(mode), fillGaps);
        await(manager.load());
        return await(manager.create());
    }
    Json stored(const char* key = "AccSellInvoices") {
        const Json* value = Database::sellCTRL().store()->read(QString::fromLatin1(key));
        return value ? *value : Json::object();
    }
};

TEST_F(Numbering, GapsFilledOrSkipped) {
    EXPECT_EQ(reserve(true, "AccBuy").number, 1);
    EXPECT_EQ(reserve(false, "Buy").number, 1);
    setList(Database::sellCTRL(), "AccSellFactorsList", savedWithIds({1, 2.0, "4", 0, "x"}));
    InvoiceManager filling(QStringLiteral("AccSell"), true);
    await(filling.load());
    EXPECT_EQ(await(filling.create()).number, 3);
    InvoiceManager appending(QStringLiteral("AccSell"), false);
    await(appending.load());
    // The first manager's 3 is reserved in the books.
    EXPECT_EQ(await(appending.create()).number, 5);
}

TEST_F(Numbering, ReservationsLapseAfterHalfAnHour) {
    const Invoice early = reserve(false);
    clock->advanceMillis(2'000);
    const Invoice late = reserve(false);
    clock->advanceMillis((InvoiceManager::lifetimeSeconds - 1) * 1000);
    // early is 1,801 seconds old now, late 1,799.
    InvoiceManager manager(QStringLiteral("AccSell"), false);
    await(manager.load());
    EXPECT_FALSE(manager.find(early.tag).has_value());
    EXPECT_TRUE(manager.find(late.tag).has_value());
    EXPECT_FALSE(stored().contains(early.tag.toStdString()));
    EXPECT_TRUE(stored().contains(late.tag.toStdString()));
}

TEST_F(Numbering, SavedAndUnreadableReservationsAreDropped) {
    const Invoice kept = reserve(false);
    const Invoice saved = reserve(false);
    Json map = stored();
    map["BROKEN"] = Json::object({{"tag", "BROKEN"}, {"number", 9}, {"createdAt", "not a date"}});
    await(Database::sellCTRL().store()->write(QStringLiteral("AccSellInvoices"), map));
    setList(Database::sellCTRL(), "AccSellFactorsList",
            Json::array({Json::object({{"Tag", saved.tag.toStdString()}, {"ID", saved.number}})}));
    InvoiceManager manager(QStringLiteral("AccSell"), false);
    await(manager.load());
    ASSERT_EQ(manager.reservations().size(), 1u);
    EXPECT_EQ(manager.reservations()[0], kept);
    EXPECT_EQ(keysOf(stored()), std::vector<std::string>{kept.tag.toStdString()});
}

TEST_F(Numbering, AReleaseKeepsWhatOtherEditorsReserved) {
    InvoiceManager a(QStringLiteral("AccSell"), false);
    await(a.load());
    const Invoice a1 = await(a.create());
    const Invoice a2 = await(a.create());
    InvoiceManager b(QStringLiteral("AccSell"), false);
    await(b.load());
    const Invoice b1 = await(b.create());
    EXPECT_EQ(b1.number, 3);
    EXPECT_TRUE(await(a.release(a1.tag)));
    EXPECT_FALSE(await(a.release(a1.tag)));
    InvoiceManager c(QStringLiteral("AccSell"), false);
    await(c.load());
    const Invoice c1 = await(c.create());
    EXPECT_NE(c1.number, b1.number);
    EXPECT_NE(c1.number, a2.number);
    // A, which never read B's reservation, does not take it either.
    const Invoice a3 = await(a.create());
    EXPECT_NE(a3.number, b1.number);
    EXPECT_NE(a3.number, c1.number);
    EXPECT_TRUE(stored().contains(b1.tag.toStdString()));
}

TEST_F(Numbering, LocalBooksConfirmTheReservedNumberAgainstSavedRecords) {
    InvoiceController controller;
    Json data = Json::object();
    await(controller.initFromData(data, false, QStringLiteral("AccSell"), true));
    const Invoice before = *controller.reservation;
    ASSERT_EQ(before.number, 1);
    EXPECT_EQ(await(controller.confirmNumber()), std::nullopt);
    EXPECT_EQ(*controller.reservation, before);
    // Another editor, which saw the reservation lapse, saved 1 and 2.
    setList(Database::sellCTRL(), "AccSellFactorsList", savedWithIds({1, 2}));
    EXPECT_EQ(await(controller.confirmNumber()), 1);
    EXPECT_EQ(controller.number, 3);
    EXPECT_EQ(controller.reservation->number, 3);
    // No other computer here: the toast names none.
    EXPECT_FALSE(controller.numberTakenElsewhere);
    EXPECT_EQ(InvoiceController::numberMovedTexts(3, 1, controller.numberTakenElsewhere).second,
              QStringLiteral("شماره ۱ همین حالا گرفته شد؛ این فاکتور با شماره ۳ ذخیره شد."));
    EXPECT_EQ(stored()[before.tag.toStdString()]["number"], 3);
    EXPECT_EQ(controller.buildSavePayload(data, QStringLiteral("AccSell"))["ID"], 3);
    // Its own saved record takes nothing from it.
    Json list = savedWithIds({1, 2});
    list.push_back(Json::object({{"Tag", before.tag.toStdString()}, {"ID", 3}}));
    setList(Database::sellCTRL(), "AccSellFactorsList", list);
    EXPECT_EQ(await(controller.confirmNumber()), std::nullopt);
    EXPECT_EQ(controller.number, 3);
}

TEST_F(Numbering, AnOpenInvoiceKeepsItsNumberPastHalfAnHour) {
    struct Often {
        const int was = std::exchange(InvoiceController::reservationRenewalMs, 5);
        ~Often() { InvoiceController::reservationRenewalMs = was; }
    } often;
    InvoiceController open;
    int renewals = 0;
    QObject::connect(&open, &InvoiceController::reservationRenewed, &open, [&renewals] { ++renewals; });
    const auto renewed = [&renewals]() {
        const int before = renewals;
        return waitUntil([&] { return renewals > before; }, 30000);
    };
    Json data = Json::object();
    await(open.initFromData(data, false, QStringLiteral("AccSell"), false));
    const Invoice held = *open.reservation;
    for (int turn = 0; turn < 3; ++turn) {
        clock->advanceMillis((InvoiceManager::lifetimeSeconds - 60) * 1000);
        ASSERT_TRUE(renewed());
    }
    // Well past half an hour since it opened, another editor leaves its number.
    EXPECT_TRUE(stored().contains(held.tag.toStdString()));
    EXPECT_NE(reserve(false).number, held.number);
    // Saved, it renews no more and its reservation goes.
    setList(Database::sellCTRL(), "AccSellFactorsList",
            Json::array({Json::object({{"Tag", held.tag.toStdString()}, {"ID", held.number}})}));
    // A renewal under way when it was saved may still answer once; then
    // the reservation goes and nothing renews it.
    EXPECT_TRUE(waitUntil([&] { return !stored().contains(held.tag.toStdString()) && !open.renewing(); }));
    const int settled = renewals;
    waitUntil([] { return false; }, 200);
    EXPECT_EQ(renewals, settled);
}

class ServerNumbering : public InvoiceBooks {};

TEST_F(ServerNumbering, ATakenNumberMovesAndTheToastNamesBoth) {
    useServer();
    InvoiceController controller;
    Json data = Json::object();
    await(controller.initFromData(data, false, QStringLiteral("AccSell"), true));
    ASSERT_EQ(controller.number, 1);
    // Another computer claimed 1 meanwhile.
    server->claims[kPhone]["AccSellInvoices"][1] = QStringLiteral("SEL_OTHER");
    const std::optional<int> previous = await(controller.confirmNumber());
    ASSERT_EQ(previous, 1);
    EXPECT_EQ(controller.number, 2);
    EXPECT_EQ(controller.reservation->number, 2);
    EXPECT_EQ(controller.buildSavePayload(data, QStringLiteral("AccSell"))["ID"], 2);
    EXPECT_TRUE(controller.numberTakenElsewhere);
    const auto [caption, text] = InvoiceController::numberMovedTexts(2, *previous, controller.numberTakenElsewhere);
    EXPECT_EQ(caption, QStringLiteral("شماره به ۲ تغییر کرد"));
    EXPECT_EQ(text, QStringLiteral("شماره ۱ همین حالا در دستگاه دیگری گرفته شد؛ این فاکتور با شماره ۲ ذخیره شد."));
    // Confirmed again, the number stands.
    EXPECT_EQ(await(controller.confirmNumber()), std::nullopt);
}

TEST_F(ServerNumbering, AFailedClaimIsReportedAndTheReservationStays) {
    useServer();
    InvoiceController controller;
    Json data = Json::object();
    await(controller.initFromData(data, false, QStringLiteral("AccSell"), true));
    const Invoice held = *controller.reservation;
    server->claimFailure = std::make_exception_ptr(std::runtime_error("connection lost"));
    try {
        await(controller.confirmNumber());
        FAIL() << "the failed claim passed unnoticed";
    } catch (const NumberClaimFailed& failure) {
        EXPECT_EQ(failure.detail(), QStringLiteral("connection lost"));
        EXPECT_FALSE(NumberClaimFailed::message().isEmpty());
    }
    EXPECT_EQ(controller.manager->find(held.tag), held);
    EXPECT_EQ(controller.number, held.number);
    // The user saves again once the server answers.
    server->claimFailure = nullptr;
    EXPECT_EQ(await(controller.confirmNumber()), std::nullopt);
}

} // namespace
