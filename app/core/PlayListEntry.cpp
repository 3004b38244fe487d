/*
 * Reads and writes play-list rows. A row pairs a shared PlayListEntryBody (path, GPS samples,
 * speeds, distance, file time and size, plus unknown keys kept as they came) with its own optional
 * active mark. Rows are built from track info, from a QVariantMap, or straight from a QJsonObject.
 * They are written out as a QVariantMap or as JSON text. A body builds its JSON members once and
 * caches them, so rows sharing a body share that text, and each row appends only its active mark.
 * Samples live either in gpsData or behind sampleReader when only a stored count is known.
 */
#include "PlayListEntry.h"

#include "JsonTextWriter.h"
#include "NumberText.h"
#include "TolerantCollections.h"
#include "TrackDictionary.h"
#include "TrackKeys.h"

#include <QJsonArray>
#include <QVariantList>

#include <algorithm>

namespace PlayListJson {

// Numbers in unknown members are written in their shortest form, through the same writer the known
// numbers use.
void appendVariant(std::string& out, const QVariant& value) {
    out += JsonTextWriter::write(value, JsonTextWriter::NumberStyle::Shortest).toStdString();
}

// Turns a JSON value into the QVariant a row map holds; arrays and objects are converted
// recursively, member by member.
QVariant toVariant(const QJsonValue& value) {
    switch (value.type()) {
    case QJsonValue::Bool:
        return value.toBool();
    case QJsonValue::Double:
        return value.toDouble(); // never an integer: 2.0 stays a real number
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Array: {
        QVariantList list;
        const QJsonArray array = value.toArray();
        list.reserve(array.size());
        for (const QJsonValue& item : array)
            list.append(toVariant(item));
        return list;
    }
    case QJsonValue::Object: {
        QVariantMap map;
        const QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it)
            map.insert(it.key(), toVariant(it.value()));
        return map;
    }
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        break;
    }
    // Null and undefined become an invalid QVariant, which readFields then drops instead of
    // keeping it in extra.
    return {};
}

} // namespace PlayListJson

