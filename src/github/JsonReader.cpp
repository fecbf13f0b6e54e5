/*
 * Turns JSON text into checked Qt values and throws a DecodeError at the first value that does not
 * fit. Parsing yields a root value, which Object::from wraps together with its path. The field
 * readers then fetch a value through required or present and, for most types, hand it with its
 * full path to a free converter such as toInteger or toDate. Nested objects carry their own path
 * onward, so a fault deep inside still names the whole route from the root.
 */
#include "github/JsonReader.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <QRegularExpression>
#include <QVariant>
#include <cmath>

namespace json {

namespace {
QString describe(const QString& path) {
    return path.isEmpty() ? QStringLiteral("the document") : QStringLiteral("the field \"%1\"").arg(path);
}

// Being noreturn, it lets a caller use the value right after its check without an else branch.
[[noreturn]] void fail(const QString& path, const QString& problem) {
    throw DecodeError(describe(path) + QLatin1Char(' ') + problem);
}
} // namespace

QJsonValue parse(const QString& text) {
    QJsonParseError error;
    // The offset in the error counts UTF-8 bytes, so non-ASCII text before the fault moves it away
    // from the QString index.
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError)
        throw DecodeError(QStringLiteral("the document is not valid JSON (%1 at offset %2)")
                              .arg(error.errorString())
                              .arg(error.offset));
    if (document.isArray())
        return document.array();
    return document.object();
}

Object Object::from(const QJsonValue& value, const QString& path) {
    if (!value.isObject())
        fail(path, QStringLiteral("is not an object"));
    return Object(value.toObject(), path);
}

// At the root the path is empty and "title" stays "title"; inside "[0]" the key "labels" becomes
// "[0].labels".
QString Object::pathOf(const QString& key) const {
    return m_path.isEmpty() ? key : m_path + QLatin1Char('.') + key;
}

QJsonValue Object::required(const QString& key) const {
    const QJsonValue value = m_object.value(key);
    // An absent key reads as undefined, which Qt keeps apart from an explicit null, so both are
    // tested.
    if (value.isUndefined() || value.isNull())
        fail(pathOf(key), QStringLiteral("is missing"));
    return value;
}

std::optional<QJsonValue> Object::present(const QString& key) const {
    const QJsonValue value = m_object.value(key);
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    return value;
}

QString toString(const QJsonValue& value, const QString& path) {
    if (!value.isString())
        fail(path, QStringLiteral("is not a string"));
    return value.toString();
}

qint64 toInteger(const QJsonValue& value, const QString& path) {
    if (!value.isDouble())
        fail(path, QStringLiteral("is not an integer"));
    // Qt keeps a whole number that fits as an exact 64-bit integer; going through a double
    // would round the largest ones up past the range.
    const QVariant exact = value.toVariant();
    // For example, 9007199254740993 comes back exact here, while a double would make it
    // 9007199254740992.
    if (exact.typeId() == QMetaType::LongLong)
        return exact.toLongLong();
    const double number = value.toDouble();
    // 2^63 is exactly representable; anything at or above it does not fit.
    if (!std::isfinite(number) || std::trunc(number) != number || number < -9223372036854775808.0 ||
        number >= 9223372036854775808.0)
        fail(path, QStringLiteral("is not an integer"));
    // The range test has to come first: casting a double outside the qint64 range is undefined
    // behaviour.
    return value.toInteger(qint64(number));
}

QDateTime toDate(const QJsonValue& value, const QString& path) {
    // Internet date-time: date, time and a zone. Qt's ISO parser alone would also take a
    // bare date, a time without a zone, or the hour 24.
    static const QRegularExpression shape(QStringLiteral(
        R"(^\d{4}-\d{2}-\d{2}[Tt]([01]\d|2[0-3]):\d{2}:\d{2}(\.\d+)?([Zz]|[+-]\d{2}:\d{2})$)"));
    const QString text = toString(value, path);
    // Stays invalid when the shape does not match, so both kinds of failure end in the one check
    // below. February 30 has the right shape but is refused by Qt's parser.
    QDateTime date;
    if (shape.match(text).hasMatch()) {
        QString normalized = text.toUpper();
        // Qt reads at most milliseconds; finer digits are cut off, not rounded into the next second.
        static const QRegularExpression fraction(QStringLiteral(R"(\.(\d{1,3})\d*)"));
        // Seconds of "59.9996" become "59.999". The shape admits just one dot, so nothing else is
        // touched.
        normalized.replace(fraction, QStringLiteral(".\\1"));
        date = QDateTime::fromString(normalized, Qt::ISODateWithMs);
    }
    if (!date.isValid())
        fail(path, QStringLiteral("is not a date and time with a time zone: \"%1\"").arg(text));
    return date;
}

QUrl toUrl(const QJsonValue& value, const QString& path) {
    const QString text = toString(value, path);
    // Strict mode makes Qt refuse malformed text instead of repairing it, as its default tolerant
    // mode would.
    const QUrl url(text, QUrl::StrictMode);
    if (text.isEmpty() || !url.isValid())
        fail(path, QStringLiteral("is not a URL: \"%1\"").arg(text));
    return url;
}

QString Object::string(const QString& key) const {
    return toString(required(key), pathOf(key));
}

std::optional<QString> Object::optionalString(const QString& key) const {
    const auto value = present(key);
    // A null gives none, but a number under the same key still throws, because the converter runs
    // on whatever is present.
    return value ? std::optional(toString(*value, pathOf(key))) : std::nullopt;
}

qint64 Object::integer(const QString& key) const {
    return toInteger(required(key), pathOf(key));
}

bool Object::boolean(const QString& key) const {
    const QJsonValue value = required(key);
    // Nothing is coerced: 0 or "true" fails here, whereas toBool alone would quietly return false
    // for them.
    if (!value.isBool())
        fail(pathOf(key), QStringLiteral("is not a boolean"));
    return value.toBool();
}

QDateTime Object::date(const QString& key) const {
    return toDate(required(key), pathOf(key));
}

std::optional<QDateTime> Object::optionalDate(const QString& key) const {
    const auto value = present(key);
    return value ? std::optional(toDate(*value, pathOf(key))) : std::nullopt;
}

QUrl Object::url(const QString& key) const {
    return toUrl(required(key), pathOf(key));
}

Object Object::object(const QString& key) const {
    // The field's path becomes the new object's own, so a missing "login" inside "author" is
    // reported as "author.login".
    return from(required(key), pathOf(key));
}

std::optional<Object> Object::optionalObject(const QString& key) const {
    const auto value = present(key);
    return value ? std::optional(from(*value, pathOf(key))) : std::nullopt;
}

QJsonArray Object::array(const QString& key) const {
    const QJsonValue value = required(key);
    if (!value.isArray())
        fail(pathOf(key), QStringLiteral("is not a list"));
    return value.toArray();
}

// An empty list comes back as an empty array, distinct from none. Element types are not checked
// here; readList does that when it wraps each element.
std::optional<QJsonArray> Object::optionalArray(const QString& key) const {
    const auto value = present(key);
    if (!value)
        return std::nullopt;
    if (!value->isArray())
        fail(pathOf(key), QStringLiteral("is not a list"));
    return value->toArray();
}

} // namespace json
