/*
 * Maps between a language's index in a fixed table of nine, its title key, the code of its
 * translation file and the titles the translations give it. Lookups by title use a hash, built
 * once, from every key, code and translated title to its index. The stored user choice goes
 * through that hash. When no choice is stored, the preferred system languages are matched by their
 * first subtag, with English as the last resort.
 */
#include "InterfaceLanguage.h"

#include "AppResources.h"
#include "SettingsKeys.h"
#include "SettingsStore.h"

#include <QCoreApplication>
#include <QHash>
#include <QTranslator>

#include <array>

namespace {

// One row per language: the key looked up in each translation's "Localizable" context, and the
// code that names its .qm resource.
struct Language {
    const char* titleKey;
    const char* code;
};

// The row order is the index every function here uses; kEnglish (0) and kSimplifiedChinese (5)
// point into it.
constexpr std::array<Language, InterfaceLanguage::kCount> kLanguages = {{
    {"英语", "en"},
    {"法语", "fr"},
    {"西班牙语", "es"},
    {"德语", "de"},
    {"意大利语", "it"},
    {"简中", "zh_CN"},
    {"俄语", "ru"},
    {"日语", "ja"},
    {"波兰语", "pl"},
}};

// Guards every table read: -1 and any other index outside 0 to 8 yield an empty result instead.
bool valid(int index) {
    return index >= 0 && index < InterfaceLanguage::kCount;
}

// Every title of every language in every translation, with the title keys and table names.
const QHash<QString, int>& titles() {
    // Built on first use and then kept. Keys and codes go in first, then each translation's
    // titles. Because QHash::insert replaces an existing value, a text shared by two languages
    // maps to the one inserted last.
    static const QHash<QString, int> table = [] {
        QHash<QString, int> all;
        for (int i = 0; i < InterfaceLanguage::kCount; ++i) {
            all.insert(QString::fromUtf8(kLanguages[i].titleKey), i);
            all.insert(QString::fromLatin1(kLanguages[i].code), i);
        }
        for (const Language& table : kLanguages) {
            QTranslator translator;
            // A translation that fails to load is skipped, so its titles cannot be matched.
            if (!translator.load(QStringLiteral(":/i18n/kestrun_%1.qm").arg(QLatin1String(table.code))))
                continue;
            for (int i = 0; i < InterfaceLanguage::kCount; ++i) {
                const QString title = translator.translate("Localizable", kLanguages[i].titleKey);
                // QTranslator gives an empty string for a key it lacks. Skipping those keeps the
                // empty string from mapping to a language.
                if (!title.isEmpty())
                    all.insert(title, i);
            }
        }
        return all;
    }();
    return table;
}

} // namespace

const char* InterfaceLanguage::titleKey(int index) {
    return valid(index) ? kLanguages[index].titleKey : "";
}

QString InterfaceLanguage::code(int index) {
    return valid(index) ? QString::fromLatin1(kLanguages[index].code) : QString();
}

QString InterfaceLanguage::nativeTitle(int index) {
    if (!valid(index))
        return QString();
    // Built once: each language's title as read from its own translation, left empty when that
    // file is missing or lacks the key.
    static const QStringList names = [] {
        QStringList all;
        for (const Language& language : kLanguages) {
            QTranslator translator;
            QString title;
            if (translator.load(QStringLiteral(":/i18n/kestrun_%1.qm").arg(QLatin1String(language.code))))
                title = translator.translate("Localizable", language.titleKey);
            all << title;
        }
        return all;
    }();
    const QString& name = names.at(index);
    // An empty native title falls back to the title key in the language now in force.
    return name.isEmpty() ? AppResources::localized(kLanguages[index].titleKey) : name;
}

int InterfaceLanguage::indexOfTitle(const QString& title) {
    // Trimmed, so stray spaces in a stored value still match.
    return titles().value(title.trimmed(), -1);
}

int InterfaceLanguage::chosenIndex() {
    SettingsStore& store = SettingsStore::shared();
    // An absent key gives -1 without a lookup; a stored title that matches nothing gives -1
    // through indexOfTitle.
    if (!store.contains(SettingsKeys::kUserLanguage))
        return -1;
    return indexOfTitle(store.stringValue(SettingsKeys::kUserLanguage));
}

int InterfaceLanguage::indexForPreferred(const QStringList& preferredLanguages) {
    for (const QString& tag : preferredLanguages) {
        // Only the first subtag counts, lower-cased: "fr-CA" gives "fr", "zh_Hant_TW" gives "zh",
        // "PL" gives "pl".
        const QString language = tag.section('-', 0, 0).section('_', 0, 0).toLower();
        // Every Chinese tag, traditional ones included, maps here. The loop below could not match
        // "zh_CN", because a first subtag holds no underscore.
        if (language == "zh")
            return kSimplifiedChinese; // the one Chinese translation
        for (int i = 0; i < kCount; ++i) {
            if (language == QLatin1String(kLanguages[i].code))
                return i;
        }
    }
    // Reached with an empty list, or when no preferred language has a translation.
    return kEnglish;
}

int InterfaceLanguage::indexInForce(const QStringList& preferredLanguages) {
    const int chosen = chosenIndex();
    return chosen >= 0 ? chosen : indexForPreferred(preferredLanguages);
}
