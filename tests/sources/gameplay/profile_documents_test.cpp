#include "sources/gameplay/profile_documents.h"

#include "native/core/file.h"
#include "native/core/memory.h"
#include "native/core/plist/plist.h"
#include "native/network/gsprotocol/gsprotocol.h"
#include "native/tools/tools.h"
#include "proto/gs_protocol.pb.h"
#include "sources/gameapi/profile/profile.h"
#include "tests/support/dearest_shapes.h"
#include "tests/support/assert_capture.h"
#include "tests/support/log_capture.h"
#include "tests/support/plist_bytes.h"
#include "tests/support/star_base_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace profile_documents_test {

namespace pd = game_logic::profile_data;

// The upload's requests as "key=value" of their first two entries; handles from a fixed pool,
// null while refuse is set.
struct Sent {
    std::string key, value;
    GSProtocol::Request* handle;
};
std::vector<Sent> gSent;
bool gRefuse = false;
GSProtocol::Request gHandles[16];

GSProtocol::Request* fakeRequest(const char* path, const gs_protocol::KeyValues* args) {
    EXPECT_STREQ(path, game::ProfileDocuments::kUploadPath);
    if (gRefuse || !args || args->values_size() != 2) return nullptr;
    Sent sent{args->values(0).value(), args->values(1).value(), &gHandles[gSent.size() % 16]};
    gSent.push_back(sent);
    return sent.handle;
}

// The requests the client dropped without an answer (their queue was removed).
std::vector<const GSProtocol::Request*> gDropped;
bool fakeHeld(const GSProtocol::Request* request, uint64_t) {
    for (const GSProtocol::Request* dropped : gDropped)
        if (dropped == request) return false;
    return true;
}

std::string serverBytes(const char* key, int value) {
    return test::plistBytes(key, value);
}

std::string md5(const std::string& bytes) {
    return test::md5Hex(bytes);
}

class ProfileDocumentsTest : public test::StarBaseFixture {
protected:
    void SetUp() override {
        StarBaseFixture::SetUp();
        gSent.clear();
        gDropped.clear();
        gRefuse = false;
        current(pd::MODE_OWN);
        reloadLocal();
    }
    void TearDown() override {
        docs.release();
        gameAPI::profile::setStarBase(nullptr);
        StarBaseFixture::TearDown();
    }
    void current(pd::ModeType mode) {
        gameAPI::profile::setStarBase(make(test::ProfileBuilder(mode).modeRecords().build()));
    }
    // As a game's start does it: the document taken, then loaded by the scripts.
    bool accept(const std::string& bytes, const std::string& digest) {
        const bool taken = docs.setServerProfile(bytes.data(), uint32_t(bytes.size()), digest.c_str());
        docs.load();
        return taken;
    }
    void reloadLocal() {
        docs.loadLocal();
        docs.load();
    }
    int serverValue(const char* key) { return docs.getServer().getElement(key).getInt(-1); }
    void finish(GSProtocol::Request* handle, int status) {
        GSProtocol::Response response(handle, nullptr, "", 0, nullptr);
        response.status = status;
        docs.onRequestFinished(response);
    }
    std::string documentsFile(const char* name) {
        docs.waitForLocalFile();
        uint32_t size = 0;
        void* data = file::readData(file::stDocuments, name, file::Reader::Document, &size);
        std::string bytes = data ? std::string(static_cast<const char*>(data), size) : std::string("<none>");
        kiv_free(data);
        return bytes;
    }

    game::ProfileDocuments docs{&fakeRequest, &fakeHeld};
};

// Each row meets a held document. Bytes that parse are taken (with no digest when theirs does not
// match); any other value lets the held document go, so nothing the program holds replaces the
// server's copy; no value keeps it.
TEST_F(ProfileDocumentsTest, ServerProfileIsTakenWhenItParsesAndAValueNotTakenLetsTheHeldOneGo) {
    const std::string held = serverBytes("coins", 7);
    const std::string other = serverBytes("coins", 9);
    const std::string broken = std::string("<plist version=\"1.0\"><dict><key>coins</key><integer>");
    const std::string array = test::plistBytes([](plist::Elem) {}).replace(12, 1, 1, char(plist::tArray));
    const std::string halfCut = held.substr(0, held.size() / 2);
    const int kAbsent = -2;
    const struct {
        const char* name;
        std::string bytes, digest;
        bool taken;
        int coins; // kAbsent: no server document
        std::string recorded;
    } cases[] = {
        {"the held one again", held, "", false, 7, md5(held)},
        {"no value", "", "", false, 7, md5(held)},
        {"digest of other bytes", other, md5(held), true, 9, ""},
        {"no digest text", other, "", true, 9, md5(other)},
        {"matching digest", other, md5(other), true, 9, md5(other)},
        {"no plist document", "not a plist at all", "", false, kAbsent, ""},
        {"a plist that does not parse", broken, md5(broken), false, kAbsent, ""},
        {"a binary document cut in half", halfCut, md5(halfCut), false, kAbsent, ""},
        {"no dictionary", array, md5(array), false, kAbsent, ""},
    };
    for (const auto& c : cases) {
        reloadLocal();
        ASSERT_TRUE(accept(held, md5(held))) << c.name;
        {
            const test::LogCapture log;
            EXPECT_EQ(accept(c.bytes, c.digest), c.taken) << c.name;
        }
        EXPECT_EQ(docs.getServer().isValid(), c.coins != kAbsent) << c.name;
        if (c.coins != kAbsent) {
            EXPECT_EQ(serverValue("coins"), c.coins) << c.name;
        }
        EXPECT_EQ(docs.getServerDigest(), c.recorded) << c.name;
        // What the program holds goes up when its digest is not the server's; an absent one never.
        gSent.clear();
        ASSERT_TRUE(docs.submit()) << c.name;
        EXPECT_EQ(gSent.size(), c.coins != kAbsent && c.recorded.empty() ? 1u : 0u) << c.name;
        if (!gSent.empty()) {
            EXPECT_EQ(gSent[0].value, other) << c.name;
        }
    }
}

