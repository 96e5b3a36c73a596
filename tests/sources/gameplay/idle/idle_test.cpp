/*
 * Drives the idle clouds from a configuration file to moving sprites. A test writes an idle.plist
 * with one entry, lets idle::init read it, and places objects by type; the clouds that result are
 * then fetched from the idle queue and stepped by hand through update. Random choices are checked
 * by seeding the shared generator, drawing the same numbers first and seeding it again. The
 * camera's zoom changes where a moving cloud is drawn, how large and how opaque, so it is set
 * before the cloud is placed. Tests that place several clouds empty the queue or shut the module
 * down between them.
 */
#include "sources/gameplay/idle/idle.h"

#include "native/core/app_state.h"
#include "native/core/file.h"
#include "native/core/plist/plist.h"
#include "native/graphics/2d/sprite.h"
#include "native/graphics/material.h"
#include "native/graphics/render/texture.h"
#include "native/math/random.h"
#include "sources/gameplay/idle/cloudobject.h"
#include "tests/sources/gameplay/camera/camera_fixture.h"
#include "tests/support/data_files.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_dir.h"

#include <filesystem>
#include <string>
#include <vector>

namespace idle_test {

using Asserts = std::vector<std::string>;

// Ten cloud images "cloud_0" .. "cloud_9" and the camera over the recording renderer; the idle
// configuration is written into a fresh folder.
class IdleTest : public ::testing::Test {
protected:
    // Files, events, queues and plist support come up before the renderer, and the camera after
    // the renderer has its viewport of 960 by 640. The cloud materials need the renderer too, as
    // each one is made from a texture.
    void SetUp() override {
        test::startFilesAt(dir.path().c_str());
        event::init();
        vary::init();
        plist::init();
        app::setRunState(1, true);
        ASSERT_TRUE(Render::init(raDirectX9));
        Render::getInstance()->setViewport(960, 640);
        asserts = std::make_unique<test::AssertCapture>();
        cameraorl::init();
        for (int k = 0; k < 10; ++k) {
            const std::string name = "cloud_" + std::to_string(k);
            // Texture and material share the name "cloud_0" to "cloud_9", the names that the
            // pattern cloud_%d in the configurations produces.
            Texture* texture = Texture::create(Texture::tfRGBA8888, 8, 4, 0xFFFFFFFFu, name.c_str());
            ASSERT_NE(Material::create(texture, name.c_str(), nullptr), nullptr);
        }
        std::filesystem::create_directories(dir.file("configs"));
    }
    // Idle objects go first, while the camera, the renderer and the queues they use are still
    // there. The assert capture ends before the renderer shuts down, so asserts raised after that
    // point are not collected.
    void TearDown() override {
        idle::shutdown();
        cameraorl::shutdown();
        asserts.reset();
        Render::shutdown();
        app::setRunState(0, false);
        vary::shutdown();
        event::shutdown();
        file::shutdown();
        dx9::recorder::reset();
    }
    // The idle configuration with one entry of that type and body.
    void writeConfig(const std::string& type, const std::string& body) {
        dir.write("configs/idle.plist", "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>" + type +
                                            "</key><dict>" + body + "</dict></dict></plist>");
    }
    // The placement is destroyed as soon as idle::create returns, while the tests go on using the
    // cloud, which keeps its own position.
    static void place(const char* type, int x, int y) {
        plist::Elem placement(plist::Element::create(plist::tDict, nullptr, nullptr));
        placement.addString("type", type);
        placement.addInt("x", x);
        placement.addInt("y", y);
        idle::create(placement);
        placement.destroy();
    }
    // Lists what the idle queue holds at this moment. An object of another class is entered as
    // null, so the size still equals the queue's count and callers have to check the entries.
    static std::vector<CloudObject*> clouds() {
        int count = 0;
        Vary** objects = vary::getObjects(idle::kQueue, &count);
        std::vector<CloudObject*> list;
        for (int i = 0; objects && i < count; ++i)
            list.push_back(dynamic_cast<CloudObject*>(objects[i]));
        return list;
    }
    // Sets the camera's zoom fraction.
    static void zoom(float fraction) {
        // Maps 0 to the smallest camera scale and 1 to the largest, so 0.5 lies midway between the
        // two.
        const float min = cameraorl::getMinScale(), max = cameraorl::getMaxScale();
        cameraorl::setScale(min + fraction * (max - min), math::Vec2(480, 320), cameraorl::aForce);
    }

