/*
 * Answers questions about the system from the C library, /sys, /proc and libuuid. Locale questions
 * share one path: queryEnvironmentLocale finds the POSIX name, getSystemLocaleName turns it into
 * the dashed form, and getLanguage and the locale and country parameters start from that. getParam
 * takes its text from buildParam, which tries the fixed table before computing anything, while
 * getNetworkType gathers the interfaces and leaves the judgement to networkTypeOf. Computed
 * answers are not cached, so a later call sees a changed system.
 */
#include "platform/device_facts.h"

#include "native/core/file.h"
#include "native/core/log.h"

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <ifaddrs.h>
#include <net/if.h>
#include <sys/socket.h>
#include <sys/statvfs.h>
#include <sys/sysinfo.h>
#include <unistd.h>
#include <uuid/uuid.h>

namespace kiv_win32 {
namespace {

using TimeZoneName = SimpleString<64>;
using LocaleParam = SimpleString<170>;

// Language indices of the localization module, by locale prefix, in the order they are tried.
struct LanguagePrefix {
    const char* prefix;
    int language;
};
constexpr LanguagePrefix kLanguages[] = {
    {"en", 0}, {"ru", 1}, {"de", 2}, {"fr", 3},  {"it", 4},  {"es", 5},  {"pt", 6},
    {"ja", 7}, {"ko", 8}, {"zh", 9}, {"ms", 10}, {"id", 11}, {"cs", 12},
};

// The constant answers; this client reports itself as the Windows PC client.
const char* const kFixedParams[] = {"PC",    "Windows", "unknown",   nullptr,
                                    nullptr, nullptr,   "no_bundle", "Microsoft"};

// "C" and "POSIX" name the default locale and say nothing about a language, so they count as no
// name.
bool isNamedLocale(const char* name) {
    return name && *name && strcmp(name, "C") != 0 && strcmp(name, "POSIX") != 0;
}

// The name the C library resolves for messages from the environment (LC_ALL, LC_MESSAGES,
// LANG); a locale that is named but not installed is still taken by its name.
bool queryEnvironmentLocale(SimpleString<256>& out) {
    SimpleString<256> previous;
    // The name is copied because a later setlocale call may overwrite the storage it points to.
    previous.assignTruncated(setlocale(LC_MESSAGES, nullptr));
    const char* chosen = setlocale(LC_MESSAGES, "");
    out.assignTruncated(chosen);
    // The environment's locale is selected only to learn its name, then the earlier one is put
    // back. A failed setlocale changes nothing, so there is nothing to restore in that case.
    if (chosen) setlocale(LC_MESSAGES, previous.c_str());
    if (chosen) return isNamedLocale(out.c_str());
    // The first variable that is not empty decides, even against the later ones: LC_ALL=C with
    // LANG=de_DE gives false.
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = getenv(variable);
        if (value && *value) {
            out.assignTruncated(value);
            return isNamedLocale(value);
        }
    }
    return false;
}

// The standard time zone's name and its bias in minutes (UTC = local standard time + bias).
void getTimeZone(TimeZoneName& name, long& biasMinutes) {
    // tzset fills tzname and timezone, so it has to run before both are read. timezone is in
    // seconds west of UTC: one hour east is -3600, a bias of -60.
    tzset();
    name.assignTruncated(tzname[0]);
    biasMinutes = timezone / 60;
    // A name with a parenthesised part loses it and the blank before it.
    const char* open = strrchr(name.c_str(), '(');
    // In "Foo (Bar)" the parenthesis is at 4 and the length is 9, so 9 - 3 = 6 characters go and
    // "Foo" remains. A name that begins with the parenthesis is left whole.
    if (open && open > name.c_str()) name.removeLast(name.length() - uint32_t(open - name.c_str() - 1));
}

void buildParam(int param, LocaleParam& out) {
    out.clear();
    // A null entry marks a parameter that is computed below; ids past the table's end, such as
    // dpCountry, reach the switch as well.
    if (param >= 0 && param < int(sizeof kFixedParams / sizeof *kFixedParams) && kFixedParams[param]) {
        out = kFixedParams[param];
        return;
    }
    switch (param) {
    case dpTimeZone: {
        TimeZoneName name;
        long bias = 0;
        getTimeZone(name, bias);
        out = name.c_str();
        break;
    }
    case dpTimeZoneOffset: {
        TimeZoneName name;
        long bias = 0;
        getTimeZone(name, bias);
        // Negative numbers bring their own sign. A bias of 180 gives "+3", and -330 gives "-5"
        // because the division drops the half hour.
        out.format(bias >= 0 ? "+%d" : "%d", int(bias / 60));
        break;
    }
    case dpLocale:
    case dpCountry: {
        detail::LocaleName locale;
        if (!detail::getSystemLocaleName(locale)) break;
        const int32_t dash = locale.find('-');
        // "pt-BR" has its dash at 2, so the country is "BR"; a name without a region is returned
        // whole for both parameters.
        out = param == dpCountry && dash >= 0 ? locale.c_str() + dash + 1 : locale.c_str();
        break;
    }
    default:
        break;
    }
}

// The processor's clock limit from the kernel's frequency driver, else the clock it reports.
bool readCpuMHz(int* out) {
    // The kernel gives this value in kHz, so 3600000 becomes 3600 MHz. A missing file or a value
    // that is not positive leads on to /proc/cpuinfo.
    if (FILE* cpu = file::openForRead("/sys/devices/system/cpu/cpu0/cpufreq/cpuinfo_max_freq")) {
        long kHz = 0;
        const bool ok = fscanf(cpu, "%ld", &kHz) == 1 && kHz > 0;
        fclose(cpu);
        if (ok) {
            *out = int(kHz / 1000);
            return true;
        }
    }
    FILE* cpu = file::openForRead("/proc/cpuinfo");
    if (!cpu) return false;
    char line[256];
    bool ok = false;
    // The first usable line ends the search. The upper bound keeps the conversion to int in range,
    // and adding 0.5 rounds 2394.6 to 2395.
    while (!ok && fgets(line, sizeof line, cpu)) {
        double mhz = 0;
        if (strncmp(line, "cpu MHz", 7) == 0) {
            const char* colon = strchr(line, ':');
            ok = colon && sscanf(colon + 1, "%lf", &mhz) == 1 && mhz > 0 && mhz < 1e6;
            if (ok) *out = int(mhz + 0.5);
        }
    }
    fclose(cpu);
    return ok;
}

} // namespace