namespace {

using namespace PlayListKeys;

// Adds a comma unless `out` is still empty, then the quoted key and its colon. So `out` must hold
// only this object's members so far, without its opening brace.
void appendKey(std::string& out, const char* key) {
    if (!out.empty())
        out += ',';
    JsonTextWriter::appendQuotedMinimal(out, key);
    out += ':';
}

// A row's numbers: the shortest text that reads back as the same single-precision value.
void appendNumber(std::string& out, float value) {
    JsonTextWriter::appendNumber(out, value, JsonTextWriter::NumberStyle::Shortest);
}

// A member's name as JSON text with its colon, e.g. "spd":
std::string memberName(const char* name) {
    std::string text;
    JsonTextWriter::appendQuotedMinimal(text, name);
    text += ':';
    return text;
}

// Coordinates go out as quoted text, exactly as stored. The five numbers are written as shortest
// floats, always in the same member order.
void appendSample(std::string& out, const TrackSample& s) {
    using namespace TrackKeys;
    // Quoted once: a stored track repeats them for every one of its samples.
    static const std::string lat = memberName(kGpsLat), lgt = memberName(kGpsLgt), x = memberName(kGsensorX),
                             y = memberName(kGsensorY), z = memberName(kGsensorZ),
                             angle = memberName(kNorthAngle), spd = memberName(kSpd);
    out += '{';
    out += lat;
    JsonTextWriter::appendQuotedMinimal(out, s.gpsLat);
    out += ',';
    out += lgt;
    JsonTextWriter::appendQuotedMinimal(out, s.gpsLgt);
    for (const auto& [name, value] :
         {std::pair{&x, s.gsensorX}, std::pair{&y, s.gsensorY}, std::pair{&z, s.gsensorZ},
          std::pair{&angle, s.northAngle}, std::pair{&spd, s.spd}}) {
        out += ',';
        out += *name;
        appendNumber(out, value);
    }
    out += '}';
}

// Numbers stored by an older or hand-edited file may come as text; read them the way settings are read.
std::optional<float> floatOf(const QVariant& value) {
    if (!value.isValid())
        return std::nullopt;
    // Text is read by its leading number, a bool counts as 1 or 0, and any other type goes through
    // toFloat, giving nothing when that fails.
    if (value.typeId() == QMetaType::QString)
        return NumberText::parseLeadingFloat(value.toString().toStdString());
    if (value.typeId() == QMetaType::Bool)
        return value.toBool() ? 1.0f : 0.0f;
    bool ok = false;
    const float f = value.toFloat(&ok);
    return ok ? std::optional<float>(f) : std::nullopt;
}

std::optional<bool> boolOf(const QVariant& value) {
    if (!value.isValid())
        return std::nullopt;
    // Text is true when its leading number is non-zero or, once trimmed, it starts with Y or T in
    // either case: "1", "Yes" and "true" are all true.
    if (value.typeId() == QMetaType::QString)
        return NumberText::parseLeadingDouble(value.toString().toStdString()) != 0 ||
               value.toString().trimmed().startsWith('Y', Qt::CaseInsensitive) ||
               value.toString().trimmed().startsWith('T', Qt::CaseInsensitive);
    return value.toBool();
}

std::optional<QString> stringOf(const QVariant& value) {
    if (!value.isValid())
        return std::nullopt;
    return value.toString();
}

// Coordinates stay text. A string is kept as it is, a number becomes six-decimal text (31.2 gives
// "31.200000"), and a missing value gives "0.000000".
std::string textOf(const QVariant& value) {
    if (value.typeId() == QMetaType::QString)
        return value.toString().toStdString();
    if (!value.isValid())
        return "0.000000";
    return NumberText::formatFixed(value.toDouble(), 6);
}

// Any missing or unreadable number becomes 0, so every sample is complete whatever the map held.
TrackSample sampleFrom(const QVariantMap& map) {
    using namespace TrackKeys;
    TrackSample s;
    s.gpsLat = textOf(map.value(kGpsLat));
    s.gpsLgt = textOf(map.value(kGpsLgt));
    s.gsensorX = floatOf(map.value(kGsensorX)).value_or(0);
    s.gsensorY = floatOf(map.value(kGsensorY)).value_or(0);
    s.gsensorZ = floatOf(map.value(kGsensorZ)).value_or(0);
    s.northAngle = floatOf(map.value(kNorthAngle)).value_or(0);
    s.spd = floatOf(map.value(kSpd)).value_or(0);
    return s;
}

// A sample straight from JSON, without going through QVariant (the cold load reads 180 000 of them).
TrackSample sampleFrom(const QJsonObject& object) {
    using namespace TrackKeys;
    TrackSample s;
    // The same rules as textOf: a string is kept, a number gets six decimals, and anything else
    // gives "0.000000".
    const auto text = [&](const char* key) {
        const QJsonValue v = object.value(QLatin1StringView(key));
        if (v.isString())
            return v.toString().toStdString();
        return v.isDouble() ? NumberText::formatFixed(v.toDouble(), 6) : std::string("0.000000");
    };
    const auto number = [&](const char* key) {
        const QJsonValue v = object.value(QLatin1StringView(key));
        if (v.isDouble())
            return static_cast<float>(v.toDouble());
        // A value that is not a JSON number (text, a bool) takes the QVariant route, so it reads
        // the same as it does from a map.
        return floatOf(PlayListJson::toVariant(v)).value_or(0);
    };
    s.gpsLat = text(kGpsLat);
    s.gpsLgt = text(kGpsLgt);
    s.gsensorX = number(kGsensorX);
    s.gsensorY = number(kGsensorY);
    s.gsensorZ = number(kGsensorZ);
    s.northAngle = number(kNorthAngle);
    s.spd = number(kSpd);
    return s;
}

// Fills a row's body from its members (samples given as a list included) and returns its active mark.
// Keys this version does not know are kept as they are.
std::optional<bool> readFields(const QVariantMap& dictionary, PlayListEntryBody& body) {
    std::optional<bool> active;
    for (auto it = dictionary.cbegin(); it != dictionary.cend(); ++it) {
        const QString& key = it.key();
        const QVariant& value = it.value();
        if (key == QLatin1StringView(kPath)) {
            body.path = stringOf(value);
        } else if (key == QLatin1StringView(kGpsData) && value.canConvert<QVariantList>() &&
                   value.typeId() != QMetaType::QString) {
            auto samples = std::make_shared<TrackSamples>();
            for (const QVariant& item : value.toList())
                samples->push_back(sampleFrom(item.toMap()));
            body.gpsData = std::move(samples);
        } else if (key == QLatin1StringView(kMaxSpeed)) {
            body.maxSpeed = floatOf(value);
        } else if (key == QLatin1StringView(kIsInChina)) {
            body.isInChina = boolOf(value);
        } else if (key == QLatin1StringView(kAevSpeed)) {
            body.aevSpeed = floatOf(value);
        } else if (key == QLatin1StringView(kTotailDistance)) {
            body.totailDistance = floatOf(value);
        } else if (key == QLatin1StringView(kFileTime)) {
            body.fileTime = stringOf(value);
        } else if (key == QLatin1StringView(kFileSize)) {
            body.fileSize = floatOf(value);
        } else if (key == QLatin1StringView(kActiveYn)) {
            active = boolOf(value);
        } else if (value.isValid()) {
            body.extra.insert(key, value);
        }
    }
    // nullopt when the map has no active-mark key or its value is invalid.
    return active;
}

} // namespace

