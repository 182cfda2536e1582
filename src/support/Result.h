#pragma once

#include <QString>

#include <optional>
#include <utility>

// The outcome of an operation that can fail in an expected way: a value, or a message the user
// can read. Used at layer boundaries in place of exceptions.
template <typename T> class Result final
{
public:
    Result(T value) : mValue(std::move(value)) {}
    static Result failure(QString message)
    {
        Result r;
        r.mError = std::move(message);
        return r;
    }

    bool ok() const { return mValue.has_value(); }
    explicit operator bool() const { return ok(); }
    const T& value() const& { return *mValue; }
    T&& value() && { return std::move(*mValue); }
    const T& operator*() const& { return *mValue; }
    const T* operator->() const { return &*mValue; }
    T valueOr(T fallback) const { return mValue ? *mValue : std::move(fallback); }
    const QString& error() const { return mError; }

private:
    Result() = default;
    std::optional<T> mValue;
    QString mError;
};

// A Result with no value: success, or a message.
class Status final
{
public:
    Status() = default;
    static Status failure(QString message)
    {
        Status s;
        s.mError = std::move(message);
        s.mOk = false;
        return s;
    }
    bool ok() const { return mOk; }
    explicit operator bool() const { return mOk; }
    const QString& error() const { return mError; }

private:
    bool mOk = true;
    QString mError;
};
