#include "native/resources/localization.h"

#include "native/core/assert.h"
#include "native/core/critical_section.h"
#include "native/core/event.h"
#include "native/core/file.h"
#include "native/core/log.h"
#include "native/core/memory.h"
#include "native/core/platform.h"
#include "native/core/plist/elem.h"
#include "native/core/seams.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace localization {
namespace {

seams::Slot<ConfigGetter> gGetConfig({"localization::setConfigSource", seams::kProgram, seams::kStart,
                                      "the config module"}); // installed by the config module

struct Language {
    const char* name;
    const char* suffix;
};

const Language kLanguages[kNumLanguages] = {
    {"english", "_eng"},    {"russian", "_rus"},
    {"german", "_ger"},     {"french", "_fra"},
    {"italian", "_ita"},    {"spanish", "_spa"},
    {"portuguese", "_por"}, {"japanese", "_jap"},
    {"korean", "_kor"},     {"chinese_simplified", "_chs"},
    {"malaysian", "_mas"},  {"indonesian", "_ina"},
    {"czech", "_cze"},      {"iran", "_ira"},
};

const char* const kStringsFiles[kNumStringsFiles] = {
    "strings/strings_eng.txt",
    "strings/strings_lng.txt",
    "strings/strings_patch_eng.txt",
    "strings/strings_patch_lng.txt",
};

constexpr int kEnglish = 0;

struct Entry {
    const char* id;
    const char* text;
};

// An entry as parsed, before the table is sorted once for all files.
struct Parsed {
    const char* id;
    const char* text;
    int file;
};

bool idLess(const char* a, const char* b) {
    return std::strcmp(a, b) < 0;
} // unsigned byte order

struct State {
    task::CriticalSection* lock = nullptr;
    int language = kNoLanguage;
    bool supported[kNumLanguages] = {true};
    std::vector<Entry> table;
    std::unique_ptr<char[]> blocks[kNumStringsFiles];
    // Texts handed out by getString; kept until shutdown so callers never hold freed text.
    std::set<std::string, std::less<>> handedOut;
};

State gState;

size_t alignUp(size_t offset) {
    return (offset + 3) & ~size_t(3);
}

// Copies one piece of the file into the block with a terminating zero; returns its start.
char* copyInto(char* block, size_t& offset, const char* from, size_t length) {
    offset = alignUp(offset);
    char* dst = block + offset;
    std::memcpy(dst, from, length);
    dst[length] = '\0';
    offset += length + 1;
    return dst;
}

void unescapeLineFeeds(char* text) {
    char* out = text;
    for (const char* in = text; *in; ++in, ++out) {
        if (in[0] == '\\' && in[1] == 'n') {
            *out = '\n';
            ++in;
        } else {
            *out = *in;
        }
    }
    *out = '\0';
}

// Parses one file into its block and appends its entries.
void parseFile(int fileIndex, std::string_view data, std::vector<Parsed>& out) {
    const size_t lines = 1 + std::count(data.begin(), data.end(), '\n');
    const size_t blockSize = data.size() + 8 * lines + 8;
    gState.blocks[fileIndex] = std::make_unique<char[]>(blockSize); // zeroed
    char* block = gState.blocks[fileIndex].get();
    size_t offset = 0;
    out.reserve(out.size() + lines);

    const char* p = data.data();
    const char* const end = p + data.size();
    while (p < end) {
        const char* semi = static_cast<const char*>(std::memchr(p, ';', size_t(end - p)));
        if (!semi) break;
        const char* textStart = semi + 1;
        const char* lineFeed =
            static_cast<const char*>(std::memchr(textStart, '\n', size_t(end - textStart)));
        const char* textEnd = lineFeed ? lineFeed : end;
        if (lineFeed && textEnd > textStart && textEnd[-1] == '\r') --textEnd;
        const size_t idLength = size_t(semi - p);
        if (idLength > size_t(kMaxIdLength)) {
            // Outside data: reported, and the entry is dropped since it cannot be stored by its id.
            KIV_LOG_ERROR("String ids length is too long (%d)!\n", int(idLength));
            KIV_REPORT(!"ids length > 128");
        } else {
            const char* id = copyInto(block, offset, p, idLength);
            char* text = copyInto(block, offset, textStart, size_t(textEnd - textStart));
            unescapeLineFeeds(text);
            out.push_back({id, text, fileIndex});
        }
        p = lineFeed ? lineFeed : end;
        while (p < end && (*p == '\r' || *p == '\n'))
            ++p;
    }
    KIV_ASSERT(offset <= blockSize);
}

const Entry* find(const char* id) {
    if (!id || !*id) return nullptr;
    auto it = std::lower_bound(gState.table.begin(), gState.table.end(), id,
                               [](const Entry& e, const char* key) { return idLess(e.id, key); });
    if (it == gState.table.end() || std::strcmp(it->id, id) != 0) return nullptr;
    return &*it;
}

void clearTable() {
    gState.table.clear();
    gState.table.shrink_to_fit();
    for (auto& block : gState.blocks)
        block.reset();
}

} // namespace

void init() {
    gState.lock = task::createCriticalSection();
    {
        task::ScopedLock guard(gState.lock);
        std::fill(std::begin(gState.supported), std::end(gState.supported), false);
        gState.supported[kEnglish] = true;
        gState.language = kNoLanguage;
    }
    // Outside the lock: event dispatch takes the event lock first and then this one.
    event::registerCallback(EVENT_CONFIGS_UPDATED, &onConfigsUpdated);
}

