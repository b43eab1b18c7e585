/*
 * Builds a JSON object directly as text, which is what keeps the members in order. Each Add makes
 * its value into finished JSON and passes it to Member; the braces are added only in Text, so
 * Append can join two objects with a plain comma.
 */
#include "JsonLine.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace {

// A value as QJsonDocument writes it (escapes, numbers), without the array around it.
QByteArray ValueText(const QJsonValue& value) {
    // QJsonDocument takes only an array or object at the top: 5 is written as [5], and the
    // brackets are cut off again.
    const QByteArray array = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return array.mid(1, array.size() - 2);
}

}  // namespace

JsonLine& JsonLine::Member(const char* key, const QByteArray& text) {
    if (!members_.isEmpty()) members_ += ',';
    // The key is quoted and escaped like a string value. Repeated keys are not looked for: a key
    // added twice appears twice.
    members_ += ValueText(QString::fromUtf8(key)) + ':' + text;
    return *this;
}

JsonLine& JsonLine::Add(const char* key, const QJsonValue& value) {
    return Member(key, ValueText(value));
}

JsonLine& JsonLine::Add(const char* key, const JsonLine& object) {
    return Member(key, object.Text());
}

JsonLine& JsonLine::Add(const char* key, const std::vector<JsonLine>& objects) {
    QByteArray text = "[";
    for (const JsonLine& object : objects) {
        if (text.size() > 1) text += ',';
        text += object.Text();
    }
    return Member(key, text + ']');
}

JsonLine& JsonLine::Append(const JsonLine& other) {
    // An empty side gets no comma, which would make the JSON invalid.
    if (!members_.isEmpty() && !other.members_.isEmpty()) members_ += ',';
    members_ += other.members_;
    return *this;
}

QByteArray JsonLine::Text() const {
    return '{' + members_ + '}';
}
