/*
 * Checks when a special offer is shown, given the pictures it has to download first. A second
 * HTTPS server hands out the files, the image loader stores them in the documents, and a hook
 * turns a stored file into a counted fake material. An offer's picture is known to the loader by a
 * prefix, the offer's name and its slot number, such as OffersButtonspring1, and the tests wait on
 * these names while they pump frames. The hook and the tracking callback are plain functions
 * without a fixture, so what they record lives in globals that SetUp resets.
 */
#include "sources/gameapi/logic/specialoffers/special_offers.h"

#include "native/core/file.h"
#include "native/core/platform.h"
#include "native/core/memory.h"
#include "native/tools/ref_count.h"
#include "native/network/stream/impl/kiv_curl.h"
#include "proto/profile_data.pb.h"
#include "sources/gameapi/logic/starbase/star_base.h"
#include "sources/gameapi/protocol/image_loader.h"
#include "tests/sources/gameapi/logic/specialoffers/offers_fixture.h"
#include "tests/support/https_server.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace offer_images_test {

using gameAPI::SpecialOffers;
using gameAPI::StarBase;
namespace so = game_logic::special_offers;
namespace pd = game_logic::profile_data;
using Texts = std::vector<std::string>;

// makeMaterial() compares just the first eight bytes, so the text after them need not be image
// data.
const std::string kPng = std::string("\x89PNG\r\n\x1a\n", 8) + "picture";

// Materials made and not yet destroyed. A leaked or doubly released one shows up as a wrong count.
int gLiveMaterials = 0;

// A material of the renderer as far as the offers see it: made from a file with a PNG header.
class FakeMaterial : public RefCount {
public:
    FakeMaterial() { ++gLiveMaterials; }
    // The object deletes itself here, so it must come from new and must not be touched afterwards.
    void destroy() override {
        --gLiveMaterials;
        delete this;
    }
};

// The hook the offers call with a stored picture's path. A file that cannot be read, is shorter
// than eight bytes or has another header gives null, which keeps the offer hidden.
RefCount* makeMaterial(const char* path) {
    uint32_t size = 0;
    void* data = file::readData(file::stDocuments, path, file::Reader::Document, &size);
    // The size is tested before the bytes, so that memcmp does not read past the end of a short
    // file.
    const bool png = data && size >= 8 && std::memcmp(data, kPng.data(), 8) == 0;
    kiv_free(data);
    return png ? new FakeMaterial() : nullptr;
}

// The tracked special_offer events in order of arrival, as "category action label".
Texts gTracked;

// Gives an empty string if the file cannot be opened. Binary mode keeps the bytes as they are.
std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class OfferImagesTest : public test::OffersFixture {
protected:
    // Made on the first call and shared by the tests of this process, which is why SetUp clears
    // its files.
    static test::HttpsServer& files() {
        static test::HttpsServer instance;
        return instance;
    }
    void SetUp() override {
        OffersFixture::SetUp();
        ASSERT_TRUE(files().running());
        files().clearFiles();
        // The client takes one CA file but talks to two servers with separate certificates, so
        // both are joined in one bundle.
        mCerts.write("bundle.pem", readAll(server().caFile()) + readAll(files().caFile()));
        kiv_curl::setCaFile(mCerts.file("bundle.pem").c_str());
        gameAPI::image_loader::init();
        gameAPI::setOfferMediaHooks({&makeMaterial, nullptr});
        gLiveMaterials = 0;
        gTracked.clear();
        // Set after gTracked is cleared and before a base exists, so the list starts with the
        // test's own offers.
        platform::setTrackEventCallback(
            [](const char* category, const char* action, const char* label, const char*) {
                if (std::strcmp(category, "special_offer") == 0)
                    gTracked.push_back(std::string(category) + " " + action + " " + label);
                return true;
            });
    }
    void TearDown() override {
        // The loader stops before the base fixture shuts down the network stream that carries its
        // downloads.
        gameAPI::image_loader::shutdown();
        OffersFixture::TearDown();
    }
    // Both resolutions point to the same file, so the test does not depend on which one is picked,
    // and fileRequests() can count by a single name.
    static so::ResourceUrl at(const std::string& name) {
        return profile_records::resourceUrl("png", files().url("/files/" + name),
                                            files().url("/files/" + name));
    }
    // False if the picture has not arrived when pumping gives up.
    bool loaded(const char* name) {
        return pumpUntil([name] { return gameAPI::image_loader::isLoaded(name); });
    }
    // Destroyed with the fixture, after TearDown, so the bundle is there as long as the client may
    // read it.
    test::TempDir mCerts;
};

