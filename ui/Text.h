#pragma once

#include <QString>
#include <QStringList>
#include <initializer_list>
#include <utility>
#include <vector>

// Something to say, as a value: an English template that the catalogues translate, its
// arguments, and for a failure, refusal or warning its stable kind. The core hands Texts up and
// decides nothing on them; the front ends say them in the user's language (Say, lang/).
//
// Templates are made with TextOf("Context", "English with %1"), which lupdate reads as
// QT_TRANSLATE_NOOP: the text goes into the catalogues and is translated only when said. A
// sentence is one template with its arguments, never pieces joined, so that a language can
// order its words. A text that is already what the user reads (a path, a number, a library's
// own words) is verbatim.
class Text {
public:
    Text() = default;  // nothing to say
    Text(const QString& verbatim) : verbatim_(verbatim) {}  // NOLINT: a path or a number is a Text
    Text(const char* context, const char* source) : context_(context), source_(source) {}

    // The next argument, %1, %2, … in order.
    Text& Arg(const Text& arg) & {
        args_.push_back(arg);
        return *this;
    }
    Text&& Arg(const Text& arg) && { return std::move(Arg(arg)); }
    Text& Arg(long long number) & { return Arg(Text(QString::number(number))); }
    Text&& Arg(long long number) && { return std::move(Arg(number)); }
    Text& Arg(int number) & { return Arg(static_cast<long long>(number)); }
    Text&& Arg(int number) && { return std::move(Arg(number)); }
    // The count a plural template (%n) is chosen by.
    Text& Count(int n) & {
        count_ = n;
        return *this;
    }
    Text&& Count(int n) && { return std::move(Count(n)); }
    // The stable name of a failure, refusal or warning: lower-case ASCII words joined by '-',
    // the same in every language.
    Text& Kind(const char* kind) & {
        kind_ = kind;
        return *this;
    }
    Text&& Kind(const char* kind) && { return std::move(Kind(kind)); }

    // Texts said one to a line.
    static Text Lines(std::vector<Text> lines) {
        Text text;
        text.lines_ = true;
        text.args_ = std::move(lines);
        return text;
    }
    // Texts said one after another, with nothing between: only for words that are no
    // sentence of ours (a caption before a library's own words).
    static Text Joined(std::vector<Text> pieces) {
        Text text = Lines(std::move(pieces));
        text.joined_ = true;
        return text;
    }
    // This text with `caption` as its first argument (%1): a command's result is shown after
    // the caption of the command, which its template places.
    Text WithCaption(const Text& caption) const {
        if (IsEmpty()) return *this;
        if (IsVerbatim() || lines_) return Joined({caption, *this});
        Text text = *this;
        text.args_.insert(text.args_.begin(), caption);
        return text;
    }

    bool IsEmpty() const { return source_ == nullptr && !lines_ && verbatim_.isEmpty(); }
    bool IsVerbatim() const { return source_ == nullptr && !lines_; }
    bool IsLines() const { return lines_ && !joined_; }
    bool IsJoined() const { return joined_; }
    const char* Context() const { return context_; }
    const char* Source() const { return source_; }
    const QString& Verbatim() const { return verbatim_; }
    const std::vector<Text>& Args() const { return args_; }
    int CountArg() const { return count_; }
    // This text's kind, or the first an argument or line carries: a message made of a
    // failure carries that failure's kind.
    const char* KindName() const {
        if (kind_) return kind_;
        for (const Text& arg : args_)
            if (const char* kind = arg.KindName()) return kind;
        return nullptr;
    }
    bool HasKind(const char* kind) const { return kind_ && QLatin1String(kind_) == QLatin1String(kind); }

private:
    const char* context_ = nullptr;
    const char* source_ = nullptr;
    QString verbatim_;
    std::vector<Text> args_;
    int count_ = -1;
    const char* kind_ = nullptr;
    bool lines_ = false;
    bool joined_ = false;
};

// Texts in order, such as the messages of a command, each said on a line of its own.
class TextList : public std::vector<Text> {
public:
    using std::vector<Text>::vector;
    TextList& operator<<(const Text& text) {
        push_back(text);
        return *this;
    }
    TextList& operator<<(const std::vector<Text>& texts) {
        insert(end(), texts.begin(), texts.end());
        return *this;
    }
    TextList& operator<<(const QStringList& verbatim) {
        for (const QString& text : verbatim) push_back(text);
        return *this;
    }
    bool isEmpty() const { return empty(); }
    Text value(size_t i) const { return i < size() ? (*this)[i] : Text(); }
    // The kind of the first text that has one.
    const char* KindName() const {
        for (const Text& text : *this)
            if (const char* kind = text.KindName()) return kind;
        return nullptr;
    }
};

// A template for the catalogues (lupdate reads it as QT_TRANSLATE_NOOP).
inline Text TextOf(const char* context, const char* source) {
    return Text(context, source);
}
