/*
 * Checks how news, private messages, the message of the day and agreements are parsed from wire
 * bytes, and which text, image or link is then chosen from them. Small builders create messages
 * with their required fields set, and each test alters its own copy, so no test depends on another
 * or on the order of running. Parsing tests serialise such a message, or assemble raw fields by
 * number where the generated setters cannot express the input, and pass the bytes through the wire
 * helpers. Selection tests skip the bytes and call the rule functions directly on built messages,
 * mostly from tables of inputs and expected results.
 */
#include "proto/news.pb.h"
#include "sources/gameapi/protocol/rules/gdpr_rules.h"
#include "sources/gameapi/protocol/rules/localisations_rules.h"
#include "sources/gameapi/protocol/rules/news_rules.h"
#include "tests/sources/gameapi/protocol/protocol_wire_test_util.h"

#include <gtest/gtest.h>

namespace news_rules_test {

using namespace game_logic::news;
using namespace gameAPI;
using wire::Bytes;

namespace {

// The rule functions take a language as one of these numbers, while entries inside the messages
// name it with a string such as "russian". The per-language tests depend on the two agreeing:
// kRussian has to select entries marked "russian", so a changed number here would select another
// language's entry or the default text.
constexpr int32_t kEnglish = 0;
constexpr int32_t kRussian = 1;
constexpr int32_t kGerman = 2;
constexpr int32_t kFrench = 3;

// Sets the fields that RequiredFields lists for a news item and leaves the images and localised
// lists empty. The result therefore serialises and parses as it stands, and a lookup by language
// can only return the default title or text until a test adds entries.
News newsItem(const char* id, uint32_t publish, uint32_t expire) {
    News m;
    m.set_news_id(id);
    m.set_publish_time(publish);
    m.set_expire_time(expire);
    m.mutable_title()->set_text("Default title");
    m.mutable_message()->set_text("Default text");
    return m;
}

// A null language leaves the localisation field unset, which differs on the wire from a field set
// to an empty string. TitlesPerLanguage uses this for an entry that belongs to no language.
void addTitle(News* news, const char* language, const char* text) {
    Title* title = news->add_localized_titles();
    title->set_text(text);
    if (language) title->set_localisation(language);
}

// The returned image belongs to the news item, so it must not be deleted or used after that item
// is gone.
Image* addImage(News* news, ImageType type, const std::string& url) {
    Image* image = news->add_images();
    image->set_image_type(type);
    image->set_url(url);
    return image;
}

// The default text holds the player name pattern on purpose: a later test relies on it to show
// that the pattern stays untouched in default text and is replaced only in localised text.
PrivateMessage privateMessage() {
    PrivateMessage m;
    m.set_message_id("m1");
    m.set_date(5);
    m.mutable_title()->set_text("Hi");
    m.mutable_message()->set_text("Hello %player_name%");
    return m;
}

MessageOfTheDay motd() {
    MessageOfTheDay m;
    m.mutable_message()->set_text("motd");
    m.set_show_interval(60);
    return m;
}

// Puts exactly one element into each repeated field, because the lambdas in RequiredFields reach
// into index 0 of every list. Removing an element here would make those accesses invalid.
NewsServiceResponse fullAnswer() {
    NewsServiceResponse m;
    News* news = m.add_news();
    *news = newsItem("n1", 10, 20);
    addImage(news, DOUBLE_RESOLUTION, "http://x/a.png");
    addTitle(news, "russian", "Заголовок");
    // The localised entries added here without a localisation still form a complete message, since
    // only their text is among the required fields.
    news->add_localized_messages()->set_text("Text");
    *m.add_private_messages() = privateMessage();
    m.mutable_private_messages(0)->add_localized_titles()->set_text("T");
    m.mutable_private_messages(0)->add_localized_messages()->set_text("M");
    *m.mutable_message_of_the_day() = motd();
    m.mutable_message_of_the_day()->add_localized_messages()->set_text("L");
    return m;
}

Gdpr agreement() {
    Gdpr m;
    m.set_gdpr_id(7);
    m.set_effective_timestamp(100);
    m.set_agreement_type(PRIVACY_POLICY);
    m.set_version("1.0");
    m.set_name("Privacy");
    m.set_agreement_text("Default agreement");
    return m;
}

// Like the full answer, this holds one agreement with one localised name and one localised text,
// so that each index 0 used in RequiredFields exists.
GdprList gdprList() {
    GdprList m;
    *m.add_gdprs() = agreement();
    m.mutable_gdprs(0)->add_localized_names()->set_name("Datenschutz");
    m.mutable_gdprs(0)->add_localized_agreement_texts()->set_agreement_text("Text");
    m.set_showed_timestamp(1000);
    m.set_accept_finish_timestamp(2000);
    return m;
}

} // namespace

// Each entry joins the path of a field, a complete message and a lambda that clears that one
// field. Path and lambda must name the same field, and the starting message must be complete,
// otherwise a failure could come from some other missing field. A new required field needs an
// entry here and a value in the matching builder.
TEST(News, RequiredFields) {
    const NewsServiceResponse answer = fullAnswer();
    const GdprList list = gdprList();
    const wire::RequiredField fields[] = {
        wire::required<NewsServiceResponse>(
            "news.0.news_id", answer, [](NewsServiceResponse* m) { m->mutable_news(0)->clear_news_id(); }),
        wire::required<NewsServiceResponse>(
            "news.0.publish_time", answer,
            [](NewsServiceResponse* m) { m->mutable_news(0)->clear_publish_time(); }),
        wire::required<NewsServiceResponse>(
            "news.0.expire_time", answer,
            [](NewsServiceResponse* m) { m->mutable_news(0)->clear_expire_time(); }),
        wire::required<NewsServiceResponse>(
            "news.0.title", answer, [](NewsServiceResponse* m) { m->mutable_news(0)->clear_title(); }),
        wire::required<NewsServiceResponse>(
            "news.0.title.text", answer,
            [](NewsServiceResponse* m) { m->mutable_news(0)->mutable_title()->clear_text(); }),
        wire::required<NewsServiceResponse>(
            "news.0.message", answer, [](NewsServiceResponse* m) { m->mutable_news(0)->clear_message(); }),
        wire::required<NewsServiceResponse>(
            "news.0.message.text", answer,
            [](NewsServiceResponse* m) { m->mutable_news(0)->mutable_message()->clear_text(); }),
        wire::required<NewsServiceResponse>(
            "news.0.images.0.image_type", answer,
            [](NewsServiceResponse* m) { m->mutable_news(0)->mutable_images(0)->clear_image_type(); }),
        wire::required<NewsServiceResponse>(
            "news.0.images.0.url", answer,
            [](NewsServiceResponse* m) { m->mutable_news(0)->mutable_images(0)->clear_url(); }),
        wire::required<NewsServiceResponse>(
            "news.0.localized_titles.0.text", answer,
            [](NewsServiceResponse* m) { m->mutable_news(0)->mutable_localized_titles(0)->clear_text(); }),
        wire::required<NewsServiceResponse>(
            "news.0.localized_messages.0.text", answer,
            [](NewsServiceResponse* m) { m->mutable_news(0)->mutable_localized_messages(0)->clear_text(); }),
        wire::required<NewsServiceResponse>(
            "private_messages.0.message_id", answer,
            [](NewsServiceResponse* m) { m->mutable_private_messages(0)->clear_message_id(); }),
        wire::required<NewsServiceResponse>(
            "private_messages.0.date", answer,
            [](NewsServiceResponse* m) { m->mutable_private_messages(0)->clear_date(); }),
        wire::required<NewsServiceResponse>(
            "private_messages.0.title", answer,
            [](NewsServiceResponse* m) { m->mutable_private_messages(0)->clear_title(); }),
        wire::required<NewsServiceResponse>(
            "private_messages.0.message", answer,
            [](NewsServiceResponse* m) { m->mutable_private_messages(0)->clear_message(); }),
        wire::required<NewsServiceResponse>("private_messages.0.localized_titles.0.text", answer,
                                            [](NewsServiceResponse* m) {
                                                // Clears the text inside the localised entry but
                                                // keeps the entry itself. Removing the whole entry
                                                // would prove nothing, because an empty list is
                                                // valid.
                                                m->mutable_private_messages(0)
                                                    ->mutable_localized_titles(0)
                                                    ->clear_text();
                                            }),
        wire::required<NewsServiceResponse>("private_messages.0.localized_messages.0.text", answer,
                                            [](NewsServiceResponse* m) {
                                                m->mutable_private_messages(0)
                                                    ->mutable_localized_messages(0)
                                                    ->clear_text();
                                            }),
        wire::required<NewsServiceResponse>(
            "message_of_the_day.message", answer,
            [](NewsServiceResponse* m) { m->mutable_message_of_the_day()->clear_message(); }),
        wire::required<NewsServiceResponse>(
            "message_of_the_day.show_interval", answer,
            [](NewsServiceResponse* m) { m->mutable_message_of_the_day()->clear_show_interval(); }),
        wire::required<NewsServiceResponse>("message_of_the_day.localized_messages.0.text", answer,
                                            [](NewsServiceResponse* m) {
                                                m->mutable_message_of_the_day()
                                                    ->mutable_localized_messages(0)
                                                    ->clear_text();
                                            }),
        wire::required<GdprList>("showed_timestamp", list, [](GdprList* m) { m->clear_showed_timestamp(); }),
        wire::required<GdprList>("accept_finish_timestamp", list,
                                 [](GdprList* m) { m->clear_accept_finish_timestamp(); }),
        wire::required<GdprList>("gdprs.0.gdpr_id", list,
                                 [](GdprList* m) { m->mutable_gdprs(0)->clear_gdpr_id(); }),
        wire::required<GdprList>("gdprs.0.effective_timestamp", list,
                                 [](GdprList* m) { m->mutable_gdprs(0)->clear_effective_timestamp(); }),
        wire::required<GdprList>("gdprs.0.agreement_type", list,
                                 [](GdprList* m) { m->mutable_gdprs(0)->clear_agreement_type(); }),
        wire::required<GdprList>("gdprs.0.version", list,
                                 [](GdprList* m) { m->mutable_gdprs(0)->clear_version(); }),
        wire::required<GdprList>("gdprs.0.name", list,
                                 [](GdprList* m) { m->mutable_gdprs(0)->clear_name(); }),
        wire::required<GdprList>("gdprs.0.agreement_text", list,
                                 [](GdprList* m) { m->mutable_gdprs(0)->clear_agreement_text(); }),
        wire::required<GdprList>(
            "gdprs.0.localized_names.0.name", list,
            [](GdprList* m) { m->mutable_gdprs(0)->mutable_localized_names(0)->clear_name(); }),
        wire::required<GdprList>("gdprs.0.localized_agreement_texts.0.agreement_text", list,
                                 [](GdprList* m) {
                                     m->mutable_gdprs(0)
                                         ->mutable_localized_agreement_texts(0)
                                         ->clear_agreement_text();
                                 }),
    };
    wire::expectRequired(fields);
}

TEST(News, AnswersThatParseAndAnswersRejectedWhole) {
    NewsServiceResponse empty;
    // Zero bytes are a valid answer: nothing at the top level is required, so the result has no
    // news and no message of the day.
    ASSERT_TRUE(wire::parses<NewsServiceResponse>({}, &empty));
    EXPECT_EQ(empty.news_size(), 0);
    EXPECT_FALSE(empty.has_message_of_the_day());

    // The image list may be empty. This also shows that the item without images is valid by
    // itself, so the rejection further down can only come from the bad image appended to it.
    News noImages = newsItem("n", 1, 2);
    NewsServiceResponse withoutImages;
    *withoutImages.add_news() = noImages;
    EXPECT_TRUE(wire::parses<NewsServiceResponse>(wire::bytes(withoutImages.SerializeAsString())));

    // An image of type 3 is kept as unknown bytes; the image then lacks its type.
    const Bytes badImage = wire::cat({wire::vfield(1, 3), wire::lfield(2, std::string("u"))});
    // Field 6 of a news item holds an image. Appending it to the serialised item works because
    // protobuf accepts fields in any order and simply adds one more element to the list.
    const Bytes newsBytes = wire::cat({wire::bytes(noImages.SerializeAsString()), wire::lfield(6, badImage)});
    // One image without a valid type rejects the whole answer, not just that image or that news
    // item.
    EXPECT_FALSE(wire::parses<NewsServiceResponse>(wire::lfield(1, newsBytes)));
    // Protobuf moves the unrecognised enum value to the unknown fields, which are written after
    // the known ones. The input order is type then url, and the expected output is url then type.
    Image image;
    EXPECT_EQ(wire::hex(wire::roundTrip<Image>(badImage, &image)),
              wire::hex(wire::cat({wire::lfield(2, std::string("u")), wire::vfield(1, 3)})));
}

TEST(News, ReserialisesKnownFieldsInOrderThenUnknownOnes) {
    const NewsServiceResponse answer = fullAnswer();
    const Bytes known = wire::bytes(answer.SerializeAsString());
    // The unknown field 9 is placed in front of the known fields, so the expected output, where it
    // comes last, proves reordering and not a plain copy of the input.
    const Bytes in = wire::cat({wire::vfield(9, 1), known});
    EXPECT_EQ(wire::hex(wire::roundTrip<NewsServiceResponse>(in)),
              wire::hex(wire::cat({known, wire::vfield(9, 1)})));
    // The first byte is the tag of field 1 with the length-delimited wire type: 1 * 8 + 2 = 10, or
    // 0A in hex. News is therefore written first.
    EXPECT_EQ(wire::hex(answer.SerializeAsString()).substr(0, 2), "0A");
}

// A title is chosen by an exact, case-sensitive language name, and the last matching entry wins.
// Here "russian" occurs twice, so "second" replaces "first", while "Russian" and the entry without
// a language match nothing.
TEST(News, TitlesPerLanguage) {
    News news = newsItem("n", 1, 2);
    addTitle(&news, "russian", "first");
    addTitle(&news, "Russian", "capital");
    addTitle(&news, "russian", "second");
    addTitle(&news, nullptr, "no language");
    addTitle(&news, "german", "deutsch");
    struct Case {
        int32_t language;
        const char* title;
    };
    // English and French have no entry and get the default title. So does kLanguageCount, which
    // shows that a number outside the known languages falls back instead of failing.
    const Case cases[] = {{kRussian, "second"},
                          {kGerman, "deutsch"},
                          {kEnglish, "Default title"},
                          {kFrench, "Default title"},
                          {kLanguageCount, "Default title"}};
    for (const Case& c : cases)
        EXPECT_EQ(newsTitle(news, c.language), c.title) << c.language;
    // An entry without a language must not be taken for English, even when it is the only
    // localised one.
    news.add_localized_messages()->set_text("ignored: no language");
    EXPECT_EQ(newsMessage(news, kEnglish), "Default text");
}

// The pattern is replaced at every occurrence, but only in a text found for the requested
// language. English has no entry here, so the default text comes back with its pattern intact.
TEST(News, PlayerNameReplacedInLocalisedPrivateTextsOnly) {
    PrivateMessage message = privateMessage();
    Message* russian = message.add_localized_messages();
    russian->set_text("%player_name%, привет %player_name%");
    russian->set_localisation("russian");
    EXPECT_EQ(privateMessageText(message, kRussian, "Ann"), "Ann, привет Ann");
    EXPECT_EQ(privateMessageText(message, kEnglish, "Ann"), "Hello %player_name%");
    // An empty name switches the replacement off: the pattern stays visible instead of leaving a
    // gap in the text.
    EXPECT_EQ(privateMessageText(message, kRussian, ""), "%player_name%, привет %player_name%");
    // A name holding the pattern is not replaced again.
    EXPECT_EQ(privateMessageText(message, kRussian, "%player_name%"), "%player_name%, привет %player_name%");
    // Title and text are looked up separately. This message has a Russian text but no Russian
    // title, so the title falls back to the default.
    EXPECT_EQ(privateMessageTitle(message, kRussian), "Hi");
}

// An item is listed from its publish time up to, but not including, its expire time, newest first.
// Items with the same publish time keep their order in the answer. The last item has the same
// times as "old", so only its id of 32 characters can be the reason it is left out.
TEST(News, ListedItemsAndOrder) {
    NewsServiceResponse answer;
    *answer.add_news() = newsItem("old", 100, 500);
    *answer.add_news() = newsItem("expired", 50, 200);
    *answer.add_news() = newsItem("new", 150, 500);
    *answer.add_news() = newsItem("future", 400, 500);
    *answer.add_news() = newsItem("same", 150, 500);
    *answer.add_news() = newsItem(std::string(32, 'i').c_str(), 100, 500);
    const std::vector<const News*> listed = listedNews(answer, 200);
    std::vector<std::string> ids;
    for (const News* news : listed)
        ids.push_back(news->news_id());
    // At time 200, "expired" is out because its expire time is exactly 200, and "future" because
    // it starts at 400. "new" and "same" were both published at 150 and come before "old" from
    // 100.
    EXPECT_EQ(ids, (std::vector<std::string>{"new", "same", "old"}));
    // With publish 100 and expire 101, the item is listed during second 100 only; both 99 and 101
    // fall outside.
    EXPECT_TRUE(isNewsListed(newsItem("n", 100, 101), 100));
    EXPECT_FALSE(isNewsListed(newsItem("n", 100, 101), 101));
    EXPECT_FALSE(isNewsListed(newsItem("n", 100, 101), 99));
}

// The first image of the wanted resolution with a usable address wins. For double resolution the
// 512-character address is passed over, "double.png" is taken, and "second.png" is never reached.
TEST(News, ImageChoiceSkipsUnusableAddresses) {
    News news = newsItem("n", 1, 2);
    addImage(&news, NORMAL_RESOLUTION, "normal.png");
    addImage(&news, DOUBLE_RESOLUTION, std::string(512, 'u'));
    addImage(&news, DOUBLE_RESOLUTION, "double.png");
    addImage(&news, DOUBLE_RESOLUTION, "second.png");
    // This has to be an ASSERT, since the next line dereferences the result and would crash on
    // null.
    ASSERT_NE(newsImage(news, true), nullptr);
    EXPECT_EQ(newsImage(news, true)->url(), "double.png");
    EXPECT_EQ(newsImage(news, false)->url(), "normal.png");
    // When the only image has an address that is too long, the result is null, so callers must
    // check it. The limit lies between 512 characters, refused, and 511, accepted.
    News onlyLong = newsItem("n", 1, 2);
    addImage(&onlyLong, NORMAL_RESOLUTION, std::string(512, 'u'));
    EXPECT_EQ(newsImage(onlyLong, false), nullptr);
    addImage(&onlyLong, NORMAL_RESOLUTION, std::string(511, 'u'));
    EXPECT_NE(newsImage(onlyLong, false), nullptr);
}

// The url from the news is used when it is not empty and is shorter than 512 characters. Otherwise
// the language picks the page: Russian gets the third argument and German the fourth.
TEST(News, ForumLinks) {
    const std::string tooLong(512, 'f');
    struct Case {
        std::string url;
        int32_t language;
        // Null means that the url itself is expected back unchanged. It is used for the
        // 511-character address, the longest one that the table expects to be kept.
        const char* link;
    };
    const Case cases[] = {
        {"http://forum/1", kEnglish, "http://forum/1"},
        {"", kRussian, "ru-page"},
        {"", kGerman, "other-page"},
        {tooLong, kRussian, "ru-page"},
        {std::string(511, 'f'), kEnglish, nullptr},
    };
    for (const Case& c : cases) {
        const std::string_view link = forumLink(c.url, c.language, "ru-page", "other-page");
        EXPECT_EQ(link, c.link ? std::string_view(c.link) : std::string_view(c.url)) << c.url.size();
    }
}

// An interval counts as a message only from 1 to 2147483647, the largest signed 32-bit value. Zero
// and anything above that limit mean there is no message.
TEST(News, MessageOfTheDayInterval) {
    struct Case {
        uint32_t interval;
        bool exists;
    };
    const Case cases[] = {
        {0, false}, {1, true}, {2147483647u, true}, {2147483648u, false}, {4294967295u, false}};
    for (const Case& c : cases)
        EXPECT_EQ(messageOfTheDayExists(c.interval), c.exists) << c.interval;
    // The arguments are the interval, the time of the last showing, whether there was one, and the
    // current time. Without an earlier showing the message is due at once, even at time 10 with an
    // interval of 60. After a showing at 1000, time 1059 is one second early and 1060 is due. An
    // interval of 0 is not due even when nothing was shown before.
    EXPECT_TRUE(isMessageOfTheDayDue(60, 0, false, 10));
    EXPECT_FALSE(isMessageOfTheDayDue(60, 1000, true, 1059));
    EXPECT_TRUE(isMessageOfTheDayDue(60, 1000, true, 1060));
    EXPECT_FALSE(isMessageOfTheDayDue(0, 0, false, 10));
    // A clock set back before the last showing is not a wrapped huge interval.
    EXPECT_FALSE(isMessageOfTheDayDue(60, 5000, true, 100));
    const MessageOfTheDay message = motd();
    EXPECT_EQ(messageOfTheDayText(message, kEnglish), "motd");
}

TEST(News, HeldTextsAreCutOnCharacterBoundaries) {
    // Each Cyrillic letter takes two bytes in UTF-8, so the text has 514 bytes. The first letter
    // would end at byte 512, which does not fit; keeping 511 bytes would leave half a letter, so
    // the result stops at 510.
    std::string text(510, 'a');
    text += "жж";
    EXPECT_EQ(heldText(text, kNewsTitleMax).size(), 510u);
    EXPECT_EQ(heldText("short", kNewsTitleMax), "short");
}

TEST(Gdpr, KindsAndFiles) {
    struct Case {
        int32_t wire;
        bool valid;
        const char* file;
    };
    const Case cases[] = {{1, true, "terms_of_service"},
                          {2, true, "privacy_policy"},
                          {3, true, "opting_out"},
                          {0, false, ""},
                          {4, false, ""}};
    for (const Case& c : cases) {
        EXPECT_EQ(GdprAgreementType_IsValid(c.wire), c.valid);
        // Starting from numGdprKinds gives the kind a defined value before the call. For the
        // invalid numbers 0 and 4 the conversion returns false, and the file name looked up
        // afterwards must be an empty string, not null.
        GdprKind kind = numGdprKinds;
        EXPECT_EQ(gdprKindFromWire(c.wire, &kind), c.valid) << c.wire;
        EXPECT_STREQ(gdprKindFileName(kind), c.file) << c.wire;
    }
    // The enum setter is meant for valid values only, so the type is cleared and written back as
    // raw field 3. SerializePartialAsString is needed because the agreement lacks a required field
    // at that moment.
    for (int64_t type : {0, 4}) {
        Gdpr bad = agreement();
        bad.clear_agreement_type();
        const Bytes gdprBytes =
            wire::cat({wire::bytes(bad.SerializePartialAsString()), wire::vfield(3, type)});
        // Fields 2 and 3 supply both required timestamps of the list, which leaves the agreement
        // type as the only reason for the rejection.
        const Bytes list = wire::cat({wire::lfield(1, gdprBytes), wire::vfield(2, 1), wire::vfield(3, 2)});
        EXPECT_FALSE(wire::parses<GdprList>(list)) << type;
    }
}

TEST(Gdpr, TextsPerLanguage) {
    Gdpr gdpr = agreement();
    // Passing "" sets the localisation to an empty string, while null leaves it unset. Both cases
    // are tried, and neither may match a language.
    auto addText = [&](const char* language, const char* text) {
        GdprAgreementText* entry = gdpr.add_localized_agreement_texts();
        entry->set_agreement_text(text);
        if (language) entry->set_localisation(language);
    };
    addText("german", "Deutsch");
    addText("french", "first");
    addText("french", "second");
    addText("English", "capital");
    addText("", "empty");
    addText(nullptr, "absent");
    GdprName* name = gdpr.add_localized_names();
    name->set_name("Politique");
    name->set_localisation("french");
    struct Case {
        int32_t language;
        const char* text;
        const char* name;
    };
    // Name and text are chosen independently: German has its own text but the default name, while
    // French has both. Two French texts exist and the later one wins. English gets the default,
    // because "English" with a capital, the empty language and the absent one do not match.
    const Case cases[] = {{kGerman, "Deutsch", "Privacy"},
                          {kFrench, "second", "Politique"},
                          {kEnglish, "Default agreement", "Privacy"},
                          {kRussian, "Default agreement", "Privacy"}};
    for (const Case& c : cases) {
        EXPECT_EQ(gdprText(gdpr, c.language), c.text) << c.language;
        EXPECT_EQ(gdprName(gdpr, c.language), c.name) << c.language;
    }
    // Adding the lower-case entry changes the English result, which confirms that the earlier
    // fallback came from the spelling of the language and not from English being skipped.
    addText("english", "English text");
    EXPECT_EQ(gdprText(gdpr, kEnglish), "English text");
}

TEST(Gdpr, EchoedValues) {
    // Ids are joined by a comma without a space, and an empty list gives an empty string. The
    // value 4294967295 below must print as unsigned; treated as a signed 32-bit number it would
    // come out as -1.
    const uint32_t ids[] = {7, 12};
    EXPECT_EQ(gdprIdsText(ids), "7,12");
    EXPECT_EQ(gdprIdsText({}), "");
    const uint32_t one[] = {4294967295u};
    EXPECT_EQ(gdprIdsText(one), "4294967295");
    // The finish time itself already counts as expired. The current time is signed and wider than
    // 32 bits: -5 must not turn into a huge unsigned number, and 5000000000 must not be cut to 32
    // bits, where it would become 705032704 and look earlier than the limit.
    EXPECT_TRUE(gdprIsExpired(2000, 2000));
    EXPECT_FALSE(gdprIsExpired(1999, 2000));
    EXPECT_FALSE(gdprIsExpired(-5, 0));
    EXPECT_TRUE(gdprIsExpired(5000000000ll, 4294967295u));
    // A list without agreements is valid as long as both timestamps are present.
    GdprList noAgreements;
    noAgreements.set_showed_timestamp(1);
    noAgreements.set_accept_finish_timestamp(2);
    GdprList parsed;
    ASSERT_TRUE(wire::parses<GdprList>(wire::bytes(noAgreements.SerializeAsString()), &parsed));
    EXPECT_EQ(parsed.gdprs_size(), 0);
}

} // namespace news_rules_test