void shutdown() {
    event::unregisterCallback(EVENT_CONFIGS_UPDATED, &onConfigsUpdated);
    {
        task::ScopedLock guard(gState.lock);
        gState.language = kNoLanguage;
        clearTable();
        gState.handedOut.clear();
    }
    task::deleteCriticalSection(gState.lock);
    gState.lock = nullptr;
}

int getLanguage() {
    task::ScopedLock guard(gState.lock);
    return gState.language;
}

const char* getLanguageName(int language) {
    return language >= 0 && language < kNumLanguages ? kLanguages[language].name : "";
}

const char* getLanguageSuffix(int language) {
    return language >= 0 && language < kNumLanguages ? kLanguages[language].suffix : "";
}

const char* getCurrentSuffix() {
    task::ScopedLock guard(gState.lock);
    return getLanguageSuffix(gState.language);
}

int getLanguageByName(const char* name) {
    if (!name) return kNoLanguage;
    for (int i = 0; i < kNumLanguages; ++i) {
        if (std::strcmp(kLanguages[i].name, name) == 0) return i;
    }
    return kNoLanguage;
}

bool isLanguageSupported(int language) {
    task::ScopedLock guard(gState.lock);
    return language >= 0 && language < kNumLanguages && gState.supported[language];
}

void setLanguageSupported(int language, bool supported) {
    if (language < 0 || language >= kNumLanguages) return;
    task::ScopedLock guard(gState.lock);
    if (!supported && language == kEnglish) {
        KIV_LOG_WARNING("Trying to turn off default localization language!!!\n");
        return;
    }
    gState.supported[language] = supported;
}

bool setLanguage(int language, bool reload) {
    task::ScopedLock guard(gState.lock);
    if (language == gState.language) return true;
    if (language < 0 || language >= kNumLanguages) {
        KIV_LOG_ERROR("Unknown language '%d'!!!\n", language);
        return false;
    }
    if (!gState.supported[language]) {
        KIV_LOG_ERROR("Language '%s' is not supported!\n", kLanguages[language].name);
        return false;
    }
    gState.language = language;
    file::setLanguageSuffix(kLanguages[language].suffix);
    if (reload) reloadStrings();
    event::send(EVENT_LANGUAGE_CHANGED, nullptr);
    return true;
}

void buildTable(const std::string_view (&files)[kNumStringsFiles]) {
    task::ScopedLock guard(gState.lock);
    clearTable();
    std::vector<Parsed> parsed;
    for (int i = 0; i < kNumStringsFiles; ++i) {
        if (files[i].size() > 3) parseFile(i, files[i], parsed);
    }
    // One sort for all files; equal ids keep file order, so the rules of precedence apply in turn.
    std::stable_sort(parsed.begin(), parsed.end(),
                     [](const Parsed& a, const Parsed& b) { return idLess(a.id, b.id); });
    gState.table.reserve(parsed.size());
    for (const Parsed& entry : parsed) {
        if (gState.table.empty() || std::strcmp(gState.table.back().id, entry.id) != 0) {
            gState.table.push_back({entry.id, entry.text});
        } else if (entry.file == 0) {
            KIV_LOG_WARNING("String with ids '%s' already exists!\n", entry.id);
        } else {
            gState.table.back().text = entry.text;
        }
    }
}

bool reloadStrings() {
    task::ScopedLock guard(gState.lock);
    void* data[kNumStringsFiles] = {};
    std::string_view views[kNumStringsFiles];
    for (int i = 0; i < kNumStringsFiles; ++i) {
        if (i > 0 && !file::isExists(file::stData, kStringsFiles[i])) continue;
        uint32_t size = 0;
        data[i] = file::readData(file::stData, kStringsFiles[i], file::Reader::Document, &size);
        if (!data[i]) {
            KIV_LOG_ERROR("Couldn't load strings table!\n");
            continue;
        }
        views[i] = std::string_view(static_cast<const char*>(data[i]), size);
    }
    buildTable(views);
    for (void* d : data)
        kiv_free(d);
    return true;
}

const char* getString(const char* id, const char* defaultText) {
    task::ScopedLock guard(gState.lock);
    const Entry* entry = find(id);
    if (!entry) {
        KIV_LOG_WARNING("Couldn't get localization string '%s'!!!\n", id ? id : "");
        return defaultText;
    }
    auto it = gState.handedOut.find(std::string_view(entry->text));
    if (it == gState.handedOut.end()) it = gState.handedOut.emplace(entry->text).first;
    return it->c_str();
}

bool hasString(const char* id) {
    task::ScopedLock guard(gState.lock);
    return find(id) != nullptr;
}

void applyLanguagesConfig(const plist::Elem& languages) {
    task::ScopedLock guard(gState.lock);
    for (int i = 0; i < kNumLanguages; ++i) {
        const char* lngName = getLanguageName(i);
        if (!KIV_ASSERT(lngName && *lngName)) continue;
        setLanguageSupported(i, languages.getElement(lngName).getBool(false));
    }
    if (isLanguageSupported(gState.language)) return;
    int language = platform::getLanguage();
    if (!isLanguageSupported(language)) language = kEnglish;
    setLanguage(language, true);
}

void setConfigSource(ConfigGetter getConfig) {
    gGetConfig = getConfig;
}

void onConfigsUpdated(uint8_t, void* data) {
    const uint64_t* mask = static_cast<const uint64_t*>(data);
    if (mask && !(*mask & 1u)) return;
    if (!gGetConfig) return;
    applyLanguagesConfig(gGetConfig(0).getElement("languages"));
}

} // namespace localization