// The scripts meet an absent server document as an invalid element in both callbacks, the advisor
// records nothing in it, and the local file is still written.
TEST_F(ProfileDocumentsTest, AnAbsentServerProfileReachesTheScriptsInvalidAndIsNotUploaded) {
    ASSERT_TRUE(accept(serverBytes("coins", 7), ""));
    {
        const test::LogCapture log;
        EXPECT_FALSE(accept("0123456789", ""));
    }
    ASSERT_FALSE(docs.getServer().isValid());
    docs.getLocal().addInt("gold", 3);
    ASSERT_TRUE(docs.save());
    EXPECT_FALSE(docs.getServer().isValid());
    gSent.clear();
    docs.update(game::ProfileDocuments::kSubmitDelay);
    EXPECT_TRUE(gSent.empty());
    EXPECT_NE(documentsFile(game::ProfileDocuments::kFileName).find("gold"), std::string::npos);
    // The next document taken is held again.
    const std::string next = serverBytes("coins", 11);
    EXPECT_TRUE(accept(next, md5(next)));
    EXPECT_EQ(serverValue("coins"), 11);
}

// A server document whose next load would refuse it is not uploaded, with one line: the server
// keeps what it had when the held document came so from the server (taken with an older writer's
// arena field, saved again with the writer's own). Edits cannot grow one so: the edit past the
// document's bound is refused with its line, and what the edits made goes out.
TEST_F(ProfileDocumentsTest, AServerProfileItsNextLoadWouldRefuseIsNotUploaded) {
    const std::string taken = test::worstDictBytes(2100017);
    ASSERT_TRUE(accept(taken, md5(taken)));
    ASSERT_EQ(static_cast<plist::Array*>(docs.getServer().getElement())->getNumElems(), 350000u);
    docs.getServer().addDict("offer_for_advisor");
    {
        const std::string digest = docs.getServerDigest();
        ASSERT_FALSE(digest.empty());
        const test::LogCapture log;
        EXPECT_FALSE(docs.submit());
        EXPECT_TRUE(gSent.empty());
        EXPECT_EQ(log.countOf("\n"), 1u) << log.text();
        EXPECT_TRUE(log.contains("Couldn't save profile. The server profile: a binary document of "))
            << log.text();
        EXPECT_EQ(docs.getServerDigest(), digest);
        EXPECT_FALSE(docs.isUploading());
    }
    reloadLocal();
    plist::Elem server = docs.getServer();
    server.addInt("coins", 1);
    uint32_t added = 0;
    const test::LogCapture log;
    for (; added < 360000; ++added) {
        const char name[4] = {char(1 + added / 65025), char(1 + added / 255 % 255), char(1 + added % 255), 0};
        if (!server.addBool(name, true).isValid()) break;
    }
    EXPECT_LT(added, 360000u);
    EXPECT_EQ(log.countOf("\n"), 1u) << log.text();
    EXPECT_TRUE(log.contains("plist: an edit of the server profile is refused")) << log.text();
    EXPECT_TRUE(docs.submit());
    EXPECT_EQ(log.countOf("\n"), 1u) << log.text();
    ASSERT_EQ(gSent.size(), 1u);
    EXPECT_TRUE(accept(gSent[0].value, md5(gSent[0].value))) << "the next load takes what went out";
    EXPECT_EQ(docs.getServer().getNumElems(), added + 1);
}

// A refused submit is one report, the profile's own line with the door's figure; the same refusal
// of the same tree again (the exit submits twice) says nothing more, while the local file is written
// at each submit. A changed tree's refusal is said again.
TEST_F(ProfileDocumentsTest, ARefusedSubmitIsSaidOnceAsTheProfilesLineWithTheDoorsFigure) {
    const std::string taken = test::worstDictBytes(2100017);
    ASSERT_TRUE(accept(taken, md5(taken)));
    const char* const line = "Couldn't save profile. The server profile: a binary document of ";
    const test::LogCapture log;
    for (int submit = 1; submit <= 2; ++submit) {
        docs.getLocal().addInt("submit", submit);
        EXPECT_FALSE(docs.submit()) << submit;
        plist::Element* local =
            plist::load(documentsFile(game::ProfileDocuments::kFileName).data(),
                        uint32_t(documentsFile(game::ProfileDocuments::kFileName).size()));
        EXPECT_EQ(plist::Elem(local).getElement("submit").getInt(0), submit) << "the local file is written";
        plist::Element::release(local);
    }
    EXPECT_EQ(log.countOf(line), 1u) << log.text();
    EXPECT_EQ(log.countOf("\n"), 1u) << log.text();
    EXPECT_TRUE(log.contains(std::to_string(taken.size()) + " bytes would need ")) << log.text();
    EXPECT_TRUE(log.contains("heap bytes to load again, more than its load's " +
                             std::to_string(plist::loadBudgetOf(uint32_t(taken.size())))))
        << log.text();
    docs.getServer().removeElementAt(0);
    EXPECT_FALSE(docs.submit());
    EXPECT_EQ(log.countOf(line), 2u) << log.text();
    EXPECT_EQ(log.countOf("\n"), 2u) << log.text();
    EXPECT_TRUE(gSent.empty());
}