TEST_F(OfferImagesTest, ConstructorBecomesActiveOnceIconAndBackgroundArrive) {
    files().setFile("icon.png", kPng);
    files().setFile("back.png", kPng);
    pd::ProfileData profile = test::ProfileBuilder(pd::MODE_OWN).build();
    so::SpecialOffer offer = constructor("spring", so::FREE_GIFT);
    *offer.mutable_hud_icon_url() = at("icon.png");
    // The builder has already added a background. Without the clear, the new one would be a second
    // entry beside it.
    offer.clear_localised_backgrounds();
    *offer.add_localised_backgrounds() = profile_records::background(1, at("back.png"));
    *profile.mutable_special_offer() = offer;
    StarBase* base = own(profile);
    ASSERT_NE(base, nullptr);
    SpecialOffers* slot = base->getSpecialOffers(SpecialOffers::SOT_CONSTRUCTOR);
    EXPECT_FALSE(slot->isOfferActive());
    ASSERT_TRUE(loaded("OffersButtonspring1"));
    ASSERT_TRUE(loaded("OffersBackgroundspring1"));
    EXPECT_TRUE(slot->isOfferActive());
    EXPECT_STREQ(slot->getButtonMaterial(), "specialofferimage1/OffersButtonspring1.png");
    EXPECT_STREQ(slot->getBackgroundMaterial(), "specialofferimage1/OffersBackgroundspring1.png");
    // One material for the icon and one for the background.
    EXPECT_EQ(gLiveMaterials, 2);
    // Two pictures arrived, yet the script hears of one update: it is told once the offer can be
    // shown.
    EXPECT_EQ(calls(), "onSpecialOfferUpdate");
    // The downloads end in either order.
    std::sort(gTracked.begin() + 2, gTracked.end());
    EXPECT_EQ(
        gTracked,
        (Texts{"special_offer on_icon_start_load spring", "special_offer on_background_start_load spring",
               "special_offer on_background_loaded spring", "special_offer on_icon_loaded spring"}));

    // The same icon announced again replaces its material; the old one is released.
    event::send(EVENT_GAME_IMAGE_LOADED, const_cast<char*>("OffersButtonspring1"));
    EXPECT_EQ(gLiveMaterials, 2);
    // Another slot's name leaves this offer untouched; a name the loader does not know invalidates it.
    ASSERT_TRUE(gameAPI::image_loader::request("specialofferimage4", "OffersButtonother4",
                                               files().url("/files/icon.png").c_str()));
    ASSERT_TRUE(loaded("OffersButtonother4"));
    EXPECT_TRUE(slot->isOfferActive());
    EXPECT_EQ(gLiveMaterials, 2);
    event::send(EVENT_GAME_IMAGE_LOADED, const_cast<char*>(""));
    EXPECT_FALSE(slot->isOfferActive());
    // Cancelling releases both materials, which takes the count from 2 to 0.
    base->getSpecialOffers(SpecialOffers::SOT_CONSTRUCTOR)->cancelOffer();
    EXPECT_EQ(gLiveMaterials, 0);
    takeAsserts();
}

