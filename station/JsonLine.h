#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <vector>

// A JSON object whose members stay in the order they are added: the log and the events are read
// by people, who look for the port first, and QJsonObject sorts its members.
class JsonLine {
public:
    JsonLine& Add(const char* key, const QJsonValue& value);
    JsonLine& Add(const char* key, const JsonLine& object);
    JsonLine& Add(const char* key, const std::vector<JsonLine>& objects);
    // The members of `other` after these.
    JsonLine& Append(const JsonLine& other);
    QByteArray Text() const;  // one line, no newline

private:
    JsonLine& Member(const char* key, const QByteArray& text);
    QByteArray members_;
};