// The local document is held to its allowance of the profile documents' share, and the server
// document's door to the rest: a server document at that door's edge (2,416,575 Bools of 4-byte
// names, the dearest a byte where that room binds rather than eight bytes a byte of the document)
// is taken beside a local document whose figure is at its allowance's edge (Bools of 3-byte names
// in XML). Taken so, the local document takes no member more (one line), and its file keeps the
// edge. A file one member past the allowance, as an earlier version wrote and read it, is taken in
// a run that lends it its figure, and saved again; only a file past the share that version's load
// had too is kept aside.
TEST_F(ProfileDocumentsTest, AServerProfileTheDoorLetsOutIsTakenBesideALocalOneAtItsAllowance) {
    constexpr uint32_t kServerEdge = 2416575;
    // The most such members whose figure is within the allowance.
    const uint32_t kLocalEdge = [] {
        plist::Allocator* arena = new plist::Allocator(16384);
        plist::Element* root = plist::Element::create(plist::tDict, nullptr, arena);
        arena->release();
        arena->holdDocument(root, false, "the edge");
        arena->setDocumentRoom(game::ProfileDocuments::kLocalAllowance, plist::kMaxDocumentBytes);
        const test::LogCapture quiet;
        uint32_t count = 0;
        while (plist::Elem(root).addBool(test::dearest::nameOf(count, 3).c_str(), true).isValid())
            ++count;
        plist::Element::release(root);
        return count;
    }();
    const auto fill = [](plist::Elem dict, uint32_t from, uint32_t to, uint32_t nameLength) {
        for (uint32_t i = from; i < to; ++i)
            dict.addBool(test::dearest::nameOf(i, nameLength).c_str(), true);
    };
    const auto xmlOf = [](uint32_t count) {
        plist::Element* root = test::dearest::build({test::dearest::Leaf::boolean, 3}, count);
        uint32_t size = 0;
        void* bytes = plist::detail::writeDocument(root, false, &size);
        std::string out(static_cast<const char*>(bytes), size);
        kiv_free(bytes);
        plist::Element::release(root);
        return out;
    };
    const auto writeLocalFile = [](const std::string& bytes) {
        return file::writeData(file::stDocuments, game::ProfileDocuments::kFileName, file::Reader::Document,
                               bytes.data(), uint32_t(bytes.size()), false, false);
    };
    const std::string localEdge = xmlOf(kLocalEdge);
    ASSERT_TRUE(writeLocalFile(localEdge));
    {
        const test::LogCapture log;
        docs.loadLocal();
        EXPECT_EQ(log.countOf("\n"), 0u) << log.text();
    }
    docs.load();
    ASSERT_EQ(docs.getLocal().getNumElems(), kLocalEdge);
    EXPECT_GT(kLocalEdge, 100000u);
    EXPECT_LE(docs.getLocal().getElement()->getAllocator()->documentFigure().figure,
              game::ProfileDocuments::kLocalAllowance);
    EXPECT_EQ(docs.getLocalRoom(), game::ProfileDocuments::kLocalAllowance);
    {
        const test::LogCapture log;
        EXPECT_FALSE(docs.getLocal().addBool(test::dearest::nameOf(kLocalEdge, 3).c_str(), true).isValid());
        EXPECT_EQ(log.countOf("\n"), 1u) << log.text();
        EXPECT_TRUE(docs.submit());
        EXPECT_TRUE(docs.submit());
        EXPECT_EQ(log.countOf("\n"), 1u) << log.text();
    }
    EXPECT_TRUE(documentsFile(game::ProfileDocuments::kFileName) == localEdge) << "the file keeps the edge";
    // A file past the allowance, as an earlier version wrote and read it: taken in a run that lends
    // it the room it holds, said once; the server document has the rest, and the file goes out again.
    const std::string past = xmlOf(kLocalEdge + 1);
    ASSERT_TRUE(writeLocalFile(past));
    {
        const test::LogCapture log;
        docs.loadLocal();
        EXPECT_EQ(docs.getLocal().getNumElems(), kLocalEdge + 1);
        EXPECT_EQ(log.countOf("\n"), 1u) << log.text();
        EXPECT_TRUE(log.contains("more than its allowance of 16777216: this run lends it that room"))
            << log.text();
        const uint64_t figure = docs.getLocal().getElement()->getAllocator()->documentFigure().figure;
        EXPECT_GT(figure, game::ProfileDocuments::kLocalAllowance);
        EXPECT_EQ(docs.getLocalRoom(), figure);
        EXPECT_EQ(docs.getServerRoom(), ledger::shareOf(plist::Kept::profileDocuments) - figure);
        docs.load();
        const size_t loadLines = log.countOf("\n");
        EXPECT_TRUE(docs.submit());
        EXPECT_EQ(log.countOf("\n"), loadLines) << log.text() << "the submit says nothing";
    }
    EXPECT_TRUE(documentsFile(game::ProfileDocuments::kFileName) == past) << "saved as it was taken";
    EXPECT_TRUE(documentsFile("profile.plist.damaged.1") == "<none>");
    // Past the share of that version's load too (here documents' total of 5 MiB): kept aside.
    {
        ledger::_setTotal(ledger::kDocuments / 128);
        const test::LogCapture log;
        docs.loadLocal();
        ledger::_setTotal(0);
        EXPECT_EQ(docs.getLocal().getNumElems(), 0u);
        EXPECT_TRUE(
            log.contains("The local profile takes more than the profile documents' share, it is kept as"))
            << log.text();
        EXPECT_TRUE(documentsFile("profile.plist.damaged.1") == past) << "kept aside byte for byte";
    }
    ASSERT_TRUE(writeLocalFile(localEdge));
    reloadLocal();
    ASSERT_EQ(docs.getLocal().getNumElems(), kLocalEdge);

    // The server document's door: the edge goes out, one member more does not.
    plist::Element* server = test::dearest::build({test::dearest::Leaf::boolean, 4}, kServerEdge);
    uint32_t size = 0;
    void* bytes = plist::save(server, true, &size, plist::Kept::profileDocuments, docs.getServerRoom());
    ASSERT_NE(bytes, nullptr);
    const std::string edge(static_cast<const char*>(bytes), size);
    kiv_free(bytes);
    fill(plist::Elem(server), kServerEdge, kServerEdge + 1, 4);
    {
        const test::LogCapture log;
        bytes = plist::save(server, true, &size, plist::Kept::profileDocuments, docs.getServerRoom());
        EXPECT_EQ(bytes, nullptr);
        kiv_free(bytes);
    }
    plist::Element::release(server);
    // Taken beside the local document at its edge, and saved again to the same bytes.
    gSent.clear();
    ASSERT_TRUE(accept(edge, md5(edge)));
    EXPECT_EQ(docs.getServer().getNumElems(), kServerEdge);
    EXPECT_LE(ledger::charged(plist::Kept::profileDocuments), ledger::shareOf(plist::Kept::profileDocuments));
    const test::LogCapture log;
    EXPECT_TRUE(docs.submit());
    EXPECT_EQ(log.countOf("Couldn't save profile."), 0u) << log.text();
    EXPECT_TRUE(gSent.empty()) << "the server holds those bytes";
}

// Builds the members of a row: the container they go into (made lazily, as the row's members need
// a new one) and each member; false when the document refused it.
using AddMember = std::function<bool(plist::Elem doc, uint32_t i)>;

// A container at depth levels below the root, Dicts named "c" (or Arrays) all the way down.
plist::Elem chainTo(plist::Elem doc, uint32_t depth, bool dicts) {
    plist::Elem at = doc;
    for (uint32_t level = 1; level <= depth && at.isValid(); ++level)
        at = dicts ? at.addDict("c") : at.addArray("c");
    return at;
}