// Which pictures each kind waits for before it is shown.
TEST_F(OfferImagesTest, ActivityPerKindFollowsItsPictures) {
    files().setFile("icon.png", kPng);
    files().setFile("back.png", kPng);
    // A row names the slot, a function that puts the offer into the profile, the pictures to wait
    // for, and whether the offer shows without them.
    const struct {
        const char* name;
        int slot;
        std::function<void(pd::ProfileData&)> offer;
        Texts pictures; // what must arrive before the offer shows
        bool before;    // shown before them
    } cases[] = {
        {"constructor: icon and background",
         SpecialOffers::SOT_CONSTRUCTOR,
         [](pd::ProfileData& p) {
             so::SpecialOffer m = constructor("ctor", so::FREE_GIFT);
             *m.mutable_hud_icon_url() = at("icon.png");
             m.clear_localised_backgrounds();
             *m.add_localised_backgrounds() = profile_records::background(1, at("back.png"));
             *p.mutable_special_offer() = m;
         },
         {"OffersButtonctor1", "OffersBackgroundctor1"},
         false},
        {"constructor for sharing: the icon alone",
         SpecialOffers::SOT_CONSTRUCTOR,
         [](pd::ProfileData& p) {
             // The builder's background stays in the message but is not served here, so the offer
             // can become active just because sharing does not wait for it.
             so::SpecialOffer m = constructor("share", so::FOR_SHARING);
             m.set_sharing_url("https://share.test/x");
             *m.mutable_hud_icon_url() = at("icon.png");
             *p.mutable_special_offer() = m;
         },
         {"OffersButtonshare1"},
         false},
        {"discount: the background, never an icon",
         SpecialOffers::SOT_CRYSTALS_DISCOUNT,
         [](pd::ProfileData& p) {
             so::SpecialOfferDiscount m = discount("disc", so::CRYSTALS_DISCOUNT);
             m.clear_localised_backgrounds();
             *m.add_localised_backgrounds() = profile_records::background(1, at("back.png"));
             *p.mutable_special_offer_discount() = m;
         },
         {"OffersBackgrounddisc0"},
         false},
        {"wheel: the icon",
         SpecialOffers::SOT_WHELL_OF_FORTUNE,
         [](pd::ProfileData& p) {
             so::SpectiaOfferFortune m = fortune("wheel");
             *m.mutable_hud_icon_url() = at("icon.png");
             *p.mutable_special_offer_fortune() = m;
         },
         {"OffersButtonwheel2"},
         false},
        {"wheel with forced video: no picture",
         SpecialOffers::SOT_WHELL_OF_FORTUNE,
         [](pd::ProfileData& p) {
             // missing.png is not on the file server. The offer must be active without it, so
             // waiting for the icon would fail this row.
             so::SpectiaOfferFortune m = fortune("forced");
             m.set_apply_type(so::WITH_FORCE_VIDEO);
             *m.mutable_hud_icon_url() = at("missing.png");
             *p.mutable_special_offer_fortune() = m;
         },
         {},
         true},
        {"monetizer: no picture",
         SpecialOffers::SOT_MONETIZER,
         [](pd::ProfileData& p) {
             *p.mutable_special_offer_monetizer() = monetizer("partner", so::PROVIDER_1);
         },
         {},
         true},
        {"buildings: the background",
         SpecialOffers::SOT_BUILDINGS,
         [](pd::ProfileData& p) {
             so::SpecialOfferBuildings m = buildings("build", 1, 1, 10);
             m.clear_localised_backgrounds();
             *m.add_localised_backgrounds() = profile_records::background(1, at("back.png"));
             *p.mutable_special_offer_buildings() = m;
         },
         {"OffersBackgroundbuild4"},
         false},
        {"second discount: no picture",
         SpecialOffers::SOT_CRYSTALS_DISCOUNT_V2,
         [](pd::ProfileData& p) { *p.mutable_special_offer_discount_v2() = secondDiscount("disc2"); },
         {},
         true},
    };
    // Offer names differ from row to row, so a picture left in the loader by an earlier row cannot
    // satisfy a later one.
    for (const auto& c : cases) {
        pd::ProfileData profile = test::ProfileBuilder(pd::MODE_OWN).build();
        c.offer(profile);
        // The pictures wait until the offer was looked at: the loopback answers them fast enough
        // to arrive while the base is still loading.
        files().holdFiles(true);
        StarBase* base = own(profile);
        ASSERT_NE(base, nullptr) << c.name;
        SpecialOffers* slot = base->getSpecialOffers(c.slot);
        // Nothing has been handed out yet, so this shows whether the kind waits for pictures at
        // all.
        EXPECT_EQ(slot->isOfferActive(), c.before) << c.name;
        files().holdFiles(false);
        for (const std::string& picture : c.pictures)
            ASSERT_TRUE(loaded(picture.c_str())) << c.name << " " << picture;
        EXPECT_TRUE(slot->isOfferActive()) << c.name;
        takeAsserts();
    }
}