// In-memory samples come first. Otherwise sampleReader is called, and only when a stored count is
// known, so every call without gpsData goes through the reader again.
std::shared_ptr<const TrackSamples> PlayListEntryBody::samples() const {
    if (gpsData)
        return gpsData;
    if (storedSampleCount && sampleReader)
        return sampleReader();
    return nullptr;
}

std::size_t PlayListEntryBody::sampleCount() const {
    if (gpsData)
        return gpsData->size();
    // Without gpsData, the count stored for the row, or 0 when none is stored.
    return storedSampleCount.value_or(0);
}

// A sample has a position only when both coordinates read as non-zero, so a sample on latitude 0
// counts as having none.
bool PlayListEntryBody::hasPosition(const TrackSample& sample) {
    return NumberText::parseLeadingFloat(sample.gpsLat) != 0 &&
           NumberText::parseLeadingFloat(sample.gpsLgt) != 0;
}

// Counted from gpsData when it is present. With neither samples nor a stored count, the result is
// 0. Otherwise it is the stored fix count, which may itself be absent.
std::optional<std::size_t> PlayListEntryBody::fixCount() const {
    if (gpsData) {
        return static_cast<std::size_t>(std::count_if(gpsData->begin(), gpsData->end(), hasPosition));
    }
    if (!storedSampleCount)
        return 0;
    return storedFixCount;
}

// The first and last samples that have a position, as numbers; nullopt when no sample has one.
// Without gpsData, the stored ends are returned as they are.
std::optional<PlayListEntryBody::FixEnds> PlayListEntryBody::fixEnds() const {
    if (!gpsData)
        return storedFixEnds;
    const auto position = [](const TrackSample& sample) {
        return Position{NumberText::parseLeadingDouble(sample.gpsLat),
                        NumberText::parseLeadingDouble(sample.gpsLgt)};
    };
    const auto first = std::find_if(gpsData->begin(), gpsData->end(), hasPosition);
    if (first == gpsData->end())
        return std::nullopt;
    const auto last = std::find_if(gpsData->rbegin(), gpsData->rend(), hasPosition);
    return FixEnds{position(*first), position(*last)};
}

void PlayListJson::appendSamples(std::string& out, const TrackSamples& samples) {
    // Reserves room scaled by the sample count, plus the two brackets, so a long track grows the
    // string only a few times.
    out.reserve(out.size() + samples.size() * 120 + 2);
    out += '[';
    bool first = true;
    for (const TrackSample& s : samples) {
        if (!first)
            out += ',';
        first = false;
        appendSample(out, s);
    }
    out += ']';
}

// A non-object item reads as an empty object, which gives a sample with "0.000000" coordinates and
// zero numbers.
TrackSamples PlayListJson::samplesFromJson(const QJsonArray& array) {
    TrackSamples list;
    list.reserve(static_cast<std::size_t>(array.size()));
    for (const QJsonValue& item : array)
        list.push_back(sampleFrom(item.toObject()));
    return list;
}

// Built once per body under call_once and then returned by reference, so the text reflects the
// fields as they were at the first call. Members without a value are left out. The known members
// come first in a fixed order, then the extra ones. Braces and the active mark are left to
// appendJson.
const std::string& PlayListEntryBody::jsonMembers() const {
    std::call_once(m_jsonOnce, [this] {
        std::string& out = m_json;
        if (path) {
            appendKey(out, kPath);
            JsonTextWriter::appendQuotedMinimal(out, path->toStdString());
        }
        // samples() may go through sampleReader, so samples held only on disk are still written.
        if (const auto track = samples()) {
            appendKey(out, kGpsData);
            PlayListJson::appendSamples(out, *track);
        }
        const auto number = [&](const char* key, const std::optional<float>& value) {
            if (value) {
                appendKey(out, key);
                appendNumber(out, *value);
            }
        };
        number(kMaxSpeed, maxSpeed);
        if (isInChina) {
            appendKey(out, kIsInChina);
            out += *isInChina ? "true" : "false";
        }
        number(kAevSpeed, aevSpeed);
        number(kTotailDistance, totailDistance);
        if (fileTime) {
            appendKey(out, kFileTime);
            JsonTextWriter::appendQuotedMinimal(out, fileTime->toStdString());
        }
        number(kFileSize, fileSize);
        for (auto it = extra.cbegin(); it != extra.cend(); ++it) {
            if (!out.empty())
                out += ',';
            JsonTextWriter::appendQuotedMinimal(out, it.key().toStdString());
            out += ':';
            PlayListJson::appendVariant(out, it.value());
        }
    });
    return m_json;
}