// Members at depth 255 named by one byte (escaped to six where it is a quote), 255 to a Dict at depth
// 254 named by three: the XML form's dearest a held byte.
AddMember deepNamed(test::dearest::Leaf leaf) {
    auto holder = std::make_shared<plist::Elem>();
    auto parent = std::make_shared<plist::Elem>();
    return [leaf, holder, parent](plist::Elem doc, uint32_t i) {
        if (i == 0) *holder = chainTo(doc, 253, true);
        if (i % 255 == 0) *parent = holder->addDict(test::dearest::nameOf(i / 255, 3).c_str());
        if (!parent->isValid()) return false;
        const std::string name = test::dearest::nameOf(i % 255, 1);
        const uint32_t before = parent->getNumElems();
        test::dearest::addLeaf(*parent, name.c_str(), leaf);
        return parent->getNumElems() == before + 1;
    };
}

// Unnamed members of an Array at depth 254 (the member itself at 255), or of the root for depth 0.
AddMember deepUnnamed(std::function<bool(plist::Elem array)> add, uint32_t depth) {
    auto array = std::make_shared<plist::Elem>();
    return [add, array, depth](plist::Elem doc, uint32_t i) {
        if (i == 0) *array = depth ? chainTo(doc, depth, false) : doc.addArray("a");
        return array->isValid() && add(*array);
    };
}

// Each row grows a document with the dearest members a byte of its form until one edit is refused
// by its figure (the element invalid, one line, the document as it was), then submits it: the
// figure after every edit is the one a walk counts afresh, the door finds the tree no dearer than
// it and lets it out, and its next load takes it. The rows of a loaded document start from the
// figure its load counted.
TEST_F(ProfileDocumentsTest, ADocumentGrownToItsRoomPassesItsDoorAndItsNextLoad) {
    using test::dearest::Leaf;
    const std::string smallLocal = test::plistBytes([](plist::Elem doc) {
        for (uint32_t i = 0; i < 2000; ++i)
            doc.addBool(test::dearest::nameOf(i, 3).c_str(), true);
    });
    std::string smallLocalXml;
    {
        plist::Element* root = plist::load(smallLocal.data(), uint32_t(smallLocal.size()));
        uint32_t size = 0;
        void* xml = plist::detail::writeDocument(root, false, &size);
        smallLocalXml.assign(static_cast<const char*>(xml), size);
        kiv_free(xml);
        plist::Element::release(root);
    }
    const auto quotes = [](plist::Elem array) {
        return array.addString(nullptr, std::string(100, '"').c_str()).isValid();
    };
    const auto lowest = [](plist::Elem array) { return array.addInt(nullptr, INT32_MIN).isValid(); };
    const auto emptyArray = [](plist::Elem array) { return array.addArray(nullptr).isValid(); };
    const auto boolean = [](plist::Elem array) { return array.addBool(nullptr, true).isValid(); };
    const auto emptyString = [](plist::Elem array) { return array.addString(nullptr, "").isValid(); };
    const auto rootBools = [](plist::Elem doc, uint32_t i) {
        return doc.addBool(("m" + test::dearest::nameOf(i, 3)).c_str(), true).isValid();
    };
    const struct {
        const char* name;
        bool server;
        const std::string* loaded; // the document as taken before the row grows it, or null
        AddMember add;
    } rows[] = {
        {"local: empty Dicts named by a byte at depth 255", false, nullptr, deepNamed(Leaf::emptyDict)},
        {"local: Bools named by a byte at depth 255", false, nullptr, deepNamed(Leaf::boolean)},
        {"local: empty Arrays at depth 255", false, nullptr, deepUnnamed(emptyArray, 254)},
        {"local: the lowest Int at depth 255", false, nullptr, deepUnnamed(lowest, 254)},
        {"local: Strings of 100 quotes", false, nullptr, deepUnnamed(quotes, 0)},
        {"local: Bools of 4-byte names", false, nullptr, rootBools},
        {"local, loaded: empty Dicts named by a byte at depth 255", false, &smallLocalXml,
         deepNamed(Leaf::emptyDict)},
        {"server: empty Dicts named by a byte at depth 255", true, nullptr, deepNamed(Leaf::emptyDict)},
        {"server: Bools in an Array", true, nullptr, deepUnnamed(boolean, 0)},
        {"server: empty Strings in an Array", true, nullptr, deepUnnamed(emptyString, 0)},
        {"server, loaded: empty Dicts named by a byte", true, &smallLocal, deepNamed(Leaf::emptyDict)},
    };
    constexpr uint32_t kLimit = 2000000; // far past any room
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        if (row.loaded && !row.server) {
            ASSERT_TRUE(file::writeData(file::stDocuments, game::ProfileDocuments::kFileName,
                                        file::Reader::Document, row.loaded->data(),
                                        uint32_t(row.loaded->size()), false, false));
        } else {
            file::remove(file::stDocuments, game::ProfileDocuments::kFileName);
        }
        reloadLocal();
        if (row.loaded && row.server) {
            ASSERT_TRUE(accept(*row.loaded, md5(*row.loaded)));
        }
        plist::Elem doc = row.server ? docs.getServer() : docs.getLocal();
        const plist::Allocator* arena = doc.getElement()->getAllocator();
        EXPECT_EQ(arena->documentFigure(), plist::figureOf(doc.getElement(), row.server))
            << "counted at load";
        uint32_t added = 0;
        {
            const test::LogCapture log;
            const test::AssertCapture reports;
            while (added < kLimit && row.add(doc, added))
                ++added;
            EXPECT_LT(added, kLimit);
            EXPECT_EQ(log.countOf("\n"), 1u) << log.text();
            EXPECT_TRUE(log.contains(row.server ? "plist: an edit of the server profile is refused"
                                                : "plist: an edit of the local profile is refused"))
                << log.text();
            EXPECT_EQ(reports.count(), 0u);
        }
        const plist::SaveFigure figure = arena->documentFigure();
        EXPECT_EQ(figure, plist::figureOf(doc.getElement(), row.server));
        const uint64_t room = row.server ? docs.getServerRoom() : docs.getLocalRoom();
        EXPECT_LE(figure.figure, std::min(room, plist::loadBudgetOf(uint32_t(figure.sizeLow))));
        uint32_t size = 0;
        void* bytes = plist::detail::writeDocument(doc.getElement(), row.server, &size);
        const plist::ReloadCost cost =
            plist::reloadCost(doc.getElement(), row.server, size, plist::Kept::profileDocuments, room);
        kiv_free(bytes);
        EXPECT_TRUE(cost.loads) << plist::refusalText(cost);
        EXPECT_LE(cost.wanted, figure.figure);
        std::printf("[ figures  ] %s: %u members, figure %llu of a room of %llu, the door's %llu (%.2f)\n",
                    row.name, added, (unsigned long long)figure.figure, (unsigned long long)room,
                    (unsigned long long)cost.wanted, double(figure.figure) / double(cost.wanted));
        gSent.clear();
        {
            const test::LogCapture log;
            EXPECT_TRUE(docs.submit());
            EXPECT_EQ(log.countOf("Couldn't save profile."), 0u) << log.text();
        }
        if (row.server) {
            ASSERT_EQ(gSent.size(), 1u);
            const std::string sent = gSent[0].value;
            ASSERT_TRUE(accept(sent, md5(sent))) << "the next load takes what was sent";
            EXPECT_EQ(docs.getServer().getElement()->getAllocator()->documentFigure(), figure);
        } else {
            const std::string saved = documentsFile(game::ProfileDocuments::kFileName);
            plist::Element* again =
                plist::load(saved.data(), uint32_t(saved.size()), plist::Kept::profileDocuments,
                            game::ProfileDocuments::kLocalAllowance);
            EXPECT_NE(again, nullptr) << "the next load takes what was saved";
            EXPECT_EQ(plist::lastLoadCharge(), cost.charge);
            plist::Element::release(again);
        }
    }
}