    test::TempDir dir;
    std::unique_ptr<test::AssertCapture> asserts;
};

// The image number is a random value modulo 5 plus the start of 2, so cloud_2 to cloud_6 can
// appear, all of which SetUp has made.
const std::string kImage = "<key>image</key><dict><key>name</key><string>cloud_%d</string><key>start</key>"
                           "<integer>2</integer><key>rnd</key><integer>5</integer></dict>";
// A journey from (100, 200) to (1100, 1200) with a wait of 2 seconds before it, so its midpoint is
// (600, 700). The times are passed as text and go into the file unchanged. The key "dellay" is
// spelled as the module reads it.
std::string moving(const std::string& time, const std::string& timeRnd) {
    return "<key>moving</key><dict><key>startX</key><real>100</real><key>startY</key><real>200</real>"
           "<key>endX</key><real>1100</real><key>endY</key><real>1200</real><key>time</key><real>" +
           time + "</real><key>time_rnd</key><real>" + timeRnd +
           "</real><key>dellay</key><real>2</real></dict>";
}

TEST_F(IdleTest, PlacementsMakeCloudsOnlyFromSoundEntries) {
    // A null log means that no message is looked for, and raised lists the exact asserts expected.
    // In "time can reach 0" the random part may take the full 3 seconds off a time of 3, so the
    // entry is refused whatever number is drawn.
    const struct {
        const char* name;
        std::string type, body;
        const char* placed;
        int clouds, sprites;
        const char* log;
        Asserts raised;
    } cases[] = {
        {"a cloud", "clouds", kImage + moving("10", "0"), "clouds", 1, 1, nullptr, {}},
        {"standing", "clouds", kImage, "clouds", 1, 1, nullptr, {}},
        {"no image", "clouds", moving("10", "0"), "clouds", 1, 0, nullptr, {}},
        {"other placement", "clouds", kImage, "rain", 0, 0, nullptr, {}},
        {"rnd 0",
         "clouds",
         "<key>image</key><dict><key>name</key><string>cloud_%d</string><key>rnd</key><integer>0</integer></"
         "dict>",
         "clouds",
         0,
         0,
         "its image \"rnd\" 0 is below 1",
         {}},
        {"rnd missing",
         "clouds",
         "<key>image</key><dict><key>name</key><string>cloud_%d</string></dict>",
         "clouds",
         0,
         0,
         "is below 1",
         {}},
        {"time 0", "clouds", kImage + moving("0", "0"), "clouds", 0, 0, "journey time", {}},
        {"time can reach 0", "clouds", kImage + moving("3", "-3"), "clouds", 0, 0, "journey time", {}},
        {"name with a text",
         "clouds",
         "<key>image</key><dict><key>name</key><string>cloud_%s</string><key>rnd</key><integer>1</integer></"
         "dict>",
         "clouds",
         0,
         0,
         "not a format with one integer",
         {}},
        {"name with two",
         "clouds",
         "<key>image</key><dict><key>name</key><string>c%d_%d</string><key>rnd</key><integer>1</integer></"
         "dict>",
         "clouds",
         0,
         0,
         "not a format with one integer",
         {}},
        {"unknown type", "rain", kImage, "rain", 0, 0, nullptr, {"!\"Invalid idle type!\""}},
    };
    for (const auto& c : cases) {
        writeConfig(c.type, c.body);
        idle::init("configs/idle.plist");
        // The capture starts after init, so the expected messages have to come from placing the
        // cloud and not from reading the configuration.
        test::LogCapture log;
        place(c.placed, 300, 400);
        const std::vector<CloudObject*> made = clouds();
        EXPECT_EQ(int(made.size()), c.clouds) << c.name;
        int sprites = 0;
        for (CloudObject* cloud : made)
            sprites += cloud && cloud->getSprite() ? 1 : 0;
        EXPECT_EQ(sprites, c.sprites) << c.name;
        if (c.log) {
            EXPECT_TRUE(log.contains(c.log)) << c.name << ": " << log.text();
        }
        EXPECT_EQ(asserts->expressions(), c.raised) << c.name;
        // Asserts gather over the whole test, so they are cleared here or the next case would see
        // these as its own.
        asserts->clear();
        idle::shutdown();
    }
}

TEST_F(IdleTest, AMissingConfigurationIsLoggedAndCreatesNothing) {
    test::LogCapture log;
    idle::init("configs/idle.plist");
    EXPECT_TRUE(log.contains("file not found (configs/idle.plist)"));
    place("clouds", 1, 1);
    EXPECT_TRUE(clouds().empty());
    // The queue exists even though nothing was read, so placing an object and listing the queue
    // still work.
    EXPECT_TRUE(vary::hasQueue(idle::kQueue));
}

TEST_F(IdleTest, ASeededGeneratorFixesImageScaleAndJourney) {
    writeConfig("clouds",
                kImage +
                    "<key>scale</key><dict><key>scale</key><real>2</real><key>scale_rnd</key><real>1</real>"
                    "</dict><key>moving</key><dict><key>startX</key><real>100</real><key>startX_rnd</key>"
                    "<real>50</real><key>endY</key><real>10</real><key>endY_rnd</key><real>40</real><key>"
                    "time</key><real>8</real><key>time_rnd</key><real>4</real><key>dellay_rnd</key>"
                    "<real>3</real></dict>");
    idle::init("configs/idle.plist");
    for (uint32_t seed : {1u, 7u, 1234u}) {
        math::seedRandom(seed);
        // These draws repeat the order in which a cloud takes its numbers: scale, image, start x,
        // end y, time, delay, and last how far along it begins. The start's y and the end's x have
        // no random part here and use up no number. One draw more, or two swapped, would shift
        // every value after it.
        const float scaleR = math::random01();
        // A draw of 13, for example, gives 13 % 5 + 2 = 5 and so the image cloud_5.
        const int frame = math::random15() % 5 + 2;
        const float r1 = math::random01(), r2 = math::random01(), r3 = math::random01(),
                    r4 = math::random01();
        const float along = math::random01();
        // Seeding again rewinds the generator, so the cloud receives the numbers just drawn.
        math::seedRandom(seed);
        place("clouds", 0, 0);
        ASSERT_EQ(clouds().size(), 1u) << seed;
        CloudObject* cloud = clouds()[0];
        EXPECT_FLOAT_EQ(cloud->getScale(), 2.0f + scaleR) << seed;
        ASSERT_NE(cloud->getSprite(), nullptr);
        EXPECT_EQ(cloud->getSprite()->getMaterial(),
                  Material::get(("cloud_" + std::to_string(frame)).c_str()))
            << seed;
        // The random part is added to the base value: with r1 at 0.5 the journey starts at x =
        // 125.
        EXPECT_FLOAT_EQ(cloud->getStart().x, 100.0f + 50.0f * r1) << seed;
        EXPECT_FLOAT_EQ(cloud->getEnd().y, 10.0f + 40.0f * r2) << seed;
        EXPECT_FLOAT_EQ(cloud->getTime(), 8.0f + 4.0f * r3) << seed;
        EXPECT_FLOAT_EQ(cloud->getDelay(), 3.0f * r4) << seed;
        EXPECT_FLOAT_EQ(cloud->getElapsed(), along * cloud->getTime()) << seed << ": starts part of the way";
        // A delay that has fully elapsed means the first journey has no wait; later ones do.
        EXPECT_FLOAT_EQ(cloud->getDelayElapsed(), cloud->getDelay()) << seed << ": and at once";
        // Empties the queue so that the first entry in the next round is the new cloud.
        vary::clearQueue(idle::kQueue);
    }
}

TEST_F(IdleTest, CloudsSpreadAndFadeWithTheZoom) {
    // A scale of 0 reads as 1.
    writeConfig("clouds",
                kImage + moving("10", "0") +
                    "<key>scale</key><dict><key>scale</key><real>0</real><key>scale_rnd</key><real>0</real>"
                    "</dict>");
    idle::init("configs/idle.plist");
    // A moving cloud's position is multiplied by 1 + zoom, then shifted back by 3072 times the
    // zoom in x and 1800.5 times in y. At 0.1 the midpoint (600, 700) becomes (660 - 307.2, 770 -
    // 180.05) = (352.8, 589.95). The sprite grows by the same factor while its alpha drops to 0.
    const struct {
        float zoom;
        math::Vec2 halfway;
        float scale, alpha;
    } cases[] = {
        {0.0f, {600, 700}, 1.0f, 1.0f},
        {0.1f, {600 * 1.1f - 307.2f, 700 * 1.1f - 180.05f}, 1.1f, 0.25f},
        {0.5f, {600 * 1.5f - 1536.0f, 700 * 1.5f - 900.25f}, 1.5f, 0.0f},
    };
    for (const auto& c : cases) {
        zoom(c.zoom);
        place("clouds", 0, 0);
        CloudObject* cloud = clouds().at(0);
        Sprite* sprite = cloud->getSprite();
        ASSERT_NE(sprite, nullptr);
        // Ten seconds are enough because the cloud begins part of the way through a journey of 10.
        // Time left over is not carried into the next journey.
        cloud->update(10.0f); // ends the first journey: a new one waits 2 s at its start
        EXPECT_FLOAT_EQ(cloud->getElapsed(), 0.0f) << c.zoom;
        cloud->update(1.0f);
        EXPECT_NEAR(cloud->getPosition().x, 100.0f, 0.01f) << c.zoom << ": waits at the start, uncorrected";
        EXPECT_NEAR(cloud->getPosition().y, 200.0f, 0.01f) << c.zoom;
        // Completes the wait of 2 seconds; the 5 seconds after it are half of the journey of 10.
        cloud->update(1.0f);
        cloud->update(5.0f);
        EXPECT_NEAR(cloud->getPosition().x, c.halfway.x, 0.05f) << c.zoom;
        EXPECT_NEAR(cloud->getPosition().y, c.halfway.y, 0.05f) << c.zoom;
        EXPECT_NEAR(sprite->getScale().x, c.scale, 1e-4f) << c.zoom;
        EXPECT_NEAR(sprite->getScale().y, c.scale, 1e-4f) << c.zoom;
        EXPECT_NEAR(sprite->getAlpha(), c.alpha, 1e-4f) << c.zoom;
        EXPECT_EQ(sprite->getLayer(), CloudObject::kLayer);
        vary::clearQueue(idle::kQueue);
    }
}

TEST_F(IdleTest, StandingCloudsKeepTheirPlacement) {
    writeConfig("clouds", kImage);
    idle::init("configs/idle.plist");
    place("clouds", 300, 400);
    CloudObject* cloud = clouds().at(0);
    EXPECT_FALSE(cloud->isMoving());
    EXPECT_FLOAT_EQ(cloud->getScale(), 0.0f) << "no scale dictionary";
    // Ten updates without a "moving" dictionary report true and leave the position as placed.
    for (int i = 0; i < 10; ++i)
        EXPECT_TRUE(cloud->update(1.0f));
    EXPECT_EQ(cloud->getPosition(), math::Vec2(300, 400));
}

TEST(CloudImageNameTest, OnlyOneIntegerConversionIsFormatted) {
    // A doubled percent sign is plain text, so "100%%_%d" still has one conversion, and "%02d"
    // pads 7 to 07. Formats with no conversion, with two or with another kind are refused, as are
    // the width 999, the minus flag and a lone percent sign. In printf-style formatting, a
    // conversion that does not match its argument is undefined behaviour.
    const struct {
        const char* format;
        bool ok;
        const char* name;
    } cases[] = {
        {"cloud_%d", true, "cloud_7"},
        {"cloud_%02d", true, "cloud_07"},
        {"c%i.png", true, "c7.png"},
        {"100%%_%d", true, "100%_7"},
        {"cloud", false, ""},
        {"%d_%d", false, ""},
        {"%s", false, ""},
        {"%n", false, ""},
        {"%999d", false, ""},
        {"%-5d", false, ""},
        {"%", false, ""},
    };
    for (const auto& c : cases) {
        std::string name;
        EXPECT_EQ(CloudObject::formatImageName(c.format, 7, &name), c.ok) << c.format;
        // After a refusal only the result counts; what the name then holds is not checked.
        if (c.ok) {
            EXPECT_EQ(name, c.name) << c.format;
        }
    }
}

} // namespace idle_test
