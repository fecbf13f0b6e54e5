#pragma once

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QUrl>
#include <functional>
#include <optional>
#include <stdexcept>

// Strict reading of gh's JSON: a required field must be present, not null and of its type;
// an optional one is none when missing or null and must be of its type otherwise. Every
// fault names where it was found.
namespace json {

class DecodeError : public std::runtime_error {
public:
    explicit DecodeError(const QString& reason)
        : std::runtime_error(reason.toStdString())
        , m_reason(reason) {}
    const QString& reason() const { return m_reason; }

private:
    QString m_reason;
};

// Parses text as one JSON document; the root may be an object or an array.
QJsonValue parse(const QString& text);

// One JSON object together with where it sits in the document ("[0].labels[2]").
class Object {
public:
    Object(QJsonObject object, QString path)
        : m_object(std::move(object))
        , m_path(std::move(path)) {}
    // The value must be an object.
    static Object from(const QJsonValue& value, const QString& path);

    QString string(const QString& key) const;
    std::optional<QString> optionalString(const QString& key) const;
    qint64 integer(const QString& key) const;
    bool boolean(const QString& key) const;
    QDateTime date(const QString& key) const;
    std::optional<QDateTime> optionalDate(const QString& key) const;
    QUrl url(const QString& key) const;
    Object object(const QString& key) const;
    std::optional<Object> optionalObject(const QString& key) const;
    QJsonArray array(const QString& key) const;
    std::optional<QJsonArray> optionalArray(const QString& key) const;

    // Each element of a list, read as an object.
    template<typename T>
    QList<T> list(const QString& key, const std::function<T(const Object&)>& read) const {
        return readList(array(key), key, read);
    }
    template<typename T>
    std::optional<QList<T>> optionalList(const QString& key,
                                         const std::function<T(const Object&)>& read) const {
        const auto elements = optionalArray(key);
        if (!elements)
            return std::nullopt;
        return readList(*elements, key, read);
    }

    const QJsonObject& raw() const { return m_object; }
    QString pathOf(const QString& key) const;

private:
    template<typename T>
    QList<T> readList(const QJsonArray& elements, const QString& key,
                      const std::function<T(const Object&)>& read) const {
        QList<T> result;
        result.reserve(elements.size());
        for (qsizetype i = 0; i < elements.size(); ++i)
            result.append(read(from(elements.at(i), pathOf(key) + QStringLiteral("[%1]").arg(i))));
        return result;
    }
    // The value under key, failing when it is missing or null.
    QJsonValue required(const QString& key) const;
    // The value under key, none when it is missing or null.
    std::optional<QJsonValue> present(const QString& key) const;

    QJsonObject m_object;
    QString m_path;
};

// The individual conversions, for values that are not fields of an object.
QString toString(const QJsonValue& value, const QString& path);
qint64 toInteger(const QJsonValue& value, const QString& path);
QDateTime toDate(const QJsonValue& value, const QString& path);
QUrl toUrl(const QJsonValue& value, const QString& path);

} // namespace json