// An edit past the room is refused whole, in the local document as in the server's: the value a
// name held stays, the element is invalid, the first refusal one line and the later ones quiet; a
// removal is taken, and so is a replacement no longer than its namesake (the run counter).
TEST_F(ProfileDocumentsTest, AnEditPastTheRoomIsRefusedAndARemovalOrAReplacementNoLongerTaken) {
    for (const bool server : {false, true}) {
        SCOPED_TRACE(server ? "server" : "local");
        reloadLocal();
        plist::Elem doc = server ? docs.getServer() : docs.getLocal();
        doc.addInt("runs", 7);
        doc.addString("note", "kept");
        // The server's room follows its binary form: Bools in an Array reach it before the share.
        const plist::Elem bools = doc.addArray("a");
        const test::LogCapture log;
        for (uint32_t i = 0;
             server ? bools.addBool(nullptr, true).isValid()
                    : doc.addBool(("m" + test::dearest::nameOf(i, 3)).c_str(), true).isValid();
             ++i) {
        }
        EXPECT_EQ(log.countOf("\n"), 1u) << log.text();
        const uint32_t members = doc.getNumElems();
        const std::string large(300u << 10, '"');
        EXPECT_FALSE(doc.addString("note", large.c_str()).isValid());
        EXPECT_FALSE(doc.addData("note", large.data(), uint32_t(large.size())).isValid());
        EXPECT_EQ(log.countOf("\n"), 1u) << log.text();
        EXPECT_STREQ(doc.getElement("note").getString(""), "kept");
        EXPECT_EQ(doc.getNumElems(), members);
        const plist::SaveFigure before = doc.getElement()->getAllocator()->documentFigure();
        EXPECT_TRUE(doc.addInt("runs", 8).isValid()) << "the counter's replacement";
        EXPECT_EQ(doc.getElement("runs").getInt(0), 8);
        EXPECT_TRUE(doc.addString("note", "kep").isValid()) << "a shorter text";
        doc.removeElement("note");
        EXPECT_LT(doc.getElement()->getAllocator()->documentFigure().figure, before.figure);
        EXPECT_EQ(log.countOf("\n"), 1u) << log.text();
        EXPECT_TRUE(docs.submit());
        EXPECT_EQ(log.countOf("Couldn't save profile."), 0u) << log.text();
    }
}

// A server profile saved by another writer of the binary form (an arena field of 40: each table
// and name rounded to 8) is saved again to the same bytes: unchanged, it is not uploaded again.
TEST_F(ProfileDocumentsTest, AnUnchangedServerProfileFromAnotherWriterIsNotUploadedAgain) {
    const std::string held("SAS3_PBH\x28\0\0\0\x06\x02\0\0\0\x02"
                           "ab\x01\x01\0\0\0\x04"
                           "cdef\x01\x02\0\0\0",
                           35);
    ASSERT_TRUE(accept(held, md5(held)));
    EXPECT_EQ(serverValue("cdef"), 2);
    ASSERT_TRUE(docs.submit());
    EXPECT_TRUE(gSent.empty()) << "an unchanged profile went up again";
    EXPECT_EQ(docs.getServerDigest(), md5(held));
}

// The digest goes out only once the server took the document; it is recorded once the server took
// both. A failed half leaves the digest unknown until the retry has sent the whole upload again.
TEST_F(ProfileDocumentsTest, TheDigestFollowsTheDocumentAndIsRecordedWhenBothAreTaken) {
    using Half = game::ProfileDocuments::UploadHalf;
    const int kNotSent = -1;
    const struct {
        const char* name;
        int profileStatus, digestStatus;
        Half failed;
    } cases[] = {
        {"both served", sCompleted, sCompleted, Half::uhNone},
        {"document refused", sFailed, kNotSent, Half::uhProfile},
        {"document timed out", sConnectionTimeout, kNotSent, Half::uhProfile},
        {"digest lost", sCompleted, sConnectionError, Half::uhDigest},
    };
    int coins = 100;
    for (const auto& c : cases) {
        gSent.clear();
        docs.getServer().addInt("coins", ++coins);
        ASSERT_TRUE(docs.submit()) << c.name;
        ASSERT_EQ(gSent.size(), 1u) << c.name;
        EXPECT_EQ(gSent[0].key, "profileServer") << c.name;
        // Nothing is known of the server's copy while the answers are out.
        const std::string before = docs.getServerDigest();
        finish(gSent[0].handle, c.profileStatus);
        EXPECT_EQ(docs.getServerDigest(), c.failed == Half::uhProfile ? "" : before) << c.name;
        ASSERT_EQ(gSent.size(), c.digestStatus == kNotSent ? 1u : 2u) << c.name;
        if (c.digestStatus != kNotSent) {
            EXPECT_EQ(gSent[1].key, "profileServerMD5") << c.name;
            EXPECT_EQ(gSent[1].value, md5(gSent[0].value)) << c.name;
            finish(gSent[1].handle, c.digestStatus);
        }
        const bool recorded = c.failed == Half::uhNone;
        EXPECT_EQ(docs.getServerDigest(), recorded ? md5(gSent[0].value) : "") << c.name;
        EXPECT_EQ(docs.getFailedHalf(), c.failed) << c.name;
        EXPECT_FLOAT_EQ(docs.getSubmitTimer(), recorded ? 0.0f : game::ProfileDocuments::kRetryDelay)
            << c.name;
        EXPECT_FALSE(docs.isUploading()) << c.name;

        // A failed upload goes out again, whole, once the retry delay has passed; a good one does not.
        const size_t sent = gSent.size();
        docs.update(game::ProfileDocuments::kRetryDelay);
        EXPECT_EQ(gSent.size(), sent + (recorded ? 0 : 1)) << c.name;
        if (!recorded) {
            EXPECT_EQ(gSent.back().value, gSent[0].value) << c.name; // the same document
            finish(gSent[sent].handle, sCompleted);
            ASSERT_EQ(gSent.size(), sent + 2) << c.name;
            finish(gSent[sent + 1].handle, sCompleted);
            EXPECT_EQ(docs.getServerDigest(), md5(gSent[0].value)) << c.name;
            EXPECT_EQ(docs.getFailedHalf(), Half::uhNone) << c.name;
        }
    }
}