TEST_F(OfferImagesTest, APictureThatMakesNoMaterialIsRemovedAndTheOfferStaysHidden) {
    // The download itself succeeds; it is makeMaterial() that refuses the content.
    files().setFile("back.png", "not a picture");
    pd::ProfileData profile = test::ProfileBuilder(pd::MODE_OWN).build();
    so::SpecialOfferDiscount offer = discount("disc", so::CRYSTALS_DISCOUNT);
    *offer.mutable_hud_icon_url() = at("icon.png");
    offer.clear_localised_backgrounds();
    *offer.add_localised_backgrounds() = profile_records::background(1, at("back.png"));
    *profile.mutable_special_offer_discount() = offer;
    StarBase* base = own(profile);
    ASSERT_NE(base, nullptr);
    ASSERT_TRUE(pumpUntil([] {
        return files().fileRequests("back.png") == 1 &&
               !gameAPI::image_loader::isLoaded("OffersBackgrounddisc0");
    }));
    // The wait above can already end when the request has reached the server but its answer has
    // not been handled. This condition stays false, so frames run for the whole time limit and the
    // answer can be processed.
    pumpUntil([] { return false; }, 1);
    SpecialOffers* slot = base->getSpecialOffers(SpecialOffers::SOT_CRYSTALS_DISCOUNT);
    EXPECT_FALSE(slot->isOfferActive());
    // The loader has dropped the picture altogether, not merely left it unloaded.
    EXPECT_EQ(gameAPI::image_loader::find("OffersBackgrounddisc0"), nullptr);
    EXPECT_EQ(files().fileRequests("icon.png"), 0); // the first discount never shows an icon
    // Unlike the constructor offer, this kind reports no picture events.
    EXPECT_TRUE(gTracked.empty());
    takeAsserts();
}

// A start removes the picture files of the documents' folders that the index does not list; the
// pictures it lists stay, and so does what is no picture (a script's save).
TEST_F(OfferImagesTest, AStartRemovesThePicturesTheIndexDoesNotList) {
    files().setFile("back.png", kPng);
    ASSERT_TRUE(gameAPI::image_loader::request("offers", "kept", files().url("/files/back.png").c_str()));
    ASSERT_TRUE(loaded("kept"));
    // Copied into a string, because the loader is shut down before the path is used again.
    const std::string kept = gameAPI::image_loader::getPath("kept");
    ASSERT_FALSE(kept.empty());
    gameAPI::image_loader::shutdown();
    // The files are laid down while the loader is stopped, since its next init() does the
    // cleaning. The first six characters give the folder: "offers" from the first name and
    // "other/" from the other two.
    for (const char* name : {"offers/stale.png", "other/left.jpg", "other/save.plist"})
        ASSERT_TRUE(file::createDirectotyAtPath(file::stDocuments, std::string(name).substr(0, 6).c_str()) &&
                    file::writeData(file::stDocuments, name, file::Reader::Document, "x", 1, true, false))
            << name;
    gameAPI::image_loader::init();
    EXPECT_TRUE(file::isExists(file::stDocuments, kept.c_str()));
    EXPECT_STREQ(gameAPI::image_loader::getPath("kept"), kept.c_str());
    EXPECT_FALSE(file::isExists(file::stDocuments, "offers/stale.png"));
    EXPECT_FALSE(file::isExists(file::stDocuments, "other/left.jpg"));
    EXPECT_TRUE(file::isExists(file::stDocuments, "other/save.plist"));
    // The cleaning spares this file, so the test removes it itself.
    file::remove(file::stDocuments, "other/save.plist");
}

TEST_F(OfferImagesTest, PicturesAlreadyOnDiskMakeTheMaterialsAtOnce) {
    files().setFile("back.png", kPng);
    pd::ProfileData profile = test::ProfileBuilder(pd::MODE_OWN).build();
    so::SpecialOfferBuildings offer = buildings("b", 1, 1, 10);
    *offer.mutable_hud_icon_url() = at("back.png");
    offer.clear_localised_backgrounds();
    *offer.add_localised_backgrounds() = profile_records::background(1, at("back.png"));
    *profile.mutable_special_offer_buildings() = offer;
    StarBase* base = own(profile);
    ASSERT_NE(base, nullptr);
    ASSERT_TRUE(loaded("OffersBackgroundb4"));
    SpecialOffers* slot = base->getSpecialOffers(SpecialOffers::SOT_BUILDINGS);
    EXPECT_TRUE(slot->isOfferActive());
    // A new offer whose pictures are on disk already: no download, the update at once.
    so::SpecialOfferBuildings next = offer;
    // The same name in the same slot gives the same picture name, OffersBackgroundb4, which is how
    // the stored file is found.
    next.set_name("b");
    slot->cancelOffer();
    // Forgets the callbacks of loading and cancelling, so the one expected below comes from the
    // new offer.
    calls();
    const int before = files().fileRequests("back.png");
    slot->setupOfferBuildingFinishNow(next);
    // No frames are pumped between the setup and this check, so the material must have been made
    // inside the call.
    EXPECT_TRUE(slot->isOfferActive());
    EXPECT_EQ(files().fileRequests("back.png"), before);
    EXPECT_EQ(calls(), "onSpecialOfferUpdate");
    takeAsserts();
}

} // namespace offer_images_test