PlayListEntry::PlayListEntry()
    : m_body(std::make_shared<PlayListEntryBody>()) {}

// A null body is replaced by an empty one, so m_body is never null for the other members.
PlayListEntry::PlayListEntry(std::shared_ptr<const PlayListEntryBody> body, std::optional<bool> activeYn)
    : m_body(body ? std::move(body) : std::make_shared<PlayListEntryBody>())
    , m_activeYn(activeYn) {}

// The track's samples are copied into a body of the row's own. fileTime is always set, possibly as
// an empty string.
PlayListEntry PlayListEntry::fromTrackInfo(const QString& fileKey, const TrackInfo& info,
                                           std::optional<QString> recordTime) {
    auto body = std::make_shared<PlayListEntryBody>();
    body->path = fileKey;
    body->recordTime = std::move(recordTime);
    if (info.videoDatas)
        body->gpsData = std::make_shared<const TrackSamples>(*info.videoDatas);
    body->maxSpeed = info.maxSpeed;
    body->isInChina = info.isInChina;
    body->aevSpeed = info.aevSpeed;
    body->totailDistance = info.totailDistance;
    body->fileTime = QString::fromStdString(info.fileTime);
    body->fileSize = info.fileSize;
    return PlayListEntry(std::move(body));
}

PlayListEntry PlayListEntry::fromDictionary(const QVariantMap& dictionary) {
    auto body = std::make_shared<PlayListEntryBody>();
    const std::optional<bool> active = readFields(dictionary, *body);
    return PlayListEntry(std::move(body), active);
}

// Every member except an array gpsData goes through QVariant and readFields; an array gpsData is
// parsed directly below. A gpsData that is not an array goes to readFields like any other member.
PlayListEntry PlayListEntry::fromJson(const QJsonObject& object) {
    QVariantMap fields;
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (it.key() != QLatin1StringView(kGpsData) || !it.value().isArray())
            fields.insert(it.key(), PlayListJson::toVariant(it.value()));
    }
    auto body = std::make_shared<PlayListEntryBody>();
    const std::optional<bool> active = readFields(fields, *body);
    // The samples are the bulk of a stored list: read them without the QVariant detour.
    const QJsonValue samples = object.value(QLatin1StringView(kGpsData));
    if (samples.isArray())
        body->gpsData =
            std::make_shared<const TrackSamples>(PlayListJson::samplesFromJson(samples.toArray()));
    return PlayListEntry(std::move(body), active);
}

// Starts from the kept unknown members, so a known key set below overrides any copy of it in
// extra. The samples are converted one by one, including samples read through sampleReader.
QVariantMap PlayListEntry::toDictionary() const {
    QVariantMap map = m_body->extra;
    const PlayListEntryBody& b = *m_body;
    // A value that was missing when the row was built is simply not there.
    const auto set = [&map](const char* key, const auto& value) {
        Tolerant::setObjectForKey(map,
                                  value ? std::optional<QVariant>(QVariant::fromValue(*value)) : std::nullopt,
                                  QString::fromLatin1(key));
    };
    set(kPath, b.path);
    if (const auto track = b.samples()) {
        QVariantList samples;
        samples.reserve(static_cast<qsizetype>(track->size()));
        for (const TrackSample& s : *track)
            samples.append(TrackDictionary::fromSample(s));
        map.insert(kGpsData, samples);
    }
    set(kMaxSpeed, b.maxSpeed);
    set(kIsInChina, b.isInChina);
    set(kAevSpeed, b.aevSpeed);
    set(kTotailDistance, b.totailDistance);
    set(kFileTime, b.fileTime);
    set(kFileSize, b.fileSize);
    set(kActiveYn, m_activeYn);
    return map;
}

// The cached members plus this row's own active mark, with a comma only when members precede it.
// An empty body marked active gives {"key_active_yn":true}.
void PlayListEntry::appendJson(std::string& out) const {
    const std::string& members = m_body->jsonMembers();
    out += '{';
    out += members;
    if (m_activeYn) {
        if (!members.empty())
            out += ',';
        out += "\"key_active_yn\":";
        out += *m_activeYn ? "true" : "false";
    }
    out += '}';
}

// Shares the body, so its cached JSON and samples are not rebuilt for the new row.
PlayListEntry PlayListEntry::withActive(bool active) const {
    return PlayListEntry(m_body, active);
}

// Equal active marks and the same body object are equal at once. Otherwise both rows are compared
// as dictionaries, which converts both sample lists.
bool operator==(const PlayListEntry& a, const PlayListEntry& b) {
    if (a.m_activeYn != b.m_activeYn)
        return false;
    if (a.m_body == b.m_body)
        return true;
    return a.toDictionary() == b.toDictionary();
}