TEST_F(ProfileDocumentsTest, RequestsThatCannotBeMadeAreRetried) {
    docs.getServer().addInt("coins", 1);
    gRefuse = true;
    ASSERT_TRUE(docs.submit());
    EXPECT_STREQ(docs.getServerDigest(), "");
    EXPECT_FLOAT_EQ(docs.getSubmitTimer(), game::ProfileDocuments::kRetryDelay);
    gRefuse = false;
    docs.update(game::ProfileDocuments::kRetryDelay);
    ASSERT_EQ(gSent.size(), 1u);
    finish(gSent[0].handle, sCompleted);
    ASSERT_EQ(gSent.size(), 2u);
    finish(gSent[1].handle, sCompleted);
    EXPECT_EQ(docs.getServerDigest(), md5(gSent[0].value));
    // Unchanged: the local file is written, nothing is sent.
    ASSERT_TRUE(docs.submit());
    EXPECT_EQ(gSent.size(), 2u);
}

// A request deleted without an answer leaves no handle behind: the upload counts as failed, an
// answer at its address is another request's, and the same document goes out again.
TEST_F(ProfileDocumentsTest, AnUploadDroppedWithoutAnAnswerIsSentAgain) {
    for (int dropped : {0, 1}) {
        SCOPED_TRACE(dropped);
        gSent.clear();
        gDropped.clear();
        docs.getServer().removeElement("coins");
        docs.getServer().addInt("coins", 200 + dropped);
        ASSERT_TRUE(docs.submit());
        if (dropped == 1) finish(gSent[0].handle, sCompleted); // the digest is out
        ASSERT_EQ(gSent.size(), size_t(dropped + 1));
        gDropped.push_back(gSent[size_t(dropped)].handle);
        docs.update(0.0f);
        EXPECT_FALSE(docs.isUploading());
        EXPECT_STREQ(docs.getServerDigest(), "");
        EXPECT_FLOAT_EQ(docs.getSubmitTimer(), game::ProfileDocuments::kRetryDelay);
        finish(gSent[size_t(dropped)].handle, sCompleted);
        EXPECT_STREQ(docs.getServerDigest(), "");
        // The same document again: not skipped as on its way.
        gDropped.clear();
        const size_t sent = gSent.size();
        docs.update(game::ProfileDocuments::kRetryDelay);
        ASSERT_EQ(gSent.size(), sent + 1);
        EXPECT_EQ(gSent[sent].value, gSent[0].value);
        finish(gSent[sent].handle, sCompleted);
        ASSERT_EQ(gSent.size(), sent + 2);
        finish(gSent[sent + 1].handle, sCompleted);
        EXPECT_EQ(docs.getServerDigest(), md5(gSent[0].value));
    }
}

TEST_F(ProfileDocumentsTest, SavesWithinTheDelayMakeOneUpload) {
    ASSERT_TRUE(docs.save());
    docs.update(0.5f);
    ASSERT_TRUE(docs.save());
    docs.update(0.9f);
    EXPECT_TRUE(gSent.empty());
    docs.update(0.2f);
    EXPECT_EQ(gSent.size(), 1u); // the document; its digest follows its answer
    docs.update(5.0f);
    EXPECT_EQ(gSent.size(), 1u);
}

TEST_F(ProfileDocumentsTest, OnlyTheOwnAndAttackModesTouchTheProfiles) {
    const struct {
        const char* name;
        pd::ModeType mode;
        bool acts;
    } cases[] = {
        {"own", pd::MODE_OWN, true},
        {"attack", pd::MODE_ATTACK, true},
        {"guest", pd::MODE_GUEST, false},
        {"replay", pd::MODE_REPLAY, false},
        {"developer", pd::MODE_DEVELOPER, false},
    };
    ASSERT_TRUE(run("saved = 0 function onSaveProfile(p) saved = saved + 1 end"));
    for (const auto& c : cases) {
        current(c.mode);
        file::remove(file::stDocuments, game::ProfileDocuments::kFileName);
        gSent.clear();
        ASSERT_TRUE(run("saved = 0"));
        EXPECT_EQ(docs.save(), c.acts) << c.name;
        EXPECT_EQ(docs.submit(), c.acts) << c.name;
        EXPECT_EQ(eval("saved"), c.acts ? "1" : "0") << c.name;
        docs.waitForLocalFile();
        EXPECT_EQ(file::isExists(file::stDocuments, game::ProfileDocuments::kFileName), c.acts) << c.name;
    }
}

TEST_F(ProfileDocumentsTest, ADamagedLocalFileIsKeptAndTheGameGoesOnWithAnEmptyOne) {
    const std::string damaged = "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>launches</key>";
    ASSERT_TRUE(file::writeData(file::stDocuments, game::ProfileDocuments::kFileName, file::Reader::Document,
                                damaged.data(), uint32_t(damaged.size()), true, false));
    reloadLocal();
    ASSERT_TRUE(docs.getLocal().isValid());
    EXPECT_EQ(docs.getLocal().getNumElems(), 0u);
    EXPECT_EQ(documentsFile("profile.plist.damaged.1"), damaged);

    docs.getLocal().addInt("launches", 3);
    ASSERT_TRUE(docs.submit());
    reloadLocal();
    EXPECT_EQ(docs.getLocal().getElement("launches").getInt(0), 3);
    EXPECT_EQ(documentsFile("profile.plist.damaged.1"), damaged);
}