namespace detail {

bool getSystemLocaleName(LocaleName& out) {
    out.clear();
    SimpleString<256> posix;
    if (!queryEnvironmentLocale(posix)) return false;
    // language[_territory][.codeset][@modifier]
    for (const char* p = posix.c_str(); *p && *p != '.' && *p != '@' && out.length() < out.maxLength(); ++p)
        out.pushBack(*p == '_' ? '-' : *p);
    return !out.empty();
}

// The comparison is case-sensitive and covers only the prefix, so "pt" and "pt-BR" both give 6.
int languageOfLocale(const char* name) {
    if (!name) return kUnknownLanguage;
    for (const LanguagePrefix& entry : kLanguages)
        if (strncmp(name, entry.prefix, strlen(entry.prefix)) == 0) return entry.language;
    return kUnknownLanguage;
}

int networkTypeOf(const NetInterface* interfaces, int count) {
    bool any = false;
    bool onlyDialUp = true;
    for (int i = 0; i < count; ++i) {
        const NetInterface& entry = interfaces[i];
        const unsigned needed = IFF_UP | IFF_RUNNING;
        if ((entry.flags & needed) != needed || (entry.flags & IFF_LOOPBACK)) continue;
        if (entry.family != AF_INET && entry.family != AF_INET6) continue;
        any = true;
        // One link of another kind is enough to clear the flag: ppp0 alone gives ntWifi, ppp0 with
        // eth0 gives ntLan. An entry without a name counts as not dial-up.
        onlyDialUp = onlyDialUp && entry.name && strncmp(entry.name, "ppp", 3) == 0;
    }
    if (!any) return ntNoNet;
    return onlyDialUp ? ntWifi : ntLan;
}

} // namespace detail

void generateUUID(platform::UUIDString& out) {
    out.clear();
    uuid_t uuid;
    uuid_generate(uuid);
    // 36 characters of UUID text and the terminator.
    char text[37];
    uuid_unparse_lower(uuid, text);
    out = text;
}

int getLanguage() {
    detail::LocaleName name;
    if (!detail::getSystemLocaleName(name)) {
        KIV_LOG_ERROR("Fail to get system default language locale name!\n");
        return kUnknownLanguage;
    }
    const int language = detail::languageOfLocale(name.c_str());
    if (language == kUnknownLanguage) {
        KIV_LOG_INFO("Unknown language: ");
        kiv_log_append("%s\n", name.c_str());
    }
    return language;
}

bool getParam(int param, char* out, int outSize) {
    if (!out || outSize <= 0) return false;
    LocaleParam text;
    buildParam(param, text);
    SimpleString<platform::kParamBufferSize> cut;
    cut.assignTruncated(text.c_str());
    // One byte is reserved for the terminator, so an outSize of 1 yields an empty text.
    const uint32_t length =
        simple_string::fitLength(cut.c_str(), std::min<uint32_t>(cut.length(), outSize - 1));
    memcpy(out, cut.c_str(), length);
    out[length] = 0;
    return true;
}

int getNetworkType() {
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return ntUnknown;
    // getifaddrs lists an interface once per address, so one interface can use several of these
    // places; entries beyond them are ignored.
    constexpr int kMaxInterfaces = 64;
    detail::NetInterface interfaces[kMaxInterfaces];
    int count = 0;
    for (ifaddrs* entry = list; entry && count < kMaxInterfaces; entry = entry->ifa_next)
        interfaces[count++] = {entry->ifa_name, entry->ifa_flags,
                               entry->ifa_addr ? entry->ifa_addr->sa_family : 0};
    const int type = detail::networkTypeOf(interfaces, count);
    // The collected names point into this list, so it is freed only after networkTypeOf has read
    // them.
    freeifaddrs(list);
    return type;
}

int64_t getTotalMemory() {
    struct sysinfo info;
    if (sysinfo(&info) != 0) return 0;
    // totalram counts blocks of mem_unit bytes and is widened before the product: 2097152 blocks
    // of 4096 bytes give 8388608 KiB.
    return int64_t((uint64_t)info.totalram * info.mem_unit >> 10);
}

bool getCpuFrequency(int* frequencyMHz) {
    if (!frequencyMHz || sysconf(_SC_NPROCESSORS_CONF) <= 0) return false;
    return readCpuMHz(frequencyMHz);
}

int64_t getFreeSpace(const char* path) {
    struct statvfs info;
    if (!path || statvfs(path, &info) != 0) return 0;
    // f_bavail counts the blocks open to unprivileged processes, in units of f_frsize.
    return int64_t((uint64_t)info.f_bavail * info.f_frsize);
}

} // namespace kiv_win32