// Each damage is kept, the three newest at most; the next damage does not overwrite the last.
TEST_F(ProfileDocumentsTest, DamagedFilesKeepTheirThreeNewestCopies) {
    for (int damage = 1; damage <= 5; ++damage) {
        const std::string bytes =
            "<plist version=\"1.0\"><dict><key>damage" + std::to_string(damage) + "</key>";
        ASSERT_TRUE(file::writeData(file::stDocuments, game::ProfileDocuments::kFileName,
                                    file::Reader::Document, bytes.data(), uint32_t(bytes.size()), true,
                                    false));
        reloadLocal();
        ASSERT_TRUE(docs.submit()); // replaces the damaged file
        docs.waitForLocalFile();
    }
    const struct {
        const char* name;
        const char* damage;
    } copies[] = {
        {"profile.plist.damaged.1", "damage3"},
        {"profile.plist.damaged.2", "damage4"},
        {"profile.plist.damaged.3", "damage5"},
        {"profile.plist.damaged.4", "<none>"},
    };
    for (const auto& c : copies) {
        const std::string bytes = documentsFile(c.name);
        EXPECT_NE(bytes.find(c.damage), std::string::npos) << c.name << ": " << bytes;
    }
}

// A damaged file that cannot be copied aside is reported and stays as it is for this run.
TEST_F(ProfileDocumentsTest, ADamagedFileThatCannotBeCopiedIsNotReplaced) {
    for (int i = 1; i <= game::ProfileDocuments::kMaxDamagedCopies; ++i) {
        // Folders in the copies' places, not empty: none of them can go.
        const std::string folder = "profile.plist.damaged." + std::to_string(i);
        ASSERT_TRUE(file::createDirectory(file::stDocuments, folder.c_str()));
        ASSERT_TRUE(file::writeData(file::stDocuments, (folder + "/x").c_str(), file::Reader::Document, "x",
                                    1, true, false));
    }
    const std::string damaged = "<plist version=\"1.0\"><dict><key>launches</key>";
    ASSERT_TRUE(file::writeData(file::stDocuments, game::ProfileDocuments::kFileName, file::Reader::Document,
                                damaged.data(), uint32_t(damaged.size()), true, false));
    {
        test::LogCapture log;
        reloadLocal();
        EXPECT_TRUE(log.contains("could not be copied aside")) << log.text();
    }
    docs.getLocal().addInt("launches", 1);
    ASSERT_TRUE(docs.submit());
    EXPECT_EQ(documentsFile(game::ProfileDocuments::kFileName), damaged);
}

TEST_F(ProfileDocumentsTest, ASubmitRightAfterAnotherLeavesTheSecondDocumentOnDisk) {
    const auto submitLaunches = [this](int launches) {
        docs.getLocal().removeElement("launches");
        docs.getLocal().addInt("launches", launches);
        return docs.submit();
    };
    for (int launches : {1, 2, 3})
        ASSERT_TRUE(submitLaunches(launches));
    const std::string bytes = documentsFile(game::ProfileDocuments::kFileName);
    plist::Element* written = plist::load(bytes.data(), uint32_t(bytes.size()));
    ASSERT_NE(written, nullptr);
    EXPECT_EQ(plist::Elem(written).getElement("launches").getInt(0), 3);
    plist::Element::release(written);
    // Loading waits for the file as well.
    ASSERT_TRUE(submitLaunches(4));
    reloadLocal();
    EXPECT_EQ(docs.getLocal().getElement("launches").getInt(0), 4);
}

// A save or submit meets only what the scripts loaded for the documents held now. A new game's
// start and a local document read again clear both marks: no script save callback runs, no file is
// written and nothing is uploaded, with one line over the exit's save and two submits. A server
// document taken since the load clears its own mark: the local document is saved by itself.
TEST_F(ProfileDocumentsTest, ADocumentIsSavedOnlyAfterTheScriptsLoadedTheOneHeldNow) {
    ASSERT_TRUE(run("calls = {} "
                    "function onSaveProfile(p) calls[#calls + 1] = 'local' end "
                    "function onSaveProfileServer(p) calls[#calls + 1] = 'server' end"));
    const std::string held = serverBytes("coins", 7);
    const struct {
        const char* name;
        std::function<void()> replace;
        const char* saved; // the script save callbacks called
        bool fileWritten;
        const char* line; // said once, or null
    } cases[] = {
        {"loaded", [] {}, "local;server", true, nullptr},
        {"a new game's start", [this] { docs.forgetLoad(); }, "", false,
         "The profiles are not saved: the game has not loaded them"},
        {"the local document read again", [this] { docs.loadLocal(); }, "", false,
         "The profiles are not saved: the game has not loaded them"},
        {"a new server document taken",
         [this] {
             const std::string next = serverBytes("coins", 9);
             ASSERT_TRUE(docs.setServerProfile(next.data(), uint32_t(next.size()), md5(next).c_str()));
         },
         "local", true, "The server profile is not saved: the game has not loaded it"},
    };
    for (const auto& c : cases) {
        reloadLocal();
        ASSERT_TRUE(accept(held, md5(held))) << c.name;
        c.replace();
        docs.getServer().addInt("edited", 1);
        clearCalls();
        file::remove(file::stDocuments, game::ProfileDocuments::kFileName);
        gSent.clear();
        const test::LogCapture log;
        const bool any = c.fileWritten;
        EXPECT_EQ(docs.save(), any) << c.name;
        docs.submit();
        docs.submit();
        EXPECT_EQ(calls(), c.saved) << c.name;
        docs.waitForLocalFile();
        EXPECT_EQ(file::isExists(file::stDocuments, game::ProfileDocuments::kFileName), c.fileWritten)
            << c.name;
        EXPECT_EQ(gSent.size(), c.line ? 0u : 1u) << c.name << ": nothing unloaded goes up";
        if (c.line) {
            EXPECT_EQ(log.countOf(c.line), 1u) << c.name << ": " << log.text();
            EXPECT_EQ(log.countOf("\n"), 1u) << c.name << ": " << log.text();
        }
        // The next load marks them again.
        docs.load();
        clearCalls();
        EXPECT_TRUE(docs.save()) << c.name;
        EXPECT_EQ(calls(), "local;server") << c.name;
    }
}

// Each document is saved by itself: a local document past its door (its edits' bound lifted, as no
// bound held it) is not written, and the server document still goes up; a server document past its
// door (the share shrunk under it, leaving it no room) is not uploaded, and the local file is still
// written. Each refusal is its own line, once over two submits.
// A document is marked loaded only when its own load callback succeeded: one that raises an error
// leaves its document unsaved (no script save of it, its stored bytes kept, one line) while the
// other goes on by itself, until a later load of it succeeds. A callback the scripts do not define
// counts as succeeded.
TEST_F(ProfileDocumentsTest, ADocumentWhoseLoadCallbackFailedIsNotSavedAndTheOtherIs) {
    const std::string held = serverBytes("progress", 5);
    const struct {
        const char* name;
        const char* scripts; // the load callbacks
        bool localSaved, serverSaved;
        const char* line; // the load's one line, or null
    } cases[] = {
        {"the server's load raises", "function onLoadProfileServer(p) error('no progress') end", true, false,
         "the scripts' load of the server profile failed: it is not saved until a load of it succeeds"},
        {"the local load raises", "function onLoadProfile(p) error('no settings') end", false, true,
         "the scripts' load of the local profile failed: it is not saved until a load of it succeeds"},
        {"both raise",
         "function onLoadProfile(p) error('x') end function onLoadProfileServer(p) error('y') end", false,
         false,
         "the scripts' load of both profiles failed: they are not saved until a load of them succeeds"},
        {"neither is defined", "", true, true, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(run(std::string("onLoadProfile = nil onLoadProfileServer = nil calls = {} "
                                    "function onSaveProfile(p) calls[#calls + 1] = 'local' "
                                    "p:addInt('saved', 1) end "
                                    "function onSaveProfileServer(p) calls[#calls + 1] = 'server' "
                                    "p:addInt('progress', 0) end ") +
                        c.scripts));
        docs.waitForLocalFile();
        file::remove(file::stDocuments, game::ProfileDocuments::kFileName);
        docs.loadLocal();
        ASSERT_TRUE(docs.setServerProfile(held.data(), uint32_t(held.size()), md5(held).c_str()));
        gSent.clear();
        {
            const test::LogCapture log;
            docs.load();
            if (c.line) EXPECT_EQ(log.countOf(c.line), 1u) << log.text();
            EXPECT_TRUE(docs.save() || !(c.localSaved || c.serverSaved));
            docs.submit();
            docs.submit();
            if (c.line) {
                EXPECT_EQ(log.countOf("The profiles are loaded for the game"), 1u) << log.text();
                EXPECT_EQ(log.countOf("not saved"), 1u) << "said once: " << log.text();
            }
        }
        std::string expected = c.localSaved ? "local" : "";
        if (c.serverSaved) expected += expected.empty() ? "server" : ";server";
        EXPECT_EQ(calls(), expected);
        docs.waitForLocalFile();
        EXPECT_EQ(file::isExists(file::stDocuments, game::ProfileDocuments::kFileName), c.localSaved);
        EXPECT_EQ(gSent.size(), c.serverSaved ? 1u : 0u) << "the server keeps its progress 5";
        EXPECT_EQ(serverValue("progress"), c.serverSaved ? 0 : 5);
        // A later load that succeeds marks it again.
        ASSERT_TRUE(run("onLoadProfile = nil onLoadProfileServer = nil calls = {}"));
        docs.load();
        EXPECT_TRUE(docs.save());
        EXPECT_EQ(calls(), "local;server");
    }
}

TEST_F(ProfileDocumentsTest, ARefusalOfOneDocumentNeverStopsTheOthersSave) {
    const struct {
        const char* name;
        bool localRefused;
        const char* line;
    } rows[] = {
        {"the local document refused", true, "Couldn't save profile. The local profile: an XML document of "},
        {"the server document refused", false,
         "Couldn't save profile. The server profile: a binary document of "},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        file::remove(file::stDocuments, game::ProfileDocuments::kFileName);
        reloadLocal();
        gSent.clear();
        if (row.localRefused) {
            docs.getLocal().getElement()->getAllocator()->setDocumentRoom(UINT64_MAX, UINT64_MAX);
            for (uint32_t i = 0; i < 262145; ++i)
                docs.getLocal().addBool(test::dearest::nameOf(i, 3).c_str(), true);
        } else {
            docs.getLocal().addInt("launches", 2);
        }
        docs.getServer().addInt("coins", 5);
        {
            const test::LogCapture log;
            if (!row.localRefused) ledger::_setTotal(ledger::kDocuments / 8);
            EXPECT_FALSE(docs.submit());
            EXPECT_FALSE(docs.submit());
            ledger::_setTotal(0);
            EXPECT_EQ(log.countOf(row.line), 1u) << log.text();
            EXPECT_EQ(log.countOf("\n"), 1u) << log.text();
        }
        if (row.localRefused) {
            ASSERT_EQ(gSent.size(), 1u) << "the server document goes up beside the refused local one";
            EXPECT_EQ(gSent[0].key, "profileServer");
            EXPECT_EQ(documentsFile(game::ProfileDocuments::kFileName), "<none>") << "no file written";
        } else {
            EXPECT_TRUE(gSent.empty()) << "the refused server document stays on the server";
            plist::Element* saved = nullptr;
            const std::string bytes = documentsFile(game::ProfileDocuments::kFileName);
            saved = plist::load(bytes.data(), uint32_t(bytes.size()));
            EXPECT_EQ(plist::Elem(saved).getElement("launches").getInt(0), 2) << "the local file is written";
            plist::Element::release(saved);
        }
    }
}

// An upload that failed is not sent again once the server sent a new document: neither its retry
// nor the exit's last attempt replaces the server's new copy with the one the program held before.
TEST_F(ProfileDocumentsTest, AFailedUploadOfAReplacedDocumentIsNotSentAgain) {
    docs.getServer().addInt("coins", 1);
    gRefuse = true;
    ASSERT_TRUE(docs.submit());
    ASSERT_EQ(docs.getFailedHalf(), game::ProfileDocuments::uhProfile);
    gRefuse = false;
    const std::string next = serverBytes("coins", 9);
    ASSERT_TRUE(docs.setServerProfile(next.data(), uint32_t(next.size()), md5(next).c_str()));
    EXPECT_EQ(docs.getFailedHalf(), game::ProfileDocuments::uhNone);
    docs.update(game::ProfileDocuments::kRetryDelay);
    docs.finishUpload(game::ProfileDocuments::kExitWait);
    EXPECT_TRUE(gSent.empty());
}

} // namespace profile_documents_test
